// The magnet link of a large torrent (50,000 files, about 20 MB), read by the program's torrent
// reader, by a bare loop that does the least any reader can (read the file, bdecode it, SHA-1
// over the info dictionary's bytes) and by Debian's `transmission-show -m`, side by side on the
// same file. Prints the minimum and median of several rounds for: the reader inside this process
// against the bare loop (goal: at most 2x), and the reader in a process of its own (start-up
// included, as transmission-show pays it) against transmission-show (goal: at most 1x).
//
//   bench_torrentmagnet [rounds]         run the comparison (default 7 rounds)
//   bench_torrentmagnet --magnet FILE    print FILE's magnet link (the one-process form)

#include "codec/magnet.h"
#include "codec/torrentfile.h"

#include "benchreport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <libtorrent/bdecode.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/hasher.hpp>
#include <libtorrent/hex.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

using namespace zentrap;
using namespace zentrap::codec;

namespace {

constexpr int kFiles = 50'000;
constexpr int kPieceSize = 16 * 1024;
constexpr std::int64_t kFileSize = 275'000;

// Piece hashes are not checked by a reader, so made-up ones give a full-sized torrent without
// hashing 12 GB of content.
bool makeLargeTorrent(const QString& path)
{
    lt::file_storage files;
    for (int i = 0; i < kFiles; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "zentrap-bench/season-%03d/episode-%05d-sample.mkv", i / 500, i);
        files.add_file(name, kFileSize);
    }
    lt::create_torrent creator(files, kPieceSize, lt::create_torrent::v1_only);
    QRandomGenerator random(50'000);
    for (lt::piece_index_t piece(0); piece < creator.end_piece(); ++piece) {
        lt::sha1_hash hash;
        random.fillRange(reinterpret_cast<quint32*>(hash.data()), int(hash.size() / 4));
        creator.set_hash(piece, hash);
    }
    creator.add_tracker("http://127.0.0.1:6969/announce");
    std::vector<char> bytes;
    lt::bencode(std::back_inserter(bytes), creator.generate());
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

QString magnetOf(const QString& path)
{
    return toWidget(magnetLink(*codec::TorrentFile::load(path), false));
}

// The least work a magnet link takes: the file's bytes, one bdecode, SHA-1 over the info
// dictionary as it lies in the file.
QString bareMagnetOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    lt::error_code error;
    const lt::bdecode_node root = lt::bdecode({bytes.constData(), std::ptrdiff_t(bytes.size())}, error);
    if (error || root.type() != lt::bdecode_node::dict_t)
        return {};
    const lt::bdecode_node info = root.dict_find_dict("info");
    if (!info)
        return {};
    const auto section = info.data_section();
    const lt::sha1_hash hash = lt::hasher(section.data(), int(section.size())).final();
    return QStringLiteral("magnet:?xt=urn:btih:") + QString::fromStdString(lt::aux::to_hex(hash));
}

// Runs the command and returns its standard output; the time goes into `millis`.
QByteArray timedRun(const QString& program, const QStringList& arguments, double& millis)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    millis = double(timer.nsecsElapsed()) / 1e6;
    return process.readAllStandardOutput();
}

QString btihOf(const QByteArray& output)
{
    const auto match = QRegularExpression(QStringLiteral("urn:btih:([0-9A-Fa-f]{40})")).match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == u"--magnet") {
        const QString link = magnetOf(arguments[2]);
        std::printf("%s\n", qPrintable(link));
        return link.isEmpty() ? 1 : 0;
    }
    const int rounds = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 7;

    const QString transmission = QStandardPaths::findExecutable(QStringLiteral("transmission-show"));
    if (transmission.isEmpty()) {
        std::fprintf(stderr, "transmission-show not found (Debian package transmission-cli)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString torrent = dir.filePath(QStringLiteral("large.torrent"));
    if (!dir.isValid() || !makeLargeTorrent(torrent)) {
        std::fprintf(stderr, "cannot write the torrent\n");
        return 1;
    }
    std::printf("torrent: %d files, %.1f MB\n", kFiles, double(QFileInfo(torrent).size()) / 1e6);

    // Same answer from both, and the file in the page cache before timing.
    const QString ours = magnetOf(torrent);
    double ignored = 0;
    const QString theirs = btihOf(timedRun(transmission, {QStringLiteral("-m"), torrent}, ignored));
    if (ours.isEmpty() || ours != QStringLiteral("magnet:?xt=urn:btih:") + theirs) {
        std::fprintf(stderr, "links differ: %s vs btih %s\n", qPrintable(ours), qPrintable(theirs));
        return 1;
    }
    std::printf("magnet:  %s\n", qPrintable(ours));

    if (bareMagnetOf(torrent) != ours) {
        std::fprintf(stderr, "the bare loop's link differs: %s\n", qPrintable(bareMagnetOf(torrent)));
        return 1;
    }

    std::vector<double> inProcess, bare, ownProcess, transmissionShow;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QString link = magnetOf(torrent);
        inProcess.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (link != ours)
            return 1;
        timer.start();
        const QString bareLink = bareMagnetOf(torrent);
        bare.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (bareLink != ours)
            return 1;
        double millis = 0;
        timedRun(QCoreApplication::applicationFilePath(), {QStringLiteral("--magnet"), torrent}, millis);
        ownProcess.push_back(millis);
        timedRun(transmission, {QStringLiteral("-m"), torrent}, millis);
        transmissionShow.push_back(millis);
    }

    const bench::Stats reader = bench::statsOf(inProcess), bareStats = bench::statsOf(bare),
                       own = bench::statsOf(ownProcess), show = bench::statsOf(transmissionShow);
    std::printf("\n%d rounds                        min (ms)  median (ms)\n", rounds);
    std::printf("reader, in this process        %9.1f  %9.1f\n", reader.min, reader.median);
    std::printf("bdecode + SHA-1, bare loop     %9.1f  %9.1f\n", bareStats.min, bareStats.median);
    std::printf("reader, own process            %9.1f  %9.1f\n", own.min, own.median);
    std::printf("transmission-show -m           %9.1f  %9.1f\n", show.min, show.median);
    bench::reportRatio("magnet link of a 20 MB torrent, in process", "ms", bench::Better::Lower, reader,
                       "bdecode + SHA-1 bare loop", bareStats, 2.0);
    bench::reportRatio("magnet link, a process of its own", "ms", bench::Better::Lower, own, "transmission-show -m",
                       show, 1.0);
    return 0;
}
