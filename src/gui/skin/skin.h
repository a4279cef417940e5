#pragma once
// Installation of the skinning engine and of the program's skin at start-up.

#include "core/text.h"

#include <QString>

namespace zentrap::gui {

// The skin file image carried in the program (begins with ".SHE").
Bytes embeddedSkin();

// The skin file's name in the temporary-files folder.
inline constexpr char kSkinFileName[] = "mrhh.she";

// The engine is compiled into the program, so there is no library file to put on the DLL
// search path: nothing to do on this platform.
void writeSkinLibrary();

// Writes `skinFile` as "mrhh.she" into the temporary-files folder, replacing whatever lies
// there, and applies it with SkinH_AttachEx. Nothing is reported; when the file cannot be
// written the program runs unskinned rather than apply what another user may have put there
// (a style applied ahead comes off).
void attachSkin(const Bytes& skinFile);

// The path attachSkin writes; empty when there is no temporary-files folder.
QString skinFilePath();

} // namespace zentrap::gui
