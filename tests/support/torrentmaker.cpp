/*
 * Writes small content files, has libtorrent hash them and saves the bencoded torrent, whose bytes
 * and info dictionary it hands back. The content stays on disk beside the .torrent file. The name
 * is part of the content, so torrents with different names differ in their hashes too.
 */
#include "torrentmaker.h"

#include <QDir>
#include <QFile>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>

#include <iterator>
#include <stdexcept>

namespace zentrap::test {
namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test content");
}

QByteArray bencoded(const lt::entry& e)
{
    std::vector<char> out;
    lt::bencode(std::back_inserter(out), e);
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace

MadeTorrent makeTorrent(const QString& dir, const QString& name, TorrentVersion version, bool multiFile,
                        const QStringList& trackers)
{
    const QString parent = dir + u'/' + name + QStringLiteral("-content");
    // libtorrent stores paths that begin with the last part of top, so hashing later starts from
    // its parent.
    const QString top = parent + u'/' + name;
    if (multiFile) {
        // With 16 KiB pieces this is two full pieces and 7232 bytes more, so the file does not end
        // on a piece boundary.
        writeFile(top + QStringLiteral("/a.txt"), QByteArray(40000, 'a'));
        writeFile(top + QStringLiteral("/sub/b.bin"), QByteArray(70000, 'b'));
        writeFile(top + QStringLiteral("/sub/c.txt"), name.toUtf8());
    } else {
        writeFile(top, QByteArray(50000, 'x') + name.toUtf8());
    }

    lt::file_storage files;
    lt::add_files(files, top.toStdString());
    // Left empty for Hybrid: without a flag libtorrent writes both v1 and v2 data.
    lt::create_flags_t flags{};
    if (version == TorrentVersion::V1)
        flags = lt::create_torrent::v1_only;
    else if (version == TorrentVersion::V2Only)
        flags = lt::create_torrent::v2_only;
    lt::create_torrent creator(files, 16 * 1024, flags);
    // Reads the content back from disk and throws on failure; generate() needs these hashes.
    lt::set_piece_hashes(creator, parent.toStdString());
    creator.set_creator("zentrap tests");
    for (int tier = 0; tier < trackers.size(); ++tier)
        creator.add_tracker(trackers[tier].toStdString(), tier);
    const lt::entry torrent = creator.generate();

    MadeTorrent made;
    made.path = dir + u'/' + name + QStringLiteral(".torrent");
    made.file = bencoded(torrent);
    made.infoSection = bencoded(torrent["info"]);
    writeFile(made.path, made.file);
    return made;
}

} // namespace zentrap::test
