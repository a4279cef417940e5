#include "platform/files.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace zentrap::platform {

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    // O_EXCL with a random name in the same folder: the rename below stays on one file system.
    QTemporaryFile fresh(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!fresh.open())
        return false;
    if (fresh.write(bytes) != bytes.size() || !fresh.flush())
        return false;
    // rename(2) replaces the directory entry itself; QFile::rename and QSaveFile would
    // refuse an existing name or follow a symbolic link there.
    if (std::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    fresh.setAutoRemove(false);
    return true;
}

} // namespace zentrap::platform
