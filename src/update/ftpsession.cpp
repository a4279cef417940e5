#include "update/ftpsession.h"

#include "update/archivefile.h"
#include "update/ftpaddress.h"
#include "update/logging.h"
#include "update/progresstext.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zentrap::update {
namespace {

constexpr qint64 kWriteBackStep = 8 * 1024 * 1024;

// Counts the procedures on the stack so that the owner can tell when the session may go.
class BusyScope {
public:
    explicit BusyScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~BusyScope() { --m_depth; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& m_depth;
};

// Closes a socket without raising its "closed" handlers: a close we asked for is not the
// peer ending the connection.
void abortQuietly(QTcpSocket* socket)
{
    if (!socket)
        return;
    const bool wasBlocked = socket->blockSignals(true);
    socket->abort();
    socket->blockSignals(wasBlocked);
}

bool sameIPv4(const QHostAddress& a, const QHostAddress& b)
{
    bool aIsV4 = false;
    bool bIsV4 = false;
    const quint32 av4 = a.toIPv4Address(&aIsV4);
    const quint32 bv4 = b.toIPv4Address(&bIsV4);
    if (aIsV4 && bIsV4)
        return av4 == bv4;
    return a.isEqual(b);
}

Text dottedIPv4(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return Text(isV4 ? QHostAddress(v4).toString().toLatin1() : address.toString().toLatin1());
}

// A command as the developer log may show it: the password never.
Text loggable(const Text& command)
{
    if (command.startsWith("PASS "))
        return "PASS ****";
    return command.trimmed();
}

} // namespace

FtpSession::FtpSession(FtpSessionOptions options, QObject* parent)
    : QObject(parent)
    , controlSocket(new QTcpSocket(this))
    , passiveDataSocket(new QTcpSocket(this))
    , activeDataServer(new QTcpServer(this))
    , m_options(std::move(options))
{
    controlSocket->setObjectName(QStringLiteral("客户通信端"));
    passiveDataSocket->setObjectName(QStringLiteral("下载接口1"));
    activeDataServer->setObjectName(QStringLiteral("下载接口2"));

    connect(controlSocket, &QTcpSocket::readyRead, this, &FtpSession::onControlData);
    connect(controlSocket, &QTcpSocket::disconnected, this, &FtpSession::onControlClosed);
    connect(passiveDataSocket, &QTcpSocket::readyRead, this, &FtpSession::onPassiveData);
    connect(passiveDataSocket, &QTcpSocket::disconnected, this, &FtpSession::onPassiveClosed);
    connect(activeDataServer, &QTcpServer::newConnection, this, &FtpSession::onActiveClientConnected);
    // A connect in progress sleeps until its socket says how it went.
    for (QTcpSocket* socket : {controlSocket, passiveDataSocket}) {
        connect(socket, &QTcpSocket::connected, this, [this] { m_wake.notify(); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this] { m_wake.notify(); });
    }
}

FtpSession::~FtpSession()
{
    // Whoever listens may be half gone already: nothing is reported from here.
    blockSignals(true);
    tearDown();
}

// --- start, continue and retry ---------------------------------------------------------------

void FtpSession::startDownload(const Text& addressText, const FtpCredentialInputs& inputs)
{
    if (m_state.running)
        return;
    BusyScope busy(m_busy);
    m_state.url = addressText.trimmed();
    const std::optional<FtpAddress> address = parseFtpAddress(m_state.url);
    if (!address) {
        emit failed(Failure::BadAddress, {});
        return;
    }
    m_state.host = address->host;
    m_state.port = address->port;
    m_state.remotePath = address->remotePath;
    if (address->hasCredentials) {
        m_state.userName = address->userName;
        m_state.password = address->password;
        emit credentialsFromAddress(m_state.userName, m_state.password);
    } else if (inputs.useCredentials && !inputs.userName.isEmpty() && !inputs.password.isEmpty()) {
        m_state.userName = inputs.userName;
        m_state.password = inputs.password;
    } else {
        emit anonymousLoginChosen();
        m_state.userName = "anonymous";
        m_state.password = "guestly";
    }
    const QString directory = m_options.programDirectory.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                   : m_options.programDirectory;
    m_state.localPath = directory + QStringLiteral("/Zentrap.rar");
    m_state.partPath = sideFilePath(m_state.localPath);
    m_resumingLeftover = false;
    if (m_state.resumeRequested) {
        m_state.localSize = sideFileSize(m_state.partPath);
    } else if (!m_startedOnce && m_options.trust.checksArchives() && sideFileSize(m_state.partPath) > 0) {
        // An earlier run left part of a download: go on from it. The signature tells at the end
        // whether it belonged to this archive; without a key nothing could, so then it starts afresh.
        m_state.resumeRequested = true;
        m_state.localSize = sideFileSize(m_state.partPath);
        m_resumingLeftover = true;
        qCDebug(lcFtp).noquote() << "resuming" << m_state.localSize << "bytes left in" << m_state.partPath;
    }
    m_startedOnce = true;

    emit downloadBegun();
    report(Step::Connecting, m_state.host + ':' + Text::number(m_state.port));
    if (!connectControl()) {
        enterPhase(Phase::ConnectFailed);
        report(Step::ConnectFailed);
        emit finished(Outcome::Failed);
        return;
    }
    m_state.running = true;
    enterPhase(Phase::Started);
    m_state.startTick = monotonicMs();
    enterPhase(Phase::Connected);
    report(Step::Connected);
    retryLoop();
}

void FtpSession::continueDownload()
{
    if (m_state.running)
        return;
    BusyScope busy(m_busy);
    if (!connectControl()) {
        report(Step::ConnectFailed);
        enterPhase(Phase::ConnectFailed);
        emit finished(Outcome::Failed);
        return;
    }
    enterPhase(Phase::Resumed);
    m_state.running = true;
    report(Step::Connected);
    enterPhase(Phase::Connected);
    m_state.localSize = sideFileSize(m_state.partPath);
    retryLoop();
}

void FtpSession::retryLoop()
{
    for (;;) {
        if (runFtpDialogue() || !m_state.running)
            return;
        report(Step::RetryPending);
        // Pause or Stop during the pause ends the attempt instead of reconnecting after it.
        const auto stopped = [this] { return !m_state.running; };
        if (waitUntil(m_wake, stopped, Deadline::in(m_options.limits.retryPauseMs), WhileWaiting::DispatchEvents))
            return;
        if (!connectControl()) {
            report(Step::ConnectFailed);
            emit finished(Outcome::Failed);
            return;
        }
        report(Step::Connected);
        passPendingEvents(WhileWaiting::DispatchEvents);
    }
}

bool FtpSession::connectControl()
{
    // A new connection starts with no reply in hand: a 421 or 530 of the last one must not
    // stand in for the greeting of this one.
    disconnectControl();
    m_state.replyCode.clear();
    m_state.replyText.clear();
    m_lastArrivedCode.clear();
    qCDebug(lcFtp).noquote() << "connecting to" << m_state.host << "port" << m_state.port;
    if (!connectSocket(controlSocket, QString::fromLatin1(m_state.host), m_state.port)) {
        // The connection was made, and its first reply overflowed before the wait for it saw
        // that: a failed attempt like any protocol error, which the dialogue's first wait
        // reports and the retry loop retries, not a connection that could not be made.
        if (m_controlBroken)
            return true;
        qCWarning(lcFtp).noquote() << "no control connection to" << m_state.host << "port" << m_state.port << ":"
                                   << controlSocket->errorString();
        return false;
    }
    m_controlPeer = controlSocket->peerAddress();
    return true;
}

bool FtpSession::connectSocket(QTcpSocket* socket, const QString& host, quint16 port)
{
    abortQuietly(socket);
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    const auto settled = [socket] {
        return socket->state() == QAbstractSocket::ConnectedState
            || socket->state() == QAbstractSocket::UnconnectedState;
    };
    if (!waitUntil(m_wake, settled, Deadline::in(m_options.limits.connectTimeoutMs), WhileWaiting::DispatchEvents)) {
        abortQuietly(socket);
        return false;
    }
    return socket->state() == QAbstractSocket::ConnectedState;
}

// --- the dialogue ----------------------------------------------------------------------------

bool FtpSession::runFtpDialogue()
{
    BusyScope busy(m_busy);
    // Pause or Stop close the connection; every step after it would talk to nobody.
    if (!waitForReply("220"))
        return false;
    send("USER " + m_state.userName + "\r\n");
    report(Step::UserSent, m_state.userName);
    if (!loginLoop())
        return false;

    // Servers refuse a restart offset while the type is still ASCII, so the resume probe
    // only means something once the connection is binary.
    send("TYPE I\r\n");
    if (!waitForReply("200"))
        return false;
    send("REST 100\r\n");
    report(Step::ResumeProbeSent);

    if (!waitForReply("350"))
        return false;
    send("REST 0\r\n");
    if (m_state.replyText.toLower().contains("restart")) {
        report(Step::ResumeSupported);
    } else {
        report(Step::ResumeUnsupported);
        if (m_state.resumeRequested) {
            disconnectControl();
            report(Step::Disconnected);
            m_state.running = false;
            emit finished(Outcome::Failed);
            return false;
        }
    }
    report(Step::ResumeProbeWithdrawn);
    if (!waitForReply("350"))
        return false;

    send("TYPE I\r\n");
    report(Step::BinaryTypeRequested);
    if (!waitForReply("200"))
        return false;

    send("SIZE " + m_state.remotePath + "\r\n");
    if (!waitForReply("213"))
        return false;

    send("PASV\r\n");
    const std::optional<qint64> size = sizeFromReply(m_state.replyText);
    m_state.remoteSizeKnown = size.has_value();
    m_state.remoteSize = size.value_or(0);
    report(Step::FileSizeKnown, Text::number(m_state.remoteSize));
    emit sizeKnown(m_state.remoteSize);
    if (!dataConnectionLoop())
        return false;

    if (!requestRetrieval())
        return false;

    // A server whose data connection is already open says so with 125 instead of 150.
    waitForReply("150", "125");
    // A short or refused transfer can be over before its 150 is read: the log ends with its end.
    if (m_state.running)
        report(Step::TransferStarted);
    return true;
}

bool FtpSession::loginLoop()
{
    return awaitReplies([this]() -> std::optional<bool> {
        if (m_state.replyCode == "230") {
            m_state.replyCode.clear();
            report(Step::LoggedIn);
            return true;
        }
        if (m_state.replyCode == "331") {
            send("PASS " + m_state.password + "\r\n");
            report(Step::PasswordSent, Text(m_state.password.size(), '*'));
            m_state.replyCode.clear();
            return std::nullopt;
        }
        if (m_state.replyCode == "530") {
            report(Step::LoginRefused);
            report(Step::ServerReply, m_state.replyText);
            disconnectControl();
            report(Step::Disconnected);
            return false;
        }
        return std::nullopt;
    });
}

bool FtpSession::dataConnectionLoop()
{
    return awaitReplies([this]() -> std::optional<bool> {
        if (m_state.replyCode == "550") {
            if (!activeDataServer->isListening())
                activeDataServer->listen(QHostAddress::AnyIPv4, m_options.activePort);
            // The address the server can reach us at is the one it sees this connection come from.
            Text fields = dottedIPv4(controlSocket->localAddress());
            fields.replace('.', ',');
            const quint16 port = activeDataServer->serverPort();
            send("PORT " + fields + ',' + Text::number(port / 256) + ',' + Text::number(port % 256) + "\r\n");
            m_state.replyCode.clear();
            return waitForReply("200");
        }
        if (m_state.replyCode == "227") {
            const PassiveReply reply = parsePassiveReply(m_state.replyText);
            if (!reply.usable)
                return std::nullopt;
            // The reply's address is not trusted: the data goes to the server we logged in to.
            const Text address = dottedIPv4(m_controlPeer);
            report(Step::DataConnecting, address + ':' + Text::number(reply.port));
            if (connectSocket(passiveDataSocket, QString::fromLatin1(address), reply.port))
                return true;
            qCWarning(lcFtp).noquote() << "no data connection to" << address << "port" << reply.port << ":"
                                       << passiveDataSocket->errorString();
            report(Step::DataConnectFailed);
            return false;
        }
        return std::nullopt;
    });
}

bool FtpSession::requestRetrieval()
{
    if (!m_state.running)
        return false;
    if (m_resumingLeftover && (!m_state.remoteSizeKnown || m_state.remoteSize <= m_state.localSize)) {
        // What an earlier run left cannot be the start of this archive: start afresh instead of
        // asking the user about a file they never saw.
        qCDebug(lcFtp).noquote() << "the part left by an earlier run does not fit; downloading afresh";
        m_resumingLeftover = false;
        m_state.resumeRequested = false;
    }
    if (m_state.resumeRequested) {
        if (m_state.remoteSize <= m_state.localSize) {
            emit failed(Failure::NothingToResume, {});
            disconnectControl();
            m_state.running = false;
            emit finished(Outcome::Failed);
            return false;
        }
        send("REST " + Text::number(m_state.localSize) + "\r\n");
        m_state.received = m_state.localSize;
        report(Step::ResumeRequested);
        // A failed wait has already dropped the connection: nothing is left to retrieve on.
        if (!waitForReply("350"))
            return false;
        if (!openArchive(true))
            return false;
        send("RETR " + m_state.remotePath + "\r\n");
        report(Step::RetrievalRequested, m_state.remotePath);
        return true;
    }
    if (!openArchive(false))
        return false;
    send("RETR " + m_state.remotePath + "\r\n");
    m_state.received = 0;
    report(Step::RetrievalRequested, m_state.remotePath);
    return true;
}

bool FtpSession::openArchive(bool keepContent)
{
    // Nothing would take the archive's name at the end (a folder is there): say so now, not
    // after the whole download.
    if (!archiveReplaceable(m_state.localPath)) {
        failToWrite(m_state.localPath);
        return false;
    }
    // A resume from nothing (the part went meanwhile) is a fresh start.
    keepContent = keepContent && m_state.localSize > 0;
    if (!openSideFile(m_archive, m_state.partPath, keepContent)) {
        failToWrite(m_state.partPath);
        return false;
    }
    m_writtenBack = m_state.localSize;
    if (m_options.trust.checksArchives()) {
        m_digest.reset();
        if (keepContent)
            m_digest.appendFilePrefix(m_state.partPath, m_state.localSize);
    }
    return true;
}

void FtpSession::failToWrite(const QString& path)
{
    // Without a file every byte would be dropped and the end reported as success.
    qCWarning(lcFtp).noquote() << "cannot write" << path << ":" << std::strerror(errno);
    m_archive.close();
    disconnectControl();
    dropDataConnections();
    m_state.running = false;
    enterPhase(Phase::WriteFailed);
    emit failed(Failure::CannotWrite, path);
    emit finished(Outcome::Failed);
}

bool FtpSession::waitForReply(const Text& expectedCode, const Text& alsoAccepted)
{
    return awaitReplies(
        [&]() -> std::optional<bool> {
            if (m_state.replyCode == expectedCode || (!alsoAccepted.isEmpty() && m_state.replyCode == alsoAccepted)) {
                m_state.replyCode.clear();
                return true;
            }
            if (m_state.replyCode.toInt() >= 400) {
                report(Step::ServerError);
                report(Step::ServerReply, m_state.replyText);
            }
            if (m_state.replyCode == "421" || m_state.replyCode == "426") {
                disconnectControl();
                return false;
            }
            return std::nullopt;
        },
        ReplyTaking::EvenWhenStopped);
}

bool FtpSession::awaitReplies(const std::function<std::optional<bool>()>& onReply, ReplyTaking taking)
{
    std::optional<bool> decided;
    const auto settled = [&] {
        // Replies count in the order they came, each once: a 150 followed at once by a 226
        // is still the 150 the retrieval waits for.
        while ((taking == ReplyTaking::EvenWhenStopped || m_state.running) && takeReply()) {
            if ((decided = onReply()))
                return true;
        }
        if (!m_state.running || m_controlBroken)
            decided = false;
        return decided.has_value();
    };
    if (waitUntil(m_wake, settled, Deadline::in(m_options.limits.replyTimeoutMs), WhileWaiting::DispatchEvents))
        return *decided;
    timeOut();
    return false;
}

bool FtpSession::takeReply()
{
    if (!m_replies.hasReply())
        return false;
    const FtpReply reply = m_replies.takeReply();
    m_state.replyText = textOf(reply.text);
    m_state.replyCode = reply.code;
    emit replyReceived(reply.code, m_state.replyText);
    return true;
}

void FtpSession::timeOut()
{
    qCWarning(lcFtp).noquote() << "no awaited reply from" << m_state.host << "within"
                               << m_options.limits.replyTimeoutMs << "ms";
    report(Step::TimedOut);
    disconnectControl();
}

void FtpSession::send(const Text& command)
{
    qCDebug(lcFtp).noquote() << "->" << loggable(command);
    controlSocket->write(command);
    emit commandSent(loggable(command));
}

void FtpSession::disconnectControl()
{
    abortQuietly(controlSocket);
    m_replies.clear();
    m_controlBroken = false;
}

// --- socket events ---------------------------------------------------------------------------

void FtpSession::onControlData()
{
    const Bytes bytes = controlSocket->readAll();
    const qsizetype before = m_replies.queuedReplies();
    if (!m_replies.append(bytes)) {
        // A reply that never ends is no FTP: the connection is dropped as after a 421, and the
        // wait that expected something from it ends now.
        qCWarning(lcFtp).noquote() << "reply from" << m_state.host << "passed" << FtpReplyReader::kDefaultLimit
                                   << "bytes without ending; connection dropped";
        report(Step::ReplyTooLong);
        abortQuietly(controlSocket);
        m_replies.clear();
        m_controlBroken = true;
        m_wake.notify();
        return;
    }
    for (qsizetype i = before; i < m_replies.queuedReplies(); ++i)
        qCDebug(lcFtp).noquote() << "<-" << textOf(m_replies.queuedReply(i).text).trimmed();
    if (m_replies.queuedReplies() > before) {
        m_lastArrivedCode = m_replies.queuedReply(m_replies.queuedReplies() - 1).code;
        m_wake.notify();
    }
}

void FtpSession::onControlClosed()
{
    if (m_lastArrivedCode == "226")
        report(Step::TransferConfirmed);
    qCDebug(lcFtp).noquote() << "control connection closed by" << m_state.host;
    // The replies that came before the close still count: a 421 is often the last word.
    abortQuietly(controlSocket);
    m_wake.notify();
}

void FtpSession::onPassiveData()
{
    writeBlock(passiveDataSocket->readAll());
}

void FtpSession::onPassiveClosed()
{
    if (passiveDataSocket->bytesAvailable() > 0)
        writeBlock(passiveDataSocket->readAll());
    endOfTransfer(true);
}

void FtpSession::onActiveClientConnected()
{
    while (QTcpSocket* client = activeDataServer->nextPendingConnection()) {
        // Only the server we logged in to may deliver the archive.
        if (!sameIPv4(client->peerAddress(), m_controlPeer)) {
            report(Step::DataConnectionRejected, dottedIPv4(client->peerAddress()));
            abortQuietly(client);
            client->deleteLater();
            continue;
        }
        if (m_activeClientSocket) {
            abortQuietly(m_activeClientSocket);
            m_activeClientSocket->deleteLater();
        }
        m_activeClientSocket = client;
        m_state.activeClient = dottedIPv4(client->peerAddress());
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onActiveData(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] { onActiveClientLeft(client); });
        if (client->bytesAvailable() > 0)
            onActiveData(client);
    }
}

void FtpSession::onActiveData(QTcpSocket* client)
{
    writeBlock(client->readAll());
}

void FtpSession::onActiveClientLeft(QTcpSocket* client)
{
    if (client->bytesAvailable() > 0)
        writeBlock(client->readAll());
    if (client != m_activeClientSocket)
        return;
    endOfTransfer(false);
}

void FtpSession::writeBlock(const Bytes& block)
{
    if (block.isEmpty() || !m_archive.isOpen())
        return;
    if (m_state.remoteSizeKnown && block.size() > m_state.remoteSize - m_state.received) {
        endOversized();
        return;
    }
    // Every block goes where the last one ended, so a resumed transfer continues at the REST offset.
    if (!m_archive.seek(m_state.received) || m_archive.write(block) != block.size()) {
        // A block lost (a full disk) would leave a hole that a size check alone cannot see.
        dropDataConnections();
        failToWrite(m_state.partPath);
        return;
    }
    m_state.received = m_archive.pos();
    // The archive is flushed to the disk before it takes its name; writing it back as it comes
    // keeps that flush from holding up the end of a large download.
    if (m_state.received - m_writtenBack >= kWriteBackStep) {
        startWriteBack(m_archive, m_writtenBack, m_state.received);
        m_writtenBack = m_state.received;
    }
    if (m_options.trust.checksArchives())
        m_digest.append(block);
    emit progress(m_state.received, percentage(m_state.received, m_state.remoteSize));
    passPendingEvents(WhileWaiting::DispatchEvents);
}

void FtpSession::endOfTransfer(bool passive)
{
    BusyScope busy(m_busy);
    dropDataConnections();
    m_wake.notify();
    if (!m_state.running)
        return;
    // An empty archive is never a release, whatever the server says.
    const bool whole = m_state.received > 0
        && (!m_state.remoteSizeKnown || m_state.received == m_state.remoteSize);
    if (!whole) {
        qCWarning(lcFtp).noquote() << "data connection ended after" << m_state.received << "of"
                                   << (m_state.remoteSizeKnown ? QByteArray::number(m_state.remoteSize)
                                                               : QByteArray("an unknown number of"))
                                   << "bytes";
        endIncomplete();
        return;
    }
    const bool confirmed = awaitTransferConfirmation();
    // Pause, Stop or the window closing came meanwhile and has said what there is to say.
    if (!m_state.running)
        return;
    if (!confirmed) {
        qCWarning(lcFtp).noquote() << "the server did not confirm the transfer of" << m_state.received << "bytes";
        report(Step::TransferUnconfirmed);
        endIncomplete();
        return;
    }
    if (m_options.trust.checksArchives()) {
        // The hash is all but done: only the blocks of the last moments are left.
        const std::optional<minisign::Hash> hash = m_digest.result(Deadline::never(), WhileWaiting::DispatchEvents);
        if (!m_state.running)
            return;
        const ArchiveVerdict verdict = hash ? verifyArchive(m_options.trust, *hash) : ArchiveVerdict::Unreadable;
        if (verdict != ArchiveVerdict::Trusted) {
            refuseArchive(verdict);
            return;
        }
        qCDebug(lcUpdate).noquote() << "archive of" << m_state.received << "bytes trusted:"
                                    << verdictDescription(m_options.trust, verdict);
    }
    m_state.running = false;
    m_state.resumeRequested = false;
    if (!m_archive.resize(m_state.received) || !replaceArchive(m_archive, m_state.partPath, m_state.localPath)) {
        failToWrite(m_state.localPath);
        return;
    }
    enterPhase(Phase::Completed);
    report(Step::Completed);
    emit finished(passive ? Outcome::CompletePassive : Outcome::CompleteActive);
}

bool FtpSession::awaitTransferConfirmation()
{
    bool confirmed = false;
    const auto settled = [&] {
        while (m_state.running && takeReply()) {
            const int code = m_state.replyCode.toInt();
            if (code == 226 || code == 250) {
                m_state.replyCode.clear();
                confirmed = true;
                return true;
            }
            if (code >= 400) {
                report(Step::ServerError);
                report(Step::ServerReply, m_state.replyText);
                return true;
            }
            // A 150 not yet taken (the data came before it) says nothing about the end.
        }
        // Once the control connection is gone, no word can come.
        return !m_state.running || m_controlBroken || controlSocket->state() == QAbstractSocket::UnconnectedState;
    };
    waitUntil(m_wake, settled, Deadline::in(m_options.limits.replyTimeoutMs), WhileWaiting::DispatchEvents);
    return confirmed;
}

void FtpSession::endIncomplete()
{
    // Not a download: keep the part and offer to resume it.
    m_state.running = false;
    m_archive.close();
    disconnectControl();
    m_state.resumeRequested = true;
    enterPhase(Phase::Incomplete);
    report(Step::Incomplete, Text::number(m_state.received));
    emit finished(Outcome::Incomplete);
}

void FtpSession::endOversized()
{
    // The server sends more than it announced: nothing it sent can be told apart from the
    // surplus, so the part goes and the next Download starts afresh.
    qCWarning(lcFtp).noquote() << "the server sent more than the" << m_state.remoteSize
                               << "bytes it announced; the download is dropped";
    dropDataConnections();
    disconnectControl();
    m_state.running = false;
    m_state.resumeRequested = false;
    m_archive.close();
    removeSideFile(m_state.partPath);
    enterPhase(Phase::Failed);
    report(Step::Oversized, Text::number(m_state.remoteSize));
    m_wake.notify();
    emit finished(Outcome::Failed);
}

void FtpSession::refuseArchive(ArchiveVerdict verdict)
{
    qCWarning(lcUpdate).noquote() << "downloaded archive of" << m_state.received << "bytes refused:"
                                  << verdictDescription(m_options.trust, verdict) << "; Zentrap.rar left as it was";
    m_state.running = false;
    m_state.resumeRequested = false;
    m_archive.close();
    removeSideFile(m_state.partPath);
    enterPhase(Phase::Refused);
    emit archiveRefused(verdict);
    emit finished(Outcome::Refused);
}

void FtpSession::dropDataConnections()
{
    if (m_activeClientSocket) {
        abortQuietly(m_activeClientSocket);
        m_activeClientSocket->deleteLater();
        m_activeClientSocket = nullptr;
    }
    abortQuietly(passiveDataSocket);
}

// --- buttons ---------------------------------------------------------------------------------

void FtpSession::pauseDownload()
{
    disconnectControl();
    dropDataConnections();
    m_state.running = false;
    m_state.resumeRequested = true;
    enterPhase(Phase::Paused);
    report(Step::Paused, Text::number(m_state.received));
    m_archive.close();
    m_wake.notify();
}

void FtpSession::stopDownload()
{
    m_state.running = false;
    enterPhase(Phase::Stopped);
    disconnectControl();
    dropDataConnections();
    m_archive.close();
    m_state.resumeRequested = false;
    m_wake.notify();
}

void FtpSession::tearDown()
{
    m_state.running = false;
    disconnectControl();
    dropDataConnections();
    m_archive.close();
    m_wake.notify();
}

void FtpSession::endAttempt()
{
    tearDown();
    if (m_timed)
        enterPhase(Phase::Ended);
}

FtpTick FtpSession::timerTick()
{
    FtpTick tick;
    qint64 delta = 0;
    if (m_state.running) {
        if (m_state.lastReceived == 0) {
            tick.speed = "0k/s";
        } else {
            // After Stop and a new Download the count starts again below the previous tick's.
            delta = std::max<qint64>(m_state.received - m_state.lastReceived, 0);
            tick.speed = speedText(delta);
        }
        m_state.lastReceived = m_state.received;
        if (delta != 0)
            tick.remaining = formatDuration(remainingSeconds(m_state.remoteSize, m_state.received, delta));
    }
    tick.elapsed = formatDuration((monotonicMs() - m_state.startTick) / 1000);
    return tick;
}

// --- reporting -------------------------------------------------------------------------------

void FtpSession::report(Step step, const Text& detail)
{
    emit stepTaken(step, detail);
}

void FtpSession::enterPhase(Phase phase)
{
    switch (phase) {
    case Phase::Started:
        m_timed = true;
        break;
    case Phase::Completed:
    case Phase::Failed:
    case Phase::WriteFailed:
    case Phase::Refused:
    case Phase::Stopped:
    case Phase::Ended:
        m_timed = false;
        break;
    default:
        break;
    }
    emit phaseChanged(phase);
}

} // namespace zentrap::update
