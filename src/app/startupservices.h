#pragma once
// The pieces of start-up that other subsystems provide: the update check and update window,
// and the skin. Start-up calls them through these hooks, so tests can give any answer and a
// subsystem plugs in by assigning its function in productionStartupServices()
// (startupservices.cpp), the one place where the real functions are named.
//
// Order in which start-up calls them:
//   writeSkinLibrary      before the main window is loaded
//   startUpdateCheck      right after: the update page is asked for while the window is built
//   styleAhead            then, before the main window's controls exist: the skin's sheet, so
//                         that each control is styled once as it is made, not again when the
//                         skin is attached
//   checkForUpdate        while the main window is being created, before it is shown; it takes
//                         the answer to the request startUpdateCheck sent
//   withdrawStyleAhead    only when the published version is newer: nothing of the skin shows
//                         in the update window
//   runUpdateWindow       right after; the program then ends. It gets the archive's signature
//                         that the check found on the page
//   attachSkin            otherwise, before the main window is shown

#include "core/text.h"

#include <functional>

namespace zentrap::app {

struct StartupServices {
    // Sends the update check's request; nothing waits for it here.
    std::function<void()> startUpdateCheck = [] {};
    // The published version text; empty when the check found none. Blocks until it is known.
    std::function<Text()> checkForUpdate = [] { return Text(); };
    // Shows the update window modally; returns when it has been closed.
    std::function<void()> runUpdateWindow = [] {};
    // Writes the skinning library where the skin needs it, unless it is already there.
    std::function<void()> writeSkinLibrary = [] {};
    // Styles the windows about to be made as the skin will, ahead of it; takes that off again.
    std::function<void()> styleAhead = [] {};
    std::function<void()> withdrawStyleAhead = [] {};
    // Applies the embedded skin to the program's windows.
    std::function<void()> attachSkin = [] {};
};

// The services the program runs with. The process-wide objects exist when the hooks run, so a
// hook may use them (e.g. the update check decodes through processObjects().codec).
StartupServices productionStartupServices();

} // namespace zentrap::app
