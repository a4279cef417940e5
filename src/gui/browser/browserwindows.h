#pragma once
// The service windows made with the embedded browser: what the browser module gives the
// program, and what tests that link the browser use in its place.

#include "gui/account/servicewindows.h"

namespace zentrap::gui {

class BrowserWindows : public ServiceWindows {
public:
    QWidget* newVodWindow(account::PageAutomation* automation, const QString& cloudPlayHost) override;
    QWidget* newOfflineWindow(const QString& offlineHost) override;
};

} // namespace zentrap::gui
