/*
 * Runs the tinyproxy program on an unused loopback port, with its configuration and log in a
 * temporary directory. start() returns true only after a probe connection has succeeded, so a test
 * can use address() right away; log() reads whatever has been written so far, or nothing if the
 * file cannot be opened.
 */
#include "tinyproxy.h"

#include "httptestserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

namespace zentrap::test {

TinyProxy::TinyProxy() = default;

TinyProxy::~TinyProxy()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Asked to end first, and killed only if it is still running after five seconds.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool TinyProxy::start()
{
    if (!m_dir.isValid())
        return false;
    m_port = unusedLoopbackPort();
    const QString configPath = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("Port " + QByteArray::number(m_port) + "\n"
                 "Listen 127.0.0.1\n"
                 "Timeout 30\n"
                 "LogFile \"" + m_dir.filePath(QStringLiteral("tinyproxy.log")).toUtf8() + "\"\n"
                 "LogLevel Info\n"
                 "MaxClients 20\n"
                 "Allow 127.0.0.1\n");
    // Closing flushes the settings to disk before the child process reads them.
    config.close();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -d tinyproxy stays in the foreground, so m_process remains the proxy itself and can
    // stop it.
    m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), configPath});
    if (!m_process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(5000);
    // An early exit of the proxy, for instance when it cannot bind its port, ends the wait before
    // the deadline.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

Text TinyProxy::address() const { return "127.0.0.1:" + Text::number(m_port); }

QByteArray TinyProxy::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("tinyproxy.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace zentrap::test
