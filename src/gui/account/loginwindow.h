#pragma once
// The login window "迅雷会员登陆": account name, password, a status line, and two transparent
// labels acting as the log-in and close buttons (a second close area lies at the top right).
// A successful login writes the account into the main window's caption and closes the window.
//
// The login's two exchanges keep the window handling events, so the user may close the
// window or press "登陆" again meanwhile: a second press is refused, and a window closed
// during a login hides at once, ends the exchange still running, drops the remaining steps and
// goes away when the login has unwound, so no step touches freed controls.

#include "account/memberlogin.h"

#include <QPointer>
#include <QWidget>

#include <stop_token>

class QLabel;
class QLineEdit;

namespace zentrap::gui {

class LinkLabel;

class LoginWindow : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` receives the signed-in caption. The window deletes itself once closed.
    explicit LoginWindow(QWidget* mainWindow, account::MemberLoginSetup setup = account::MemberLoginSetup::fromSettings(),
                         QWidget* parent = nullptr);
    ~LoginWindow() override;

    static QString caption(); // "迅雷会员登陆"

    // Controls by role; the comment gives the object name tests and accessibility find.
    QLabel* accountLabel;    // 标签1: "账号"
    QLabel* passwordLabel;   // 标签2: "密码"
    QLineEdit* accountEdit;  // 编辑框1: the account name
    QLineEdit* passwordEdit; // 编辑框2: the password
    LinkLabel* statusLabel;  // 透明标签3: the status line
    LinkLabel* loginLink;    // 透明标签2: "登陆"
    LinkLabel* exitLink;     // 透明标签4: "退出"
    LinkLabel* closeLink;    // 透明标签1: the second close area

    bool isLoggingIn() const { return m_loggingIn; }

public slots:
    void logIn();
    void closeLoginWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_mainWindow;
    account::MemberLoginSetup m_setup;
    bool m_loggingIn = false;
    bool m_closedDuringLogin = false;
    std::stop_source m_loginStop; // the running login's; a closed window requests the stop
};

} // namespace zentrap::gui
