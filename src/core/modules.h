#pragma once
// Where the program's modules are. Parts of the program that bring large libraries with them
// (the embedded browser, the torrent reader) are modules of their own, loaded when first used,
// so a start that does not need them does not load them. A module lives next to the program in
// the build tree and in lib/zentrap beside bin once installed; it is looked for nowhere else.

#include <QString>
#include <QStringList>

namespace zentrap {

// The file name of module `name` on this platform ("zentrap_torrent" → "libzentrap_torrent.so").
QString moduleFileName(const QString& name);

// The paths module `name` is looked for at, in this order: next to the program, then in the
// installation's module folder; or only in the folder a test named.
QStringList moduleCandidates(const QString& name);
// The same for a program in `programDirectory`.
QStringList moduleCandidates(const QString& name, const QString& programDirectory);

// The first candidate that is a file; empty when there is none.
QString findModule(const QString& name);

// Tests, which do not run from the program's folder, name the folder the modules are in; empty
// goes back to the program's places.
void setModuleDirectory(const QString& directory);

} // namespace zentrap
