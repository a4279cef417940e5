#include "gui/account/loginwindow.h"
#include "gui/common/linklabel.h"
#include "http/cookiestore.h"
#include "httptestserver.h"
#include "memberservice.h"
#include "recordingdesktop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(zentrap::test::ScriptedReply)

using namespace zentrap;
using namespace zentrap::gui;
using test::HttpTestServer;
using test::MemberService;
using test::ScriptedReply;

namespace {

const QByteArray kCheckTarget = "/check?u=abc&cachetime=1312036157753";
const QByteArray kCheckCookie = "Set-Cookie: check_result=0:AbC9; path=/";

// Short limits, so a silent service ends a login quickly.
account::MemberLoginSetup setupFor(const Text& endpoint)
{
    return {endpoint, {.connectMs = 5000, .sendMs = 5000, .receiveMs = 400}};
}

void processDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QString initialStatus() { return uiText("登录状态,未登录"); }

} // namespace

class TestLoginWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowHasItsControls_data();
    void windowHasItsControls();
    void emptyFieldsAreRefusedBeforeAnythingIsSent_data();
    void emptyFieldsAreRefusedBeforeAnythingIsSent();
    void outcomesShowInStatusAndCaption_data();
    void outcomesShowInStatusAndCaption();
    void loginAgainstTheServiceSignsIn();
    void closingDuringTheCheckDropsTheLogin();
    void closingDuringTheLoginDropsItsAnswer();
    void closingEndsTheRunningExchange();
    void secondPressDuringALoginIsRefused();
    void badAnswersLeaveTheWindowAsItWas_data();
    void badAnswersLeaveTheWindowAsItWas();
    void closeAreasCloseTheWindow_data();
    void closeAreasCloseTheWindow();

private:
    LoginWindow* open(const Text& endpoint, const QByteArray& account = "abc", const QByteArray& password = "pw");

    std::unique_ptr<test::RecordingDesktop> m_desktop;
    std::unique_ptr<QWidget> m_mainWindow;
    QPointer<LoginWindow> m_window;
};

void TestLoginWindow::init()
{
    http::cookieStore().clear();
    m_desktop = std::make_unique<test::RecordingDesktop>();
    m_mainWindow = std::make_unique<QWidget>();
    m_mainWindow->setWindowTitle(QStringLiteral("Zentrap"));
}

void TestLoginWindow::cleanup()
{
    delete m_window.data();
    m_mainWindow.reset();
    m_desktop.reset();
}

LoginWindow* TestLoginWindow::open(const Text& endpoint, const QByteArray& account, const QByteArray& password)
{
    m_window = new LoginWindow(m_mainWindow.get(), setupFor(endpoint));
    m_window->show();
    m_window->accountEdit->setText(QString::fromLatin1(account));
    m_window->passwordEdit->setText(QString::fromLatin1(password));
    return m_window;
}

void TestLoginWindow::windowHasItsControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("标签1") << "标签1" << QRect(17, 16, 24, 32) << "账号";
    QTest::newRow("标签2") << "标签2" << QRect(15, 54, 32, 24) << "密码";
    QTest::newRow("编辑框1") << "编辑框1" << QRect(63, 22, 180, 20) << "";
    QTest::newRow("编辑框2") << "编辑框2" << QRect(63, 55, 180, 20) << "";
    QTest::newRow("透明标签3") << "透明标签3" << QRect(29, 112, 100, 28) << "登录状态,未登录";
    QTest::newRow("透明标签2") << "透明标签2" << QRect(131, 111, 53, 24) << "登陆";
    QTest::newRow("透明标签4") << "透明标签4" << QRect(208, 105, 45, 32) << "退出";
    QTest::newRow("透明标签1") << "透明标签1" << QRect(288, 8, 48, 16) << "";
}

void TestLoginWindow::windowHasItsControls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    LoginWindow window(m_mainWindow.get());
    QCOMPARE(window.windowTitle(), uiText("迅雷会员登陆"));
    QCOMPARE(window.size(), QSize(271, 183));
    QWidget* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QLineEdit*>(control)->text(), text);
    QCOMPARE(window.passwordEdit->echoMode(), QLineEdit::Password);
    for (LinkLabel* link : {window.loginLink, window.exitLink, window.closeLink})
        QVERIFY(link->actsAsLink());
    QVERIFY(!window.statusLabel->actsAsLink());
}

void TestLoginWindow::emptyFieldsAreRefusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no account") << QByteArray() << QByteArray("pw") << "请先输入用户名!";
    QTest::newRow("neither") << QByteArray() << QByteArray() << "请先输入用户名!";
    QTest::newRow("no password") << QByteArray("abc") << QByteArray() << "请先输入密码!";
}

void TestLoginWindow::emptyFieldsAreRefusedBeforeAnythingIsSent()
{
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, password);
    QFETCH(QString, message);
    HttpTestServer server;
    open(server.url(""), account, password)->loginLink->press();
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages[0].text, message);
    QCOMPARE(m_desktop->messages[0].icon, MessageIcon::None);
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(m_window->statusLabel->text(), initialStatus());

    // A blank is content: it goes to the service.
    m_window->accountEdit->setText(QStringLiteral(" "));
    m_window->passwordEdit->setText(QStringLiteral(" "));
    m_window->loginLink->press();
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(server.requests().size(), 2);
}

void TestLoginWindow::outcomesShowInStatusAndCaption_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("0") << QByteArray("blogresult=0") << "登录成功！" << true;
    QTest::newRow("1") << QByteArray("blogresult=1") << "验证码错误！" << false;
    QTest::newRow("2") << QByteArray("blogresult=2") << "密码或用户名错！" << false;
    QTest::newRow("4") << QByteArray("blogresult=4") << "密码或用户名错！" << false;
}

void TestLoginWindow::outcomesShowInStatusAndCaption()
{
    QFETCH(QByteArray, result);
    QFETCH(QString, status);
    QFETCH(bool, signedIn);
    HttpTestServer server;
    server.setReply(kCheckTarget, ScriptedReply::ok("checked", {kCheckCookie}));
    server.setReply("/sec2login/", ScriptedReply::ok("any page", {"Set-Cookie: " + result + "; path=/"}));
    LoginWindow* window = open(server.url(""));

    window->loginLink->press();
    QCOMPARE(server.requests().size(), 2);
    QVERIFY(server.requests()[1].body.contains("&verifycode=AbC9&"));
    QCOMPARE(window->statusLabel->text(), status);
    QCOMPARE(m_mainWindow->windowTitle(),
             signedIn ? uiText("Zentrap") + QString(10, u' ') + uiText("当前用户abc登录成功！") : QStringLiteral("Zentrap"));
    QCOMPARE(window->isVisible(), !signedIn);
    processDeferredDeletes();
    QCOMPARE(m_window.isNull(), signedIn);
}

void TestLoginWindow::loginAgainstTheServiceSignsIn()
{
    MemberService service;
    QVERIFY(service.isRunning());
    open(service.url(), "user#1", "s3cret")->loginLink->press();
    QCOMPARE(m_mainWindow->windowTitle(), uiText("Zentrap") + QString(10, u' ') + uiText("当前用户user#1登录成功！"));
    processDeferredDeletes();
    QVERIFY(m_window.isNull());
    QCOMPARE(service.requestsTo("/sec2login/").size(), 1);
}

void TestLoginWindow::closingDuringTheCheckDropsTheLogin()
{
    HttpTestServer server;
    server.setReply(kCheckTarget, ScriptedReply::silence());
    server.setReply("/sec2login/", ScriptedReply::ok("", {"Set-Cookie: blogresult=0"}));
    LoginWindow* window = open(server.url(""));
    // Runs inside the login's wait, while the check is unanswered.
    QTimer::singleShot(0, window->exitLink, &LinkLabel::press);
    window->loginLink->press();

    QVERIFY(!window->isVisible());
    processDeferredDeletes();
    QVERIFY(m_window.isNull());
    // The close ends the check at once, maybe before the service saw it; the form never goes.
    QVERIFY(server.requests().size() <= 1);
    for (const test::RecordedRequest& request : server.requests())
        QVERIFY(request.requestLine.startsWith("GET /check?"));
    QCOMPARE(m_mainWindow->windowTitle(), QStringLiteral("Zentrap"));
}

void TestLoginWindow::closingDuringTheLoginDropsItsAnswer()
{
    HttpTestServer server;
    server.setReply(kCheckTarget, ScriptedReply::ok("checked", {kCheckCookie}));
    ScriptedReply slowSuccess = ScriptedReply::ok("", {"Set-Cookie: blogresult=0; path=/"});
    slowSuccess.dribbleIntervalMs = 5;
    server.setReply("/sec2login/", slowSuccess);
    LoginWindow* window = open(server.url(""));
    // Closes the window once the login request has reached the service.
    QTimer watch;
    connect(&watch, &QTimer::timeout, window, [&] {
        if (server.requests().size() == 2) {
            watch.stop();
            window->closeLink->press();
        }
    });
    watch.start(1);
    window->loginLink->press();

    QCOMPARE(server.requests().size(), 2);
    processDeferredDeletes();
    QVERIFY(m_window.isNull());
    QCOMPARE(m_mainWindow->windowTitle(), QStringLiteral("Zentrap"));
}

void TestLoginWindow::closingEndsTheRunningExchange()
{
    HttpTestServer server;
    server.setReply(kCheckTarget, ScriptedReply::silence());
    // Limits far beyond the test's own: only the close can end the check.
    m_window = new LoginWindow(m_mainWindow.get(),
                               {server.url(""), {.connectMs = 600000, .sendMs = 600000, .receiveMs = 600000, .totalMs = 600000}});
    m_window->show();
    m_window->accountEdit->setText(QStringLiteral("abc"));
    m_window->passwordEdit->setText(QStringLiteral("pw"));
    LoginWindow* window = m_window;
    QTimer watch;
    connect(&watch, &QTimer::timeout, window, [&] {
        if (!server.requests().isEmpty()) {
            watch.stop();
            window->exitLink->press();
        }
    });
    watch.start(1);
    window->loginLink->press();

    QVERIFY(!window->isLoggingIn());
    QCOMPARE(server.requests().size(), 1);
    QTRY_COMPARE(server.openConnectionCount(), 0);
    processDeferredDeletes();
    QVERIFY(m_window.isNull());
    QCOMPARE(m_mainWindow->windowTitle(), QStringLiteral("Zentrap"));
}

void TestLoginWindow::secondPressDuringALoginIsRefused()
{
    HttpTestServer server;
    server.setReply(kCheckTarget, ScriptedReply::silence());
    LoginWindow* window = open(server.url(""));
    bool wasLoggingIn = false;
    QTimer::singleShot(0, window, [&] {
        wasLoggingIn = window->isLoggingIn();
        window->loginLink->press();
    });
    window->loginLink->press();

    QVERIFY(wasLoggingIn);
    QVERIFY(!window->isLoggingIn());
    // One login ran to its end (its check, then its form); the second press sent nothing.
    const QList<test::RecordedRequest> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QVERIFY(requests[0].requestLine.startsWith("GET /check?"));
    QVERIFY(requests[1].requestLine.startsWith("POST /sec2login/"));
}

void TestLoginWindow::badAnswersLeaveTheWindowAsItWas_data()
{
    QTest::addColumn<ScriptedReply>("answer");
    QTest::newRow("garbage") << ScriptedReply::raw(QByteArray("\x00\xff garbage\r\n\r\n", 14));
    QByteArray huge = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 4000; ++i)
        huge += "Set-Cookie: pad" + QByteArray::number(i) + "=" + QByteArray(40, 'x') + "; path=/\r\n";
    QTest::newRow("huge header block") << ScriptedReply::raw(huge + "Content-Length: 0\r\n\r\n");
    QTest::newRow("no cookies") << ScriptedReply::ok("<html>blogresult=0 in the page only</html>");
    QTest::newRow("never answers") << ScriptedReply::silence();
}

void TestLoginWindow::badAnswersLeaveTheWindowAsItWas()
{
    QFETCH(ScriptedReply, answer);
    HttpTestServer server;
    server.setDefaultReply(answer);
    LoginWindow* window = open(server.url(""));
    window->loginLink->press();

    QCOMPARE(window->statusLabel->text(), initialStatus());
    QCOMPARE(m_mainWindow->windowTitle(), QStringLiteral("Zentrap"));
    QVERIFY(window->isVisible());
    QVERIFY(!window->isLoggingIn());
    // Still usable: the next login runs.
    server.setDefaultReply(ScriptedReply::ok("", {"Set-Cookie: blogresult=2"}));
    window->loginLink->press();
    QCOMPARE(window->statusLabel->text(), uiText("密码或用户名错！"));
}

void TestLoginWindow::closeAreasCloseTheWindow_data()
{
    QTest::addColumn<QString>("area");
    QTest::newRow("退出") << "透明标签4";
    QTest::newRow("top right") << "透明标签1";
}

void TestLoginWindow::closeAreasCloseTheWindow()
{
    QFETCH(QString, area);
    HttpTestServer server;
    open(server.url(""))->findChild<LinkLabel*>(area)->press();
    processDeferredDeletes();
    QVERIFY(m_window.isNull());
    QCOMPARE(server.requests().size(), 0);
}

QTEST_MAIN(TestLoginWindow)
#include "test_loginwindow.moc"
