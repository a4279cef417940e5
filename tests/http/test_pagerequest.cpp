#include "http/cookiestore.h"
#include "http/exchange.h"
#include "http/fetchpage.h"
#include "http/pagerequest.h"
#include "http/tlstrust.h"
#include "httptestserver.h"
#include "tinyproxy.h"

#include <zentrap/settings.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::http;
using namespace zentrap::test;

namespace {

const QByteArray kAccept =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

// The request's header lines other than the ones the transport itself adds (Host) and the
// agent, which has tests of its own.
QList<QByteArray> extraLines(const RecordedRequest& request)
{
    return request.headerLinesExcept({"host", "user-agent"});
}

PageResponse get(const Text& url, const Text& headerText = {}, const Text& cookieText = {})
{
    PageRequest request;
    request.url = url;
    request.headerText = headerText;
    request.cookieText = cookieText;
    return runPageRequest(request);
}

} // namespace

class TestPageRequest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void extraHeaderLinesGoOutInOrder_data();
    void extraHeaderLinesGoOutInOrder();
    void agentString_data();
    void agentString();
    void methodOtherThanGetOrPostSendsNothing();
    void urlIsSplitByAStandardParser_data();
    void urlIsSplitByAStandardParser();

    void receivedCookiesFollowSetCookieLines_data();
    void receivedCookiesFollowSetCookieLines();
    void cookiesOfOneResponseGoWithTheNextRequest();
    void cookieTextKeepsTheStoreOut();
    void cookiesOfACookieTextRequestStillReachTheStore();
    void hostOnlyCookiesStayWithTheirHost();
    void storeIsReadableAndSignalsChanges();

    void bodyIsReturnedWhateverTheStatus_data();
    void bodyIsReturnedWhateverTheStatus();
    void zeroBytesInTheBodySurvive();
    void bodyPastTheLimitIsNoPage();
    void longHeaderBlockIsCapturedWhole();
    void dribbledAnswerArrivesWhole();
    void redirects_data();
    void redirects();
    void redirectToAnotherPortIsFollowed();
    void postRedirectedBy302BecomesGetWithoutBody();
    void cookieSetOnARedirectHopReachesTheNextHop();
    void redirectToOtherSchemesIsRefused();

    void httpsVerifiesCertificatesAndHonoursThePort();
    void httpRedirectToHttpsIsFollowed();
    void proxyCarriesPlainHttpOnly();

    void badAnswersNeverCrashOrHang_data();
    void badAnswersNeverCrashOrHang();


private:
    QTemporaryDir m_dir;
    TlsIdentity m_identity;
};

void TestPageRequest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_identity = makeSelfSignedIdentity(m_dir.path());
    QVERIFY2(!m_identity.certificatePem.isEmpty(), "openssl could not make a test certificate");
}

void TestPageRequest::init()
{
    http::cookieStore().clear();
    http::setTrustedCaFile({});
}

void TestPageRequest::extraHeaderLinesGoOutInOrder_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("headerText");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("cookieText");
    QTest::addColumn<QList<QByteArray>>("expected"); // "REFERER" stands for the Referer line
    QTest::addColumn<QByteArray>("expectedBody");

    const QByteArray referer = "REFERER";
    const QByteArray language = "Accept-Language: zh-cn";
    QTest::newRow("plain GET: the three defaults")
        << QByteArray("GET") << QByteArray() << QByteArray() << QByteArray()
        << QList<QByteArray>{kAccept, referer, language} << QByteArray();
    QTest::newRow("Accept-Language line suppresses both Accept defaults")
        << QByteArray("GET") << QByteArray("Accept-Language: en\r\n") << QByteArray() << QByteArray()
        << QList<QByteArray>{"Accept-Language: en", referer} << QByteArray();
    QTest::newRow("caller lines come first")
        << QByteArray("GET") << QByteArray("X-Token: 1\r\nX-Other: 2\r\n") << QByteArray() << QByteArray()
        << QList<QByteArray>{"X-Token: 1", "X-Other: 2", kAccept, referer, language} << QByteArray();
    QTest::newRow("RefererNo marker keeps the Referer away")
        << QByteArray("GET") << QByteArray("RefererNo\r\n") << QByteArray() << QByteArray()
        << QList<QByteArray>{kAccept, language} << QByteArray();
    QTest::newRow("POST with a body adds the form lines")
        << QByteArray("POST") << QByteArray() << QByteArray("a=1&b=2") << QByteArray()
        << QList<QByteArray>{kAccept, referer, language, "Content-Type: application/x-www-form-urlencoded",
                             "Content-Length: 7"}
        << QByteArray("a=1&b=2");
    QTest::newRow("POST with an empty body adds neither form line")
        << QByteArray("POST") << QByteArray() << QByteArray() << QByteArray()
        << QList<QByteArray>{kAccept, referer, language} << QByteArray();
    QTest::newRow("caller Content-Type wins")
        << QByteArray("POST") << QByteArray("Content-Type: text/plain\r\n") << QByteArray("a=1&b=2") << QByteArray()
        << QList<QByteArray>{"Content-Type: text/plain", kAccept, referer, language, "Content-Length: 7"}
        << QByteArray("a=1&b=2");
    QTest::newRow("GET sends no body")
        << QByteArray("GET") << QByteArray() << QByteArray("x=1") << QByteArray()
        << QList<QByteArray>{kAccept, referer, language} << QByteArray();
    QTest::newRow("cookie text is the last line")
        << QByteArray("GET") << QByteArray() << QByteArray() << QByteArray("sid=9")
        << QList<QByteArray>{kAccept, referer, language, "Cookie: sid=9"} << QByteArray();
    QTest::newRow("POST with cookie text")
        << QByteArray("POST") << QByteArray() << QByteArray("k=v") << QByteArray("a=1; b=2")
        << QList<QByteArray>{kAccept, referer, language, "Content-Type: application/x-www-form-urlencoded",
                             "Content-Length: 3", "Cookie: a=1; b=2"}
        << QByteArray("k=v");
}

void TestPageRequest::extraHeaderLinesGoOutInOrder()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, headerText);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, cookieText);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(QByteArray, expectedBody);

    HttpTestServer server;
    PageRequest request;
    request.url = server.url("/page");
    request.method = Text(method);
    request.headerText = Text(headerText);
    request.body = body;
    request.cookieText = Text(cookieText);
    QCOMPARE(runPageRequest(request).body, QByteArray("ok"));

    for (QByteArray& line : expected)
        if (line == "REFERER")
            line = "Referer: " + request.url;
    const RecordedRequest seen = server.lastRequest();
    QCOMPARE(seen.requestLine, method + " /page HTTP/1.1");
    QCOMPARE(extraLines(seen), expected);
    QCOMPARE(seen.body, expectedBody);
    QCOMPARE(seen.headerValues("Host"), QList<QByteArray>{"127.0.0.1:" + QByteArray::number(server.port())});
}

void TestPageRequest::agentString_data()
{
    QTest::addColumn<QByteArray>("headerText");
    QTest::addColumn<QByteArray>("agent");
    QTest::addColumn<QByteArray>("sentPrefix");
    QTest::newRow("default") << QByteArray() << QByteArray(kPageAgentString) << QByteArray(kPageAgentString);
    QTest::newRow("caller line") << QByteArray("User-Agent: Foo\r\n") << QByteArray("Foo") << QByteArray("Foo");
    QTest::newRow("any letter case, trimmed")
        << QByteArray("X-A: 1\r\nuser-AGENT:   Foo Bar  \r\n") << QByteArray("Foo Bar") << QByteArray("Foo Bar");
    // Without CR LF the default lines are glued onto the caller's, as the text is built.
    QTest::newRow("no CR LF: empty agent")
        << QByteArray("User-Agent: Foo") << QByteArray() << QByteArray("FooAccept: image/gif");
}

void TestPageRequest::agentString()
{
    QFETCH(QByteArray, headerText);
    QFETCH(QByteArray, agent);
    QFETCH(QByteArray, sentPrefix);
    QCOMPARE(pageAgentString(Text(headerText)), agent);

    HttpTestServer server;
    get(server.url(), Text(headerText));
    const QList<QByteArray> sent = server.lastRequest().headerValues("User-Agent");
    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent.first().startsWith(sentPrefix), sent.first().constData());
}

void TestPageRequest::methodOtherThanGetOrPostSendsNothing()
{
    HttpTestServer server;
    PageRequest request;
    request.url = server.url();
    request.method = "PUT";
    const PageResponse response = runPageRequest(request);
    QVERIFY(response.body.isEmpty());
    QVERIFY(response.rawHeaders.isEmpty());
    QCOMPARE(server.connectionCount(), 0);
}

void TestPageRequest::urlIsSplitByAStandardParser_data()
{
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("no path") << QByteArray() << QByteArray("/");
    QTest::newRow("path and query") << QByteArray("/s.php?w=x&page=2") << QByteArray("/s.php?w=x&page=2");
    QTest::newRow("blank becomes %20") << QByteArray("/a b?q=c d") << QByteArray("/a%20b?q=c%20d");
    QTest::newRow("GBK bytes are escaped") << QByteArray("/s?w=\xD6\xD0") << QByteArray("/s?w=%D6%D0");
    QTest::newRow("fragment stays home") << QByteArray("/p?x=1#top") << QByteArray("/p?x=1");
    QTest::newRow("escaped letters stay escaped") << QByteArray("/s.php?w= %61%62&page=2") << QByteArray("/s.php?w=%20%61%62&page=2");
    QTest::newRow("no path, query") << QByteArray("?a=%7E") << QByteArray("/?a=%7E");
}

void TestPageRequest::urlIsSplitByAStandardParser()
{
    QFETCH(QByteArray, rest);
    QFETCH(QByteArray, target);
    HttpTestServer server;
    const Text url = "http://127.0.0.1:" + Text::number(server.port()) + Text(rest);
    QCOMPARE(get(url).body, QByteArray("ok"));
    const RecordedRequest seen = server.lastRequest();
    QCOMPARE(seen.requestLine, "GET " + target + " HTTP/1.1");
    QCOMPARE(seen.header("Referer"), url.trimmed());
}

void TestPageRequest::receivedCookiesFollowSetCookieLines_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("two cookies") << QList<QByteArray>{"Set-Cookie: a=1; path=/", "Set-Cookie: b=2"}
                                 << QByteArray("a=1;b=2;");
    QTest::newRow("none") << QList<QByteArray>{"X-Other: 1"} << QByteArray();
    QTest::newRow("any letter case") << QList<QByteArray>{"set-cookie: c=3; HttpOnly"} << QByteArray("c=3;");
    QTest::newRow("empty value") << QList<QByteArray>{"Set-Cookie: d="} << QByteArray("d=;");
    QTest::newRow("attributes only after the first semicolon")
        << QList<QByteArray>{"Set-Cookie: e=x=y; expires=Wed, 01 Jan 2031 00:00:00 GMT"} << QByteArray("e=x=y;");
    QTest::newRow("no blank after the colon") << QList<QByteArray>{"Set-Cookie:g=7"} << QByteArray("g=7;");
    QTest::newRow("blanks around the name") << QList<QByteArray>{"Set-Cookie \t:  h=8"} << QByteArray("h=8;");
    QTest::newRow("the words inside another header") << QList<QByteArray>{"X-Note: set-cookie: a=b"} << QByteArray();
    QTest::newRow("a name that ends like it") << QList<QByteArray>{"X-Set-Cookie: i=9", "Set-Cookie2: j=10"}
                                              << QByteArray();
}

void TestPageRequest::receivedCookiesFollowSetCookieLines()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, expected);
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("page", lines));
    const PageResponse response = get(server.url());
    QCOMPARE(response.receivedCookies, expected);
    for (const QByteArray& line : lines)
        QVERIFY(response.rawHeaders.contains(QByteArray(line + "\r\n")));
    QVERIFY(response.rawHeaders.startsWith("HTTP/1.1 200 OK\r\n"));
}

void TestPageRequest::cookiesOfOneResponseGoWithTheNextRequest()
{
    HttpTestServer server;
    server.setReply("/set", ScriptedReply::ok("set", {"Set-Cookie: s=1; path=/", "Set-Cookie: u=2"}));
    get(server.url("/set"));
    get(server.url("/next"));
    const QByteArray cookie = server.lastRequest().header("Cookie");
    QVERIFY2(cookie == "s=1; u=2" || cookie == "u=2; s=1", cookie.constData());
}

void TestPageRequest::cookieTextKeepsTheStoreOut()
{
    HttpTestServer server;
    server.setReply("/set", ScriptedReply::ok("set", {"Set-Cookie: s=1"}));
    get(server.url("/set"));
    get(server.url("/mine"), {}, "sid=9");
    QCOMPARE(server.lastRequest().headerValues("Cookie"), QList<QByteArray>{"sid=9"});
    // Blank cookie text is no cookie text: the store takes part again.
    get(server.url("/blank"), {}, "   ");
    QVERIFY(server.lastRequest().headerValues("Cookie").contains("s=1"));
}

void TestPageRequest::cookiesOfACookieTextRequestStillReachTheStore()
{
    HttpTestServer server;
    server.setReply("/mine", ScriptedReply::ok("set", {"Set-Cookie: t=2"}));
    get(server.url("/mine"), {}, "sid=9");
    get(server.url("/next"));
    QCOMPARE(server.lastRequest().header("Cookie"), QByteArray("t=2"));
}

void TestPageRequest::hostOnlyCookiesStayWithTheirHost()
{
    HttpTestServer server;
    server.setReply("/set", ScriptedReply::ok("set", {"Set-Cookie: host=1"}));
    get(server.url("/set"));
    const QList<http::Cookie> cookies = http::cookieStore().cookies();
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies.first().domain, QByteArray("127.0.0.1"));
    QVERIFY(cookies.first().hostOnly);
    // The same server under another name is another host.
    get("http://localhost:" + Text::number(server.port()) + "/other");
    QCOMPARE(server.requests().size(), 2);
    QVERIFY(server.lastRequest().headerValues("Cookie").isEmpty());
}

void TestPageRequest::storeIsReadableAndSignalsChanges()
{
    HttpTestServer server;
    server.setReply("/set", ScriptedReply::ok("set", {"Set-Cookie: k=v; Path=/dir; Max-Age=3600; HttpOnly"}));
    server.setReply("/del", ScriptedReply::ok("del", {"Set-Cookie: k=gone; Path=/dir; Max-Age=0"}));
    QSignalSpy changed(&http::cookieStore(), &http::CookieStore::changed);
    get(server.url("/set"));
    QTRY_COMPARE(changed.size(), 1);
    const QList<http::Cookie> cookies = http::cookieStore().cookies();
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies.first().name, QByteArray("k"));
    QCOMPARE(cookies.first().value, QByteArray("v"));
    QCOMPARE(cookies.first().path, QByteArray("/dir"));
    QVERIFY(cookies.first().httpOnly);
    const qint64 lifetime = QDateTime::currentDateTimeUtc().secsTo(cookies.first().expiry);
    QVERIFY2(lifetime > 3500 && lifetime <= 3600, QByteArray::number(lifetime).constData());

    get(server.url("/dir/page"));
    QCOMPARE(server.lastRequest().header("Cookie"), QByteArray("k=v"));
    get(server.url("/elsewhere"));
    QVERIFY(server.lastRequest().headerValues("Cookie").isEmpty());
    QCOMPARE(changed.size(), 1); // sending cookies changes nothing

    get(server.url("/del"));
    QTRY_COMPARE(changed.size(), 2);
    QVERIFY(http::cookieStore().cookies().isEmpty());
}

void TestPageRequest::bodyIsReturnedWhateverTheStatus_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("404") << QByteArray("404 Not Found");
    QTest::newRow("500") << QByteArray("500 Internal Server Error");
    QTest::newRow("204 with a body anyway") << QByteArray("203 Non-Authoritative");
}

void TestPageRequest::bodyIsReturnedWhateverTheStatus()
{
    QFETCH(QByteArray, status);
    HttpTestServer server;
    server.setDefaultReply(ScriptedReply::ok("<html>error page</html>", {"Set-Cookie: e=1"}, status));
    const PageResponse response = get(server.url());
    QCOMPARE(response.body, QByteArray("<html>error page</html>"));
    QVERIFY(response.rawHeaders.startsWith(QByteArray("HTTP/1.1 " + status + "\r\n")));
    QCOMPARE(response.receivedCookies, QByteArray("e=1;"));
}

void TestPageRequest::zeroBytesInTheBodySurvive()
{
    HttpTestServer server;
    const QByteArray body("a\0b\0\0c", 6);
    server.setDefaultReply(ScriptedReply::ok(body));
    QCOMPARE(get(server.url()).body, body);
}

// An endless page grew the program without bound; past the limit the exchange fails.
void TestPageRequest::bodyPastTheLimitIsNoPage()
{
    QCOMPARE(http::kMaxResponseBodyBytes, qint64(settings::maxResponseBodyMegabytes) * 1024 * 1024);
    HttpTestServer server;
    server.setReply("/large", ScriptedReply::ok(QByteArray(http::kMaxResponseBodyBytes + 1, 'p')));
    QVERIFY(get(server.url("/large")).body.isEmpty());
    QCOMPARE(get(server.url("/small")).body, QByteArray("ok"));
}

void TestPageRequest::longHeaderBlockIsCapturedWhole()
{
    HttpTestServer server;
    QList<QByteArray> lines;
    for (int i = 0; i < 80; ++i)
        lines.append("X-Filler-" + QByteArray::number(i) + ": " + QByteArray(60, 'f'));
    lines.append("Set-Cookie: late=1");
    server.setDefaultReply(ScriptedReply::ok("body", lines));
    const PageResponse response = get(server.url());
    QVERIFY(response.rawHeaders.size() > 4096);
    QVERIFY(response.rawHeaders.contains("X-Filler-79: "));
    QCOMPARE(response.receivedCookies, QByteArray("late=1;"));
    QCOMPARE(response.body, QByteArray("body"));
}

void TestPageRequest::dribbledAnswerArrivesWhole()
{
    HttpTestServer server;
    ScriptedReply reply = ScriptedReply::ok("slow body");
    reply.dribbleIntervalMs = 2;
    server.setDefaultReply(reply);
    const PageResponse response = get(server.url());
    QCOMPARE(response.body, QByteArray("slow body"));
    QVERIFY(response.rawHeaders.contains("Content-Length: 9\r\n"));
}

void TestPageRequest::redirects_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("follow");
    QTest::newRow("302 followed") << 302 << true;
    QTest::newRow("301 followed") << 301 << true;
    QTest::newRow("303 followed") << 303 << true;
    QTest::newRow("307 followed") << 307 << true;
    QTest::newRow("302 not followed") << 302 << false;
    QTest::newRow("301 not followed") << 301 << false;
}

void TestPageRequest::redirects()
{
    QFETCH(int, code);
    QFETCH(bool, follow);
    HttpTestServer server;
    server.setReply("/from", ScriptedReply::redirect(code, "/to", {"Set-Cookie: hop=1"}));
    server.setReply("/to", ScriptedReply::ok("arrived", {"Set-Cookie: end=2"}));
    PageRequest request;
    request.url = server.url("/from");
    request.followRedirects = follow;
    const PageResponse response = runPageRequest(request);
    if (follow) {
        QCOMPARE(response.body, QByteArray("arrived"));
        QVERIFY(response.rawHeaders.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(!response.rawHeaders.contains("Location"));
        QCOMPARE(response.receivedCookies, QByteArray("end=2;"));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.lastRequest().requestLine, QByteArray("GET /to HTTP/1.1"));
    } else {
        QCOMPARE(response.body, QByteArray("moved"));
        QVERIFY(response.rawHeaders.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(code))));
        QVERIFY(response.rawHeaders.contains("Location: /to\r\n"));
        QCOMPARE(response.receivedCookies, QByteArray("hop=1;"));
        QCOMPARE(server.requests().size(), 1);
    }
}

void TestPageRequest::redirectToAnotherPortIsFollowed()
{
    HttpTestServer first, second;
    second.setReply("/there", ScriptedReply::ok("other port"));
    first.setReply("/go", ScriptedReply::redirect(302, second.url("/there")));
    QCOMPARE(get(first.url("/go")).body, QByteArray("other port"));
    QCOMPARE(second.lastRequest().header("Host"), "127.0.0.1:" + QByteArray::number(second.port()));
}

void TestPageRequest::postRedirectedBy302BecomesGetWithoutBody()
{
    HttpTestServer server;
    server.setReply("/form", ScriptedReply::redirect(302, "/done"));
    server.setReply("/done", ScriptedReply::ok("done"));
    PageRequest request;
    request.url = server.url("/form");
    request.method = "POST";
    request.body = "a=1";
    QCOMPARE(runPageRequest(request).body, QByteArray("done"));
    const QList<RecordedRequest> seen = server.requests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].body, QByteArray("a=1"));
    QCOMPARE(seen[1].requestLine, QByteArray("GET /done HTTP/1.1"));
    QVERIFY(seen[1].body.isEmpty());
    QVERIFY(seen[1].headerValues("Content-Length").isEmpty());
    QVERIFY(seen[1].headerValues("Content-Type").isEmpty());
}

void TestPageRequest::cookieSetOnARedirectHopReachesTheNextHop()
{
    HttpTestServer server;
    server.setReply("/login", ScriptedReply::redirect(302, "/home", {"Set-Cookie: session=abc"}));
    server.setReply("/home", ScriptedReply::ok("home"));
    QCOMPARE(get(server.url("/login")).body, QByteArray("home"));
    QCOMPARE(server.lastRequest().header("Cookie"), QByteArray("session=abc"));
}

void TestPageRequest::redirectToOtherSchemesIsRefused()
{
    HttpTestServer server;
    server.setReply("/ftp", ScriptedReply::redirect(302, "ftp://127.0.0.1:" + QByteArray::number(unusedLoopbackPort()) + "/f"));
    server.setReply("/file", ScriptedReply::redirect(302, "file:///etc/hostname"));
    for (const QByteArray& path : {QByteArray("/ftp"), QByteArray("/file")}) {
        const PageResponse response = get(server.url(path));
        QVERIFY(response.body.isEmpty());
        QVERIFY(response.rawHeaders.isEmpty());
    }
}

void TestPageRequest::httpsVerifiesCertificatesAndHonoursThePort()
{
    HttpTestServer server(m_identity);
    QVERIFY(server.isListening());
    server.setDefaultReply(ScriptedReply::ok("secret page"));
    // The system's trust store knows nothing of this certificate: no page.
    QVERIFY(get(server.url("/s")).body.isEmpty());
    QCOMPARE(server.requests().size(), 0);

    http::setTrustedCaFile(m_identity.certificatePem.toUtf8());
    const PageResponse response = get(server.url("/s"));
    QCOMPARE(response.body, QByteArray("secret page"));
    QCOMPARE(server.lastRequest().requestLine, QByteArray("GET /s HTTP/1.1"));
    QCOMPARE(server.lastRequest().header("Host"), "127.0.0.1:" + QByteArray::number(server.port()));

    // "HTTPS://" in capitals is https too.
    Text upper = server.url("/u");
    upper.replace(0, 5, "HTTPS");
    QCOMPARE(get(upper).body, QByteArray("secret page"));
}

void TestPageRequest::httpRedirectToHttpsIsFollowed()
{
    HttpTestServer secure(m_identity);
    HttpTestServer plain;
    http::setTrustedCaFile(m_identity.certificatePem.toUtf8());
    secure.setDefaultReply(ScriptedReply::ok("secure"));
    plain.setReply("/up", ScriptedReply::redirect(301, secure.url("/landing")));
    QCOMPARE(get(plain.url("/up")).body, QByteArray("secure"));

    // The other way down is refused.
    secure.setReply("/down", ScriptedReply::redirect(302, plain.url("/x")));
    QVERIFY(get(secure.url("/down")).body.isEmpty());
    QCOMPARE(plain.requests().size(), 1);
}

void TestPageRequest::proxyCarriesPlainHttpOnly()
{
    TinyProxy proxy;
    QVERIFY2(proxy.start(), "tinyproxy could not be started");
    HttpTestServer plain;
    HttpTestServer secure(m_identity);
    http::setTrustedCaFile(m_identity.certificatePem.toUtf8());
    plain.setDefaultReply(ScriptedReply::ok("via proxy"));
    secure.setDefaultReply(ScriptedReply::ok("direct"));
    plain.setReply("/hop", ScriptedReply::redirect(302, secure.url("/after-hop")));

    PageRequest request;
    request.proxy = proxy.address();
    request.url = plain.url("/p");
    QCOMPARE(runPageRequest(request).body, QByteArray("via proxy"));
    QVERIFY2(plain.lastRequest().header("Via").contains("tinyproxy"), plain.lastRequest().header("Via").constData());

    request.url = secure.url("/s");
    QCOMPARE(runPageRequest(request).body, QByteArray("direct"));

    // Along a redirect chain the proxy is used hop by hop, for the plain-http hops only.
    request.url = plain.url("/hop");
    QCOMPARE(runPageRequest(request).body, QByteArray("direct"));
    QVERIFY(plain.lastRequest().header("Via").contains("tinyproxy"));
    QCOMPARE(secure.lastRequest().requestLine, QByteArray("GET /after-hop HTTP/1.1"));

    const QByteArray log = proxy.log();
    QVERIFY(log.contains(QByteArray(":" + QByteArray::number(plain.port()) + "/p")));
    QVERIFY2(!log.contains(QByteArray(":" + QByteArray::number(secure.port()))), log.constData());
}

void TestPageRequest::badAnswersNeverCrashOrHang_data()
{
    QTest::addColumn<QByteArray>("raw"); // empty: the URL below is used as it is
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("garbage status line") << QByteArray("GARBAGE garbage\r\n\r\nbody") << QByteArray();
    QTest::newRow("header line without a colon")
        << QByteArray("HTTP/1.1 200 OK\r\nNoColonHere\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
        << QByteArray();
    QTest::newRow("broken chunked encoding")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n") << QByteArray();
    QTest::newRow("body shorter than announced")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort") << QByteArray();
    QByteArray huge = "HTTP/1.1 200 OK\r\n";
    const QByteArray filler = "X-Filler: " + QByteArray(1000, 'x') + "\r\n";
    while (huge.size() < 10 * 1024 * 1024)
        huge += filler;
    QTest::newRow("10 MB header block") << huge + "Content-Length: 2\r\n\r\nok" << QByteArray();
    QTest::newRow("closed at once") << QByteArray("") << QByteArray("CLOSE");
    QTest::newRow("refused port") << QByteArray()
                                  << "http://127.0.0.1:" + QByteArray::number(unusedLoopbackPort()) + "/";
    QTest::newRow("unresolvable name") << QByteArray() << QByteArray("http://no-such-host.invalid/");
}

void TestPageRequest::badAnswersNeverCrashOrHang()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, url);
    Text address(url);
    HttpTestServer server;
    if (url.isEmpty() || url == "CLOSE") {
        server.setDefaultReply(ScriptedReply::raw(raw));
        address = server.url("/bad");
    }
    Text rawHeaders = "untouched";
    // Not timed out: the exchange ended by itself, long before the fetch's limit.
    QVERIFY(fetchPage(address, {.timeoutSeconds = 120, .rawHeaders = &rawHeaders}).has_value());
    QVERIFY(rawHeaders != "untouched");
}

QTEST_MAIN(TestPageRequest)
#include "test_pagerequest.moc"
