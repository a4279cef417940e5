// The torrent reader on hostile torrents of the largest size it reads (64 MiB): shapes that
// make a full torrent parser slow (many files with one path, a folder per file, a long path,
// a large v2 piece layer, huge dictionaries). Prints the median time of each shape and
// whether the reader took it as a torrent. Goal: every shape well under a second.
//
//   bench_torrenthostile [rounds]      (default 3 rounds)

#include "benchreport.h"
#include "codec/torrentfile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zentrap::codec;

namespace {

constexpr qsizetype kSize = TorrentFile::kMaxFileBytes;

QByteArray str(const QByteArray& s) { return QByteArray::number(s.size()) + ':' + s; }
QByteArray num(qint64 n) { return 'i' + QByteArray::number(n) + 'e'; }

// A v1 multi-file torrent with one piece of 16 MiB, so any file count up to 16 Mi of one byte
// each is valid.
QByteArray v1Torrent(const QByteArray& fileEntries)
{
    return "d4:infod5:filesl" + fileEntries + "e4:name1:d12:piece length" + num(16 * 1024 * 1024) + "6:pieces20:"
        + QByteArray(20, 'x') + "ee";
}

// Repeats `make(i)` until the torrent would pass `budget` bytes.
QByteArray entriesUpTo(qsizetype budget, const std::function<QByteArray(qint64)>& make)
{
    QByteArray out;
    out.reserve(budget);
    for (qint64 i = 0;; ++i) {
        const QByteArray entry = make(i);
        if (out.size() + entry.size() > budget)
            return out;
        out += entry;
    }
}

// Every file is "a", as many as the decoder's token bound lets through.
QByteArray duplicatePaths()
{
    const qint64 files = TorrentFile::kMaxDecodeTokens / 8 - 100;
    return v1Torrent(QByteArray("d6:lengthi1e4:pathl1:aee").repeated(files));
}

// The same entries up to 64 MiB: past the token bound.
QByteArray duplicatePathsFull()
{
    return v1Torrent(QByteArray("d6:lengthi1e4:pathl1:aee").repeated((kSize - 100) / 24));
}

// Every file in a folder of its own.
QByteArray folderPerFile()
{
    return v1Torrent(entriesUpTo(kSize - 100, [](qint64 i) -> QByteArray {
        return "d6:lengthi1e4:pathl" + str(QByteArray::number(i, 36)) + "1:aee";
    }));
}

// One file whose path names 5 million folders.
QByteArray deepFolders(int depth)
{
    QByteArray path;
    for (int i = 0; i < depth; ++i)
        path += "1:d";
    return v1Torrent("d6:lengthi1e4:pathl" + path + "1:aee");
}

// A v2 torrent whose one file has the most pieces a torrent may have, with its piece layer
// (64 MiB of hashes).
QByteArray largePieceLayer()
{
    const qint64 pieces = 0x200000 - 16;
    const qint64 pieceLength = 16 * 1024;
    QByteArray layer(pieces * 32, Qt::Uninitialized);
    for (qint64 i = 0; i < pieces; ++i) {
        const QByteArray h = QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256);
        std::copy(h.begin(), h.end(), layer.begin() + i * 32);
    }
    const QByteArray root(32, 'r');
    const QByteArray file = "d" + str("") + "d6:length" + num(pieces * pieceLength) + "11:pieces root" + str(root) + "ee";
    return "d4:infod9:file treed1:f" + file + "e12:meta versioni2e4:name1:n12:piece length" + num(pieceLength)
        + "e12:piece layersd" + str(root) + str(layer) + "ee";
}

// An info dictionary with a million keys, and a file whose entry has a million keys.
QByteArray hugeDictionaries()
{
    const QByteArray junk =
        entriesUpTo((kSize - 400) / 4, [](qint64 i) -> QByteArray { return str("k" + QByteArray::number(i)) + "i0e"; });
    return "d4:infod" + junk + "5:filesld" + junk + "6:lengthi1e4:pathl1:aeee4:name1:d12:piece length"
        + num(16 * 1024 * 1024) + "6:pieces20:" + QByteArray(20, 'x') + "ee";
}

// A 64 MiB torrent that is one string.
QByteArray oneHugeString()
{
    return "d7:comment" + str(QByteArray(kSize - 200, 'c')) + "4:infod6:lengthi1e4:name1:f12:piece lengthi16384e6:pieces20:"
        + QByteArray(20, 'x') + "ee";
}

double millisOf(const QByteArray& bytes, bool& readable)
{
    QElapsedTimer timer;
    timer.start();
    const auto torrent = TorrentFile::fromBytes(bytes);
    const double millis = double(timer.nsecsElapsed()) / 1e6;
    readable = !torrent->infoHash().isEmpty() || !torrent->infoHashV2().isEmpty();
    return millis;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    struct Shape {
        const char* name;
        std::function<QByteArray()> make;
    };
    const std::vector<Shape> shapes = {
        {"1.25 M files with one path", duplicatePaths},
        {"64 MiB of files with one path", duplicatePathsFull},
        {"a folder per file", folderPerFile},
        {"a path of 5 M folders", [] { return deepFolders(5'000'000); }},
        {"v2 piece layer of 2 M pieces", largePieceLayer},
        {"million-key dictionaries", hugeDictionaries},
        {"one 64 MiB string", oneHugeString},
    };
    std::printf("%-34s %10s %12s  %s\n", "shape", "size (MB)", "median (ms)", "torrent?");
    double worst = 0;
    zentrap::bench::Stats worstStats;
    for (const Shape& shape : shapes) {
        const QByteArray bytes = shape.make();
        std::vector<double> times;
        bool readable = false;
        for (int i = 0; i < rounds; ++i)
            times.push_back(millisOf(bytes, readable));
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        if (median >= worst)
            worstStats = zentrap::bench::statsOf(times);
        worst = std::max(worst, median);
        std::printf("%-34s %10.1f %12.1f  %s\n", shape.name, double(bytes.size()) / 1e6, median, readable ? "yes" : "no");
    }
    std::printf("\nslowest: %.1f ms (goal: well under 1000 ms)\n", worst);
    zentrap::bench::reportValue("hostile 64 MiB torrent, slowest shape", "ms", zentrap::bench::Better::Lower, worstStats, 1000);
    return 0;
}
