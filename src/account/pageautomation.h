#pragma once
// Drives the page shown in an embedded browser: the play command of the cloud-play window
// writes an address into the page's play field and clicks its play link with it. One
// instance lives for the whole run; it keeps the page it was last attached to.
//
// The operations run as script in the page, in a world of their own (the page's scripts cannot
// change what they see), with identifiers and values handed over as JSON data, never as
// script text. Each waits for the page's answer at most kAnswerLimitMs while the window keeps
// handling events, and reads a page that cannot answer in time as "no".
//
// Identifiers and values are the page's own (UTF-16) text: the browser is a boundary like a
// widget, and an address with characters GBK lacks must reach the page whole.
//
// It needs no browser of its own: it reaches the page through the ScriptablePage the browser
// puts beside every page it shows, so it can exist from start-up on without the engine.

#include "account/scriptablepage.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace zentrap::account {

class PageAutomation {
public:
    static constexpr int kAnswerLimitMs = 1000;

    PageAutomation();
    ~PageAutomation();
    PageAutomation(const PageAutomation&) = delete;
    PageAutomation& operator=(const PageAutomation&) = delete;

    // Finds the browser page shown inside `window` (the window itself, or the first page met
    // going depth-first through its children, a page's ScriptablePage standing for it) and
    // keeps it. False when `window` is null (the
    // kept page stays as it was) or shows no page.
    bool attachToBrowser(QObject* window);

    // Writes `value` into the first input field of the kept page whose type occurs in
    // "text|password|file" and whose name, id or title equals `identifier`, or whose running
    // count among those fields (from 1) equals `identifier` read as a number. False when no
    // field matched, the field refused the value or the page did not answer in time.
    bool setFieldValue(const QString& identifier, const QString& value);

    // Clicks the first link of the kept page whose href, id, title, text or class name equals
    // `identifier`, or whose running count (from 1) equals `identifier` read as a number. False
    // when no link matched or the page did not answer in time.
    bool clickLink(const QString& identifier);

    ScriptablePage* attachedPage() const;

    // Tests shorten the wait; the program always waits kAnswerLimitMs.
    void setAnswerLimitMs(int milliseconds) { m_answerLimitMs = milliseconds; }

private:
    // The script's answer, or none when the page did not answer in time.
    std::optional<bool> askPage(const QString& script);

    QPointer<ScriptablePage> m_page;
    int m_answerLimitMs = kAnswerLimitMs;
};

// An identifier read as a number, as the matching rules compare it with a running count: the
// leading decimal number of the text (blanks before it skipped), 0 when it has none. "7"
// gives 7, "playAddr" 0.
double identifierNumber(const QString& identifier);

// The scripts the two operations run; every argument goes in as JSON data.
QString fieldScript(const QString& identifier, const QString& value);
QString linkScript(const QString& identifier);

} // namespace zentrap::account
