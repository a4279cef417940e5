#include "account/browser/browsersession.h"
#include "http/cookiestore.h"
#include "http/fetchpage.h"
#include "http/loginrequest.h"
#include "memberservice.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::account;
using test::MemberService;

namespace {

// The user's home for this test process: the browser must leave it empty.
QTemporaryDir& privateHome()
{
    static QTemporaryDir home;
    return home;
}

bool storeHolds(const QByteArray& name, const QByteArray& value = {})
{
    const QList<http::Cookie> cookies = http::cookieStore().cookies();
    return std::any_of(cookies.begin(), cookies.end(), [&](const http::Cookie& cookie) {
        return cookie.name == name && (value.isNull() || cookie.value == value);
    });
}

struct ServicePage {
    QWebEngineView view;

    ServicePage()
    {
        view.setPage(newServicePage(&view));
        view.resize(320, 240);
        view.show();
    }

    bool load(const QByteArray& url)
    {
        QSignalSpy finished(view.page(), &QWebEnginePage::loadFinished);
        view.setUrl(QUrl::fromEncoded(url));
        return finished.wait(30000) && finished.last().value(0).toBool();
    }
};

} // namespace

class TestBrowserSession : public QObject {
    Q_OBJECT
public:
    static void initMain()
    {
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            qputenv(variable, QFile::encodeName(privateHome().path()));
        prepareBrowserEngine();
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sessionStartsWithTheFirstPageAndIsPrivate();
    void httpCookiesAreSentByPagesOfTheSameHost();
    void cookiesSetByPagesAreSentByTheNextFetch();
    void hostOnlyCookiesStayHostOnly();
    void expiredCookiesAreRemovedOnBothSides();
    void handOverSettles();

private:
    std::unique_ptr<MemberService> m_service;
};

void TestBrowserSession::initTestCase()
{
    QVERIFY(privateHome().isValid());
    m_service = std::make_unique<MemberService>();
    QVERIFY(m_service->isRunning());
}

void TestBrowserSession::init() { http::cookieStore().clear(); }

void TestBrowserSession::cleanup()
{
    http::cookieStore().clear();
    // The clearing reaches the browser through the store's notice; let it arrive.
    QTest::qWait(0);
}

void TestBrowserSession::cleanupTestCase()
{
    m_service.reset();
    QStringList written;
    QDirIterator files(privateHome().path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        written << files.next();
    QVERIFY2(written.isEmpty(), qPrintable(written.join(u'\n')));
}

void TestBrowserSession::sessionStartsWithTheFirstPageAndIsPrivate()
{
    QVERIFY(!BrowserSession::isStarted());
    ServicePage page;
    QVERIFY(BrowserSession::isStarted());
    QWebEngineProfile* profile = BrowserSession::instance().profile();
    QCOMPARE(page.view.page()->profile(), profile);
    QVERIFY(profile->isOffTheRecord());
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
    QVERIFY(page.load(m_service->url("/setcookie")));
}

void TestBrowserSession::httpCookiesAreSentByPagesOfTheSameHost()
{
    // The member service's check sets its cookies in the HTTP layer's store.
    Text headers;
    http::loginRequest(m_service->url("/check?u=a&cachetime=1"), {.rawHeaders = &headers});
    QVERIFY(storeHolds("check_result"));

    ServicePage page;
    QVERIFY(page.load(m_service->url("/plain.html?first")));
    QByteArray sent = m_service->requests().last().header("Cookie");
    QVERIFY2(sent.contains("check_result=0:x7kq") && sent.contains("checkid=c1"), sent.constData());

    // Cookies the HTTP layer learns later reach the pages already open.
    Text method = "POST";
    http::loginRequest(m_service->url("/sec2login/"),
                       {.method = &method, .body = Text("u=nobody&p=x&verifycode=x7kq"), .rawHeaders = &headers});
    QVERIFY(storeHolds("blogresult", "4"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            page.load(m_service->url("/plain.html?again"));
            return m_service->requests().last().header("Cookie").contains("blogresult=4");
        }(),
        20000);
}

void TestBrowserSession::cookiesSetByPagesAreSentByTheNextFetch()
{
    ServicePage page;
    QVERIFY(page.load(m_service->url("/setcookie")));
    QTRY_VERIFY_WITH_TIMEOUT(storeHolds("headercookie", "fromheader") && storeHolds("scriptcookie", "fromscript"), 20000);

    Text url = m_service->url("/plain.html?fetched");
    http::fetchPage(url, {.timeoutSeconds = 20});
    const QByteArray sent = m_service->requestsTo("/plain.html").last().header("Cookie");
    QVERIFY2(sent.contains("headercookie=fromheader") && sent.contains("scriptcookie=fromscript"), sent.constData());
}

void TestBrowserSession::hostOnlyCookiesStayHostOnly()
{
    // From the HTTP layer to the browser: sent to 127.0.0.1, not to localhost (the same server).
    http::Cookie hostOnly;
    hostOnly.name = "hostonly";
    hostOnly.value = "1";
    hostOnly.domain = "127.0.0.1";
    http::cookieStore().merge({}, {hostOnly});
    ServicePage page;
    QVERIFY(page.load(m_service->url("/plain.html?ip")));
    QVERIFY(m_service->requests().last().header("Cookie").contains("hostonly=1"));
    QVERIFY(page.load("http://localhost:" + QByteArray::number(m_service->port()) + "/plain.html?name"));
    QCOMPARE(m_service->requests().last().target, "/plain.html?name");
    QVERIFY(!m_service->requests().last().header("Cookie").contains("hostonly"));

    // From the browser to the HTTP layer: a page's cookie is kept for its host alone.
    QVERIFY(page.load(m_service->url("/setcookie")));
    QTRY_VERIFY_WITH_TIMEOUT(storeHolds("headercookie"), 20000);
    for (const http::Cookie& cookie : http::cookieStore().cookies())
        if (cookie.name == "headercookie")
            QVERIFY(cookie.hostOnly && cookie.domain == "127.0.0.1");
}

void TestBrowserSession::expiredCookiesAreRemovedOnBothSides()
{
    ServicePage page;
    QVERIFY(page.load(m_service->url("/setcookie")));
    QTRY_VERIFY_WITH_TIMEOUT(storeHolds("scriptcookie"), 20000);

    // Expired by a page: gone from the HTTP layer's store.
    QSignalSpy removed(BrowserSession::instance().profile()->cookieStore(), &QWebEngineCookieStore::cookieRemoved);
    page.view.page()->runJavaScript(QStringLiteral("document.cookie = 'scriptcookie=; max-age=0; path=/'"));
    QTRY_VERIFY_WITH_TIMEOUT(!storeHolds("scriptcookie"), 20000);

    // Expired by the HTTP layer: the browser deletes it and no longer sends it.
    http::Cookie session;
    for (const http::Cookie& cookie : http::cookieStore().cookies())
        if (cookie.name == "headercookie")
            session = cookie;
    QVERIFY(!session.name.isEmpty());
    http::Cookie expired = session;
    expired.expiry = QDateTime::currentDateTimeUtc().addSecs(-60);
    http::cookieStore().merge({session}, {expired});
    QVERIFY(!storeHolds("headercookie"));
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(removed.begin(), removed.end(),
                    [](const QList<QVariant>& args) { return args.value(0).value<QNetworkCookie>().name() == "headercookie"; }),
        20000);
    QVERIFY(page.load(m_service->url("/plain.html?after")));
    QVERIFY(!m_service->requests().last().header("Cookie").contains("headercookie"));
}

void TestBrowserSession::handOverSettles()
{
    ServicePage page;
    QVERIFY(page.load(m_service->url("/plain.html?settle")));
    QSignalSpy storeChanges(&http::cookieStore(), &http::CookieStore::changed);
    QSignalSpy browserAdds(BrowserSession::instance().profile()->cookieStore(), &QWebEngineCookieStore::cookieAdded);

    QVERIFY(page.load(m_service->url("/setcookie")));
    QTRY_VERIFY_WITH_TIMEOUT(storeHolds("headercookie") && storeHolds("scriptcookie"), 20000);
    Text headers;
    http::loginRequest(m_service->url("/check?u=b&cachetime=2"), {.rawHeaders = &headers});
    QTRY_COMPARE_WITH_TIMEOUT(browserAdds.size(), 4, 20000);

    // Quiet afterwards: each change went across once and nothing came back. A last cookie the
    // page sets crosses the same way after any echo of the earlier ones: once it is in the
    // store, an echo would be counted too.
    page.view.page()->runJavaScript(QStringLiteral("document.cookie = 'lastcookie=1; path=/';"));
    QTRY_VERIFY_WITH_TIMEOUT(storeHolds("lastcookie"), 20000);
    QCOMPARE(browserAdds.size(), 5);
    QCOMPARE(storeChanges.size(), 4); // three page cookies, one exchange
}

QTEST_MAIN(TestBrowserSession)
#include "test_browsersession.moc"
