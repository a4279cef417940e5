#include "app/startupservices.h"

#include "update/updatewindow.h"
#include "update/versioncheck.h"

namespace zentrap::app {

StartupServices productionStartupServices()
{
    StartupServices services;
    // Subsystems assign their real functions here.
    services.checkForUpdate = [] { return update::checkForUpdate(); };
    services.runUpdateWindow = [] { update::runUpdateWindow(); };
    return services;
}

} // namespace zentrap::app
