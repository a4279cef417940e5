#pragma once
// Opens the account windows for the main window: the login, cloud-play (VOD) and offline-task
// windows, each non-modal beside it. A window that is already open is brought to the front
// instead of opening a second one. No window, and so no browser engine, exists before its
// menu command is chosen.

#include "account/memberlogin.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace zentrap::account {
class PageAutomation;
}

namespace zentrap::gui {

class LoginWindow;
class OfflineWindow;
class VodWindow;

// Where the windows go; the build's settings unless a test points them elsewhere.
struct AccountServices {
    account::MemberLoginSetup login = account::MemberLoginSetup::fromSettings();
    QString cloudPlayHost;
    QString offlineHost;

    static AccountServices fromSettings();
};

class AccountWindows {
public:
    // `mainWindow` receives the signed-in caption; `automation` gives the process-wide page
    // automation when the VOD window opens.
    AccountWindows(QWidget* mainWindow, std::function<account::PageAutomation*()> automation,
                   AccountServices services = AccountServices::fromSettings());
    ~AccountWindows();
    AccountWindows(const AccountWindows&) = delete;
    AccountWindows& operator=(const AccountWindows&) = delete;

    LoginWindow* showLoginWindow();
    VodWindow* showVodWindow();
    OfflineWindow* showOfflineWindow();

    // The open windows; null when closed.
    LoginWindow* loginWindow() const;
    VodWindow* vodWindow() const;
    OfflineWindow* offlineWindow() const;

    void setServices(const AccountServices& services) { m_services = services; }

private:
    QWidget* m_mainWindow;
    std::function<account::PageAutomation*()> m_automation;
    AccountServices m_services;
    QPointer<LoginWindow> m_login;
    QPointer<VodWindow> m_vod;
    QPointer<OfflineWindow> m_offline;
};

} // namespace zentrap::gui
