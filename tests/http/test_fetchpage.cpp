#include "http/cookiestore.h"
#include "core/encodings.h"
#include "http/fetchpage.h"
#include "httptestserver.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::http;
using namespace zentrap::test;

namespace {

// The page a fetch brought; a text no page here is when it brought none.
Bytes pageOf(const FetchResult& fetched) { return fetched.value_or("(no page: timed out)"); }

bool timedOut(const FetchResult& fetched) { return !fetched && fetched.error() == FetchFailure::TimedOut; }

} // namespace

class TestFetchPage : public QObject {
    Q_OBJECT
private slots:
    void init() { http::cookieStore().clear(); }

    void blankUrlReturnsNothingAndStartsNoRequest_data();
    void blankUrlReturnsNothingAndStartsNoRequest();
    void urlWithoutSchemeIsCompletedForTheCaller_data();
    void urlWithoutSchemeIsCompletedForTheCaller();
    void omittedArgumentsMeanAPlainGet();
    void argumentsReachTheRequest();
    void methodOneIsPostAnythingElseGet_data();
    void methodOneIsPostAnythingElseGet();
    void outputsReceiveHeadersAndCookies();
    void redirectsCanBeTurnedOff();

    void defaultTimeoutIsSixtySeconds();
    void timeoutOfOneSecondSaysItTimedOut();
    void timeoutOfZeroReturnsAtOnce();
    void windowTimersKeepFiringDuringTheWait();
    void outputsAreUntouchedOnTimeout();
    void abandonedExchangeIsCancelledAndLeavesNoTrace();
    void nestedFetchFromAHandlerInsideTheWait();

    void conversions_data();
    void conversions();
};

void TestFetchPage::blankUrlReturnsNothingAndStartsNoRequest_data()
{
    QTest::addColumn<Text>("url");
    QTest::newRow("empty") << Text();
    QTest::newRow("blanks") << Text("   ");
    QTest::newRow("tab and blanks") << Text(" \t ");
}

void TestFetchPage::blankUrlReturnsNothingAndStartsNoRequest()
{
    QFETCH(Text, url);
    Text raw = "before", cookies = "before";
    Text variable = url;
    QVERIFY(pageOf(fetchPage(variable, {.rawHeaders = &raw, .receivedCookies = &cookies})).isEmpty());
    QCOMPARE(variable, url);
    QCOMPARE(raw, QByteArray("before"));
    QCOMPARE(cookies, QByteArray("before"));
}

void TestFetchPage::urlWithoutSchemeIsCompletedForTheCaller_data()
{
    QTest::addColumn<Text>("prefix");
    QTest::addColumn<Text>("completedPrefix");
    QTest::newRow("host and path") << Text() << Text("http://");
    QTest::newRow("http kept") << Text("http://") << Text("http://");
    // Only the exact lower-case schemes count as present.
    QTest::newRow("upper-case scheme gets another") << Text("HTTP://") << Text("http://HTTP://");
}

void TestFetchPage::urlWithoutSchemeIsCompletedForTheCaller()
{
    QFETCH(Text, prefix);
    QFETCH(Text, completedPrefix);
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("page"));
    const Text rest = "127.0.0.1:" + Text::number(server.port()) + "/s.php?w=1";
    Text url = prefix + rest;
    const Bytes page = pageOf(fetchPage(url, {.timeoutSeconds = 10}));
    QCOMPARE(url, completedPrefix + rest);
    if (prefix == "HTTP://")
        return; // "http://HTTP://127..." names the host "http": nothing to fetch here
    QCOMPARE(page, QByteArray("page"));
    QCOMPARE(server.lastRequest().requestLine, QByteArray("GET /s.php?w=1 HTTP/1.1"));
    QCOMPARE(server.lastRequest().header("Referer"), url);
}

void TestFetchPage::omittedArgumentsMeanAPlainGet()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("plain"));
    Text url = server.url("/");
    QCOMPARE(pageOf(fetchPage(url)), QByteArray("plain"));
    const RecordedRequest seen = server.lastRequest();
    QCOMPARE(seen.requestLine, QByteArray("GET / HTTP/1.1"));
    QCOMPARE(seen.header("Accept-Language"), QByteArray("zh-cn"));
    QVERIFY(seen.headerValues("Cookie").isEmpty());
}

void TestFetchPage::argumentsReachTheRequest()
{
    HttpTestServer server;
    Text url = server.url("/form");
    fetchPage(url, {.method = FetchMethod::Post, .headerText = Text("X-Caller: 1\r\n"), .body = Bytes("q=2"),
                    .cookieText = Text("c=3"), .timeoutSeconds = 10});
    const RecordedRequest seen = server.lastRequest();
    QCOMPARE(seen.requestLine, QByteArray("POST /form HTTP/1.1"));
    QCOMPARE(seen.headerNames().first(), QByteArray("Host"));
    QCOMPARE(seen.header("X-Caller"), QByteArray("1"));
    QCOMPARE(seen.body, QByteArray("q=2"));
    QCOMPARE(seen.header("Cookie"), QByteArray("c=3"));
}

void TestFetchPage::methodOneIsPostAnythingElseGet_data()
{
    QTest::addColumn<QVariant>("method");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("post") << QVariant(int(FetchMethod::Post)) << QByteArray("POST");
    QTest::newRow("get given") << QVariant(int(FetchMethod::Get)) << QByteArray("GET");
    QTest::newRow("omitted") << QVariant() << QByteArray("GET");
}

void TestFetchPage::methodOneIsPostAnythingElseGet()
{
    QFETCH(QVariant, method);
    QFETCH(QByteArray, sent);
    HttpTestServer server;
    Text url = server.url("/m");
    FetchOptions options{.body = Bytes("b=1")};
    if (method.isValid())
        options.method = FetchMethod(method.toInt());
    fetchPage(url, options);
    QCOMPARE(server.lastRequest().requestLine, sent + " /m HTTP/1.1");
}

void TestFetchPage::outputsReceiveHeadersAndCookies()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("with cookies", {"Set-Cookie: a=1; path=/", "Set-Cookie: b=2"}));
    Text url = server.url("/c");
    Text raw, cookies;
    QCOMPARE(pageOf(fetchPage(url, {.rawHeaders = &raw, .receivedCookies = &cookies})), QByteArray("with cookies"));
    QVERIFY(raw.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(raw.contains("Set-Cookie: b=2\r\n"));
    QCOMPARE(cookies, QByteArray("a=1;b=2;"));
}

void TestFetchPage::redirectsCanBeTurnedOff()
{
    HttpTestServer server;
    server.setReply("/from", ScriptedReply::redirect(302, "/to"));
    server.setReply("/to", ScriptedReply::ok("arrived"));
    Text url = server.url("/from");
    QCOMPARE(pageOf(fetchPage(url, {.followRedirects = false})), QByteArray("moved"));
    QCOMPARE(pageOf(fetchPage(url, {.followRedirects = true})), QByteArray("arrived"));
    QCOMPARE(pageOf(fetchPage(url)), QByteArray("arrived"));
}

void TestFetchPage::defaultTimeoutIsSixtySeconds() { QCOMPARE(kFetchDefaultTimeoutSeconds, 60); }

void TestFetchPage::timeoutOfOneSecondSaysItTimedOut()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::silence());
    Text url = server.url("/silent");
    QElapsedTimer clock;
    clock.start();
    const FetchResult fetched = fetchPage(url, {.timeoutSeconds = 1, .pageConversion = PageConversion::Utf8ToGbk});
    const qint64 elapsed = clock.elapsed();
    QVERIFY(timedOut(fetched));
    QVERIFY2(elapsed >= 1000, QByteArray::number(elapsed).constData());
}

void TestFetchPage::timeoutOfZeroReturnsAtOnce()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("fast page"));
    Text url = server.url("/fast");
    // The page is there at once; a fetch that waited at all would return it.
    for (const int seconds : {0, -3})
        QVERIFY(timedOut(fetchPage(url, {.timeoutSeconds = seconds})));
}

void TestFetchPage::windowTimersKeepFiringDuringTheWait()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::silence());
    QTimer ticker;
    int ticks = 0;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    Text url = server.url("/silent");
    // Events arrive all the time, and still the limit holds: the call returns.
    QVERIFY(timedOut(fetchPage(url, {.timeoutSeconds = 1})));
    QVERIFY2(ticks > 0, QByteArray::number(ticks).constData());
}

void TestFetchPage::outputsAreUntouchedOnTimeout()
{
    HttpTestServer server;
    // Headers and cookies arrive at once, the body never ends.
    ScriptedReply reply = ScriptedReply::raw("HTTP/1.1 200 OK\r\nSet-Cookie: late=1\r\nContent-Length: 100000\r\n\r\n"
                                             + QByteArray(100000, 'x'));
    reply.dribbleIntervalMs = 1;
    server.setDefaultReply(reply);
    Text url = server.url("/endless");
    Text raw = "raw before", cookies = "cookies before";
    QVERIFY(timedOut(fetchPage(url, {.timeoutSeconds = 1, .rawHeaders = &raw, .receivedCookies = &cookies})));
    // Once the abandoned exchange has hung up, it has nothing left to write.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 30000);
    QCOMPARE(raw, QByteArray("raw before"));
    QCOMPARE(cookies, QByteArray("cookies before"));
}

void TestFetchPage::abandonedExchangeIsCancelledAndLeavesNoTrace()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::silence());
    Text url = server.url("/silent");
    QVERIFY(timedOut(fetchPage(url, {.timeoutSeconds = 1})));
    QCOMPARE(server.connectionCount(), 1);
    // The abandoned worker hangs up by itself soon, although the server never answers.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 30000);
    // A later fetch gets its own answer, not the abandoned one's.
    server.setDefaultReply(ScriptedReply::ok("second"));
    QCOMPARE(pageOf(fetchPage(url)), QByteArray("second"));
}

void TestFetchPage::nestedFetchFromAHandlerInsideTheWait()
{
    HttpTestServer server;
    ScriptedReply slow = ScriptedReply::ok("outer page");
    slow.dribbleIntervalMs = 5; // about half a second for the whole answer
    server.setReply("/outer", slow);
    server.setReply("/inner", ScriptedReply::ok("inner page"));

    Bytes inner;
    bool innerDoneBeforeOuter = false;
    bool outerDone = false;
    QTimer::singleShot(50, this, [&] {
        Text innerUrl = server.url("/inner");
        inner = pageOf(fetchPage(innerUrl, {.timeoutSeconds = 10}));
        innerDoneBeforeOuter = !outerDone;
    });
    Text outerUrl = server.url("/outer");
    const Bytes outer = pageOf(fetchPage(outerUrl, {.timeoutSeconds = 10}));
    outerDone = true;
    QCOMPARE(outer, QByteArray("outer page"));
    QCOMPARE(inner, QByteArray("inner page"));
    QVERIFY(innerDoneBeforeOuter);
}

void TestFetchPage::conversions_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QVariant>("conversion"); // invalid: omitted
    QTest::addColumn<QByteArray>("expected");
    const QByteArray utf8 = "<p>\xE4\xB8\xAD\xE6\x96\x87</p>";
    QTest::newRow("1: UTF-8 to GBK") << utf8 << QVariant(1) << QByteArray("<p>\xD6\xD0\xCE\xC4</p>");
    QTest::newRow("omitted: byte for byte") << utf8 << QVariant() << utf8;
    QTest::newRow("0: byte for byte") << utf8 << QVariant(0) << utf8;
    const QByteArray withZero("a\0b\xE4\xB8\xAD", 6);
    QTest::newRow("unconverted keeps zero bytes") << withZero << QVariant() << withZero;
    QTest::newRow("converted stops at a zero byte") << withZero << QVariant(1) << QByteArray("a");
    // 資訊網路 in Big5 comes back as 资讯网路 in GBK.
    QTest::newRow("2: Big5 traditional to GBK simplified")
        << QByteArray("x \xB8\xEA\xB0\x54\xBA\xF4\xB8\xF4 y") << QVariant(2) << QByteArray(gbk("x 资讯网路 y"));
}

void TestFetchPage::conversions()
{
    QFETCH(QByteArray, page);
    QFETCH(QVariant, conversion);
    QFETCH(QByteArray, expected);
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok(page));
    Text url = server.url("/page");
    FetchOptions options;
    if (conversion.isValid())
        options.pageConversion = PageConversion(conversion.toInt());
    QCOMPARE(pageOf(fetchPage(url, options)), expected);
}

QTEST_MAIN(TestFetchPage)
#include "test_fetchpage.moc"
