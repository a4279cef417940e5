#include "app/startupservices.h"

#include "app/processobjects.h"
#include "skin/skin.h"
#include "update/updatewindow.h"
#include "update/versioncheck.h"

namespace zentrap::app {

StartupServices productionStartupServices()
{
    StartupServices services;
    // Subsystems assign their real functions here.
    services.checkForUpdate = [] {
        return update::checkForUpdate(update::updatePageAddress(), update::updateCheckTimeLimit(), *processObjects().codec);
    };
    services.runUpdateWindow = [] { update::runUpdateWindow(); };
    services.writeSkinLibrary = skin::writeSkinLibrary;
    services.attachSkin = [] { skin::attachSkin(skin::embeddedSkin()); };
    return services;
}

} // namespace zentrap::app
