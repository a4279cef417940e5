// What the first cloud-play window costs the user: the time from choosing "在线点播" until its
// page has finished loading, and the memory of the whole process tree (the program and the
// browser engine's QtWebEngineProcess children, proportional set size) 3 s after that, against
// a bare Qt program that makes one QWebEngineView with the default profile and loads the same
// page (bench_bare_webview). Every run is a fresh process on a private virtual display (Xvfb)
// with a fresh, empty home folder, so neither side finds anything of an earlier run.
// The page comes from the cloud-play host the build names; run the demo services first (as
// scripts/bench.sh does).
// The choice is made as a user makes it, from the opened "离线高速" menu; a second row, for
// information, chooses with no menu opened before (the choice a test or a shortcut makes).
// Goals: page loaded within 1.3 times, memory at most 1.2 times the bare program's.
//
//   bench_cloudplay [runs]

#include "benchreport.h"

#include <zentrap/settings.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int kSettleMs = 3000;
// How long the "离线高速" menu is open before "在线点播" is chosen: the time a hand takes to point
// at a menu item (the keystroke-level model's pointing operator, 1.1 s). The program starts
// loading the browser engine when the menu opens.
constexpr int kMenuOpenMs = 1100;
constexpr int kLoadTimeoutMs = 60000;

// Every process below `root`, found through the parent of each process in /proc.
std::vector<qint64> processTree(qint64 root)
{
    std::multimap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name in parentheses may hold blanks and parentheses itself: read after the last.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toLongLong(), pid);
    }
    std::vector<qint64> tree{root};
    for (std::size_t next = 0; next < tree.size(); ++next) {
        const auto [first, last] = children.equal_range(tree[next]);
        for (auto it = first; it != last; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

double proportionalMb(const std::vector<qint64>& tree)
{
    double kib = 0;
    for (const qint64 pid : tree) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : rollup.readAll().split('\n'))
            if (line.startsWith("Pss:"))
                kib += line.mid(4).trimmed().split(' ').first().toDouble();
    }
    return kib / 1024.0;
}

struct Run {
    double loadedMs = -1;
    double treeMb = -1;
    int processes = 0;
};

std::optional<Run> runOnce(const QString& program, const QStringList& arguments, const QString& display)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    // Chromium refuses its sandbox as root; the program turns it off then, the bare view is told to.
    if (::geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForStarted(10000);
    std::optional<Run> run;
    QElapsedTimer waited;
    waited.start();
    QByteArray out;
    while (process.state() == QProcess::Running && waited.elapsed() < kLoadTimeoutMs && !out.contains('\n')) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() == 3 && words[0] == "loaded" && words[2] == "ok") {
        QThread::msleep(kSettleMs);
        const std::vector<qint64> tree = processTree(process.processId());
        run = Run{words[1].toDouble(), proportionalMb(tree), int(tree.size())};
    } else {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), out.isEmpty() ? "no page loaded" : out.constData());
    }
    // The engine's helpers end with their parent, but not always at once: end them all now.
    if (process.state() == QProcess::Running)
        for (const qint64 pid : processTree(process.processId()))
            ::kill(pid_t(pid), SIGKILL);
    process.waitForFinished(10000);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString here = QCoreApplication::applicationDirPath();
    const QString program = QDir(here).filePath(QStringLiteral("bench_vod_host"));
    const QString bare = QDir(here).filePath(QStringLiteral("bench_bare_webview"));
    const QString page = QString::fromUtf8(zentrap::settings::cloudPlayHost) + QStringLiteral("/home.html");

    // Xvfb picks a free display itself and tells its number once it accepts clients.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    QByteArray number;
    while (!number.contains('\n') && xvfb.waitForReadyRead(10000))
        number += xvfb.readAllStandardOutput();
    if (number.trimmed().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    // A run of each first, to warm the page cache.
    const QStringList throughMenu{QString::number(kMenuOpenMs)};
    runOnce(program, {}, display);
    runOnce(bare, {page}, display);
    enum Kind { AtOnce, ThroughMenu, Bare, Kinds };
    std::vector<double> load[Kinds], memory[Kinds];
    int processes[Kinds] = {};
    for (int round = 0; round < runs; ++round) {
        for (int turn = 0; turn < Kinds; ++turn) {
            const int kind = (round + turn) % Kinds;
            const std::optional<Run> run = kind == Bare ? runOnce(bare, {page}, display)
                                                        : runOnce(program, kind == ThroughMenu ? throughMenu : QStringList(), display);
            if (!run) {
                std::fprintf(stderr, "%s did not load %s\n", kind == Bare ? "the bare view" : "the program", qPrintable(page));
                return 1;
            }
            load[kind].push_back(run->loadedMs);
            memory[kind].push_back(run->treeMb);
            processes[kind] = run->processes;
        }
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);

    using namespace zentrap::bench;
    const Stats menuLoad = statsOf(load[ThroughMenu]), atOnceLoad = statsOf(load[AtOnce]), bareLoad = statsOf(load[Bare]);
    const Stats menuMemory = statsOf(memory[ThroughMenu]), atOnceMemory = statsOf(memory[AtOnce]), bareMemory = statsOf(memory[Bare]);
    std::printf("%d runs each (min / median)              program          bare view        ratio\n", runs);
    const auto row = [](const char* what, const Stats& ours, const Stats& theirs, const char* goal) {
        std::printf("%-40s %6.1f / %6.1f  %6.1f / %6.1f  %.2f / %.2f%s\n", what, ours.min, ours.median, theirs.min,
                    theirs.median, ours.min / theirs.min, ours.median / theirs.median, goal);
    };
    row("choice through the menu until loaded (ms)", menuLoad, bareLoad, " (goal <= 1.3)");
    row("choice at once until loaded (ms)", atOnceLoad, bareLoad, "");
    row("process tree 3 s later (PSS, MB)", menuMemory, bareMemory, " (goal <= 1.2)");
    row("  the same, chosen at once (PSS, MB)", atOnceMemory, bareMemory, "");
    std::printf("processes in the tree                    %d                %d\n", processes[ThroughMenu], processes[Bare]);
    reportRatio("cloud-play page loaded after choosing 在线点播 from its menu", "ms", Better::Lower, menuLoad,
                "bare QWebEngineView", bareLoad, 1.3);
    reportComparison("cloud-play page loaded after choosing 在线点播 with no menu opened before", "ms", Better::Lower,
                     atOnceLoad, "bare QWebEngineView", bareLoad);
    reportRatio("process tree memory 3 s after the cloud-play page (PSS)", "MB", Better::Lower, menuMemory,
                "bare QWebEngineView", bareMemory, 1.2);
    return 0;
}
