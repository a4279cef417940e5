#pragma once
// The skinning engine carried inside the program. A skin file is ".SHE" followed by a format
// version on its first line (".SHE 1"), then a Qt style sheet in UTF-8. One call skins every
// window of the process, present and future.

#include <QByteArray>

namespace zentrap::gui {

// Loads the skin file at `lpSkinFile` (a path in the file system's narrow encoding) and
// applies it to the whole application. `lpPasswd` is accepted for the entry point's shape;
// skins of this format are not encrypted, so it is not used. Returns 1 when the skin was
// applied, 0 when the file is missing, too large or not a skin.
int SkinH_AttachEx(const char* lpSkinFile, const char* lpPasswd);

// Not entry points of the library: what the program does around its one call.
// Applies the sheet of a skin file image as SkinH_AttachEx would, before the skin is attached,
// so that the main window's controls are styled once, as they are made, and the later call
// finds nothing to redo. Nothing when the image is not a skin.
void styleAhead(const QByteArray& skinFile);
// Takes a sheet applied ahead off again (a start that goes to the update window, a skin file
// that cannot be written): the windows are drawn as unskinned, in the style the application
// had before.
void removeSkin();

// The largest skin file the engine reads.
inline constexpr long long kMaxSkinFileBytes = 1024 * 1024;

} // namespace zentrap::gui
