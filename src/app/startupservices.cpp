#include "app/startupservices.h"

namespace zentrap::app {

StartupServices productionStartupServices()
{
    StartupServices services;
    // Subsystems assign their real functions here, for example
    //   services.checkForUpdate = [] { return checkForUpdate(*processObjects().codec); };
    return services;
}

} // namespace zentrap::app
