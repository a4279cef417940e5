#include "account/cookiehandover.h"
#include "cookiebuilder.h"

#include <QtTest>

#include <utility>

Q_DECLARE_METATYPE(zentrap::http::Cookie)

using namespace zentrap;
using namespace zentrap::account;
using http::Cookie;
using test::cookie;

namespace {

// What the browser reports after taking a cookie: the form its store gives back.
QNetworkCookie asReported(const Cookie& sent)
{
    const std::optional<BrowserCookie> browser = toBrowserCookie(sent);
    QNetworkCookie reported = browser->cookie;
    if (reported.domain().isEmpty())
        reported.setDomain(browser->origin.host()); // a host-only cookie is reported with its bare host
    return reported;
}

QDateTime inOneDay() { return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 86400, Qt::UTC); }

} // namespace

class TestCookieHandOver : public QObject {
    Q_OBJECT
private slots:
    void init() { http::cookieStore().clear(); }

    void browserFormKeepsHostOnlyAndDomainApart();
    void cookiesSurviveTheRoundTrip_data();
    void cookiesSurviveTheRoundTrip();
    void unusableCookiesAreNotHandedOver();
    void browserExpiryIsKeptToTheSecond();

    void ownChangesComingBackAreEchoes();
    void browserNewsReachesTheHttpStoreOnce();
    void removalsTravelBothWays();
    void anOverwrittenOldValueIsNotNews();
    void expiredCookiesAreNotHandedOver();
    void bothStoresSettleWithoutEchoLoops();
};

void TestCookieHandOver::browserFormKeepsHostOnlyAndDomainApart()
{
    Cookie hostOnly = cookie("sid", "1", "vod.a.test");
    hostOnly.path = "/play";
    const std::optional<BrowserCookie> browserHostOnly = toBrowserCookie(hostOnly);
    QVERIFY(browserHostOnly);
    QVERIFY(browserHostOnly->cookie.domain().isEmpty()); // the browser then keeps it for that host alone
    QCOMPARE(browserHostOnly->origin, QUrl(QStringLiteral("http://vod.a.test/play")));

    Cookie domain = cookie("sid", "1", "a.test", false);
    domain.secure = true;
    const std::optional<BrowserCookie> browserDomain = toBrowserCookie(domain);
    QCOMPARE(browserDomain->cookie.domain(), QStringLiteral(".a.test"));
    QCOMPARE(browserDomain->origin, QUrl(QStringLiteral("https://a.test/"))); // secure cookies need a secure origin

    QNetworkCookie bare("k", "v");
    bare.setDomain(QStringLiteral("vod.a.test"));
    QVERIFY(fromBrowserCookie(bare)->hostOnly);
    bare.setDomain(QStringLiteral(".a.test"));
    QVERIFY(!fromBrowserCookie(bare)->hostOnly);
    QCOMPARE(fromBrowserCookie(bare)->domain, "a.test");
}

void TestCookieHandOver::cookiesSurviveTheRoundTrip_data()
{
    QTest::addColumn<Cookie>("original");
    QTest::newRow("session, host-only") << cookie("a", "1");
    Cookie full = cookie("b", "x=y/z", "a.test", false);
    full.path = "/dir";
    full.expiry = inOneDay();
    full.secure = true;
    full.httpOnly = true;
    QTest::newRow("domain, every attribute") << full;
    QTest::newRow("IP host") << cookie("check_result", "0:x7kq", "127.0.0.1");
    QTest::newRow("empty value") << cookie("c", "");
}

void TestCookieHandOver::cookiesSurviveTheRoundTrip()
{
    QFETCH(Cookie, original);
    const std::optional<Cookie> back = fromBrowserCookie(asReported(original));
    QVERIFY(back);
    QCOMPARE(*back, original);
}

void TestCookieHandOver::unusableCookiesAreNotHandedOver()
{
    QVERIFY(!toBrowserCookie(cookie("a", "1", "")));
    QVERIFY(!toBrowserCookie(cookie("", "1")));
    QVERIFY(!fromBrowserCookie(QNetworkCookie("a", "1"))); // no host
    QNetworkCookie dotOnly("a", "1");
    dotOnly.setDomain(QStringLiteral("."));
    QVERIFY(!fromBrowserCookie(dotOnly));
}

void TestCookieHandOver::browserExpiryIsKeptToTheSecond()
{
    // The HTTP layer stores seconds; a finer expiry would never compare equal to what an
    // exchange reads back, and the exchange could not remove the cookie.
    QNetworkCookie reported("a", "1");
    reported.setDomain(QStringLiteral("a.test"));
    reported.setExpirationDate(inOneDay().addMSecs(789).toLocalTime());
    const std::optional<Cookie> taken = fromBrowserCookie(reported);
    QCOMPARE(taken->expiry, inOneDay());
    QCOMPARE(taken->expiry.timeSpec(), Qt::UTC);
}

void TestCookieHandOver::ownChangesComingBackAreEchoes()
{
    CookieHandOver handOver;
    const QList<Cookie> live{cookie("a", "1"), cookie("b", "2", "a.test", false)};
    const CookieHandOver::BrowserChanges first = handOver.httpStoreChanged(live);
    QCOMPARE(first.set, live);
    QVERIFY(first.remove.isEmpty());
    QVERIFY(handOver.httpStoreChanged(live).isEmpty());
    for (const Cookie& sent : live)
        QVERIFY(!handOver.browserAdded(asReported(sent)));
}

void TestCookieHandOver::browserNewsReachesTheHttpStoreOnce()
{
    CookieHandOver handOver;
    handOver.httpStoreChanged({cookie("a", "1")});
    const Cookie fromPage = cookie("page", "p", "a.test");
    const std::optional<Cookie> news = handOver.browserAdded(asReported(fromPage));
    QVERIFY(news == fromPage);
    QVERIFY(!handOver.browserAdded(asReported(fromPage))); // reported twice: still one piece of news

    addToHttpStore(*news);
    QVERIFY(http::cookieStore().cookies().contains(fromPage));
    // The store's change notice then finds nothing to hand back.
    QVERIFY(handOver.httpStoreChanged(http::cookieStore().cookies() + QList<Cookie>{cookie("a", "1")}).isEmpty());

    // A new value for the same cookie is news again.
    const Cookie changed = cookie("page", "q", "a.test");
    QVERIFY(handOver.browserAdded(asReported(changed)) == changed);
}

void TestCookieHandOver::removalsTravelBothWays()
{
    CookieHandOver handOver;
    const Cookie a = cookie("a", "1");
    const Cookie b = cookie("b", "2");
    handOver.httpStoreChanged({a, b});

    // Gone from the HTTP store: the browser deletes it, and its report of that is an echo.
    const CookieHandOver::BrowserChanges changes = handOver.httpStoreChanged({b});
    QCOMPARE(changes.remove, QList<Cookie>{a});
    QVERIFY(!handOver.browserRemoved(asReported(a)));

    // Deleted by a page: the HTTP store drops it.
    addToHttpStore(b);
    QVERIFY(handOver.browserRemoved(asReported(b)) == b);
    removeFromHttpStore(b);
    QVERIFY(http::cookieStore().cookies().isEmpty());
}

void TestCookieHandOver::anOverwrittenOldValueIsNotNews()
{
    CookieHandOver handOver;
    const Cookie old = cookie("sid", "old");
    const Cookie fresh = cookie("sid", "new");
    handOver.httpStoreChanged({old});
    // The HTTP layer learnt a new value; the browser overwrites its old one and reports both.
    QCOMPARE(handOver.httpStoreChanged({fresh}).set, QList<Cookie>{fresh});
    QVERIFY(!handOver.browserRemoved(asReported(old)));
    QVERIFY(!handOver.browserAdded(asReported(fresh)));
    QCOMPARE(handOver.mirror(), QList<Cookie>{fresh});
}

void TestCookieHandOver::expiredCookiesAreNotHandedOver()
{
    CookieHandOver handOver;
    Cookie expired = cookie("old", "1");
    expired.expiry = QDateTime::currentDateTimeUtc().addSecs(-60);
    QVERIFY(handOver.httpStoreChanged({expired}).isEmpty());
    QVERIFY(!handOver.browserAdded(asReported(expired)));

    // One that expires after it was handed over is deleted from the browser once the HTTP
    // store no longer lists it.
    const Cookie live = cookie("soon", "1");
    handOver.httpStoreChanged({live});
    QCOMPARE(handOver.httpStoreChanged({}).remove, QList<Cookie>{live});
}

void TestCookieHandOver::bothStoresSettleWithoutEchoLoops()
{
    // A browser that normalises what it takes (lower-case host) and reports every change: the
    // two stores must settle within a few rounds, however they started.
    CookieHandOver handOver;
    QList<QNetworkCookie> browser;
    QList<QNetworkCookie> reports;
    auto browserSets = [&](const Cookie& sent) {
        QNetworkCookie taken = asReported(sent);
        taken.setDomain(taken.domain().toLower());
        browser.removeIf([&](const QNetworkCookie& held) { return held.hasSameIdentifier(taken); });
        browser.append(taken);
        reports.append(taken);
    };
    http::cookieStore().merge({}, {cookie("A", "1", "Mixed.Test"), cookie("b", "2", "a.test", false)});

    int rounds = 0;
    for (; rounds < 10; ++rounds) {
        const CookieHandOver::BrowserChanges changes = handOver.httpStoreChanged(http::cookieStore().cookies());
        for (const Cookie& sent : changes.set)
            browserSets(sent);
        for (const Cookie& gone : changes.remove)
            browser.removeIf([&](const QNetworkCookie& held) { return held.name() == gone.name; });
        const QList<QNetworkCookie> pending = std::exchange(reports, {});
        bool news = false;
        for (const QNetworkCookie& reported : pending)
            if (const std::optional<Cookie> taken = handOver.browserAdded(reported)) {
                addToHttpStore(*taken);
                news = true;
            }
        if (changes.isEmpty() && !news)
            break;
    }
    QVERIFY2(rounds < 4, qPrintable(QString::number(rounds)));
    QCOMPARE(browser.size(), 2);
}

QTEST_GUILESS_MAIN(TestCookieHandOver)
#include "test_cookiehandover.moc"
