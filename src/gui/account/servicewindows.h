#pragma once
// What the browser module gives the program: the two windows that show the member service's
// pages in the embedded browser. The program reaches them only through this interface, so it
// carries no browser code and no browser engine until the first of them opens.

#include <QtPlugin>

class QString;
class QWidget;

namespace zentrap::account {
class PageAutomation;
}

namespace zentrap::gui {

class ServiceWindows {
public:
    virtual ~ServiceWindows() = default;

    // The cloud-play (VOD) window on the cloud-play host (scheme and host). Its play command
    // drives the page through `automation`, the process-wide page automation, which outlives
    // the window. The window deletes itself once closed.
    virtual QWidget* newVodWindow(account::PageAutomation* automation, const QString& cloudPlayHost) = 0;
    // The offline-task window on the offline-download host. It deletes itself once closed.
    virtual QWidget* newOfflineWindow(const QString& offlineHost) = 0;
};

} // namespace zentrap::gui

// Names the interface and its version; a module built for another version is refused.
#define ZENTRAP_SERVICE_WINDOWS_IID "org.zentrap.ServiceWindows/1"
Q_DECLARE_INTERFACE(zentrap::gui::ServiceWindows, ZENTRAP_SERVICE_WINDOWS_IID)
