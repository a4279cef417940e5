/*
 * Lists the paths a module may lie at and picks the first that is a file; a folder given to
 * setModuleDirectory replaces the program's own places for later lookups.
 */
#include "core/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace zentrap {
namespace {

QMutex directoryMutex;
// Callers hold directoryMutex for as long as they use the reference.
QString& namedDirectory()
{
    static QString directory;
    return directory;
}

} // namespace

QString moduleFileName(const QString& name)
{
    return QStringLiteral(ZENTRAP_MODULE_PREFIX) + name + QStringLiteral(ZENTRAP_MODULE_SUFFIX);
}

QStringList moduleCandidates(const QString& name, const QString& programDirectory)
{
    const QDir program(programDirectory);
    const QString file = moduleFileName(name);
    return {program.filePath(file),
            QDir::cleanPath(program.filePath(QStringLiteral(ZENTRAP_MODULE_DIR_FROM_PROGRAM "/") + file))};
}

QStringList moduleCandidates(const QString& name)
{
    {
        QMutexLocker lock(&directoryMutex);
        // A named folder is the sole candidate, with no fallback when the module is absent there.
        if (!namedDirectory().isEmpty())
            return {QDir(namedDirectory()).filePath(moduleFileName(name))};
    }
    return moduleCandidates(name, QCoreApplication::applicationDirPath());
}

QString findModule(const QString& name)
{
    // The candidates are a copy, so the disk is checked without holding the mutex.
    for (const QString& candidate : moduleCandidates(name))
        if (QFileInfo(candidate).isFile())
            return candidate;
    return QString();
}

void setModuleDirectory(const QString& directory)
{
    QMutexLocker lock(&directoryMutex);
    namedDirectory() = directory;
}

} // namespace zentrap
