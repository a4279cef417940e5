#include "app/startupservices.h"

#include "gui/shell/processobjects.h"
#include "gui/skin/skin.h"
#include "gui/skin/skinengine.h"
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
    // The archive's signature travels with the version from the page to the update window.
    auto published = std::make_shared<update::PublishedUpdate>();
    services.startUpdateCheck = [pending] { *pending = std::make_unique<update::UpdateCheck>(); };
    services.checkForUpdate = [pending, published] {
        std::unique_ptr<update::UpdateCheck> check = std::move(*pending);
        if (!check)
            check = std::make_unique<update::UpdateCheck>();
        *published = check->published(*gui::processObjects().codec);
        return published->version;
    };
    services.runUpdateWindow = [published] {
        gui::UpdateWindowOptions options;
        options.trust.version = published->version;
        options.trust.signature = published->signature;
        gui::runUpdateWindow(std::move(options));
    };
    services.writeSkinLibrary = gui::writeSkinLibrary;
    services.attachSkin = [] { gui::attachSkin(gui::embeddedSkin()); };
    services.styleAhead = [] { gui::styleAhead(gui::embeddedSkin()); };
    services.withdrawStyleAhead = gui::removeSkin;
    return services;
}

} // namespace zentrap::app
