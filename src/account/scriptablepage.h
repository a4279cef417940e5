#pragma once
// A page shown in an embedded browser, as the page automation reaches it: something that runs
// a script in the page and hands back the script's value. The browser provides it (one per
// page, a child of the page, so it goes with it); the automation itself needs no browser.

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace zentrap::account {

class ScriptablePage : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(const QVariant& value)>;

    explicit ScriptablePage(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~ScriptablePage() override;

    // Runs `script` in a world of its own beside the page's scripts (they cannot change what it
    // sees) and calls `answered` on this thread with the value of its last statement, later,
    // or never when the page goes first.
    virtual void runScript(const QString& script, Answer answered) = 0;
};

} // namespace zentrap::account
