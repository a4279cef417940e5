/*
 * Runs a Python member service for the account tests and reads back what it was asked. The
 * constructor hands the script a log path in the test's own directory; requests() parses that log
 * afresh on each call, and requestsTo() filters the result. release() talks to the running server
 * over a plain socket and is also called on destruction.
 */
#include "memberservice.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace zentrap::test {

QByteArray ServiceRequest::header(const QByteArray& name) const
{
    // Names match in any letter case, and the first match wins. A missing header and an empty one
    // look the same to the caller.
    for (const auto& line : headers)
        if (line.first.toLower() == name.toLower())
            return line.second;
    return {};
}

MemberService::MemberService()
{
    // requests() opens the same log file name, so change both together.
    m_server = std::make_unique<PythonServer>(
        QStringList{QStringLiteral(ZENTRAP_ACCOUNT_TEST_DIR "/support/memberservice.py"), QStringLiteral("--root"),
                    QStringLiteral(ZENTRAP_ACCOUNT_TEST_DIR "/pages"), QStringLiteral("--log"),
                    m_directory.filePath(QStringLiteral("requests.jsonl"))},
        m_directory.path());
}

MemberService::~MemberService()
{
    // The destructor body runs before members are destroyed, so the server object still exists for
    // this call.
    release();
}

Text MemberService::url(const QByteArray& path) const
{
    return Text("http://127.0.0.1:" + QByteArray::number(port()) + path);
}

QList<ServiceRequest> MemberService::requests() const
{
    QList<ServiceRequest> requests;
    QFile log(m_directory.filePath(QStringLiteral("requests.jsonl")));
    // No log file yet counts as no requests, not as an error.
    if (!log.open(QIODevice::ReadOnly))
        return requests;
    while (!log.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(log.readLine()).object();
        if (entry.isEmpty())
            continue; // a line still being written
        ServiceRequest request;
        // Latin-1 turns each character up to U+00FF back into one byte.
        request.method = entry.value(QStringLiteral("method")).toString().toLatin1();
        request.target = entry.value(QStringLiteral("target")).toString().toLatin1();
        for (const QJsonValue& pair : entry.value(QStringLiteral("headers")).toArray())
            request.headers.append({pair.toArray().at(0).toString().toLatin1(), pair.toArray().at(1).toString().toLatin1()});
        request.body = entry.value(QStringLiteral("body")).toString().toLatin1();
        requests.append(request);
    }
    return requests;
}

QList<ServiceRequest> MemberService::requestsTo(const QByteArray& path) const
{
    QList<ServiceRequest> matching;
    for (const ServiceRequest& request : requests())
        if (request.path() == path)
            matching.append(request);
    return matching;
}

void MemberService::release()
{
    if (!isRunning())
        return;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port());
    // Gives up silently after five seconds, so teardown cannot hang on a server that does not
    // accept.
    if (!socket.waitForConnected(5000))
        return;
    socket.write("GET /release HTTP/1.0\r\n\r\n");
    socket.waitForBytesWritten(5000);
    // Reads until the server closes the connection or stays silent for five seconds, so the caller
    // does not go on before the reply.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        socket.readAll();
}

} // namespace zentrap::test
