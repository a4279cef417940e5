#include "gui/account/accountwindows.h"

#include "core/text.h"
#include "gui/account/browsermodule.h"
#include "gui/account/loginwindow.h"
#include "gui/account/servicewindows.h"
#include "gui/common/dialogs.h"

#include <zentrap/settings.h>

#include <QWidget>

namespace zentrap::gui {
namespace {

// A window that is closing (hidden, gone once its handler unwinds) does not count as open.
template <typename Window>
Window* openOne(const QPointer<Window>& window)
{
    return window && window->isVisible() ? window.data() : nullptr;
}

template <typename Window>
Window* bringToFront(Window* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

AccountServices AccountServices::fromSettings()
{
    AccountServices services;
    services.cloudPlayHost = QString::fromUtf8(settings::cloudPlayHost);
    services.offlineHost = QString::fromUtf8(settings::offlineHost);
    services.serviceWindows = browserModuleWindows;
    services.readyServiceWindows = preloadBrowserModule;
    return services;
}

AccountWindows::AccountWindows(QWidget* mainWindow, std::function<account::PageAutomation*()> automation,
                               AccountServices services)
    : m_mainWindow(mainWindow)
    , m_automation(std::move(automation))
    , m_services(std::move(services))
{
}

AccountWindows::~AccountWindows()
{
    // Windows still open end with the main window; their pages go before the browser session.
    delete m_login.data();
    delete m_vod.data();
    delete m_offline.data();
}

LoginWindow* AccountWindows::showLoginWindow()
{
    if (!openOne(m_login))
        m_login = new LoginWindow(m_mainWindow, m_services.login);
    return bringToFront(m_login.data());
}

void AccountWindows::expectServiceWindow()
{
    if (m_services.readyServiceWindows)
        m_services.readyServiceWindows();
}

ServiceWindows* AccountWindows::serviceWindows()
{
    if (ServiceWindows* windows = m_services.serviceWindows ? m_services.serviceWindows() : nullptr)
        return windows;
    // A broken installation: the window cannot come, and the user should know why nothing opens.
    dialogs().messageBox(m_mainWindow, uiText("无法加载内嵌浏览器，云点播和离线下载窗口不能打开。\n") + browserModuleError(),
                         QStringLiteral("Zentrap"), MessageIcon::Error);
    return nullptr;
}

QWidget* AccountWindows::showVodWindow()
{
    if (!openOne(m_vod)) {
        ServiceWindows* windows = serviceWindows();
        if (!windows)
            return nullptr;
        m_vod = windows->newVodWindow(m_automation ? m_automation() : nullptr, m_services.cloudPlayHost);
    }
    return bringToFront(m_vod.data());
}

QWidget* AccountWindows::showOfflineWindow()
{
    if (!openOne(m_offline)) {
        ServiceWindows* windows = serviceWindows();
        if (!windows)
            return nullptr;
        m_offline = windows->newOfflineWindow(m_services.offlineHost);
    }
    return bringToFront(m_offline.data());
}

LoginWindow* AccountWindows::loginWindow() const { return openOne(m_login); }
QWidget* AccountWindows::vodWindow() const { return openOne(m_vod); }
QWidget* AccountWindows::offlineWindow() const { return openOne(m_offline); }

} // namespace zentrap::gui
