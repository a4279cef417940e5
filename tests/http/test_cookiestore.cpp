#include "http/cookiestore.h"
#include "cookiebuilder.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zentrap::http;
using zentrap::test::cookie;

class TestCookieStore : public QObject {
    Q_OBJECT
private slots:
    void init() { cookieStore().clear(); }

    void netscapeLines_data();
    void netscapeLines();
    void domainsLoseEveryLeadingDot();
    void mergeTakesInWhatTheResponseSet();
    void mergeLeavesNewerValuesOfOtherExchangesAlone();
    void mergeRemovesWhatTheResponseDeleted();
    void expiredCookiesAreNotReadable();
    void oneDomainKeepsItsNewest180();
    void theStoreKeepsItsNewest3000();
    void cookiesForAHost_data();
    void cookiesForAHost();
};

void TestCookieStore::netscapeLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<bool>("hostOnly");
    QTest::addColumn<bool>("httpOnly");
    QTest::addColumn<bool>("session");
    QTest::newRow("host-only session") << QByteArray("127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc") << QByteArray("127.0.0.1")
                                       << true << false << true;
    QTest::newRow("domain cookie") << QByteArray(".example.test\tTRUE\t/dir\tTRUE\t1924992000\tk\tv=w")
                                   << QByteArray("example.test") << false << false << false;
    QTest::newRow("http-only") << QByteArray("#HttpOnly_h.test\tFALSE\t/\tFALSE\t0\tn\t") << QByteArray("h.test")
                               << true << true << true;
}

void TestCookieStore::netscapeLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, domain);
    QFETCH(bool, hostOnly);
    QFETCH(bool, httpOnly);
    QFETCH(bool, session);
    bool ok = false;
    const Cookie parsed = CookieStore::fromNetscapeLine(line, &ok);
    QVERIFY(ok);
    QCOMPARE(parsed.domain, domain);
    QCOMPARE(parsed.hostOnly, hostOnly);
    QCOMPARE(parsed.httpOnly, httpOnly);
    QCOMPARE(!parsed.expiry.isValid(), session);
    QCOMPARE(CookieStore::toNetscapeLine(parsed), line);
}

// A domain written with more than one leading dot lost one on every round through the line
// form, so the cookie never matched itself again.
void TestCookieStore::domainsLoseEveryLeadingDot()
{
    for (const QByteArray& line : {QByteArray("..h.test\tFALSE\t/\tFALSE\t0\tn\tv"), QByteArray("...h.test\tTRUE\t/\tFALSE\t0\tn\tv")}) {
        const Cookie parsed = CookieStore::fromNetscapeLine(line);
        QCOMPARE(parsed.domain, QByteArray("h.test"));
        QCOMPARE(CookieStore::fromNetscapeLine(CookieStore::toNetscapeLine(parsed)), parsed);
    }
}

void TestCookieStore::mergeTakesInWhatTheResponseSet()
{
    QSignalSpy changed(&cookieStore(), &CookieStore::changed);
    cookieStore().merge({}, {cookie("a", "1")});
    QCOMPARE(changed.size(), 1);
    cookieStore().merge({cookie("a", "1")}, {cookie("a", "2"), cookie("b", "3", "b.test", false)});
    QCOMPARE(changed.size(), 2);
    const QList<Cookie> cookies = cookieStore().cookies();
    QCOMPARE(cookies.size(), 2);
    QCOMPARE(cookies[0].value, QByteArray("2"));
    QCOMPARE(cookies[1].domain, QByteArray("b.test"));
    QVERIFY(cookieStore().netscapeLines().contains(".b.test\tTRUE\t/\tFALSE\t0\tb\t3"));
    // Nothing new: no signal.
    cookieStore().merge(cookies, cookies);
    QCOMPARE(changed.size(), 2);
}

void TestCookieStore::mergeLeavesNewerValuesOfOtherExchangesAlone()
{
    cookieStore().merge({}, {cookie("a", "old")});
    const QList<Cookie> loadedByFirst = cookieStore().cookies();
    cookieStore().merge(loadedByFirst, {cookie("a", "new")}); // a second exchange finished first
    cookieStore().merge(loadedByFirst, loadedByFirst);       // the first one changed nothing
    QCOMPARE(cookieStore().cookies().value(0).value, QByteArray("new"));
}

void TestCookieStore::mergeRemovesWhatTheResponseDeleted()
{
    cookieStore().merge({}, {cookie("a", "1"), cookie("b", "2")});
    const QList<Cookie> loaded = cookieStore().cookies();
    cookieStore().merge(loaded, {cookie("b", "2")});
    QCOMPARE(cookieStore().cookies().size(), 1);
    QCOMPARE(cookieStore().cookies().value(0).name, QByteArray("b"));
}

void TestCookieStore::expiredCookiesAreNotReadable()
{
    Cookie expired = cookie("gone", "1");
    expired.expiry = QDateTime::currentDateTimeUtc().addSecs(-10);
    Cookie live = cookie("live", "1");
    live.expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    cookieStore().merge({}, {expired, live});
    QCOMPARE(cookieStore().cookies().size(), 1);
    QCOMPARE(cookieStore().cookies().value(0).name, QByteArray("live"));
}

// A site that set hundreds of new cookies per response made the store grow without bound.
void TestCookieStore::oneDomainKeepsItsNewest180()
{
    for (int i = 0; i < 200; ++i)
        cookieStore().merge({}, {cookie("n" + QByteArray::number(i), "v", "many.test")});
    cookieStore().merge({}, {cookie("other", "v", "other.test")});
    // In one response too: a batch past the cap leaves the cap.
    QList<Cookie> batch;
    for (int i = 0; i < 300; ++i)
        batch.append(cookie("b" + QByteArray::number(i), "v", "batch.test", false));
    cookieStore().merge({}, batch);

    QList<QByteArray> many;
    int batchCount = 0;
    for (const Cookie& stored : cookieStore().cookies()) {
        if (stored.domain == "many.test")
            many.append(stored.name);
        batchCount += stored.domain == "batch.test";
    }
    QCOMPARE(many.size(), CookieStore::kMaxCookiesPerDomain);
    QCOMPARE(many.first(), QByteArray("n20")); // the oldest twenty went
    QCOMPARE(many.last(), QByteArray("n199"));
    QCOMPARE(batchCount, CookieStore::kMaxCookiesPerDomain);
    QCOMPARE(cookieStore().cookiesFor("other.test").size(), 1);
}

void TestCookieStore::theStoreKeepsItsNewest3000()
{
    for (int domain = 0; domain < 20; ++domain) {
        QList<Cookie> batch;
        for (int i = 0; i < 160; ++i)
            batch.append(cookie("c" + QByteArray::number(i), "v", "d" + QByteArray::number(domain) + ".test"));
        cookieStore().merge({}, batch);
    }
    const QList<Cookie> cookies = cookieStore().cookies();
    QCOMPARE(cookies.size(), CookieStore::kMaxCookies);
    // 3,200 were set: the first domain's 160 and 40 of the second's went.
    QCOMPARE(cookies.first().domain, QByteArray("d1.test"));
    QCOMPARE(cookieStore().cookiesFor("d1.test").size(), 120);
    QVERIFY(cookieStore().cookiesFor("d0.test").isEmpty());
}

void TestCookieStore::cookiesForAHost_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::newRow("the host itself") << QByteArray("a.test") << QList<QByteArray>{"hostA", "domainA", "domainTest"};
    QTest::newRow("a host below") << QByteArray("x.a.test") << QList<QByteArray>{"domainA", "domainTest", "hostXA"};
    QTest::newRow("any letter case") << QByteArray("X.A.Test") << QList<QByteArray>{"domainA", "domainTest", "hostXA"};
    QTest::newRow("a name that only ends alike") << QByteArray("xa.test") << QList<QByteArray>{"domainTest"};
    QTest::newRow("another domain") << QByteArray("b.example") << QList<QByteArray>{};
    QTest::newRow("an address") << QByteArray("127.0.0.1") << QList<QByteArray>{"address"};
}

void TestCookieStore::cookiesForAHost()
{
    QFETCH(QByteArray, host);
    QFETCH(QList<QByteArray>, names);
    cookieStore().merge({}, {cookie("hostA", "1", "a.test"), cookie("domainA", "2", "a.test", false),
                             cookie("domainTest", "3", "test", false), cookie("hostXA", "4", "x.a.test"),
                             cookie("address", "5", "127.0.0.1")});
    QList<QByteArray> found;
    for (const Cookie& stored : cookieStore().cookiesFor(host))
        found.append(stored.name);
    QCOMPARE(found, names);
    QCOMPARE(cookieStore().netscapeLinesFor(host).size(), names.size());
}

QTEST_GUILESS_MAIN(TestCookieStore)
#include "test_cookiestore.moc"
