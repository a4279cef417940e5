#pragma once
// Opens the account windows for the main window: the login, cloud-play (VOD) and offline-task
// windows, each non-modal beside it. A window that is already open is brought to the front
// instead of opening a second one. No window, and so no browser engine, exists before its
// menu command is chosen: the two service windows come from the browser module, loaded when
// the first of them opens.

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
class ServiceWindows;

// Where the windows go; the build's settings unless a test points them elsewhere.
struct AccountServices {
    account::MemberLoginSetup login = account::MemberLoginSetup::fromSettings();
    QString cloudPlayHost;
    QString offlineHost;
    // Makes the service windows: the browser module's unless a test links them in. Null when
    // there are none to be had.
    std::function<ServiceWindows*()> serviceWindows;
    // Starts readying the service windows in the background, so that the one the user is on the
    // way to comes sooner; nothing when there is nothing to ready.
    std::function<void()> readyServiceWindows;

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
    // The service windows; null, after telling the user, when the browser module cannot be
    // loaded.
    QWidget* showVodWindow();
    QWidget* showOfflineWindow();
    // The user opened a menu that leads to a service window: its engine starts loading now,
    // in the time it takes to choose, instead of after the choice.
    void expectServiceWindow();

    // The open windows; null when closed.
    LoginWindow* loginWindow() const;
    QWidget* vodWindow() const;
    QWidget* offlineWindow() const;

    void setServices(const AccountServices& services) { m_services = services; }

private:
    ServiceWindows* serviceWindows();

    QWidget* m_mainWindow;
    std::function<account::PageAutomation*()> m_automation;
    AccountServices m_services;
    QPointer<LoginWindow> m_login;
    QPointer<QWidget> m_vod;
    QPointer<QWidget> m_offline;
};

} // namespace zentrap::gui
