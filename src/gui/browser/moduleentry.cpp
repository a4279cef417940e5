// The entry of the browser module: the object the program's loader asks for the service windows.

#include "gui/browser/browserwindows.h"

#include <QObject>

namespace zentrap::gui {

class BrowserModuleEntry final : public QObject, public BrowserWindows {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZENTRAP_SERVICE_WINDOWS_IID)
    Q_INTERFACES(zentrap::gui::ServiceWindows)
};

} // namespace zentrap::gui

#include "moduleentry.moc"
