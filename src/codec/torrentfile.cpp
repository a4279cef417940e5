#include "codec/torrentfile.h"

#include <QFile>

#include <libtorrent/bdecode.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/torrent_info.hpp>

#include <atomic>
#include <vector>

namespace zentrap::codec {
namespace {

std::atomic<int> alive{0};

template <typename Hash>
QString lowerHex(const Hash& hash)
{
    return QString::fromLatin1(QByteArray(hash.data(), int(hash.size())).toHex());
}

// The whole file, or nothing when it is not a readable regular file within the size bound.
// The bound is checked while reading too, as the file may grow (or be a device) meanwhile.
bool readBounded(const QString& path, std::vector<char>& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return false;
    const qint64 size = file.size();
    if (size <= 0 || size > TorrentFile::kMaxFileBytes)
        return false;
    out.resize(size_t(size) + 1);
    const qint64 got = file.read(out.data(), qint64(out.size()));
    if (got != size)
        return false;
    out.resize(size_t(got));
    return true;
}

} // namespace

TorrentFile::TorrentFile() { ++alive; }

TorrentFile::~TorrentFile() { --alive; }

int TorrentFile::aliveCount() noexcept { return alive.load(); }

std::unique_ptr<TorrentFile> TorrentFile::load(const QString& path) noexcept
{
    auto result = std::make_unique<TorrentFile>();
    try {
        std::vector<char> buffer;
        if (path.isEmpty() || !readBounded(path, buffer))
            return result;

        // libtorrent's non-throwing constructors ignore load_torrent_limits, so decode with
        // explicit limits first and build the torrent from the decoded tree.
        lt::error_code ec;
        int errorPos = 0;
        const lt::bdecode_node root = lt::bdecode(buffer, ec, &errorPos, kMaxDecodeDepth, kMaxDecodeTokens);
        if (ec || root.type() != lt::bdecode_node::dict_t)
            return result;
        const lt::torrent_info info(root, ec);
        if (ec)
            return result;
        QString v1 = info.v1() ? lowerHex(info.info_hashes().v1) : QString();
        QString v2 = info.v2() ? lowerHex(info.info_hashes().v2) : QString();
        result->m_v1 = std::move(v1);
        result->m_v2 = std::move(v2);
    } catch (...) {
        // Out of memory or a library fault on a hostile file: the torrent stays unreadable.
    }
    return result;
}

} // namespace zentrap::codec
