#include "app/startupservices.h"

#include "gui/shell/processobjects.h"
#include "gui/skin/skin.h"
#include "gui/update/updatewindow.h"
#include "update/versioncheck.h"

namespace zentrap::app {

StartupServices productionStartupServices()
{
    StartupServices services;
    // Subsystems assign their real functions here.
    services.checkForUpdate = [] {
        return update::checkForUpdate(update::updatePageAddress(), update::updateCheckTimeLimit(), *gui::processObjects().codec);
    };
    services.runUpdateWindow = [] { gui::runUpdateWindow(); };
    services.writeSkinLibrary = gui::writeSkinLibrary;
    services.attachSkin = [] { gui::attachSkin(gui::embeddedSkin()); };
    return services;
}

} // namespace zentrap::app
