#include "demoprocess.h"

#include <zentrap/settings.h>

#include <QRegularExpression>
#include <QUrl>

#include <csignal>

namespace zentrap::test {

QString DemoProcess::program()
{
    return QStringLiteral(ZENTRAP_DEMO_PROGRAM);
}

DemoProcess::DemoProcess(const QStringList& arguments)
{
    QStringList all;
    for (const char* service : {"site", "member", "play", "offline", "update", "ftp"}) {
        const QString option = QStringLiteral("--") + QString::fromLatin1(service) + QStringLiteral("-port");
        if (!arguments.contains(option))
            all << option << QStringLiteral("0");
    }
    all += arguments;
    // A file, not a pipe: the request log must never fill a pipe nobody reads.
    m_errors.open();
    m_process.setStandardErrorFile(m_errors.fileName());
    m_process.start(program(), all);
    if (!m_process.waitForStarted(10000))
        return;
    static const QRegularExpression line(QStringLiteral("^\\s+(\\w+)\\s+((?:http|ftp)://127\\.0\\.0\\.1:\\d+)"),
                                         QRegularExpression::MultilineOption);
    QByteArray seen;
    while (!seen.contains("\nready\n") && m_process.waitForReadyRead(20000))
        seen += m_process.readAllStandardOutput();
    if (!seen.contains("\nready\n"))
        return;
    QRegularExpressionMatchIterator matches = line.globalMatch(QString::fromUtf8(seen));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        m_addresses.insert(match.captured(1), Text(match.captured(2).toUtf8()));
    }
    m_ready = m_addresses.size() == 6;
}

DemoProcess::~DemoProcess()
{
    if (m_process.state() != QProcess::NotRunning && stop(SIGINT) < 0) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

quint16 DemoProcess::port(const QString& service) const
{
    const QByteArray address = m_addresses.value(service);
    return quint16(address.mid(address.lastIndexOf(':') + 1).toUInt());
}

demo::DemoAddresses DemoProcess::addresses() const
{
    return {address(QStringLiteral("site")),    address(QStringLiteral("member")),
            address(QStringLiteral("play")),    address(QStringLiteral("offline")),
            address(QStringLiteral("update")),  address(QStringLiteral("ftp"))};
}

int DemoProcess::stop(int signal, int waitMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    ::kill(pid_t(m_process.processId()), signal);
    return waitForExit(waitMs);
}

int DemoProcess::waitForExit(int waitMs)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(waitMs))
        return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray DemoProcess::errorOutput() const
{
    QFile file(m_errors.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

quint16 portOf(const char* address, bool hostOnly = false)
{
    const QUrl url = QUrl::fromUserInput(QString::fromUtf8(hostOnly ? QByteArray("http://") + address : QByteArray(address)));
    return quint16(url.port());
}

} // namespace

QStringList DemoProcess::portsOfThisBuild()
{
    return {QStringLiteral("--site-port"),    QString::number(portOf(settings::resourceSite)),
            QStringLiteral("--member-port"),  QString::number(portOf(settings::memberLoginEndpoint)),
            QStringLiteral("--play-port"),    QString::number(portOf(settings::cloudPlayHost)),
            QStringLiteral("--offline-port"), QString::number(portOf(settings::offlineHost)),
            QStringLiteral("--update-port"),  QString::number(portOf(settings::updateHost, true)),
            QStringLiteral("--ftp-port"),     QString::number(portOf(settings::updateFtpHost, true))};
}

} // namespace zentrap::test
