#pragma once
// Torrent to magnet: the link that names a torrent by its info-hash, and the process-wide
// state of the torrent functions.

#include "codec/torrentfile.h"
#include "core/text.h"

#include <QString>

#include <memory>

namespace zentrap::codec {

inline constexpr char kMagnetPrefix[] = "magnet:?xt=urn:btih:";
// A torrent with only BitTorrent v2 metadata is named by its SHA-256 info-hash (multihash
// code 0x12, length 0x20).
inline constexpr char kMagnetV2Prefix[] = "magnet:?xt=urn:btmh:1220";

// The magnet link of a loaded torrent, empty for an unreadable one. `upperCase` writes the
// hash digits in capitals.
Text magnetLink(const TorrentFile& torrent, bool upperCase);

// The magnet link a BitTorrent client needs to start without the file (BEP 9): the v1 hash
// ("xt=urn:btih:", lower case) and the v2 hash ("xt=urn:btmh:1220…") of a v2 or hybrid torrent,
// the name ("dn=") and every tracker ("tr="), written as Transmission writes them: letters,
// digits and ",-." as they are, every other byte as "%" and two upper-case hexadecimal
// digits. For a v1 torrent it is the link `transmission-show -m` prints. Needs the details
// (TorrentFile::fromBytes with keepMagnetDetails); empty for an unreadable torrent.
Text fullMagnetLink(const TorrentFile& torrent);

// The process-wide values of the torrent functions.
struct TorrentState {
    // Path of the file last chosen or dropped, empty when the dialog gave none. Kept as the
    // file system's own string: GBK cannot name every file a Linux desktop may hand over.
    QString lastTorrentPath;
    // The reader's object of the last load; an empty torrent until the first load.
    std::unique_ptr<TorrentFile> current = std::make_unique<TorrentFile>();

    // Loads `path` as the current torrent. The previous object is destroyed before the new
    // one is made, so exactly one torrent object is alive at any time.
    const TorrentFile& replaceCurrent(const QString& path);
};

} // namespace zentrap::codec
