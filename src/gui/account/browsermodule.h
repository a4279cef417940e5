#pragma once
// The browser module: the service windows and everything that needs the browser engine (Qt
// WebEngine, Chromium, and the OpenGL stack it shares contexts with) live in a module of their
// own, which the program loads when the first service window opens. A run that never opens one
// never carries the engine, its libraries or an OpenGL context.
//
// The module links none of the program's libraries. The program exports its symbols and holds
// the libraries whose state the module shares in whole, so the module's cookie store, desktop,
// dialogs, logging categories and process-wide objects are the program's own: there is one of
// each in the process.

#include <QString>
#include <QStringList>

namespace zentrap::gui {

class ServiceWindows;

// The module's windows; loads the module on the first call. Null when it cannot be loaded, and
// browserModuleError() says why; a later call tries again.
ServiceWindows* browserModuleWindows();

// Starts loading the module's libraries (the engine's among them) on a pool thread, which is
// most of what the first service window waits for; browserModuleWindows() then only finishes
// the load. Does nothing when the module is loaded, being loaded, or not found.
void preloadBrowserModule();

bool browserModuleIsLoaded();
// How often the module was loaded into this process: 0 until a service window first opens,
// 1 ever after.
int browserModuleLoads();
QString browserModuleError();

// The module's name; it is looked for where core/modules.h says.
inline constexpr char kBrowserModule[] = "zentrap_browser";

// What the engine needs from the toolkit before it is loaded: the process-wide OpenGL share
// context and the attribute that makes the toolkit's contexts share with it. An engine linked
// into the program makes them when the application object is made; loaded later, it finds them
// here. The shader caches that would go into the user's home are switched off first. Runs right
// before the module is loaded; does nothing the second time.
void prepareBrowserEngineContext();

} // namespace zentrap::gui
