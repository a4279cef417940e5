/*
 * Reads a torrent file with plain system calls and turns it into a magnet link.
 * magnetOfTorrentFile() opens the path, refuses directories and oversized data, closes the
 * descriptor and only then parses the bytes. Its result carries either a link or an error text.
 */
#include "linktool/torrentinput.h"

#include "codec/magnet.h"
#include "codec/torrentfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrap::linktool {
namespace {

using codec::TorrentFile;

QByteArray systemError(int error) { return QByteArray(std::strerror(error)); }

// The file's bytes up to one past the reader's limit, so that a larger file is told apart
// without being read whole.
bool readUpToLimit(int fd, QByteArray& bytes, int& error)
{
    constexpr qsizetype kLimit = TorrentFile::kMaxFileBytes + 1;
    struct stat status {};
    // Only a first guess at the size: it is 0 for a pipe, and the read loop finds the real end.
    const qsizetype expected = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? qsizetype(status.st_size) : 0;
    // The extra byte leaves room for the read that reports the end: a file of 100000 bytes gets a
    // buffer of 100001 and is not resized.
    bytes.resize(std::min(kLimit, std::max<qsizetype>(expected + 1, 64 * 1024)));
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size == kLimit)
                break;
            bytes.resize(std::min(kLimit, 2 * size));
        }
        const ssize_t got = ::read(fd, bytes.data() + size, std::size_t(bytes.size() - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Saved at once, because the caller closes the descriptor before making a text of it.
            error = errno;
            return false;
        }
        if (got == 0)
            break;
        size += got;
    }
    bytes.truncate(size);
    return true;
}

} // namespace

TorrentMagnet magnetOfTorrentFile(const QByteArray& path, bool full)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {{}, systemError(errno)};
    struct stat status {};
    // open() for reading succeeds on a directory, so this case needs its own test.
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        return {{}, systemError(EISDIR)};
    }
    QByteArray bytes;
    int error = 0;
    const bool read = readUpToLimit(fd, bytes, error);
    ::close(fd);
    if (!read)
        return {{}, systemError(error)};
    if (bytes.size() > TorrentFile::kMaxFileBytes)
        return {{}, "larger than " + QByteArray::number(TorrentFile::kMaxFileBytes / (1024 * 1024))
                        + " MiB, the largest torrent file read"};
    const std::unique_ptr<TorrentFile> torrent = TorrentFile::fromBytes(bytes, full);
    QByteArray link = full ? codec::fullMagnetLink(*torrent) : codec::magnetLink(*torrent, false);
    if (link.isEmpty())
        return {{}, "not a valid torrent file"};
    return {std::move(link), {}};
}

} // namespace zentrap::linktool
