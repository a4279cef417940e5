#pragma once
// A small FTP server in the test's own event loop for the faults a real server will not
// produce on demand: every reply can be replaced, delayed, split or merged, and the data
// connection can be cut, redirected or preceded by a stranger.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace zentrap::test {

class ScriptedFtpServer : public QObject {
    Q_OBJECT

public:
    explicit ScriptedFtpServer(QByteArray file, QObject* parent = nullptr);
    ~ScriptedFtpServer() override;

    quint16 port() const;
    QByteArray file;

    // The greeting of each new connection; empty: the server never greets.
    std::function<QByteArray(int connection)> greeting = [](int) { return QByteArray("220 scripted\r\n"); };
    // A reply to use instead of the default one (verb in upper case); nullopt: the default.
    // A reply starting with "421" closes the connection after it.
    std::function<std::optional<QByteArray>(const QByteArray& verb, const QByteArray& argument)> script;
    // The address fields of the 227 reply.
    QByteArray passiveAddressFields = "127,0,0,1";
    // Sent in the same segment just before the 227 reply.
    QByteArray passiveReplyPrefix;
    // The data connection closes after this many bytes; -1: after the whole file.
    qint64 cutDataAfter = -1;
    // What the control connection says once a cut data connection has closed; a server that
    // lies says "226 ...".
    QByteArray cutReply = "426 Connection closed; transfer aborted\r\n";
    // Once the data connection has closed, the control connection closes too, without a word.
    bool dropControlAfterData = false;
    // In active mode, a client from 127.0.0.2 connects first and sends these bytes.
    QByteArray foreignData;
    // Each reply goes out in two TCP segments 30 ms apart, in order.
    bool splitReplies = false;
    // Like pyftpdlib, refuse REST with 501 until TYPE I has switched the session to binary.
    bool restartNeedsBinaryType = false;
    // The file goes out only when releaseData() is called (the 150 goes out at once).
    bool holdData = false;
    void releaseData();

    QList<QByteArray> commands; // every command line received, without CR LF
    int connections = 0;

signals:
    // A command line has been read (and added to `commands`), before it is answered.
    void commandReceived(const QByteArray& line);

private:
    void onControlConnection();
    void onCommandData();
    void handle(const QByteArray& line);
    void reply(const QByteArray& text);
    void startTransfer();
    void sendFile(QTcpSocket* data);
    void onPassiveClient();

    QTcpServer* m_control;
    QTcpServer* m_passive = nullptr;
    QPointer<QTcpSocket> m_session;
    QByteArray m_pending;
    QByteArray m_splitTail; // the second half of a split reply and whatever was said after it
    bool m_splitTailPending = false;
    qint64 m_restartAt = 0;
    bool m_binaryType = false;
    bool m_activeMode = false;
    QHostAddress m_activeAddress;
    quint16 m_activePort = 0;
    bool m_retrieving = false;
    bool m_released = false;
    QPointer<QTcpSocket> m_passiveClient;
};

} // namespace zentrap::test
