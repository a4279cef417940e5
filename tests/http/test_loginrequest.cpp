#include "http/cookiestore.h"
#include "http/exchange.h"
#include "http/loginrequest.h"
#include "http/tlstrust.h"
#include "httptestserver.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(zentrap::test::ScriptedReply)

using namespace zentrap;
using namespace zentrap::http;
using namespace zentrap::test;

namespace {

const QByteArray kLoginAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

QList<QByteArray> extraLines(const RecordedRequest& request)
{
    return request.headerLinesExcept({"host", "user-agent", "cookie"});
}

} // namespace

class TestLoginRequest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        http::cookieStore().clear();
        http::setTrustedCaFile({});
    }

    void headerLines_data();
    void headerLines();
    void methodVariable_data();
    void methodVariable();
    void urlWithoutSchemeIsPlainHttp();
    void httpsWithAnExplicitPortIsSupported();
    void cookiesOfTheCheckReachTheLogin();
    void longHeaderBlockReachesTheCaller();
    void headerOutputIsOptional();
    void bodyPastTheLimitIsNoAnswer();
    void unparsableUrlLeavesTheOutputAlone();
    void defaultTimeoutsAreEighteenSeconds();
    void silentServerEndsAtTheReceiveTimeoutWhileTheWindowLives();
    void trickleEndsAtTheTotalLimit_data();
    void trickleEndsAtTheTotalLimit();
    void stopEndsTheExchangeAtOnce();
    void refusedConnectionGivesEmptyResults();
};

void TestLoginRequest::headerLines_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("headerText");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<QByteArray>>("expected");
    const QByteArray referer = "REFERER";
    const QByteArray language = "Accept-Language: zh-cn";
    QTest::newRow("GET") << QByteArray("GET") << QByteArray() << QByteArray()
                         << QList<QByteArray>{kLoginAccept, referer, language};
    // The tests include ": ", so Accept-Language does not keep the Accept default away here.
    QTest::newRow("Accept-Language line")
        << QByteArray("GET") << QByteArray("Accept-Language: en\r\n") << QByteArray()
        << QList<QByteArray>{"Accept-Language: en", kLoginAccept, referer};
    QTest::newRow("POST form") << QByteArray("POST") << QByteArray() << QByteArray("u=1&p=2")
                               << QList<QByteArray>{kLoginAccept, referer, language,
                                                    "Content-Type: application/x-www-form-urlencoded",
                                                    "Content-Length: 7"};
    QTest::newRow("POST empty body") << QByteArray("POST") << QByteArray() << QByteArray()
                                     << QList<QByteArray>{kLoginAccept, referer, language};
    QTest::newRow("GET ignores the body") << QByteArray("GET") << QByteArray() << QByteArray("u=1")
                                          << QList<QByteArray>{kLoginAccept, referer, language};
    // The form lines are added without looking at the caller's.
    QTest::newRow("POST with the caller's Content-Type")
        << QByteArray("POST") << QByteArray("Content-Type: text/plain\r\n") << QByteArray("a")
        << QList<QByteArray>{"Content-Type: text/plain", kLoginAccept, referer, language,
                             "Content-Type: application/x-www-form-urlencoded", "Content-Length: 1"};
}

void TestLoginRequest::headerLines()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, headerText);
    QFETCH(QByteArray, body);
    QFETCH(QList<QByteArray>, expected);
    HttpTestServer server;
    const Text url = server.url("/login?x=1");
    Text methodVariable(method);
    QCOMPARE(loginRequest(url, {.method = &methodVariable, .headerText = Text(headerText), .body = Text(body)}),
             QByteArray("ok"));
    for (QByteArray& line : expected)
        if (line == "REFERER")
            line = "Referer: " + url;
    const RecordedRequest seen = server.lastRequest();
    QCOMPARE(seen.requestLine, method + " /login?x=1 HTTP/1.1");
    QCOMPARE(extraLines(seen), expected);
    QCOMPARE(seen.headerValues("User-Agent"), QList<QByteArray>{kLoginAgentString});
    QCOMPARE(seen.body, method == "POST" ? body : QByteArray());
}

void TestLoginRequest::methodVariable_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("put becomes GET") << QByteArray("put") << QByteArray("GET") << QByteArray("GET");
    QTest::newRow("empty becomes GET") << QByteArray() << QByteArray("GET") << QByteArray("GET");
    QTest::newRow("post in lower case stays") << QByteArray("post") << QByteArray("POST") << QByteArray("post");
    QTest::newRow("POST") << QByteArray("POST") << QByteArray("POST") << QByteArray("POST");
}

void TestLoginRequest::methodVariable()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, after);
    HttpTestServer server;
    Text method(given);
    loginRequest(server.url("/m"), {.method = &method, .body = Text("a=1")});
    QCOMPARE(method, after);
    QCOMPARE(server.lastRequest().requestLine, sent + " /m HTTP/1.1");
}

void TestLoginRequest::urlWithoutSchemeIsPlainHttp()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("checked"));
    QCOMPARE(loginRequest("127.0.0.1:" + Text::number(server.port()) + "/check"), QByteArray("checked"));
    QCOMPARE(server.lastRequest().requestLine, QByteArray("GET /check HTTP/1.1"));
}

void TestLoginRequest::httpsWithAnExplicitPortIsSupported()
{
    QTemporaryDir dir;
    const TlsIdentity identity = makeSelfSignedIdentity(dir.path());
    QVERIFY(!identity.certificatePem.isEmpty());
    http::setTrustedCaFile(identity.certificatePem.toUtf8());
    HttpTestServer server(identity);
    server.setDefaultReply(ScriptedReply::ok("secure login", {"Set-Cookie: result=0"}));
    Text raw;
    QCOMPARE(loginRequest(server.url("/sec/login"), {.rawHeaders = &raw}), QByteArray("secure login"));
    QVERIFY(raw.contains("Set-Cookie: result=0\r\n"));
    QCOMPARE(server.lastRequest().requestLine, QByteArray("GET /sec/login HTTP/1.1"));
}

void TestLoginRequest::cookiesOfTheCheckReachTheLogin()
{
    HttpTestServer server;
    server.setReply("/check", ScriptedReply::ok("", {"Set-Cookie: check_result=0:abcd; path=/"}));
    server.setReply("/sec2login/", ScriptedReply::ok("", {"Set-Cookie: blogresult=0; path=/"}));
    Text raw;
    loginRequest(server.url("/check"), {.rawHeaders = &raw});
    QVERIFY(raw.contains("check_result=0:abcd"));
    Text method = "POST";
    loginRequest(server.url("/sec2login/"), {.method = &method, .body = Text("u=x"), .rawHeaders = &raw});
    QCOMPARE(server.lastRequest().header("Cookie"), QByteArray("check_result=0:abcd"));
    QVERIFY(raw.contains("Set-Cookie: blogresult=0; path=/\r\n"));
}

void TestLoginRequest::longHeaderBlockReachesTheCaller()
{
    HttpTestServer server;
    QList<QByteArray> lines;
    for (int i = 0; i < 30; ++i)
        lines.append("X-Filler-" + QByteArray::number(i) + ": " + QByteArray(50, 'f'));
    lines.append("Set-Cookie: blogresult=0");
    server.setDefaultReply(ScriptedReply::ok("body", lines));
    Text raw;
    loginRequest(server.url("/"), {.rawHeaders = &raw});
    QVERIFY(raw.size() > 1024);
    QVERIFY(raw.contains("Set-Cookie: blogresult=0\r\n"));
}

void TestLoginRequest::headerOutputIsOptional()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("just the body", {"Set-Cookie: a=1"}));
    QCOMPARE(loginRequest(server.url("/")), QByteArray("just the body"));
    QCOMPARE(http::cookieStore().cookies().size(), 1);
}

// An endless answer grew the program without bound; past the limit the request fails.
void TestLoginRequest::bodyPastTheLimitIsNoAnswer()
{
    HttpTestServer server;
    server.setReply("/large", ScriptedReply::ok(QByteArray(http::kMaxResponseBodyBytes + 1, 'p')));
    QVERIFY(loginRequest(server.url("/large")).isEmpty());
    QCOMPARE(loginRequest(server.url("/small")), QByteArray("ok"));
}

void TestLoginRequest::unparsableUrlLeavesTheOutputAlone()
{
    Text raw = "before";
    QVERIFY(loginRequest("http://", {.rawHeaders = &raw}).isEmpty());
    QCOMPARE(raw, QByteArray("before"));
}

void TestLoginRequest::defaultTimeoutsAreEighteenSeconds()
{
    const LoginTimeouts defaults;
    QCOMPARE(defaults.connectMs, 18000);
    QCOMPARE(defaults.sendMs, 18000);
    QCOMPARE(defaults.receiveMs, 18000);
    QCOMPARE(defaults.totalMs, settings::loginTotalTimeoutSeconds * 1000);
}

void TestLoginRequest::silentServerEndsAtTheReceiveTimeoutWhileTheWindowLives()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::silence());
    QTimer ticker;
    int ticks = 0;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    Text raw = "before";
    QElapsedTimer clock;
    clock.start();
    // The total limit far beyond what this test may take: the silence ends it.
    const Bytes body = loginRequest(server.url("/"), {.rawHeaders = &raw},
                                    {.connectMs = 1000, .sendMs = 400, .receiveMs = 400, .totalMs = 600000});
    const qint64 elapsed = clock.elapsed();
    QVERIFY(body.isEmpty());
    QVERIFY(raw.isEmpty());
    QVERIFY2(elapsed >= 400, QByteArray::number(elapsed).constData());
    // The window's timers kept firing meanwhile.
    QVERIFY2(ticks > 0, QByteArray::number(ticks).constData());
}

void TestLoginRequest::trickleEndsAtTheTotalLimit_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    // One header line now and then, or a body byte: the 18-second time-outs never pass.
    QByteArray lines = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 100000; ++i)
        lines += "X-Line: " + QByteArray::number(i) + "\r\n";
    ScriptedReply headers = ScriptedReply::raw(lines);
    headers.dribbleIntervalMs = 5;
    ScriptedReply body = ScriptedReply::ok(QByteArray(1 << 20, 'x'), {"Set-Cookie: blogresult=0"});
    body.dribbleIntervalMs = 5;
    QTest::newRow("header lines trickle") << headers;
    QTest::newRow("answer complete, body trickles") << body;
}

void TestLoginRequest::trickleEndsAtTheTotalLimit()
{
    QFETCH(ScriptedReply, reply);
    HttpTestServer server;
    server.setDefaultReply(reply);
    Text raw = "before";
    QElapsedTimer clock;
    clock.start();
    const Bytes body = loginRequest(server.url("/check"), {.rawHeaders = &raw},
                                    {.connectMs = 600000, .sendMs = 600000, .receiveMs = 600000, .totalMs = 300});
    QVERIFY(body.isEmpty());
    // An answer cut off at the limit is no answer, even when its cookie had arrived.
    QVERIFY(raw.isEmpty());
    QVERIFY(clock.elapsed() >= 300);
    QTRY_COMPARE(server.openConnectionCount(), 0);
}

void TestLoginRequest::stopEndsTheExchangeAtOnce()
{
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::silence());
    std::stop_source stop;
    // The request reaching the server is the moment the login window closes.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!server.requests().isEmpty())
            stop.request_stop();
    });
    watch.start(1);
    Text raw = "before";
    // No limit of its own would end it within the test's time.
    const Bytes body = loginRequest(server.url("/check"), {.rawHeaders = &raw},
                                    {.connectMs = 600000, .sendMs = 600000, .receiveMs = 600000, .totalMs = 600000},
                                    stop.get_token());
    QVERIFY(stop.stop_requested());
    QVERIFY(body.isEmpty());
    QVERIFY(raw.isEmpty());
    QTRY_COMPARE(server.openConnectionCount(), 0);
}

void TestLoginRequest::refusedConnectionGivesEmptyResults()
{
    Text raw = "before";
    const Text url = "http://127.0.0.1:" + Text::number(unusedLoopbackPort()) + "/";
    QVERIFY(loginRequest(url, {.rawHeaders = &raw}).isEmpty());
    QVERIFY(raw.isEmpty());
}

QTEST_MAIN(TestLoginRequest)
#include "test_loginrequest.moc"
