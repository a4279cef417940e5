#pragma once
// The torrent reader: loads a torrent file by path and yields its info-hash. Loading never
// throws; a file that cannot be read as a torrent yields an object with an empty info-hash.
// Files come from the user (opened or dropped), so reading and decoding are bounded, and the
// time a load takes grows with the file's size only, whatever its shape: the reader checks
// the metadata a torrent must carry and hashes its info dictionary, and never builds the
// file list a download would need.

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace zentrap::codec {

class TorrentFile {
public:
    // An empty torrent: no info-hash.
    TorrentFile();
    ~TorrentFile();
    TorrentFile(const TorrentFile&) = delete;
    TorrentFile& operator=(const TorrentFile&) = delete;

    // Reads and decodes the file at `path`. Never throws; always returns an object.
    static std::unique_ptr<TorrentFile> load(const QString& path) noexcept;
    // Decodes a torrent held in memory, with the same rules and bounds as load().
    static std::unique_ptr<TorrentFile> fromBytes(QByteArrayView bytes) noexcept;

    // The BitTorrent v1 info-hash (SHA-1 of the bencoded info dictionary) as 40 lower-case
    // hexadecimal digits; empty when the file was not a readable torrent or has no v1 part.
    QString infoHash() const { return m_v1; }
    // The v2 info-hash (SHA-256) as 64 lower-case hexadecimal digits, empty without a v2 part.
    QString infoHashV2() const { return m_v2; }

    // How many torrent objects exist in the process right now.
    static int aliveCount() noexcept;

    // Bounds applied to every load.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    static constexpr int kMaxDecodeDepth = 100;
    static constexpr int kMaxDecodeTokens = 10'000'000;

private:
    QString m_v1;
    QString m_v2;
};

} // namespace zentrap::codec
