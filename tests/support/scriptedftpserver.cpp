/*
 * Plays an FTP server on the event loop of its thread, with one current control session and its
 * data connection. Command bytes are cut into lines, which handle() answers from the test's script
 * or from the defaults. RETR starts a transfer that runs as soon as a data connection exists and
 * the data is not held back; the closing of that connection triggers the final reply. Nothing here
 * blocks, so the test must keep the event loop running.
 */
#include "scriptedftpserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zentrap::test {

ScriptedFtpServer::ScriptedFtpServer(QByteArray content, QObject* parent)
    : QObject(parent)
    , file(std::move(content))
    , m_control(new QTcpServer(this))
{
    m_control->listen(QHostAddress::LocalHost, 0);
    connect(m_control, &QTcpServer::newConnection, this, &ScriptedFtpServer::onControlConnection);
}

ScriptedFtpServer::~ScriptedFtpServer() = default;

quint16 ScriptedFtpServer::port() const { return m_control->serverPort(); }

void ScriptedFtpServer::onControlConnection()
{
    while (QTcpSocket* session = m_control->nextPendingConnection()) {
        ++connections;
        session->setParent(this);
        // Only the newest connection is served: the older one is aborted and the session state
        // below starts afresh. The test's settings, the command list and the passive listener
        // carry over.
        if (m_session)
            m_session->abort();
        m_session = session;
        m_pending.clear();
        m_splitTail.clear();
        m_splitTailPending = false;
        m_restartAt = 0;
        m_binaryType = false;
        m_activeMode = false;
        m_retrieving = false;
        connect(session, &QTcpSocket::readyRead, this, &ScriptedFtpServer::onCommandData);
        const QByteArray hello = greeting(connections);
        if (!hello.isEmpty())
            reply(hello);
    }
}

void ScriptedFtpServer::onCommandData()
{
    auto* session = qobject_cast<QTcpSocket*>(sender());
    // Data still arriving from a replaced session must not mix with the current one's commands.
    if (session != m_session)
        return;
    m_pending += session->readAll();
    qsizetype end;
    while ((end = m_pending.indexOf("\r\n")) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 2);
        commands.append(line);
        // Emitted before handle(), so a directly connected slot can still change the script or a
        // setting for this very command.
        emit commandReceived(line);
        handle(line);
    }
}

void ScriptedFtpServer::reply(const QByteArray& text)
{
    if (!m_session)
        return;
    if (m_splitTailPending) {
        // A reply never overtakes the second half of the one before it.
        m_splitTail += text;
    } else if (!splitReplies || text.size() < 2) {
        m_session->write(text);
    } else {
        const qsizetype half = text.size() / 2;
        m_session->write(text.left(half));
        // Flushing pushes the first half out now; otherwise both halves could leave in one
        // segment.
        m_session->flush();
        m_splitTail = text.mid(half);
        m_splitTailPending = true;
        QPointer<QTcpSocket> session = m_session;
        QTimer::singleShot(30, this, [this, session] {
            if (session)
                session->write(m_splitTail);
            m_splitTail.clear();
            m_splitTailPending = false;
        });
    }
    if (text.startsWith("421")) {
        m_session->disconnectFromHost();
    }
}

void ScriptedFtpServer::handle(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
    const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
    if (script) {
        if (const std::optional<QByteArray> scripted = script(verb, argument)) {
            // An empty scripted reply means silence: the command counts as handled and the client
            // gets no answer.
            if (!scripted->isEmpty())
                reply(*scripted);
            // A scripted RETR reply moves data only if it begins with 150; a refusal such as 550
            // starts nothing.
            if (verb == "RETR" && scripted->startsWith("150"))
                startTransfer();
            return;
        }
    }
    if (verb == "USER") {
        reply("331 Password required\r\n");
    } else if (verb == "PASS") {
        reply("230 Logged in\r\n");
    } else if (verb == "REST") {
        if (restartNeedsBinaryType && !m_binaryType) {
            reply("501 Resuming transfers not allowed in ASCII mode.\r\n");
            return;
        }
        // The offset stays in force for later transfers until another REST or a new connection.
        m_restartAt = argument.toLongLong();
        reply("350 Restarting at " + argument + "\r\n");
    } else if (verb == "TYPE") {
        m_binaryType = argument.toUpper() == "I";
        reply("200 Type set\r\n");
    } else if (verb == "SIZE") {
        reply("213 " + QByteArray::number(file.size()) + "\r\n");
    } else if (verb == "PASV") {
        delete m_passive;
        m_passive = new QTcpServer(this);
        m_passive->listen(QHostAddress::LocalHost, 0);
        connect(m_passive, &QTcpServer::newConnection, this, &ScriptedFtpServer::onPassiveClient);
        m_activeMode = false;
        // The port travels as two decimal bytes: 50000 becomes 195,80, since 195 * 256 + 80 =
        // 50000. PORT below reverses this.
        const quint16 p = m_passive->serverPort();
        reply(passiveReplyPrefix + "227 Entering Passive Mode (" + passiveAddressFields + ',' + QByteArray::number(p / 256) + ','
              + QByteArray::number(p % 256) + ")\r\n");
    } else if (verb == "PORT") {
        const QList<QByteArray> fields = argument.split(',');
        if (fields.size() != 6) {
            reply("501 Bad PORT\r\n");
            return;
        }
        m_activeMode = true;
        m_activeAddress = QHostAddress(QString::fromLatin1(fields[0] + '.' + fields[1] + '.' + fields[2] + '.' + fields[3]));
        m_activePort = static_cast<quint16>(fields[4].toInt() * 256 + fields[5].toInt());
        reply("200 PORT command successful\r\n");
    } else if (verb == "RETR") {
        reply("150 Opening BINARY mode data connection\r\n");
        startTransfer();
    } else if (verb == "QUIT") {
        reply("221 Bye\r\n");
    } else {
        reply("502 Command not implemented\r\n");
    }
}

void ScriptedFtpServer::onPassiveClient()
{
    while (QTcpSocket* client = m_passive->nextPendingConnection()) {
        // Pending sockets are children of the listener, which the next PASV deletes; the new
        // parent keeps the connection alive.
        client->setParent(this);
        m_passiveClient = client;
    }
    // The client may connect before or after RETR. Whichever comes second, here or in
    // startTransfer(), sends the file.
    if (m_retrieving && m_passiveClient)
        sendFile(m_passiveClient);
}

void ScriptedFtpServer::startTransfer()
{
    m_retrieving = true;
    if (!m_activeMode) {
        if (m_passiveClient)
            sendFile(m_passiveClient);
        return;
    }
    auto connectBack = [this] {
        auto* data = new QTcpSocket(this);
        connect(data, &QTcpSocket::connected, this, [this, data] { sendFile(data); });
        data->connectToHost(m_activeAddress, m_activePort);
    };
    if (foreignData.isEmpty()) {
        connectBack();
        return;
    }
    // The stranger never closes its own side. The real data connection is made only after the
    // receiver has dropped it.
    auto* stranger = new QTcpSocket(this);
    stranger->bind(QHostAddress(QStringLiteral("127.0.0.2")));
    connect(stranger, &QTcpSocket::connected, this, [stranger, this] { stranger->write(foreignData); });
    connect(stranger, &QTcpSocket::disconnected, this, connectBack);
    stranger->connectToHost(m_activeAddress, m_activePort);
}

void ScriptedFtpServer::releaseData()
{
    // Stays set, so a release before RETR also counts and later transfers are no longer held.
    m_released = true;
    if (m_retrieving && !m_activeMode && m_passiveClient)
        sendFile(m_passiveClient);
}

void ScriptedFtpServer::sendFile(QTcpSocket* data)
{
    // Returning before m_retrieving is cleared keeps the transfer pending for releaseData().
    if (holdData && !m_released)
        return;
    m_retrieving = false;
    // The cut counts from the restart offset: with a 10-byte file, REST 4 and a cut after 3, bytes
    // 4 to 6 go out.
    QByteArray part = file.mid(m_restartAt);
    if (cutDataAfter >= 0)
        part = part.left(cutDataAfter);
    data->write(part);
    // Connected before disconnectFromHost(), which can emit disconnected at once when there is
    // nothing to write.
    connect(data, &QTcpSocket::disconnected, this, [this, data] {
        data->deleteLater();
        if (dropControlAfterData) {
            if (m_session)
                m_session->disconnectFromHost();
            return;
        }
        // Any cut setting of 0 or more selects cutReply, even if the file was shorter than the
        // cut.
        reply(cutDataAfter >= 0 ? cutReply : QByteArray("226 Transfer complete\r\n"));
    });
    data->disconnectFromHost();
}

} // namespace zentrap::test
