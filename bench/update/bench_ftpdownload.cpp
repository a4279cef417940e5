// Throughput of the update download's FTP session against the curl command line, both
// downloading a 200 MB archive from the same vsftpd on loopback, plus one run through the
// update window to show that the window adds nothing; the signature check of the archive, as
// the time it adds to the same download without a key and against `minisign -Vm` on the same
// file and signature, and the time from the last byte to the end (no pass over the file after
// it); and the CPU the session uses while it waits 30 s for a server that never answers.
//
//   bench_update_ftpdownload [--size-mb N] [--runs N] [--skip-wait]

#include "benchreport.h"
#include "core/wait.h"
#include "gui/update/updatewindow.h"
#include "minisigntool.h"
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

ArchiveTrust uncheckedTrust()
{
    ArchiveTrust trust;
    trust.publicKey.clear();
    return trust;
}

struct SessionTimes {
    double total = 0;       // from the Download press to the end
    double afterLast = 0;   // from the last byte written to the end
    bool complete = false;  // the archive replaced the old one
};

// The session alone: from the Download press to the end of the transfer. Without a key the
// archive is taken unchecked; with one it is verified against `trust`.
SessionTimes sessionRun(const Text& address, const QString& directory, const ArchiveTrust& trust)
{
    QFile::remove(directory + QStringLiteral("/Zentrap.rar"));
    QFile::remove(directory + QStringLiteral("/Zentrap.rar.part"));
    FtpSessionOptions options;
    options.programDirectory = directory;
    options.trust = trust;
    QElapsedTimer clock;
    clock.start();
    FtpSession session(options);
    bool ended = false;
    SessionTimes times;
    qint64 lastByteNs = 0;
    WakeSignal end;
    QObject::connect(&session, &FtpSession::progress, &session, [&] { lastByteNs = clock.nsecsElapsed(); });
    QObject::connect(&session, &FtpSession::finished, &session, [&](FtpSession::Outcome outcome) {
        times.complete = outcome == FtpSession::Outcome::CompletePassive;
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
    times.total = clock.nsecsElapsed() / 1e9;
    times.afterLast = (clock.nsecsElapsed() - lastByteNs) / 1e9;
    return times;
}

// The same through the window, until its modal call returns.
double windowRun(const Text& address, const QString& directory)
{
    QFile::remove(directory + QStringLiteral("/Zentrap.rar"));
    UpdateWindowOptions options;
    options.address = address;
    options.programDirectory = directory;
    options.trust.publicKey.clear();
    QElapsedTimer clock;
    clock.start();
    UpdateWindow window(options);
    QTimer stuck;
    QObject::connect(&stuck, &QTimer::timeout, &window, [&] {
        std::fprintf(stderr, "no end after 60 s; log:\n");
        for (int i = 0; i < window.logList->count(); ++i)
            std::fprintf(stderr, "  %s\n", qPrintable(window.logList->item(i)->text()));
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

// The signature check: the same download with and without a key, in turns so that the load of
// the machine falls on both alike, and minisign verifying the same file and signature.
void verification(const Text& address, const QString& archive, const QString& directory, qint64 sizeMb, int runs)
{
    test::MinisignKeyPair key;
    const Text signature = key.isValid() ? key.sign(archive, "zentrap-version:2 file:Zentrap.rar") : Text();
    if (signature.isEmpty()) {
        std::fprintf(stderr, "minisign could not sign the archive\n");
        return;
    }
    const ArchiveTrust unchecked = uncheckedTrust();
    const ArchiveTrust checked{.publicKey = key.publicKeyLine(), .version = "2", .signature = signature};
    QTemporaryDir scratch;
    const QString signatureFile = scratch.filePath(QStringLiteral("Zentrap.rar.minisig"));
    {
        QFile file(signatureFile);
        file.open(QIODevice::WriteOnly);
        file.write(signature);
    }

    std::vector<double> plain, verified, extra, plainAfterLast, verifiedAfterLast, minisign;
    bool allTrusted = true;
    sessionRun(address, directory, unchecked); // the file in the page cache for both alike
    for (int i = 0; i < runs; ++i) {
        const SessionTimes a = sessionRun(address, directory, unchecked);
        const SessionTimes b = sessionRun(address, directory, checked);
        allTrusted = allTrusted && b.complete;
        plain.push_back(a.total);
        verified.push_back(b.total);
        extra.push_back(b.total - a.total);
        plainAfterLast.push_back(a.afterLast);
        verifiedAfterLast.push_back(b.afterLast);
        QElapsedTimer clock;
        clock.start();
        const int code = test::runMinisign({QStringLiteral("-V"), QStringLiteral("-q"), QStringLiteral("-p"),
                                            key.publicKeyFile(), QStringLiteral("-m"), archive, QStringLiteral("-x"),
                                            signatureFile});
        minisign.push_back(clock.nsecsElapsed() / 1e9);
        allTrusted = allTrusted && code == 0;
    }
    const bench::Stats plainStats = bench::statsOf(plain);
    const bench::Stats verifiedStats = bench::statsOf(verified);
    const bench::Stats extraStats = bench::statsOf(extra);
    std::printf("signature check of the %lld MB archive, %d runs each (min / median)\n", static_cast<long long>(sizeMb),
                runs);
    std::printf("  download without a key: %.3f / %.3f s   with the key: %.3f / %.3f s   verified: %s\n", plainStats.min,
                plainStats.median, verifiedStats.min, verifiedStats.median, allTrusted ? "yes" : "NO");
    std::printf("  extra time of the check: %.3f / %.3f s   minisign -Vm: %.3f / %.3f s\n", extraStats.min,
                extraStats.median, bench::statsOf(minisign).min, bench::statsOf(minisign).median);
    std::printf("  last byte to the end: %.3f / %.3f s without a key, %.3f / %.3f s with it\n",
                bench::statsOf(plainAfterLast).min, bench::statsOf(plainAfterLast).median,
                bench::statsOf(verifiedAfterLast).min, bench::statsOf(verifiedAfterLast).median);
    if (!allTrusted) {
        std::printf("  an archive was not verified: no rows\n");
        return;
    }
    const QByteArray what = "FTP download of " + QByteArray::number(sizeMb) + " MB";
    bench::reportRatio(QByteArray(what + " with the signature check").constData(), "s", bench::Better::Lower,
                       verifiedStats, "the same without a key", plainStats, 1.05);
    // The extra time is a difference of two noisy runs; its median can come out below zero.
    bench::reportRatio("signature check's extra time over the download", "s", bench::Better::Lower,
                       {std::max(extraStats.min, 0.0), std::max(extraStats.median, 0.0)}, "minisign -Vm",
                       bench::statsOf(minisign), 1.0);
    bench::reportFigure(QByteArray(what + " with the check: last byte to the end").constData(), "s",
                        bench::Better::Lower, bench::statsOf(verifiedAfterLast));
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
    const Text sessionAddress = server.addressOf(archive);
    const QByteArray curlAddress = "ftp://127.0.0.1:" + QByteArray::number(server.port()) + "/Zentrap.rar";

    QList<double> session, curl;
    const ArchiveTrust unchecked = uncheckedTrust();
    for (int i = 0; i < runs; ++i) {
        session << sessionRun(sessionAddress, program.path(), unchecked).total;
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

    verification(sessionAddress, archive, program.path(), sizeMb, runs);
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
    options.trust.publicKey.clear();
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
    QObject::connect(&session, &FtpSession::stepTaken, &session, [&](FtpSession::Step step) {
        if (step == FtpSession::Step::TimedOut)
            session.stopDownload();
    });
    session.startDownload("ftp://127.0.0.1:" + Text::number(silent.serverPort()) + "/Zentrap.rar", {});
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
