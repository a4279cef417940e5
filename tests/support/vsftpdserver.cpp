/*
 * Picks a port, writes a configuration and starts vsftpd, then tries to connect until the server
 * accepts. An early return leaves m_running false, which is how the caller learns of a failed
 * start.
 */
#include "vsftpdserver.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

namespace zentrap::test {

VsftpdServer::VsftpdServer(const QString& root)
{
    // Port 0 lets the kernel choose a free one. The probe has to let go of it before vsftpd can
    // bind it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
    probe.close();

    const QString config = m_scratch.path() + QStringLiteral("/vsftpd.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    out << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << m_port
        << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nanon_root=" << root
        << "\nno_anon_password=YES\nlocal_enable=NO\nwrite_enable=NO\nseccomp_sandbox=NO\npasv_enable=YES\n"
           "xferlog_enable=NO\ndirmessage_enable=NO\nconnect_from_port_20=NO\nsecure_chroot_dir="
        << m_scratch.path() << "\n";
    // Writes out what the stream still buffers, so vsftpd reads the whole configuration.
    file.close();
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("/usr/sbin/vsftpd"), {config});
    if (!m_process.waitForStarted(5000))
        return;
    // It listens a moment after it starts; ask until it answers or has died.
    for (int i = 0; i < 200 && m_process.state() == QProcess::Running; ++i) {
        // A new socket for each try; 200 tries of at most 100 ms plus 25 ms bound the wait to
        // about 25 seconds.
        QTcpSocket attempt;
        attempt.connectToHost(QHostAddress::LocalHost, m_port);
        if (attempt.waitForConnected(100)) {
            m_running = true;
            return;
        }
        QThread::msleep(25);
    }
}

VsftpdServer::~VsftpdServer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

Text VsftpdServer::addressOf(const QString& file) const
{
    // The path must be absolute, since its leading slash ends the port: 2121 and /tmp/a give
    // 2121/tmp/a.
    return "ftp://127.0.0.1:" + Text::number(m_port) + Text(QFile::encodeName(file));
}

} // namespace zentrap::test
