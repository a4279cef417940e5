#pragma once
// Start-up of the program: the process-wide objects, the update decision in the main window's
// created handler, and the message loop.

#include "app/startupservices.h"
#include "update/versioncheck.h"

namespace zentrap::gui {
class MainWindow;
}

namespace zentrap::app {

enum class StartupPath { Normal, Update };

// The start-up decision compares version texts byte by byte, with no numeric reading
// ("10" > "1" > "0.9").
using update::isNewerVersion;

// Runs while the main window exists but has not been shown. On the update path it has shown the
// update window (modally) and nothing else happens; on the normal path the skin is attached,
// the drop target is registered and switched on, and the hint of magnetEdit is selected.
StartupPath onMainWindowCreated(gui::MainWindow& window, const StartupServices& services);

// The whole program run inside an existing QApplication: process-wide objects, exit routine,
// skin library, main window, message loop. Returns the process exit code (always 0).
int runProgram(const StartupServices& services);

// Entry point: creates the application object and runs the program with the real services.
int run(int& argc, char** argv);

} // namespace zentrap::app
