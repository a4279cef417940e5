#include "app/startupservices.h"

#include "gui/shell/processobjects.h"
#include "gui/skin/skin.h"
#include "gui/update/updatewindow.h"
#include "update/versioncheck.h"

#include <memory>

namespace zentrap::app {

StartupServices productionStartupServices()
{
    StartupServices services;
    // Subsystems assign their real functions here.
    // The page is on its way while the main window is built; the check in the window's created
    // handler reads it (and asks for it itself when nothing was sent before).
    auto pending = std::make_shared<std::unique_ptr<update::UpdateCheck>>();
    services.startUpdateCheck = [pending] { *pending = std::make_unique<update::UpdateCheck>(); };
    services.checkForUpdate = [pending] {
        std::unique_ptr<update::UpdateCheck> check = std::move(*pending);
        if (!check)
            check = std::make_unique<update::UpdateCheck>();
        return check->publishedVersion(*gui::processObjects().codec);
    };
    services.runUpdateWindow = [] { gui::runUpdateWindow(); };
    services.writeSkinLibrary = gui::writeSkinLibrary;
    services.attachSkin = [] { gui::attachSkin(gui::embeddedSkin()); };
    return services;
}

} // namespace zentrap::app
