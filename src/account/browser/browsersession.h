#pragma once
// The embedded browser's session: one private, in-memory profile for every service page of
// the process (nothing is written to the user's home), kept in step with the HTTP layer's
// cookie store in both directions, so the session won by the member login is the session the
// service pages see, and cookies the pages set go out with the program's own requests.
//
// The browser engine starts with the session, which starts only when the first service page
// is made: a program run that never opens a service window never starts it. The program itself
// does not even carry the engine: this code lives in the browser module, loaded with the first
// service window (gui/account/browsermodule.h).

#include "account/cookiehandover.h"

#include <QObject>

class QNetworkCookie;
class QWebEnginePage;
class QWebEngineProfile;

namespace zentrap::account {

// For a program that links the engine (tests do): call before the application object exists.
// The engine shares the toolkit's OpenGL contexts, no shader cache is written to the home, and,
// when the process runs as root (CI, containers), the engine runs without Chromium's sandbox,
// which refuses root. Otherwise the sandbox stays
// on. The program, which loads the engine later, prepares it in gui/account/browsermodule.h.
void prepareBrowserEngine();

class BrowserSession final : public QObject {
    Q_OBJECT
public:
    // The process's session; made, and the engine started, on first use.
    static BrowserSession& instance();
    // True once the session (and so the engine) exists.
    static bool isStarted();

    QWebEngineProfile* profile() const { return m_profile; }

    // Hands the HTTP layer's current cookies to the browser at once, not waiting for the
    // store's change notice to arrive; done before every service page loads.
    void handOverNow();

private:
    explicit BrowserSession(QObject* parent);
    void takeBrowserCookie(const QNetworkCookie& cookie);
    void dropBrowserCookie(const QNetworkCookie& cookie);

    QWebEngineProfile* m_profile = nullptr;
    CookieHandOver m_handOver;
};

// A page of the session's profile, owned by `parent` (the browser control that shows it). The
// HTTP layer's cookies are in the browser before the page can load anything. The page carries
// its ScriptablePage as a child, for the page automation.
QWebEnginePage* newServicePage(QObject* parent);

} // namespace zentrap::account
