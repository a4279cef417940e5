#pragma once
// File writes that must not be redirected by what already lies at the destination.

#include <QByteArray>
#include <QString>

namespace zentrap::platform {

// Writes `bytes` to a new file beside `path` and renames it over `path`. Whatever was at
// `path` (a file, or a symbolic link planted in a shared folder) is replaced, never written
// through. Returns false, leaving `path` as it was, when the write or the rename fails.
bool replaceFile(const QString& path, const QByteArray& bytes);

} // namespace zentrap::platform
