/*
 * Starts Python servers as child processes and learns from their output which port they listen on.
 * PythonServer blocks in its constructor until a port number appears; PageServer and FtpServer
 * each hand it their own temporary directory as root and read the port back from it. A port of 0
 * means the start failed, so callers check isRunning() first.
 */
#include "pythonservers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace zentrap::test {

QString debianPython() { return QStringLiteral("/usr/bin/python3"); }

PythonServer::PythonServer(const QStringList& arguments, const QString& workingDirectory)
{
    m_process.setWorkingDirectory(workingDirectory);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // With -u Python does not buffer its piped output; otherwise the port line could stay in the
    // child's buffer while the loop below waits for it.
    m_process.start(debianPython(), QStringList{QStringLiteral("-u")} + arguments);
    if (!m_process.waitForStarted(5000))
        return;
    static const QRegularExpression portPattern(QStringLiteral("(?:PORT |port )(\\d+)"));
    QByteArray seen;
    // The ten seconds apply to each wait for output, not to the whole loop. A child that exits or
    // stays silent ends it with the port still 0.
    while (m_process.waitForReadyRead(10000)) {
        seen += m_process.readAll();
        const QRegularExpressionMatch match = portPattern.match(QString::fromLatin1(seen));
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            return;
        }
    }
}

PythonServer::~PythonServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Port 0 lets the system pick a free port. m_root must stay declared before m_server, whose
// arguments use its path.
PageServer::PageServer()
    : m_server({QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"), QStringLiteral("--bind"),
                QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), m_root.path()},
               m_root.path())
{
}

void PageServer::setPage(const QString& path, const QByteArray& body)
{
    QFile file(m_root.path() + path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(body);
}

Text PageServer::address(const QString& path) const
{
    return "http://127.0.0.1:" + Text::number(m_server.port()) + Text(path.toLatin1());
}

FtpServer::FtpServer(int bytesPerSecond, int floodedConnections)
{
    QStringList arguments{QStringLiteral(ZENTRAP_TEST_SUPPORT_DIR "/ftpserver.py"), QStringLiteral("--root"),
                          m_root.path()};
    if (bytesPerSecond > 0)
        arguments << QStringLiteral("--rate") << QString::number(bytesPerSecond);
    if (floodedConnections > 0)
        arguments << QStringLiteral("--flood-first") << QString::number(floodedConnections);
    m_server = std::make_unique<PythonServer>(arguments, m_root.path());
}

} // namespace zentrap::test
