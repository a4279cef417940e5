// The FTP client of the update window: the control dialogue, its waits and the data reception.

#include "gui/update/updatewindow.h"

#include "core/wait.h"
#include "gui/common/dialogs.h"
#include "platform/desktop.h"
#include "update/ftpaddress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace zentrap::gui {

using namespace update;
namespace {

// Counts the handlers on the stack so that the owner can tell when the window may go.
class BusyScope {
public:
    // A count and not a flag, because scopes nest: startDownload still holds one while
    // runFtpDialogue, called through retryLoop, adds a second.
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
    // The earlier blocking state is put back, so a socket that was already blocked stays blocked.
    // Since no signal gets out, this close wakes no wait; code that ends an attempt from outside
    // has to call wake itself.
    const bool wasBlocked = socket->blockSignals(true);
    socket->abort();
    socket->blockSignals(wasBlocked);
}

// Compares the 32-bit values when both sides have one, so an IPv4 address equals its IPv6-mapped
// form. Otherwise the addresses are compared as they are.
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

// Reduces an IPv6-mapped address to plain dotted form, which the PORT command needs for its four
// comma-separated fields.
Text dottedIPv4(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString().toLatin1() : address.toString().toLatin1();
}

} // namespace

// Uses the steady clock, so a change of the system time neither shortens nor stretches a deadline.
// The values are for comparing with each other, not for display.
qint64 UpdateWindow::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits in a nested event loop, so sockets, timers and buttons keep working and other handlers may
// run before it returns. It can return early through wake, so callers must test their condition
// again in a loop.
void UpdateWindow::sleepUntil(qint64 deadline)
{
    const qint64 left = deadline - nowMs();
    if (left <= 0) {
        dispatchPendingEvents();
        return;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The cap of 24 hours, 86,400,000 ms, keeps the cast within an int. A longer wait just returns
    // early and the caller's loop goes round again.
    limit.start(static_cast<int>(std::min<qint64>(left, 24LL * 3600 * 1000)));
    // The loop lives on this stack frame, so its pointer must leave the list before the function
    // returns.
    m_waits.append(&loop);
    loop.exec();
    m_waits.removeOne(&loop);
}

// Quits all the nested waits, not just the innermost, because the change may concern an outer one.
// An outer wait returns only after the inner calls have unwound; each then checks the state for
// itself.
void UpdateWindow::wake()
{
    for (QEventLoop* loop : std::as_const(m_waits))
        loop->quit();
}

// --- start, continue and retry ------------------------------------------------------------

void UpdateWindow::startDownload()
{
    BusyScope busy(m_busy);
    m_state.url = fromWidget(编辑框1->text()).trimmed();
    const std::optional<FtpAddress> address = parseFtpAddress(m_state.url);
    if (!address) {
        dialogs().messageBox(this, QString::fromUtf8("输入的网址不正确！"), QString::fromUtf8("错误"),
                                       MessageIcon::Error);
        return;
    }
    m_state.host = address->host;
    m_state.port = address->port;
    m_state.remotePath = address->remotePath;
    // Credentials in the address win and are copied into the boxes. Next come the boxes, if ticked
    // and both filled; otherwise the login is anonymous.
    if (address->hasCredentials) {
        m_state.userName = address->userName;
        m_state.password = address->password;
        编辑框2->setText(toWidget(m_state.userName));
        编辑框3->setText(toWidget(m_state.password));
        选择框1->setChecked(true);
    } else if (选择框1->isChecked() && !编辑框2->text().isEmpty() && !编辑框3->text().isEmpty()) {
        m_state.userName = fromWidget(编辑框2->text());
        m_state.password = fromWidget(编辑框3->text());
    } else {
        编辑框2->clear();
        编辑框3->clear();
        m_state.userName = "anonymous";
        m_state.password = "guestly";
    }
    const QString directory =
        m_options.programDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.programDirectory;
    m_state.localPath = directory + QStringLiteral("/Zentrap.rar");
    // The size on disk matters only for a resume, where it becomes the REST offset. Without one
    // the file is truncated later.
    if (m_state.resumeRequested)
        m_state.localSize = QFileInfo(m_state.localPath).size();

    列表框1->clear();
    logLine(gbk("正在连接 ") + m_state.host + ':' + Text::number(m_state.port), false);
    if (!connectControl()) {
        setWindowTitle(QString::fromUtf8("连接状态：失败"));
        logLine(gbk("Socket 连接失败"), false);
        return;
    }
    // Must be set before retryLoop, because the waits of the dialogue give up as soon as they find
    // it false.
    m_state.running = true;
    按钮1->setEnabled(false);
    按钮3->setEnabled(true);
    m_state.startTick = nowMs();
    时钟1->start(m_options.limits.timerIntervalMs);
    setWindowTitle(QString::fromUtf8("连接状态：成功"));
    logLine(gbk("Socket 已经连接，等待欢迎信息"), false);
    retryLoop();
}

// Reuses the host, path and login that startDownload left in m_state; the address box is not read
// again. The size is measured afresh, as the file may have grown since the attempt began.
void UpdateWindow::continueDownload()
{
    BusyScope busy(m_busy);
    if (!connectControl()) {
        logLine(gbk("Socket 连接失败"), false);
        setWindowTitle(QString::fromUtf8("连接状态：失败"));
        return;
    }
    按钮2->setEnabled(false);
    按钮3->setEnabled(true);
    m_state.running = true;
    logLine(gbk("Socket 已经连接，等待欢迎信息"), false);
    setWindowTitle(QString::fromUtf8("连接状态：成功"));
    m_state.localSize = QFileInfo(m_state.localPath).size();
    retryLoop();
}

// Repeats the dialogue until it succeeds, the attempt is ended or a reconnect fails. Success means
// that the transfer has begun: the data then arrives through the socket handlers, after this loop
// has returned.
void UpdateWindow::retryLoop()
{
    for (;;) {
        if (runFtpDialogue() || !m_state.running)
            return;
        logLine(gbk("等待5秒后重试"), false);
        // Pause or Stop during the pause ends the attempt instead of reconnecting after it.
        const qint64 resumeAt = nowMs() + m_options.limits.retryPauseMs;
        while (m_state.running && nowMs() < resumeAt)
            sleepUntil(resumeAt);
        if (!m_state.running)
            return;
        if (!connectControl()) {
            logLine(gbk("Socket 连接失败"), false);
            return;
        }
        logLine(gbk("Socket 已经连接，等待欢迎信息"), false);
        dispatchPendingEvents();
    }
}

bool UpdateWindow::connectControl()
{
    // A new connection starts with no reply in hand: a 421 or 530 of the last one must not
    // stand in for the greeting of this one.
    m_controlPending.clear();
    m_state.replyCode.clear();
    m_state.replyText.clear();
    if (!connectSocket(客户通信端, QString::fromLatin1(m_state.host), m_state.port))
        return false;
    // Kept apart from the socket, which reports a peer only while connected. The passive
    // connection goes to this address, and active connections are checked against it.
    m_controlPeer = 客户通信端->peerAddress();
    return true;
}

// Drops whatever the socket was doing, then waits until it is connected, has failed or the reply
// timeout has passed. IPv4 is forced because the PORT command built here can carry no other kind
// of address.
bool UpdateWindow::connectSocket(QTcpSocket* socket, const QString& host, quint16 port)
{
    abortQuietly(socket);
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    const qint64 deadline = nowMs() + m_options.limits.replyTimeoutMs;
    while (socket->state() != QAbstractSocket::ConnectedState) {
        // connectToHost leaves this state at once, so finding it again here means that the lookup
        // or the connection failed.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            return false;
        if (nowMs() >= deadline) {
            abortQuietly(socket);
            return false;
        }
        sleepUntil(deadline);
    }
    return true;
}

// --- the dialogue ----------------------------------------------------------------------------

bool UpdateWindow::runFtpDialogue()
{
    BusyScope busy(m_busy);
    // Pause or Stop close the connection; every step after it would talk to nobody.
    if (!waitForReply("220"))
        return false;
    // The wait before this consumed the greeting by clearing the code, so the 220 cannot be taken
    // for the answer to USER. The later steps rely on the same rule.
    send("USER " + m_state.userName + "\r\n");
    logLine(gbk("用户名 ") + m_state.userName, false);
    if (!loginLoop())
        return false;

    // Servers refuse a restart offset while the type is still ASCII, so the resume probe
    // only means something once the connection is binary.
    send("TYPE I\r\n");
    if (!waitForReply("200"))
        return false;
    send("REST 100\r\n");
    logLine("REST 100", false);

    if (!waitForReply("350"))
        return false;
    send("REST 0\r\n");
    // The text is still the answer to REST 100, although REST 0 has been sent: a new reply is read
    // only when the event loop runs.
    if (m_state.replyText.toLower().contains("restart")) {
        logLine(gbk("该站点支持断点续传"), true);
    } else {
        logLine(gbk("该站点不支持断点续传"), true);
        // A resume cannot go on without restart support. Clearing running makes retryLoop stop
        // instead of trying the same server again.
        if (m_state.resumeRequested) {
            disconnectControl();
            logLine(gbk("断开连接"), false);
            m_state.running = false;
            return false;
        }
    }
    logLine("REST 0", false);
    if (!waitForReply("350"))
        return false;

    send("TYPE I\r\n");
    logLine(gbk("传输类型设为二进制数据"), false);
    if (!waitForReply("200"))
        return false;

    send("SIZE " + m_state.remotePath + "\r\n");
    if (!waitForReply("213"))
        return false;

    send("PASV\r\n");
    // Skips the code and the space after it: "213 1048576" gives 1048576. As with REST, the SIZE
    // reply is still in hand because no events have run since PASV was sent.
    m_state.remoteSize = m_state.replyText.mid(4).trimmed().toLongLong();
    logLine(gbk("文件长度为") + Text::number(m_state.remoteSize) + "bytes", true);
    标签1->setText(toWidget(Text::number(m_state.remoteSize) + "byte"));
    if (!dataConnectionLoop())
        return false;

    if (!requestRetrieval())
        return false;

    // A server whose data connection is already open says so with 125 instead of 150.
    waitForReply("150", "125");
    logLine(gbk("开始下载文件"), true);
    return true;
}

// Handles both ways in: a 230 straight after USER, or a 331 that asks for the password first. One
// deadline covers the whole login. A refusal leaves running set, so retryLoop tries again after
// its pause.
bool UpdateWindow::loginLoop()
{
    const qint64 deadline = nowMs() + m_options.limits.replyTimeoutMs;
    while (m_state.running) {
        if (m_state.replyCode == "230") {
            m_state.replyCode.clear();
            logLine(gbk("登陆成功"), false);
            return true;
        }
        if (m_state.replyCode == "331") {
            send("PASS " + m_state.password + "\r\n");
            logLine(gbk("密码 ") + Text(m_state.password.size(), '*'), false);
            // Cleared so that the next pass waits for the server's answer instead of sending the
            // password again.
            m_state.replyCode.clear();
            continue;
        }
        if (m_state.replyCode == "530") {
            logLine(gbk("服务器拒绝登入"), false);
            logLine(m_state.replyText, true);
            disconnectControl();
            logLine(gbk("断开连接"), false);
            return false;
        }
        if (nowMs() > deadline) {
            timeOut();
            return false;
        }
        // One millisecond past the deadline, because the test above is a strict comparison: with a
        // deadline of 30000, waking at 30000 would not count as late, but 30001 does.
        sleepUntil(deadline + 1);
    }
    return false;
}

// Takes the answer to PASV. A 227 leads to a connection to the server's port; a 550 falls back to
// active mode, where the server connects to the listener opened here.
bool UpdateWindow::dataConnectionLoop()
{
    const qint64 deadline = nowMs() + m_options.limits.replyTimeoutMs;
    while (m_state.running) {
        if (m_state.replyCode == "550") {
            // The listener outlives an attempt, so a later one may find it already open.
            if (!下载接口2->isListening())
                下载接口2->listen(QHostAddress::AnyIPv4, m_options.activePort);
            // The address the server can reach us at is the one it sees this connection come from.
            Text fields = dottedIPv4(客户通信端->localAddress()).replace('.', ',');
            // Asks the listener for its real port, which also holds when the system chose it. PORT
            // sends it as two bytes: 50000 becomes 195,80, since 195 * 256 + 80 = 50000.
            const quint16 port = 下载接口2->serverPort();
            send("PORT " + fields + ',' + Text::number(port / 256) + ',' + Text::number(port % 256) + "\r\n");
            // Otherwise the wait below would find the old 550 and log it as an error.
            m_state.replyCode.clear();
            return waitForReply("200");
        }
        if (m_state.replyCode == "227") {
            const PassiveReply reply = parsePassiveReply(m_state.replyText);
            if (reply.usable) {
                // The reply's address is not trusted: the data goes to the server we logged in to.
                const Text address = dottedIPv4(m_controlPeer);
                logLine(gbk("连接文件传输接口 ") + address + ':' + Text::number(reply.port), false);
                if (connectSocket(下载接口1, QString::fromLatin1(address), reply.port))
                    return true;
                logLine(gbk("与文件传输接口连接失败！"), false);
                return false;
            }
        }
        if (nowMs() > deadline) {
            timeOut();
            return false;
        }
        sleepUntil(deadline + 1);
    }
    return false;
}

// Opens the file before sending RETR, because writeBlock drops data that arrives while no file is
// open.
bool UpdateWindow::requestRetrieval()
{
    if (!m_state.running)
        return false;
    if (m_state.resumeRequested) {
        // Nothing is left to fetch when the local file is as long as the remote one or longer, so
        // the attempt ends without a retry.
        if (m_state.remoteSize <= m_state.localSize) {
            dialogs().messageBox(this, QString::fromUtf8("文件长度不对或已经下载完成！"),
                                           QString::fromUtf8("错误"), MessageIcon::Error);
            disconnectControl();
            m_state.running = false;
            return false;
        }
        send("REST " + Text::number(m_state.localSize) + "\r\n");
        // The write position starts at the REST offset: with 400000 bytes on disk the server is
        // asked to start at 400000 and the first block lands there.
        m_state.received = m_state.localSize;
        logLine(gbk("请求续传"), false);
        // A failed wait has already dropped the connection: nothing is left to retrieve on.
        if (!waitForReply("350"))
            return false;
        if (!openArchive(true))
            return false;
        send("RETR " + m_state.remotePath + "\r\n");
        logLine(gbk("请求下载") + m_state.remotePath, false);
        return true;
    }
    if (!openArchive(false))
        return false;
    send("RETR " + m_state.remotePath + "\r\n");
    m_state.received = 0;
    logLine(gbk("请求下载") + m_state.remotePath, false);
    return true;
}

bool UpdateWindow::openArchive(bool keepContent)
{
    // A QFile that is still open can neither be renamed nor opened again, so a file left from an
    // earlier attempt is closed first.
    m_archive.close();
    m_archive.setFileName(m_state.localPath);
    // ReadWrite keeps the existing bytes for a resume, while Truncate starts from empty.
    // Unbuffered sends each write straight to the file.
    const QIODevice::OpenMode mode =
        keepContent ? QIODevice::ReadWrite | QIODevice::Unbuffered
                    : QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered;
    if (m_archive.open(mode))
        return true;
    // Without a file every byte would be dropped and the end reported as success.
    disconnectControl();
    dropDataConnections();
    // Cleared before the message box, which runs events while it is open, and so that retryLoop
    // does not reconnect.
    m_state.running = false;
    按钮1->setEnabled(true);
    按钮3->setEnabled(false);
    时钟1->stop();
    dialogs().messageBox(this, QString::fromUtf8("无法写入文件：") + m_state.localPath,
                                   QString::fromUtf8("错误"), MessageIcon::Error);
    return false;
}

// Returns true and consumes the code when it matches. Other replies do not end the wait, except
// 421 and 426, which drop the connection; a 500, say, is logged and the wait runs on to its
// deadline.
bool UpdateWindow::waitForReply(const Text& expectedCode, const Text& alsoAccepted)
{
    const qint64 deadline = nowMs() + m_options.limits.replyTimeoutMs;
    for (;;) {
        if (m_state.replyCode == expectedCode || (!alsoAccepted.isEmpty() && m_state.replyCode == alsoAccepted)) {
            m_state.replyCode.clear();
            return true;
        }
        if (!m_state.running)
            return false;
        if (nowMs() > deadline) {
            timeOut();
            return false;
        }
        // The serial number tells replies apart, not their codes: one error is logged once however
        // often the loop wakes, and a second reply with the same code is logged again.
        if (m_state.replyCode.toInt() >= 400 && m_loggedErrorSerial != m_replySerial) {
            m_loggedErrorSerial = m_replySerial;
            logLine(gbk("有错误发生！"), true);
            logLine(m_state.replyText, true);
        }
        if (m_state.replyCode == "421" || m_state.replyCode == "426") {
            disconnectControl();
            return false;
        }
        sleepUntil(deadline + 1);
    }
}

// Leaves running set, so retryLoop reconnects after its pause.
void UpdateWindow::timeOut()
{
    logLine(gbk("服务器超时，断开重连"), false);
    disconnectControl();
}

// Only queues the bytes; the caller supplies the line end.
void UpdateWindow::send(const Text& command)
{
    客户通信端->write(command);
}

void UpdateWindow::disconnectControl()
{
    abortQuietly(客户通信端);
    m_controlPending.clear();
}

// --- socket events ---------------------------------------------------------------------------

void UpdateWindow::onControlData()
{
    m_controlPending += 客户通信端->readAll();
    // A reply counts once it is whole; TCP may deliver it in pieces.
    if (!m_controlPending.endsWith("\r\n"))
        return;
    // The buffer up to its closing line end counts as one reply, and its first three characters
    // are the code.
    m_state.replyText = textOf(m_controlPending);
    m_state.replyCode = m_state.replyText.left(3);
    m_controlPending.clear();
    ++m_replySerial;
    wake();
}

void UpdateWindow::onControlClosed()
{
    if (m_state.replyCode == "226")
        logLine(gbk("文件下载完毕"), true);
    disconnectControl();
    wake();
}

void UpdateWindow::onPassiveData()
{
    writeBlock(下载接口1->readAll());
}

void UpdateWindow::onPassiveClosed()
{
    // The last bytes can still be in the socket's buffer when it closes. They must be written
    // first, because endOfTransfer aborts the socket, closes the file and judges the length.
    if (下载接口1->bytesAvailable() > 0)
        writeBlock(下载接口1->readAll());
    endOfTransfer(true);
}

void UpdateWindow::onActiveClientConnected()
{
    while (QTcpSocket* client = 下载接口2->nextPendingConnection()) {
        // Only the server we logged in to may deliver the archive.
        if (!sameIPv4(client->peerAddress(), m_controlPeer)) {
            logLine(gbk("拒绝来自 ") + dottedIPv4(client->peerAddress()) + gbk(" 的数据连接"), false);
            abortQuietly(client);
            client->deleteLater();
            continue;
        }
        // A newer connection replaces the older one, so one active client at most feeds the file.
        if (m_activeClientSocket) {
            abortQuietly(m_activeClientSocket);
            m_activeClientSocket->deleteLater();
        }
        m_activeClientSocket = client;
        m_state.activeClient = dottedIPv4(client->peerAddress());
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onActiveData(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] { onActiveClientLeft(client); });
        // Data may have arrived before readyRead was connected, and no further signal is certain
        // for it.
        if (client->bytesAvailable() > 0)
            onActiveData(client);
    }
}

void UpdateWindow::onActiveData(QTcpSocket* client)
{
    writeBlock(client->readAll());
}

void UpdateWindow::onActiveClientLeft(QTcpSocket* client)
{
    if (client->bytesAvailable() > 0)
        writeBlock(client->readAll());
    // A client that has been replaced must not end the transfer of its successor.
    if (client != m_activeClientSocket)
        return;
    endOfTransfer(false);
}

void UpdateWindow::writeBlock(const Bytes& block)
{
    if (block.isEmpty() || !m_archive.isOpen())
        return;
    // Every block goes where the last one ended, so a resumed transfer continues at the REST offset.
    m_archive.seek(m_state.received);
    m_archive.write(block);
    // Taken from the file and not from the block's size, so a short write shows up as missing
    // bytes in endOfTransfer.
    m_state.received = m_archive.pos();
    refreshProgress();
    // Comes last, with the position already updated, because a handler that runs here may write
    // the next block.
    dispatchPendingEvents();
}

// Decides by length whether the download is whole: 700000 of 1000000 bytes keeps the part and
// offers a resume. When whole, a passive transfer also accepts the window, while an active one
// leaves it open.
void UpdateWindow::endOfTransfer(bool passive)
{
    dropDataConnections();
    m_state.running = false;
    m_archive.close();
    wake();
    if (m_state.received < m_state.remoteSize) {
        // A connection that ends early is not a download: keep the part and offer to resume it.
        disconnectControl();
        m_state.resumeRequested = true;
        按钮2->setEnabled(true);
        按钮3->setEnabled(false);
        setWindowTitle(QString::fromUtf8("下载未完成"));
        logLine(gbk("文件下载不完整，已下载") + Text::number(m_state.received) + "bytes", false);
        return;
    }
    按钮1->setEnabled(true);
    按钮3->setEnabled(false);
    时钟1->stop();
    setWindowTitle(QString::fromUtf8("下载完毕"));
    logLine(gbk("与站点断开连接"), false);
    if (passive)
        accept();
}

void UpdateWindow::dropDataConnections()
{
    if (m_activeClientSocket) {
        abortQuietly(m_activeClientSocket);
        // Deleted later and not at once, because this can run inside a signal handler of that same
        // socket. The passive socket is merely aborted, as the next attempt uses it again.
        m_activeClientSocket->deleteLater();
        m_activeClientSocket = nullptr;
    }
    abortQuietly(下载接口1);
}

// Clears running first and wakes last, so the waits find the attempt ended and return instead of
// reconnecting. The part already written stays on disk.
void UpdateWindow::endAttempt()
{
    m_state.running = false;
    disconnectControl();
    dropDataConnections();
    m_archive.close();
    时钟1->stop();
    wake();
}

} // namespace zentrap::gui
