// zentrap-link over a file of 1,000,000 mixed links: the three schemes in turn, half wrapping
// UTF-8 addresses and half GBK ones, 60 to 200 bytes a link.
//
// Decoding them to /dev/null is held against coreutils' `base64 -d` decoding the same payloads
// joined into one Base64 stream, the least the decoding work can cost (goal: at most 2x its
// time). `--to all`, which decodes each link and writes the original and its three forms, is
// measured in links per second (goal: at least 1,000,000).
//
//   bench_linktool [rounds] [links]

#include "benchreport.h"
#include "codec/linkschemes.h"
#include "core/encodings.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace zentrap;

namespace {

// Chinese and English words for file names; every one is in GBK.
const char* const kWords[] = {"大雄兔", "Big.Buck.Bunny", "丛林", "歌声不绝", "第1集", "电影", "开源", "Sintel", "纪录片",
                              "公开课", "Tears.of.Steel", "音乐", "1080p", "中英字幕", "系统镜像", "debian-12.5.0"};

QByteArray randomAddress(QRandomGenerator& random)
{
    QByteArray name;
    const int words = random.bounded(1, 4);
    for (int i = 0; i < words; ++i)
        name += QByteArray(kWords[random.bounded(int(std::size(kWords)))]) + (i + 1 < words ? "." : "");
    switch (random.bounded(4)) {
    case 0: return "http://dl" + QByteArray::number(random.bounded(1, 300)) + ".example.com:8080/" + QByteArray::number(random.bounded(2000, 2030)) + '/' + name + ".mp4";
    case 1: return "ftp://user:pass@ftp.example.org/pub/" + name + ".rmvb";
    case 2: return "ed2k://|file|" + name + ".mkv|" + QByteArray::number(random.bounded(1000000, 2000000000)) + "|0123456789ABCDEF0123456789ABCDEF|/";
    default: return "http://h.example.net/" + name + ".rar";
    }
}

// Links of 60 to 200 bytes and, joined, the payloads they wrap.
void makeLinks(int count, QByteArray& links, QByteArray& payloads)
{
    QRandomGenerator random(20240621);
    for (int i = 0; i < count; ++i) {
        const auto kind = codec::LinkKind(1 + i % 3);
        QByteArray link;
        Text address;
        do {
            address = Text(randomAddress(random));
            if (i % 2)
                address = gbk(address.toStdString()); // the UTF-8 source text written in GBK
            link = kind == codec::LinkKind::Thunder ? codec::encodeThunder(address)
                : kind == codec::LinkKind::FlashGet ? codec::encodeFlashGet(address)
                                                    : codec::encodeQqdl(address);
        } while (link.size() < 60 || link.size() > 200);
        links += link + '\n';
        payloads += kind == codec::LinkKind::Thunder ? "AA" + address + "ZZ"
            : kind == codec::LinkKind::FlashGet      ? "[FLASHGET]" + address + "[FLASHGET]"
                                                     : address;
    }
}

// Seconds the program takes with standard input from `input` and output to /dev/null.
double timedRun(const std::vector<const char*>& argv, const QByteArray& input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const char* arg : argv)
        args.push_back(const_cast<char*>(arg));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    return seconds.count();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1'000'000;

    QByteArray links;
    QByteArray payloads;
    makeLinks(count, links, payloads);
    const QByteArray stream = payloads.toBase64();
    QTemporaryDir dir;
    const QByteArray linkFile = dir.filePath(QStringLiteral("links.txt")).toLocal8Bit();
    const QByteArray base64File = dir.filePath(QStringLiteral("payloads.b64")).toLocal8Bit();
    if (!dir.isValid() || !writeFile(QString::fromLocal8Bit(linkFile), links)
        || !writeFile(QString::fromLocal8Bit(base64File), stream)) {
        std::fprintf(stderr, "cannot write the input files\n");
        return 1;
    }
    std::printf("%d links, %.1f MB; payloads %.1f MB, %.1f MB as one Base64 stream\n", count, double(links.size()) / 1e6,
                double(payloads.size()) / 1e6, double(stream.size()) / 1e6);

    std::vector<double> decode, anchor, all;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, so that a busy moment of the machine falls on both.
        decode.push_back(timedRun({ZENTRAP_LINK_PROGRAM}, linkFile));
        anchor.push_back(timedRun({"base64", "-d"}, base64File));
        all.push_back(count / timedRun({ZENTRAP_LINK_PROGRAM, "--to", "all"}, linkFile));
    }
    const bench::Stats decodeStats = bench::statsOf(decode);
    const bench::Stats anchorStats = bench::statsOf(anchor);
    const bench::Stats allStats = bench::statsOf(all);
    std::printf("zentrap-link, original addresses: min %.3f s, median %.3f s\n", decodeStats.min, decodeStats.median);
    std::printf("base64 -d, same payloads:         min %.3f s, median %.3f s\n", anchorStats.min, anchorStats.median);
    std::printf("zentrap-link --to all:            min %.0f, median %.0f links/s\n", allStats.min, allStats.median);
    bench::reportRatio("zentrap-link: 1M mixed links decoded", "s", bench::Better::Lower, decodeStats,
                       "base64 -d, same payloads", anchorStats, 2.0);
    bench::reportValue("zentrap-link --to all: 1M mixed links", "links/s", bench::Better::Higher, allStats, 1'000'000);
    return 0;
}
