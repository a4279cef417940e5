// Start-up and idle memory of the program against a bare Qt Widgets program that shows an
// empty window of the same size with one CJK label (bench_bare_window). Each run starts the
// program on a private virtual display (Xvfb), times it from the start of the process until
// its window titled "Zentrap" is mapped, and reads its resident memory 3 s after the start.
// The program's start-up includes its update check; run the demo services first (as
// scripts/bench.sh does) so that it reads the demo's update page like a real start.
// Goals: start-up and idle memory each at most 1.5 times the bare window's.
//
//   bench_startup [runs]

#include "benchreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr char kTitle[] = "Zentrap";
constexpr int kIdleMs = 3000;

struct XConnection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    ~XConnection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

std::optional<QByteArray> windowName(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Waits until a window with the title is mapped; the milliseconds the clock shows then, or -1.
double waitForMappedWindow(XConnection& x, const QElapsedTimer& clock, int timeoutMs)
{
    pollfd fd{xcb_get_file_descriptor(x.connection), POLLIN, 0};
    while (clock.elapsed() < timeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.connection)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
            std::free(event);
            if (mapped && windowName(x.connection, window) == QByteArray(kTitle))
                return double(clock.nsecsElapsed()) / 1e6;
        }
        poll(&fd, 1, 5);
    }
    return -1;
}

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

struct Run {
    double startupMs = -1;
    double residentMb = -1;
};

Run runOnce(const QString& program, const QString& display, XConnection& x)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start();
    Run run;
    if (process.waitForStarted(10000)) {
        run.startupMs = waitForMappedWindow(x, clock, 30000);
        const qint64 idleLeft = kIdleMs - clock.elapsed();
        if (idleLeft > 0)
            QThread::msleep(static_cast<unsigned long>(idleLeft));
        run.residentMb = residentMb(process.processId());
    }
    process.kill();
    process.waitForFinished(5000);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString here = QCoreApplication::applicationDirPath();
    const QString program = QDir(here).filePath(QStringLiteral("../../src/zentrap"));
    const QString bare = QDir(here).filePath(QStringLiteral("bench_bare_window"));

    const QString display = QStringLiteral(":%1").arg(200 + QCoreApplication::applicationPid() % 300);
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    XConnection x;
    for (int attempt = 0; attempt < 100 && !x.connection; ++attempt) {
        QThread::msleep(50);
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            continue;
        }
        x.connection = connection;
        x.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    if (!x.connection) {
        std::fprintf(stderr, "Xvfb did not start on %s\n", qPrintable(display));
        return 1;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.connection, x.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.connection);

    // A run of each first, to warm the page cache and the font cache.
    runOnce(program, display, x);
    runOnce(bare, display, x);
    std::vector<double> ourStartup, bareStartup, ourMemory, bareMemory;
    for (int round = 0; round < runs; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (round + turn) % 2 == 0;
            const Run run = runOnce(ours ? program : bare, display, x);
            if (run.startupMs < 0 || run.residentMb < 0) {
                std::fprintf(stderr, "%s did not show its window\n", ours ? "the program" : "the bare window");
                return 1;
            }
            (ours ? ourStartup : bareStartup).push_back(run.startupMs);
            (ours ? ourMemory : bareMemory).push_back(run.residentMb);
        }
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);

    using namespace zentrap::bench;
    const Stats startup = statsOf(ourStartup), bareStart = statsOf(bareStartup);
    const Stats memory = statsOf(ourMemory), bareMem = statsOf(bareMemory);
    std::printf("%d runs each (min / median)      program          bare window      ratio\n", runs);
    std::printf("start until window mapped (ms)  %6.1f / %6.1f  %6.1f / %6.1f  %.2f / %.2f (goal <= 1.50)\n",
                startup.min, startup.median, bareStart.min, bareStart.median, startup.min / bareStart.min,
                startup.median / bareStart.median);
    std::printf("resident after 3 s (MB)         %6.1f / %6.1f  %6.1f / %6.1f  %.2f / %.2f (goal <= 1.50)\n",
                memory.min, memory.median, bareMem.min, bareMem.median, memory.min / bareMem.min,
                memory.median / bareMem.median);
    reportRatio("start-up until the main window is mapped", "ms", Better::Lower, startup, "bare Qt Widgets window",
                bareStart, 1.5);
    reportRatio("resident memory 3 s after start", "MB", Better::Lower, memory, "bare Qt Widgets window", bareMem, 1.5);
    return 0;
}
