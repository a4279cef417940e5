/*
 * Handles the download's two names on disk with POSIX calls, holding no state between them.
 * openSideFile hands out the descriptor that startWriteBack and replaceArchive later work on, and
 * replaceArchive ends its use by flushing, closing and renaming. Names are looked at with lstat or
 * opened with O_NOFOLLOW, so a link counts as a link and not as its target.
 */
#include "update/archivefile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrap::update {
namespace {

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

} // namespace

QString sideFilePath(const QString& archivePath) { return archivePath + QStringLiteral(".part"); }

qint64 sideFileSize(const QString& path)
{
    struct stat info {};
    if (::lstat(nativePath(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return qint64(info.st_size);
}

bool openSideFile(QFile& file, const QString& path, bool keepContent)
{
    file.close();
    const QByteArray name = nativePath(path);
    int descriptor = -1;
    if (keepContent) {
        // Without O_CREAT a missing side file fails here instead of quietly starting empty.
        descriptor = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        // The type is checked on the open descriptor, not on the name, so the file checked is the
        // file used.
        if (descriptor >= 0 && (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(descriptor);
            return false;
        }
    } else {
        // Whatever has the name goes first, so the new file is ours alone: O_EXCL refuses to
        // open anything that appears there meanwhile, a link included.
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            return false;
        descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (descriptor < 0)
        return false;
    // On success the QFile owns the descriptor; on failure it is still ours to close. Unbuffered
    // writes go straight to the descriptor, so the fdatasync in replaceArchive misses nothing. The
    // position is byte 0 even when content was kept.
    if (!file.open(descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

void startWriteBack(const QFile& sideFile, qint64 from, qint64 to)
{
    // An empty range must not get through: sync_file_range takes a length of 0 as "to the end of
    // the file".
    if (sideFile.handle() >= 0 && to > from)
        ::sync_file_range(sideFile.handle(), from, to - from, SYNC_FILE_RANGE_WRITE);
}

bool archiveReplaceable(const QString& archivePath)
{
    struct stat info {};
    if (::lstat(nativePath(archivePath).constData(), &info) != 0)
        return errno == ENOENT;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
        return true;
    // lstat succeeded and set no errno, so a caller that reports errno gets a fitting cause.
    errno = EISDIR;
    return false;
}

bool replaceArchive(QFile& sideFile, const QString& sidePath, const QString& archivePath)
{
    // The data must be on the disk before the rename, or a crash could leave the archive's name on
    // incomplete content.
    const bool flushed = ::fdatasync(sideFile.handle()) == 0;
    sideFile.close();
    if (!flushed || !archiveReplaceable(archivePath))
        return false;
    // rename(2) replaces the name itself: a link there is replaced, not followed.
    return std::rename(nativePath(sidePath).constData(), nativePath(archivePath).constData()) == 0;
}

void removeSideFile(const QString& path) { ::unlink(nativePath(path).constData()); }

} // namespace zentrap::update
