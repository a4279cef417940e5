// The magnet link of a large torrent (50,000 files, about 20 MB), read by the program's torrent
// reader and by Debian's `transmission-show -m`, side by side on the same file. Prints the median
// of several rounds for: the reader inside this process, the reader in a process of its own
// (start-up included, as transmission-show pays it), and transmission-show.
//
//   bench_torrentmagnet [rounds]         run the comparison (default 7 rounds)
//   bench_torrentmagnet --magnet FILE    print FILE's magnet link (the one-process form)

#include "codec/magnet.h"
#include "codec/torrentfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

    std::vector<double> inProcess, ownProcess, transmissionShow;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QString link = magnetOf(torrent);
        inProcess.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (link != ours)
            return 1;
        double millis = 0;
        timedRun(QCoreApplication::applicationFilePath(), {QStringLiteral("--magnet"), torrent}, millis);
        ownProcess.push_back(millis);
        timedRun(transmission, {QStringLiteral("-m"), torrent}, millis);
        transmissionShow.push_back(millis);
    }

    const double reference = median(transmissionShow);
    std::printf("\nmedian of %d rounds            time (ms)   x transmission-show\n", rounds);
    std::printf("reader, in this process        %9.1f   %5.2f\n", median(inProcess), median(inProcess) / reference);
    std::printf("reader, own process            %9.1f   %5.2f\n", median(ownProcess), median(ownProcess) / reference);
    std::printf("transmission-show -m           %9.1f   %5.2f\n", reference, 1.0);
    std::printf("goal: reader <= 1x transmission-show\n");
    return 0;
}
