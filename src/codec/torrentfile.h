#pragma once
// The torrent reader: loads a torrent file by path and yields its info-hash. Loading never
// throws; a file that cannot be read as a torrent yields an object with an empty info-hash.
// Files come from the user (opened or dropped), so reading and decoding are bounded, and the
// time a load takes grows with the file's size only, whatever its shape: the reader checks
// the metadata a torrent must carry and hashes its info dictionary, and never builds the
// file list a download would need.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

namespace zentrap::codec {

// What a full magnet link names besides the hashes: the torrent's name and its trackers.
struct MagnetDetails {
    // The info dictionary's "name.utf-8", or else its "name", byte for byte as written.
    QByteArray name;
    // The tracker addresses a client announces to, tier by tier: those of "announce-list"
    // (surrounding blanks removed) that are http, https or udp addresses of printable ASCII
    // with a host; without any, "announce" under the same rule.
    QList<QByteArray> trackers;
};

class TorrentFile {
public:
    // An empty torrent: no info-hash.
    TorrentFile();
    ~TorrentFile();
    TorrentFile(const TorrentFile&) = delete;
    TorrentFile& operator=(const TorrentFile&) = delete;

    // Reads and decodes the file at `path`. Never throws; always returns an object.
    static std::unique_ptr<TorrentFile> load(const QString& path) noexcept;
    // Decodes a torrent held in memory, with the same rules and bounds as load(). With
    // `keepMagnetDetails` the object also keeps what magnetDetails() gives.
    static std::unique_ptr<TorrentFile> fromBytes(QByteArrayView bytes, bool keepMagnetDetails = false) noexcept;

    // The BitTorrent v1 info-hash (SHA-1 of the bencoded info dictionary) as 40 lower-case
    // hexadecimal digits; empty when the file was not a readable torrent or has no v1 part.
    QString infoHash() const { return m_v1; }
    // The v2 info-hash (SHA-256) as 64 lower-case hexadecimal digits, empty without a v2 part.
    QString infoHashV2() const { return m_v2; }

    // Empty unless the torrent was read with `keepMagnetDetails`, is readable and has an info
    // dictionary.
    const MagnetDetails& magnetDetails() const { return m_details; }

    // How many torrent objects exist in the process right now.
    static int aliveCount() noexcept;

    // Bounds applied to every load.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    static constexpr int kMaxDecodeDepth = 100;
    static constexpr int kMaxDecodeTokens = 10'000'000;

private:
    QString m_v1;
    QString m_v2;
    MagnetDetails m_details;
};

} // namespace zentrap::codec
