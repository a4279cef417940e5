#include "gui/account/accountwindows.h"

#include "gui/account/loginwindow.h"
#include "gui/account/offlinewindow.h"
#include "gui/account/vodwindow.h"

#include <zentrap/settings.h>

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

VodWindow* AccountWindows::showVodWindow()
{
    if (!openOne(m_vod))
        m_vod = new VodWindow(m_automation ? m_automation() : nullptr, m_services.cloudPlayHost);
    return bringToFront(m_vod.data());
}

OfflineWindow* AccountWindows::showOfflineWindow()
{
    if (!openOne(m_offline))
        m_offline = new OfflineWindow(m_services.offlineHost);
    return bringToFront(m_offline.data());
}

LoginWindow* AccountWindows::loginWindow() const { return openOne(m_login); }
VodWindow* AccountWindows::vodWindow() const { return openOne(m_vod); }
OfflineWindow* AccountWindows::offlineWindow() const { return openOne(m_offline); }

} // namespace zentrap::gui
