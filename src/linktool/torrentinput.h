#pragma once
// A torrent file named on the command line, read with the program's reader and its limits.

#include <QByteArray>

namespace zentrap::linktool {

struct TorrentMagnet {
    QByteArray link;  // empty when the file could not be read as a torrent
    QByteArray error; // why, for the user
};

// The magnet link of the torrent file at `path`: as the program makes it, or with `full` the
// link with name, trackers and v2 hash (codec::fullMagnetLink). Any file the system can read
// will do, a pipe included, up to the reader's size limit.
TorrentMagnet magnetOfTorrentFile(const QByteArray& path, bool full);

} // namespace zentrap::linktool
