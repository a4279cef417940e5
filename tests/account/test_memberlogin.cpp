#include "account/memberlogin.h"
#include "http/cookiestore.h"
#include "memberservice.h"

#include <QtTest>

using namespace zentrap;
using namespace zentrap::account;
using test::MemberService;

class TestMemberLogin : public QObject {
    Q_OBJECT
private slots:
    void init() { http::cookieStore().clear(); }

    void digestIsTripleMd5WithTheCodeUpperCased_data();
    void digestIsTripleMd5WithTheCodeUpperCased();
    void requestsCarryTheEncodedAccount_data();
    void requestsCarryTheEncodedAccount();
    void verificationCodeIsCutFromTheCheckCookie_data();
    void verificationCodeIsCutFromTheCheckCookie();
    void answerTestsAreIndependent_data();
    void answerTestsAreIndependent();
    void signedInCaptionNamesTheAccount();

    void serviceAcceptsTheLoginAndReceivesWhatItExpects();
    void serviceAnswersFollowTheDigestItReceives_data();
    void serviceAnswersFollowTheDigestItReceives();
    void checkCookieReachesTheLoginOnlyThroughTheSharedStore();
    void loginNoLongerWantedSendsNothingMore();
};

void TestMemberLogin::digestIsTripleMd5WithTheCodeUpperCased_data()
{
    // Expected values computed independently (Python's hashlib) over the GBK bytes.
    QTest::addColumn<Text>("password");
    QTest::addColumn<Text>("code");
    QTest::addColumn<Text>("digest");
    QTest::newRow("lower-case code") << Text("pass word") << Text("x7kq")
                                     << Text("9f742dda99962212d5ee79b96b723401");
    QTest::newRow("mixed-case code") << Text("s3cret") << Text("AbC9")
                                     << Text("796d4029fcadcd4258700cb3f5b50195");
    QTest::newRow("GBK password") << gbk("密码") << Text("x7kq") << Text("90f9343847b7fc43fab5410faf4a0032");
    QTest::newRow("only ASCII letters change") << Text("p") << gbk("k码")
                                               << Text("1418b6dab32fe1c926fa06365dc0ad35");
    QTest::newRow("second byte of a GBK character kept") << Text("p") << gbk("k乤") // 乤 is 81 61
                                                         << Text("38499200e0e32c6212a02f5fc179c971");
    QTest::newRow("no code") << Text("pw") << Text() << Text("fcfa6730f94bf28d54b2ec0f0edd5bb2");
}

void TestMemberLogin::digestIsTripleMd5WithTheCodeUpperCased()
{
    QFETCH(Text, password);
    QFETCH(Text, code);
    QFETCH(Text, digest);
    QCOMPARE(passwordDigest(password, code), digest);
}

void TestMemberLogin::requestsCarryTheEncodedAccount_data()
{
    QTest::addColumn<Text>("account");
    QTest::addColumn<Text>("encoded");
    QTest::newRow("blank stays") << Text("a b") << Text("a b");
    QTest::newRow("# escaped") << Text("user#1") << Text("user%231");
    QTest::newRow("GBK as UTF-8 escapes") << gbk("张三") << Text("%E5%BC%A0%E4%B8%89");
}

void TestMemberLogin::requestsCarryTheEncodedAccount()
{
    QFETCH(Text, account);
    QFETCH(Text, encoded);
    QCOMPARE(checkUrl("http://h:81", account), "http://h:81/check?u=" + encoded + "&cachetime=1312036157753");
    // The code goes into the form as it was received: neither upper-cased nor encoded.
    QCOMPARE(loginFormBody(account, "d1g35t", "a&b"),
             "u=" + encoded + "&p=d1g35t&verifycode=a&b&login_enable=0&login_hour=720");
}

void TestMemberLogin::verificationCodeIsCutFromTheCheckCookie_data()
{
    QTest::addColumn<Text>("headers");
    QTest::addColumn<Text>("code");
    QTest::newRow("with attributes") << Text("HTTP/1.1 200 OK\r\nSet-Cookie: check_result=0:AbC9; path=/\r\n")
                                     << Text("AbC9");
    QTest::newRow("among other cookies")
        << Text("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: check_result=0:x7kq;\r\n") << Text("x7kq");
    QTest::newRow("no attributes: ends with its line")
        << Text("HTTP/1.1 200 OK\r\nSet-Cookie: check_result=0:zz9\r\nSet-Cookie: b=2; path=/\r\n") << Text("zz9");
    QTest::newRow("other check result") << Text("Set-Cookie: check_result=1:AbC9; path=/\r\n") << Text();
    QTest::newRow("none") << Text("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n") << Text();
    QTest::newRow("cut off") << Text("Set-Cookie: check_result=0:AbC9") << Text();
    QTest::newRow("empty") << Text() << Text();
}

void TestMemberLogin::verificationCodeIsCutFromTheCheckCookie()
{
    QFETCH(Text, headers);
    QFETCH(Text, code);
    QCOMPARE(verificationCode(headers), code);
}

void TestMemberLogin::answerTestsAreIndependent_data()
{
    QTest::addColumn<Text>("headers");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<Text>("status");
    const Text ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("0") << ok + "Set-Cookie: blogresult=0; path=/\r\n" << true << statusSucceeded();
    QTest::newRow("1") << ok + "Set-Cookie: blogresult=1; path=/\r\n" << false << statusWrongCode();
    QTest::newRow("2") << ok + "Set-Cookie: blogresult=2; path=/\r\n" << false << statusWrongAccountOrPassword();
    QTest::newRow("4") << ok + "Set-Cookie: blogresult=4; path=/\r\n" << false << statusWrongAccountOrPassword();
    QTest::newRow("no result") << ok + "Set-Cookie: other=0\r\n" << false << Text();
    QTest::newRow("no answer") << Text() << false << Text();
    QTest::newRow("0 then 2: both run") << ok + "Set-Cookie: blogresult=0\r\nSet-Cookie: x=blogresult=2\r\n" << true
                                        << statusWrongAccountOrPassword();
    QTest::newRow("2 without 0") << ok + "X-Note: blogresult=2\r\n" << false << statusWrongAccountOrPassword();
}

void TestMemberLogin::answerTestsAreIndependent()
{
    QFETCH(Text, headers);
    QFETCH(bool, succeeded);
    QFETCH(Text, status);
    const LoginVerdict verdict = evaluateLoginAnswer(headers);
    QCOMPARE(verdict.succeeded, succeeded);
    QCOMPARE(verdict.status, status);
}

void TestMemberLogin::signedInCaptionNamesTheAccount()
{
    QCOMPARE(signedInCaption("a b", statusSucceeded()), gbk("Zentrap          当前用户a b登录成功！"));
}

void TestMemberLogin::serviceAcceptsTheLoginAndReceivesWhatItExpects()
{
    MemberService service;
    QVERIFY(service.isRunning());
    const std::optional<Text> answer = runMemberLogin({service.url()}, "a b", "pass word");
    QVERIFY(answer);
    QVERIFY(evaluateLoginAnswer(*answer).succeeded);

    const QList<test::ServiceRequest> checks = service.requestsTo("/check");
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks[0].method, "GET");
    // The blank cannot travel raw on a request line; the engine escapes it on the wire.
    QCOMPARE(checks[0].target, "/check?u=a%20b&cachetime=1312036157753");
    const QList<test::ServiceRequest> logins = service.requestsTo("/sec2login/");
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins[0].method, "POST");
    QCOMPARE(logins[0].body, "u=a b&p=9f742dda99962212d5ee79b96b723401&verifycode=x7kq&login_enable=0&login_hour=720");
    QVERIFY(logins[0].header("Cookie").contains("check_result=0:x7kq"));
    // The session the service handed out stays in the shared store.
    const QList<http::Cookie> cookies = http::cookieStore().cookies();
    QVERIFY(std::any_of(cookies.begin(), cookies.end(), [](const http::Cookie& c) { return c.name == "sessionid"; }));
}

void TestMemberLogin::serviceAnswersFollowTheDigestItReceives_data()
{
    QTest::addColumn<Text>("account");
    QTest::addColumn<Text>("password");
    QTest::addColumn<Text>("result");
    QTest::newRow("right password") << Text("user#1") << Text("s3cret") << Text("blogresult=0");
    QTest::newRow("GBK account and password") << gbk("张三") << gbk("密码") << Text("blogresult=0");
    QTest::newRow("wrong password") << Text("user#1") << Text("S3cret") << Text("blogresult=2");
    QTest::newRow("unknown account") << Text("nobody") << Text("s3cret") << Text("blogresult=4");
}

void TestMemberLogin::serviceAnswersFollowTheDigestItReceives()
{
    QFETCH(Text, account);
    QFETCH(Text, password);
    QFETCH(Text, result);
    MemberService service;
    QVERIFY(service.isRunning());
    const std::optional<Text> answer = runMemberLogin({service.url()}, account, password);
    QVERIFY(answer);
    QVERIFY2(answer->contains(result), answer->constData());
}

void TestMemberLogin::checkCookieReachesTheLoginOnlyThroughTheSharedStore()
{
    MemberService service;
    QVERIFY(service.isRunning());
    // Losing the check's cookies between the two exchanges makes the service refuse the code.
    const std::optional<Text> answer = runMemberLogin({service.url()}, "a b", "pass word", [] {
        http::cookieStore().clear();
        return true;
    });
    QVERIFY(answer);
    QCOMPARE(evaluateLoginAnswer(*answer).status, statusWrongCode());
    QVERIFY(!service.requestsTo("/sec2login/").value(0).header("Cookie").contains("check_result"));
}

void TestMemberLogin::loginNoLongerWantedSendsNothingMore()
{
    MemberService service;
    QVERIFY(service.isRunning());
    int asked = 0;
    const std::optional<Text> answer = runMemberLogin({service.url()}, "a b", "pass word", [&] {
        ++asked;
        return false;
    });
    QVERIFY(!answer);
    QCOMPARE(asked, 1);
    QCOMPARE(service.requestsTo("/check").size(), 1);
    QCOMPARE(service.requestsTo("/sec2login/").size(), 0);
}

QTEST_GUILESS_MAIN(TestMemberLogin)
#include "test_memberlogin.moc"
