#include "codec/magnet.h"

namespace zentrap::codec {

Text magnetLink(const TorrentFile& torrent, bool upperCase)
{
    Text prefix;
    QString hash = torrent.infoHash();
    if (!hash.isEmpty()) {
        prefix = kMagnetPrefix;
    } else {
        hash = torrent.infoHashV2();
        if (hash.isEmpty())
            return {};
        prefix = kMagnetV2Prefix;
    }
    return prefix + (upperCase ? hash.toUpper() : hash).toLatin1();
}

const TorrentFile& TorrentState::replaceCurrent(const QString& path)
{
    current.reset();
    current = TorrentFile::load(path);
    return *current;
}

} // namespace zentrap::codec
