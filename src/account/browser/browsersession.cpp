#include "account/browser/browsersession.h"

#include "account/browser/webpagescripting.h"
#include "account/enginecaches.h"
#include "account/logging.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zentrap::account {
namespace {

QPointer<BrowserSession>& session()
{
    static QPointer<BrowserSession> instance;
    return instance;
}

// Chromium refuses to start its sandbox as root; anywhere else it stays on.
void keepSandboxUnlessRoot()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qCDebug(lcAccount) << "the browser engine runs without Chromium's sandbox: the process runs as root";
    }
#endif
}

} // namespace

void prepareBrowserEngine()
{
    keepShaderCachesOffTheDisk();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    keepSandboxUnlessRoot();
}

BrowserSession& BrowserSession::instance()
{
    if (!session()) {
        keepSandboxUnlessRoot();
        session() = new BrowserSession(QCoreApplication::instance());
    }
    return *session();
}

bool BrowserSession::isStarted() { return !session().isNull(); }

BrowserSession::BrowserSession(QObject* parent)
    : QObject(parent)
{
    // A profile without a storage name is off the record: cookies, cache and site data live in
    // memory and end with the process.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);

    QWebEngineCookieStore* browserCookies = m_profile->cookieStore();
    connect(browserCookies, &QWebEngineCookieStore::cookieAdded, this, &BrowserSession::takeBrowserCookie);
    connect(browserCookies, &QWebEngineCookieStore::cookieRemoved, this, &BrowserSession::dropBrowserCookie);
    // Exchanges change the store on pool threads; the notice arrives here queued.
    connect(&http::cookieStore(), &http::CookieStore::changed, this, &BrowserSession::handOverNow);
    handOverNow();
}

void BrowserSession::handOverNow()
{
    const CookieHandOver::BrowserChanges changes = m_handOver.httpStoreChanged(http::cookieStore().cookies());
    QWebEngineCookieStore* browserCookies = m_profile->cookieStore();
    for (const http::Cookie& gone : changes.remove)
        if (const std::optional<BrowserCookie> cookie = toBrowserCookie(gone))
            browserCookies->deleteCookie(cookie->cookie, cookie->origin);
    for (const http::Cookie& set : changes.set)
        if (const std::optional<BrowserCookie> cookie = toBrowserCookie(set))
            browserCookies->setCookie(cookie->cookie, cookie->origin);
}

void BrowserSession::takeBrowserCookie(const QNetworkCookie& cookie)
{
    if (const std::optional<http::Cookie> news = m_handOver.browserAdded(cookie))
        addToHttpStore(*news);
}

void BrowserSession::dropBrowserCookie(const QNetworkCookie& cookie)
{
    if (const std::optional<http::Cookie> gone = m_handOver.browserRemoved(cookie))
        removeFromHttpStore(*gone);
}

QWebEnginePage* newServicePage(QObject* parent)
{
    BrowserSession& browser = BrowserSession::instance();
    browser.handOverNow();
    auto* page = new QWebEnginePage(browser.profile(), parent);
    new WebPageScripting(page);
    return page;
}

} // namespace zentrap::account
