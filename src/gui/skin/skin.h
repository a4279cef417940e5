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

// Styles the windows about to be made with the skin's sheet before the skin is attached, so
// that the main window's controls are styled once, as they are made. attachSkin then confirms
// it, or takes it off when it cannot write the file; a start that goes to the update window
// takes it off with withdrawStyleAhead(), so that nothing of the skin shows there.
void styleAheadWithSkin(const Bytes& skinFile);
void withdrawStyleAhead();

// The path attachSkin writes; empty when there is no temporary-files folder.
QString skinFilePath();

} // namespace zentrap::gui
