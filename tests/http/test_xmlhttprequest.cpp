#include "http/cookiestore.h"
#include "http/exchange.h"
#include "http/xmlhttprequest.h"
#include "httptestserver.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(zentrap::test::ScriptedReply)

using namespace zentrap;
using namespace zentrap::http;
using namespace zentrap::test;

namespace {

QList<QByteArray> extraLines(const RecordedRequest& request)
{
    return request.headerLinesExcept({"host", "user-agent", "cookie"});
}

} // namespace

class TestXmlHttpRequest : public QObject {
    Q_OBJECT
private slots:
    void init() { http::cookieStore().clear(); }

    void requests_data();
    void requests();
    void bodyEndsAtItsFirstZeroByte();
    void errorPagesAreReturnedLikeAnyOther();
    void bodyPastTheLimitIsNoPage();
    void urlIsUsedAsGiven();
    void sharedCookiesGoBothWays();
    void windowThreadRunsNoHandlerWhileItWaits();
    void defaultTimeoutsComeFromTheSettings();
    void silentServerEndsAtTheStallTimeout();
    void trickleEndsAtTheTotalLimit_data();
    void trickleEndsAtTheTotalLimit();
    void timeLimitGivesEmptyTextAndTheLateResultGoesNowhere();
};

void TestXmlHttpRequest::requests_data()
{
    QTest::addColumn<QVariant>("method"); // invalid: omitted
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("sentBody");
    const QList<QByteArray> getLines{"Accept: */*", "Content-Type: text/XML", "Accept-Language: zh-cn"};
    QTest::newRow("URL alone") << QVariant() << QByteArray() << QByteArray("GET /d?id=1 HTTP/1.1") << getLines
                               << QByteArray();
    QTest::newRow("empty method") << QVariant(QByteArray()) << QByteArray("x") << QByteArray("GET /d?id=1 HTTP/1.1")
                                  << getLines << QByteArray();
    QTest::newRow("post in lower case")
        << QVariant(QByteArray("post")) << QByteArray("a=\xD6\xD0") << QByteArray("POST /d?id=1 HTTP/1.1")
        << QList<QByteArray>{"Accept: */*", "Content-Type: application/x-www-form-urlencoded", "Content-Length: 4",
                             "Accept-Language: zh-cn"}
        << QByteArray("a=\xD6\xD0");
    QTest::newRow("post with empty body")
        << QVariant(QByteArray("POST")) << QByteArray() << QByteArray("POST /d?id=1 HTTP/1.1")
        << QList<QByteArray>{"Accept: */*", "Content-Type: application/x-www-form-urlencoded", "Content-Length: 0",
                             "Accept-Language: zh-cn"}
        << QByteArray();
}

void TestXmlHttpRequest::requests()
{
    QFETCH(QVariant, method);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, requestLine);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, sentBody);
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("detail page"));
    XmlHttpOptions options;
    if (method.isValid())
        options.method = Text(method.toByteArray());
    options.body = Text(body);
    QCOMPARE(xmlHttpRequest(server.url("/d?id=1"), options), QByteArray("detail page"));
    const RecordedRequest seen = server.lastRequest();
    QCOMPARE(seen.requestLine, requestLine);
    QCOMPARE(extraLines(seen), lines);
    QCOMPARE(seen.body, sentBody);
    QCOMPARE(seen.headerValues("User-Agent"), QList<QByteArray>{kXmlHttpAgentString});
}

void TestXmlHttpRequest::bodyEndsAtItsFirstZeroByte()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok(QByteArray("before\0after", 12)));
    QCOMPARE(xmlHttpRequest(server.url()), QByteArray("before"));
}

void TestXmlHttpRequest::errorPagesAreReturnedLikeAnyOther()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("not here", {}, "404 Not Found"));
    QCOMPARE(xmlHttpRequest(server.url()), QByteArray("not here"));
    const Text refused = "http://127.0.0.1:" + Text::number(unusedLoopbackPort()) + "/";
    QVERIFY(xmlHttpRequest(refused).isEmpty());
}

// An endless page grew the program without bound; past the limit the request fails.
void TestXmlHttpRequest::bodyPastTheLimitIsNoPage()
{
    HttpTestServer server;
    server.setReply("/large", ScriptedReply::ok(QByteArray(http::kMaxResponseBodyBytes + 1, 'p')));
    QVERIFY(xmlHttpRequest(server.url("/large")).isEmpty());
    QCOMPARE(xmlHttpRequest(server.url("/small")), QByteArray("ok"));
}

void TestXmlHttpRequest::urlIsUsedAsGiven()
{
    HttpTestServer server;
    QVERIFY(xmlHttpRequest("127.0.0.1:" + Text::number(server.port()) + "/x").isEmpty());
    QCOMPARE(server.connectionCount(), 0);
}

void TestXmlHttpRequest::sharedCookiesGoBothWays()
{
    HttpTestServer server;
    server.setReply("/set", ScriptedReply::ok("set", {"Set-Cookie: x=1"}));
    xmlHttpRequest(server.url("/set"));
    xmlHttpRequest(server.url("/next"));
    QCOMPARE(server.lastRequest().header("Cookie"), QByteArray("x=1"));
}

void TestXmlHttpRequest::windowThreadRunsNoHandlerWhileItWaits()
{
    HttpTestServer server;
    ScriptedReply slow = ScriptedReply::ok("slow detail");
    slow.dribbleIntervalMs = 3;
    server.setDefaultReply(slow);
    // A timer of the program that comes due meanwhile fires only once the request is over (the
    // window only paints while it waits).
    bool fired = false;
    QTimer::singleShot(1, this, [&fired] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(xmlHttpRequest(server.url()), QByteArray("slow detail"));
    QVERIFY(clock.elapsed() >= 100);
    QVERIFY(!fired);
    QTRY_VERIFY(fired);
}

void TestXmlHttpRequest::defaultTimeoutsComeFromTheSettings()
{
    const XmlHttpTimeouts defaults;
    QCOMPARE(defaults.connectMs, settings::xmlHttpConnectTimeoutSeconds * 1000);
    QCOMPARE(defaults.stallMs, settings::xmlHttpStallTimeoutSeconds * 1000);
    QCOMPARE(defaults.totalMs, settings::xmlHttpTotalTimeoutSeconds * 1000);
}

void TestXmlHttpRequest::silentServerEndsAtTheStallTimeout()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::silence());
    QElapsedTimer clock;
    clock.start();
    // The other limits far beyond what this test may take: only the no-progress one ends it.
    QVERIFY(xmlHttpRequest(server.url(), {}, {.connectMs = 600000, .stallMs = 300, .totalMs = 600000}).isEmpty());
    QVERIFY2(clock.elapsed() >= 300, QByteArray::number(clock.elapsed()).constData());
}

void TestXmlHttpRequest::trickleEndsAtTheTotalLimit_data()
{
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<ScriptedReply>("reply");
    // A byte now and then keeps the no-progress time-out from ever passing.
    ScriptedReply body = ScriptedReply::ok(QByteArray(1 << 20, 'x'));
    body.dribbleIntervalMs = 20;
    ScriptedReply headers = ScriptedReply::raw("HTTP/1.1 200 OK\r\nX-Slow: " + QByteArray(1 << 20, 'y'));
    headers.dribbleIntervalMs = 20;
    QTest::newRow("body trickles") << QByteArray("http") << body;
    QTest::newRow("header line trickles") << QByteArray("http") << headers;
    // TLS to a plain-HTTP port: the server waits for the end of a request that never comes.
    QTest::newRow("https to a plain port") << QByteArray("https") << ScriptedReply::ok("never seen");
}

void TestXmlHttpRequest::trickleEndsAtTheTotalLimit()
{
    QFETCH(QByteArray, scheme);
    QFETCH(ScriptedReply, reply);
    HttpTestServer server;
    server.setDefaultReply(reply);
    const Text url = Text(scheme) + "://127.0.0.1:" + Text::number(server.port()) + "/detail.html";
    QElapsedTimer clock;
    clock.start();
    // Connect and no-progress limits far beyond what this test may take: only the total one ends it.
    QVERIFY(xmlHttpRequest(url, {}, {.connectMs = 600000, .stallMs = 600000, .totalMs = 300}).isEmpty());
    QVERIFY(clock.elapsed() >= 300);
    QTRY_COMPARE(server.openConnectionCount(), 0);
}

void TestXmlHttpRequest::timeLimitGivesEmptyTextAndTheLateResultGoesNowhere()
{
    HttpTestServer server;
    ScriptedReply late = ScriptedReply::ok("late result");
    late.dribbleIntervalMs = 100; // seconds in all: long after the caller's limit
    server.setReply("/late", late);
    server.setReply("/next", ScriptedReply::ok("next result"));
    // The request's own limits far beyond what this test may take: only the caller's ends it.
    const XmlHttpTimeouts patient{.connectMs = 600000, .stallMs = 600000, .totalMs = 600000};
    QVERIFY(xmlHttpRequest(server.url("/late"), {.timeLimitMs = 150}, patient).isEmpty());
    QCOMPARE(xmlHttpRequest(server.url("/next")), QByteArray("next result"));
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 30000);
}

QTEST_MAIN(TestXmlHttpRequest)
#include "test_xmlhttprequest.moc"
