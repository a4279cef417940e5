#pragma once
// Real torrent files for tests, made with libtorrent from small content files, with the
// bencoded info dictionary kept aside so that tests can hash it independently.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zentrap::test {

enum class TorrentVersion { V1, Hybrid, V2Only };

struct MadeTorrent {
    QString path;          // the .torrent file
    QByteArray file;       // its bytes
    QByteArray infoSection; // the bencoded "info" dictionary
};

// Makes `name`.torrent in `dir` from content written under `dir`/`name`-content: one file,
// or three files in two folders when `multiFile` is set; each tracker in a tier of its own.
MadeTorrent makeTorrent(const QString& dir, const QString& name, TorrentVersion version, bool multiFile,
                        const QStringList& trackers = {});

} // namespace zentrap::test
