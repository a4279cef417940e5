// Throughput of the update client against the curl command line, both downloading a 200 MB
// archive from the same vsftpd on loopback, and the CPU the client uses while it waits 30 s for
// a server that never answers.
//
//   bench_update_ftpdownload [--size-mb N] [--runs N] [--skip-wait]

#include "gui/update/updatewindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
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

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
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

// vsftpd as an ordinary user: standalone, anonymous read-only, loopback only.
class Vsftpd {
public:
    Vsftpd(const QString& root, const QString& scratch, quint16 port)
    {
        const QString config = scratch + QStringLiteral("/vsftpd.conf");
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        out << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
            << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nanon_root=" << root
            << "\nno_anon_password=YES\nlocal_enable=NO\nwrite_enable=NO\nseccomp_sandbox=NO\npasv_enable=YES\n"
               "xferlog_enable=NO\ndirmessage_enable=NO\nconnect_from_port_20=NO\nsecure_chroot_dir="
            << scratch << "\n";
        file.close();
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("/usr/sbin/vsftpd"), {config});
        m_process.waitForStarted(5000);
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
    }
    ~Vsftpd()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

double clientRun(const QByteArray& address, const QString& directory)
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
    QTemporaryDir root, scratch, program;
    const QString archive = root.path() + QStringLiteral("/Zentrap.rar");
    const qint64 size = sizeMb * 1024 * 1024;
    writeArchive(archive, size);
    const quint16 port = freeLoopbackPort();
    Vsftpd server(root.path(), scratch.path(), port);
    // Without a chroot the server's "/" is the file system's: the client, which always asks for an
    // absolute path, names the file in full; curl asks relative to the login directory.
    const QByteArray origin = "ftp://127.0.0.1:" + QByteArray::number(port);
    const QByteArray clientAddress = origin + QFile::encodeName(archive);
    const QByteArray curlAddress = origin + "/Zentrap.rar";

    QList<double> client, curl;
    for (int i = 0; i < runs; ++i) {
        client << clientRun(clientAddress, program.path());
        curl << curlRun(curlAddress, program.path());
    }
    const bool same = sha256Of(program.path() + QStringLiteral("/Zentrap.rar")) == sha256Of(archive);
    std::sort(client.begin(), client.end());
    std::sort(curl.begin(), curl.end());
    const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
    const double clientRate = mb / client[client.size() / 2];
    const double curlRate = mb / curl[curl.size() / 2];
    std::printf("archive %lld MB, %d runs each (median)\n", static_cast<long long>(sizeMb), runs);
    std::printf("  update client: %8.1f MB/s  (%.3f s)  archive identical: %s\n", clientRate, client[client.size() / 2],
                same ? "yes" : "NO");
    std::printf("  curl:          %8.1f MB/s  (%.3f s)\n", curlRate, curl[curl.size() / 2]);
    std::printf("  ratio client/curl: %.2f  (goal >= 0.90)\n", clientRate / curlRate);
}

void silentWait()
{
    // Accepts the control connection and never says a word.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] { held << silent.nextPendingConnection(); });
    QTemporaryDir program;
    UpdateWindowOptions options; // shipped limits: 30 s for the greeting
    options.address = "ftp://127.0.0.1:" + QByteArray::number(silent.serverPort()) + "/Zentrap.rar";
    options.programDirectory = program.path();
    UpdateWindow window(options);
    QElapsedTimer clock;
    double cpuAtStart = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        for (int i = 0; i < window.列表框1->count(); ++i)
            if (window.列表框1->item(i)->text().contains(QStringLiteral("服务器超时"))) {
                watch.stop();
                window.stopDownload();
                return;
            }
    });
    QObject::connect(&silent, &QTcpServer::newConnection, &window, [&] {
        if (!clock.isValid()) {
            clock.start();
            cpuAtStart = cpuSeconds();
            watch.start(5000); // looks at the log only every 5 s, so it hardly adds to the count
        }
    });
    QTimer::singleShot(0, &window, [&] { window.show(); });
    QTimer::singleShot(40000, &window, [&] { window.stopDownload(); });
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (!window.isBusy() && !watch.isActive())
            window.reject();
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &window, [&] {
        if (!watch.isActive() && clock.isValid() && !window.isBusy())
            window.reject();
    });
    closer.start(100);
    window.exec();
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuAtStart;
    std::printf("silent server wait: %.1f s wall, %.3f s CPU = %.2f%% of the wait (goal < 1%%)\n", wall, cpu,
                100.0 * cpu / wall);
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
