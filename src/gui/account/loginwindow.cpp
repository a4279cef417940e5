#include "gui/account/loginwindow.h"

#include "account/logging.h"
#include "core/text.h"
#include "gui/common/dialogs.h"
#include "gui/common/linklabel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

namespace zentrap::gui {
namespace {

template <typename Kind>
Kind* place(QWidget* parent, const QString& name, const QRect& geometry, const QString& text = QString())
{
    auto* control = new Kind(parent);
    control->setObjectName(name);
    control->setGeometry(geometry);
    control->setText(text);
    return control;
}

QFont songTi(const QFont& base)
{
    QFont font = base;
    // 宋体 where it is installed, otherwise a CJK font that is.
    font.setFamilies({uiText("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    return font;
}

} // namespace

LoginWindow::LoginWindow(QWidget* mainWindow, account::MemberLoginSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_mainWindow(mainWindow)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("登录窗口"));
    setWindowTitle(caption());
    resize(271, 183);
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);

    accountLabel = place<QLabel>(this, QStringLiteral("标签1"), {17, 16, 24, 32}, uiText("账号"));
    passwordLabel = place<QLabel>(this, QStringLiteral("标签2"), {15, 54, 32, 24}, uiText("密码"));
    accountEdit = place<QLineEdit>(this, QStringLiteral("编辑框1"), {63, 22, 180, 20});
    passwordEdit = place<QLineEdit>(this, QStringLiteral("编辑框2"), {63, 55, 180, 20});
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // the mask is "*"
    statusLabel = place<LinkLabel>(this, QStringLiteral("透明标签3"), {29, 112, 100, 28}, uiText("登录状态,未登录"));
    loginLink = place<LinkLabel>(this, QStringLiteral("透明标签2"), {131, 111, 53, 24}, uiText("登陆"));
    loginLink->setFont(songTi(font()));
    exitLink = place<LinkLabel>(this, QStringLiteral("透明标签4"), {208, 105, 45, 32}, uiText("退出"));
    exitLink->setFont(songTi(font()));
    closeLink = place<LinkLabel>(this, QStringLiteral("透明标签1"), {288, 8, 48, 16});
    closeLink->setAccessibleName(uiText("关闭"));

    accountLabel->setBuddy(accountEdit);
    passwordLabel->setBuddy(passwordEdit);
    statusLabel->setAccessibleName(uiText("登录状态"));

    connect(loginLink, &LinkLabel::leftButtonPressed, this, &LoginWindow::logIn);
    connect(exitLink, &LinkLabel::leftButtonPressed, this, &LoginWindow::closeLoginWindow);
    connect(closeLink, &LinkLabel::leftButtonPressed, this, &LoginWindow::closeLoginWindow);
}

LoginWindow::~LoginWindow() = default;

QString LoginWindow::caption() { return uiText("迅雷会员登陆"); }

void LoginWindow::logIn()
{
    if (m_loggingIn) {
        qCDebug(account::lcAccount) << "log-in refused: a login is already running";
        return;
    }
    const Text account = fromWidget(accountEdit->text());
    const Text password = fromWidget(passwordEdit->text());
    if (account.isEmpty()) {
        dialogs().messageBox(this, uiText("请先输入用户名!"), caption(), MessageIcon::None);
        return;
    }
    if (password.isEmpty()) {
        dialogs().messageBox(this, uiText("请先输入密码!"), caption(), MessageIcon::None);
        return;
    }

    m_loggingIn = true;
    m_loginStop = std::stop_source();
    const std::optional<Text> answer = account::runMemberLogin(
        m_setup, account, password, [this] { return !m_closedDuringLogin; }, m_loginStop.get_token());
    m_loggingIn = false;
    if (m_closedDuringLogin) {
        deleteLater();
        return;
    }
    if (!answer)
        return;

    const account::LoginVerdict verdict = account::evaluateLoginAnswer(*answer);
    if (verdict.succeeded && m_mainWindow)
        m_mainWindow->setWindowTitle(toWidget(account::signedInCaption(account, account::statusSucceeded())));
    if (!verdict.status.isEmpty())
        statusLabel->setText(toWidget(verdict.status));
    if (verdict.succeeded)
        close();
}

void LoginWindow::closeLoginWindow() { close(); }

void LoginWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // While a login runs, its handler is still on the stack below us: it deletes the window
    // once it has unwound.
    if (m_loggingIn) {
        m_closedDuringLogin = true;
        m_loginStop.request_stop();
    } else {
        deleteLater();
    }
}

} // namespace zentrap::gui
