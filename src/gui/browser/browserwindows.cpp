#include "gui/browser/browserwindows.h"

#include "gui/browser/offlinewindow.h"
#include "gui/browser/vodwindow.h"

namespace zentrap::gui {

QWidget* BrowserWindows::newVodWindow(account::PageAutomation* automation, const QString& cloudPlayHost)
{
    return new VodWindow(automation, cloudPlayHost);
}

QWidget* BrowserWindows::newOfflineWindow(const QString& offlineHost) { return new OfflineWindow(offlineHost); }

} // namespace zentrap::gui
