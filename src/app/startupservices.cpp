#include "app/startupservices.h"

#include "skin/skin.h"

namespace zentrap::app {

StartupServices productionStartupServices()
{
    StartupServices services;
    // Subsystems assign their real functions here, for example
    //   services.checkForUpdate = [] { return checkForUpdate(*processObjects().codec); };
    services.writeSkinLibrary = skin::writeSkinLibrary;
    services.attachSkin = [] { skin::attachSkin(skin::embeddedSkin()); };
    return services;
}

} // namespace zentrap::app
