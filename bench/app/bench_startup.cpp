// Start-up and idle memory of the program against a bare Qt Widgets program that shows an
// empty window of the same size with one CJK label (bench_bare_window). Each run starts the
// program on a private virtual display (Xvfb) and times it from the start of the process until
// the first frame of its window titled "Zentrap" is drawn: the first damage the X DAMAGE
// extension reports on that window after it is mapped, which is when a user sees content.
// The time until the window is mapped is shown too, for information: a window may be mapped
// before or after the work of its first paint, so that moment compares unlike things. The
// resident memory is read 3 s after the start.
// The program's start-up includes its update check; run the demo services first (as
// scripts/bench.sh does) so that it reads the demo's update page like a real start.
// Goals: first frame at most 1.25 times, idle memory at most 1.5 times the bare window's.
//
//   bench_startup [runs]

#include "benchreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <xcb/damage.h>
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
    uint8_t damageNotify = 0; // the DamageNotify event code on this connection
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

struct Timings {
    double mappedMs = -1;
    double firstFrameMs = -1;
};

// Waits for the window with the title to be mapped and then drawn, on the clock. Every
// top-level window gets a damage monitor as soon as it is created, before its name is known,
// so that no drawing between its map and the monitor can be missed; windows that take no
// damage monitor (input-only ones) answer with an error, which is of no interest.
Timings waitForFirstFrame(XConnection& x, const QElapsedTimer& clock, int timeoutMs)
{
    Timings timings;
    std::vector<xcb_damage_damage_t> monitors;
    xcb_window_t shown = XCB_NONE;
    pollfd fd{xcb_get_file_descriptor(x.connection), POLLIN, 0};
    while (timings.firstFrameMs < 0 && clock.elapsed() < timeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.connection)) {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (created->parent == x.root) {
                    monitors.push_back(xcb_generate_id(x.connection));
                    xcb_damage_create(x.connection, monitors.back(), created->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(x.connection);
                }
            } else if (type == XCB_MAP_NOTIFY && shown == XCB_NONE) {
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                if (windowName(x.connection, window) == QByteArray(kTitle)) {
                    shown = window;
                    timings.mappedMs = now;
                }
            } else if (type == x.damageNotify && shown != XCB_NONE
                       && reinterpret_cast<xcb_damage_notify_event_t*>(event)->drawable == shown) {
                timings.firstFrameMs = now;
            }
            std::free(event);
        }
        if (timings.firstFrameMs < 0)
            poll(&fd, 1, 5);
    }
    // The monitors of windows still alive go with them when the process ends; the others are
    // gone already, and destroying them answers with errors nobody reads.
    for (const xcb_damage_damage_t monitor : monitors)
        xcb_damage_destroy(x.connection, monitor);
    xcb_flush(x.connection);
    return timings;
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
    Timings timings;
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
        run.timings = waitForFirstFrame(x, clock, 30000);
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
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x.connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "the X server on %s has no DAMAGE extension\n", qPrintable(display));
        return 1;
    }
    x.damageNotify = uint8_t(damage->first_event + XCB_DAMAGE_NOTIFY);
    std::free(xcb_damage_query_version_reply(
        x.connection, xcb_damage_query_version(x.connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.connection, x.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.connection);

    // A run of each first, to warm the page cache and the font cache.
    runOnce(program, display, x);
    runOnce(bare, display, x);
    std::vector<double> ourFrame, bareFrame, ourMapped, bareMapped, ourMemory, bareMemory;
    for (int round = 0; round < runs; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool ours = (round + turn) % 2 == 0;
            const Run run = runOnce(ours ? program : bare, display, x);
            if (run.timings.firstFrameMs < 0 || run.residentMb < 0) {
                std::fprintf(stderr, "%s did not show its window\n", ours ? "the program" : "the bare window");
                return 1;
            }
            (ours ? ourFrame : bareFrame).push_back(run.timings.firstFrameMs);
            (ours ? ourMapped : bareMapped).push_back(run.timings.mappedMs);
            (ours ? ourMemory : bareMemory).push_back(run.residentMb);
        }
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);

    using namespace zentrap::bench;
    const Stats frame = statsOf(ourFrame), bareFirst = statsOf(bareFrame);
    const Stats mapped = statsOf(ourMapped), bareMap = statsOf(bareMapped);
    const Stats memory = statsOf(ourMemory), bareMem = statsOf(bareMemory);
    std::printf("%d runs each (min / median)      program          bare window      ratio\n", runs);
    std::printf("start until first frame (ms)    %6.1f / %6.1f  %6.1f / %6.1f  %.2f / %.2f (goal <= 1.25)\n",
                frame.min, frame.median, bareFirst.min, bareFirst.median, frame.min / bareFirst.min,
                frame.median / bareFirst.median);
    std::printf("start until window mapped (ms)  %6.1f / %6.1f  %6.1f / %6.1f  %.2f / %.2f\n", mapped.min,
                mapped.median, bareMap.min, bareMap.median, mapped.min / bareMap.min, mapped.median / bareMap.median);
    std::printf("resident after 3 s (MB)         %6.1f / %6.1f  %6.1f / %6.1f  %.2f / %.2f (goal <= 1.50)\n",
                memory.min, memory.median, bareMem.min, bareMem.median, memory.min / bareMem.min,
                memory.median / bareMem.median);
    reportRatio("start-up until the first frame is drawn", "ms", Better::Lower, frame, "bare Qt Widgets window",
                bareFirst, 1.25);
    reportComparison("start-up until the main window is mapped", "ms", Better::Lower, mapped, "bare Qt Widgets window",
                     bareMap);
    reportRatio("resident memory 3 s after start", "MB", Better::Lower, memory, "bare Qt Widgets window", bareMem, 1.5);
    return 0;
}
