#pragma once
// The ScriptablePage of a browser page: runs the page automation's scripts in the application's
// own script world of the page, apart from the page's scripts.

#include "account/scriptablepage.h"

#include <QPointer>
#include <QWebEnginePage>

namespace zentrap::account {

class WebPageScripting final : public ScriptablePage {
    Q_OBJECT
public:
    // Becomes a child of `page` and goes with it.
    explicit WebPageScripting(QWebEnginePage* page);
    ~WebPageScripting() override;

    void runScript(const QString& script, Answer answered) override;

    QWebEnginePage* page() const { return m_page; }

private:
    QPointer<QWebEnginePage> m_page;
};

} // namespace zentrap::account
