// Throughput of the update download's FTP session against the curl command line, both
// downloading a 200 MB archive from the same vsftpd on loopback, plus one run through the
// update window to show that the window adds nothing; and the CPU the session uses while it
// waits 30 s for a server that never answers.
//
//   bench_update_ftpdownload [--size-mb N] [--runs N] [--skip-wait]

#include "benchreport.h"
#include "core/wait.h"
#include "gui/update/updatewindow.h"
#include "update/ftpsession.h"
#include "vsftpdserver.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace zentrap;
using namespace zentrap::gui;
using namespace zentrap::update;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool writeArchive(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 x = 12345;
    for (qint64 written = 0; written < size; written += block.size()) {
        for (qsizetype i = 0; i < block.size(); ++i) {
            x = x * 1664525u + 1013904223u;
            block[i] = static_cast<char>(x >> 24);
        }
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
    return true;
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

// The session alone: from the Download press to the end of the transfer.
double sessionRun(const QByteArray& address, const QString& directory)
{
    QFile::remove(directory + QStringLiteral("/Zentrap.rar"));
    FtpSessionOptions options;
    options.programDirectory = directory;
    QElapsedTimer clock;
    clock.start();
    FtpSession session(options);
    bool ended = false;
    WakeSignal end;
    QObject::connect(&session, &FtpSession::finished, &session, [&] {
        ended = true;
        end.notify();
    });
    session.startDownload(address, {});
    const Deadline limit = Deadline::in(60000);
    for (;;) {
        const quint64 seen = end.generation();
        if (ended)
            break;
        if (limit.hasPassed()) {
            std::fprintf(stderr, "no end after 60 s\n");
            break;
        }
        end.sleep(seen, limit, WhileWaiting::DispatchEvents);
    }
    return clock.nsecsElapsed() / 1e9;
}

// The same through the window, until its modal call returns.
double windowRun(const QByteArray& address, const QString& directory)
{
    QFile::remove(directory + QStringLiteral("/Zentrap.rar"));
    UpdateWindowOptions options;
    options.address = address;
    options.programDirectory = directory;
    QElapsedTimer clock;
    clock.start();
    UpdateWindow window(options);
    QTimer stuck;
    QObject::connect(&stuck, &QTimer::timeout, &window, [&] {
        std::fprintf(stderr, "no end after 60 s; log:\n");
        for (int i = 0; i < window.列表框1->count(); ++i)
            std::fprintf(stderr, "  %s\n", qPrintable(window.列表框1->item(i)->text()));
        window.reject();
    });
    stuck.start(60000);
    window.exec(); // closes itself when the passive transfer ends
    return clock.nsecsElapsed() / 1e9;
}

double curlRun(const QByteArray& address, const QString& directory)
{
    const QString target = directory + QStringLiteral("/curl.rar");
    QFile::remove(target);
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                                               QStringLiteral("-o"), target, QString::fromLatin1(address)});
    return clock.nsecsElapsed() / 1e9;
}

void throughput(qint64 sizeMb, int runs)
{
    QTemporaryDir root, program;
    const QString archive = root.path() + QStringLiteral("/Zentrap.rar");
    const qint64 size = sizeMb * 1024 * 1024;
    writeArchive(archive, size);
    test::VsftpdServer server(root.path());
    if (!server.isRunning()) {
        std::fprintf(stderr, "vsftpd did not start\n");
        return;
    }
    // Without a chroot the server's "/" is the file system's: the session, which always asks for
    // an absolute path, names the file in full; curl asks relative to the login directory.
    const QByteArray sessionAddress = server.addressOf(archive);
    const QByteArray curlAddress = "ftp://127.0.0.1:" + QByteArray::number(server.port()) + "/Zentrap.rar";

    QList<double> session, curl;
    for (int i = 0; i < runs; ++i) {
        session << sessionRun(sessionAddress, program.path());
        curl << curlRun(curlAddress, program.path());
    }
    const bool same = sha256Of(program.path() + QStringLiteral("/Zentrap.rar")) == sha256Of(archive);
    const double window = windowRun(sessionAddress, program.path());
    const bool windowSame = sha256Of(program.path() + QStringLiteral("/Zentrap.rar")) == sha256Of(archive);
    std::sort(session.begin(), session.end());
    std::sort(curl.begin(), curl.end());
    const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
    const double sessionRate = mb / session[session.size() / 2];
    const double curlRate = mb / curl[curl.size() / 2];
    std::printf("archive %lld MB, %d runs each (median)\n", static_cast<long long>(sizeMb), runs);
    std::printf("  FTP session:   %8.1f MB/s  (%.3f s)  archive identical: %s\n", sessionRate,
                session[session.size() / 2], same ? "yes" : "NO");
    std::printf("  curl:          %8.1f MB/s  (%.3f s)\n", curlRate, curl[curl.size() / 2]);
    std::printf("  ratio session/curl: %.2f  (goal >= 0.90)\n", sessionRate / curlRate);
    std::printf("  one run through the window: %8.1f MB/s  (%.3f s)  archive identical: %s\n", mb / window, window,
                windowSame ? "yes" : "NO");
    // Seconds per download, so the fastest run of each is its minimum: the session's best
    // must be at least as fast as curl's best.
    const QByteArray what = "FTP download of " + QByteArray::number(sizeMb) + " MB";
    bench::reportRatio(what.constData(), "s", bench::Better::Lower, bench::statsOf({session.begin(), session.end()}),
                       "curl", bench::statsOf({curl.begin(), curl.end()}), 1.0, bench::Scope::MinimumOnly);
    bench::reportFigure(QByteArray(what + ", one run through the window").constData(), "s", bench::Better::Lower, {window, window});
}

void silentWait()
{
    // Accepts the control connection and never says a word.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] { held << silent.nextPendingConnection(); });
    QTemporaryDir program;
    FtpSessionOptions options; // shipped limits: 30 s for the greeting
    options.programDirectory = program.path();
    FtpSession session(options);
    QElapsedTimer clock;
    double cpuAtStart = 0;
    QObject::connect(&silent, &QTcpServer::newConnection, &session, [&] {
        if (!clock.isValid()) {
            clock.start();
            cpuAtStart = cpuSeconds();
        }
    });
    // The first time-out ends the measurement.
    QObject::connect(&session, &FtpSession::lineLogged, &session, [&](const QByteArray& text) {
        if (text == gbk("服务器超时，断开重连"))
            session.stopDownload();
    });
    session.startDownload("ftp://127.0.0.1:" + QByteArray::number(silent.serverPort()) + "/Zentrap.rar", {});
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuAtStart;
    std::printf("silent server wait: %.1f s wall, %.3f s CPU = %.2f%% of the wait (goal < 1%%)\n", wall, cpu,
                100.0 * cpu / wall);
    const double share = 100.0 * cpu / wall;
    bench::reportValue("CPU while the FTP session waits on a silent server", "% of a core", bench::Better::Lower,
                       {share, share}, 1.0);
    qDeleteAll(held);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    auto option = [&](const QString& name, int fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
    };
    throughput(option(QStringLiteral("--size-mb"), 200), option(QStringLiteral("--runs"), 3));
    if (!arguments.contains(QStringLiteral("--skip-wait")))
        silentWait();
    return 0;
}
