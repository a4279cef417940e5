#pragma once
// The FTP client of the update download, without its window: it speaks the control dialogue
// (login, resume probe, binary type, size, passive or active data connection, retrieval),
// receives the archive into a side file in the program's directory, retries a failed attempt
// and supports pause, continue and stop. Only a complete download replaces Zentrap.rar: the
// server confirmed the transfer and, where it gave the size, exactly that many bytes came;
// with a public key, the archive's signature must also verify. It shows nothing and words
// nothing: it reports what happened (each step of the dialogue, each command and reply, the
// phases that change what the user may do, sizes, progress, failures and outcomes with their
// reasons), and the update window turns that into its texts, captions and buttons.
//
// Everything runs on the thread that owns the session. Its waits sleep on its own WakeSignal,
// which socket events, Pause and Stop notify, and keep dispatching events meanwhile, so the
// buttons (and the socket events themselves) run nested inside a wait; `running` is the only
// way a button ends one.

#include "core/text.h"
#include "core/wait.h"
#include "update/archivedigest.h"
#include "update/archivetrust.h"
#include "update/downloadstate.h"
#include "update/ftplimits.h"
#include "update/ftpreplyreader.h"

#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace zentrap::update {

struct FtpSessionOptions {
    QString programDirectory; // where Zentrap.rar goes; empty: the program's own directory
    FtpLimits limits;
    quint16 activePort = kActiveDataPort; // 0: any free port
    ArchiveTrust trust;                   // the build's key, and what the update page published
};

// What the user typed into the credentials panel, read when Download is pressed.
struct FtpCredentialInputs {
    bool useCredentials = false; // the check box "需要验证"
    Text userName;
    Text password;
};

// What one timer tick shows: the speed and the remaining time only while an attempt runs
// (the remaining time only when bytes came in), the elapsed time always.
struct FtpTick {
    std::optional<Text> speed;
    std::optional<Text> remaining;
    Text elapsed;
};

class FtpSession : public QObject {
    Q_OBJECT

public:
    // How an attempt ended when nothing more will happen without the user.
    enum class Outcome {
        CompletePassive, // the whole file came over the passive connection
        CompleteActive,  // the whole file came over the active connection
        Incomplete,      // the data connection ended early or unconfirmed; Continue resumes
        Failed,          // the attempt stopped without retry: see the log or the message
        Refused,         // the archive came whole but is not trusted: the old one stays
    };
    Q_ENUM(Outcome)

    // What the session did or saw, in the order of the dialogue. `detail` of stepTaken says more
    // where noted.
    enum class Step {
        Connecting,            // detail: "host:port"
        ConnectFailed,         // the control connection could not be made
        Connected,             // the control connection is up; the greeting is awaited
        RetryPending,          // the attempt failed; the next one starts after the retry pause
        UserSent,              // detail: the user name
        PasswordSent,          // detail: one '*' for each byte of the password
        LoggedIn,
        LoginRefused,          // a ServerReply with the server's words follows
        Disconnected,          // the session dropped the control connection
        ResumeProbeSent,       // "REST 100"
        ResumeSupported,       // the server accepts restart offsets
        ResumeUnsupported,
        ResumeProbeWithdrawn,  // "REST 0"
        BinaryTypeRequested,
        FileSizeKnown,         // detail: the size in bytes, 0 when the server gave none
        DataConnecting,        // detail: "address:port" of the passive data connection
        DataConnectFailed,
        ResumeRequested,       // the retrieval continues where the side file ends
        RetrievalRequested,    // detail: the remote path
        TransferStarted,
        ServerError,           // the server answered with an error; a ServerReply follows
        ServerReply,           // detail: the text of a reply, as the server sent it
        TimedOut,              // no awaited reply in time; the connection was dropped
        ReplyTooLong,          // a reply passed the reply limit; the connection was dropped
        TransferConfirmed,     // the server closed the control connection after its 226
        DataConnectionRejected, // detail: the address an active data connection came from
        TransferUnconfirmed,   // the data came whole, but the server never confirmed it
        Completed,             // the archive took its place; the session leaves the site
        Incomplete,            // detail: the bytes received
        Oversized,             // detail: the size the server announced
        Paused,                // detail: the bytes received
    };
    Q_ENUM(Step)

    // Where the session's dealings with the user stand: each phase changes what the user may
    // do next (download, continue, pause) and whether the attempt is being timed.
    enum class Phase {
        ConnectFailed, // the control connection could not be made; nothing changes
        Started,       // Download: an attempt runs and is timed; it may be paused
        Resumed,       // Continue: the attempt runs again; it may be paused
        Connected,     // the control connection of Download or Continue is up
        Completed,     // the archive is in place; a new Download may start
        Incomplete,    // the data ended early or unconfirmed; Continue resumes
        Failed,        // the server sent more than it announced: the part is gone
        WriteFailed,   // the archive cannot be written; a new Download may start
        Refused,       // the archive is not trusted and is gone; archiveRefused tells why
        Paused,        // Pause: Continue resumes
        Stopped,       // Stop: nothing of the attempt is kept; the progress goes back to 0
        Ended,         // the session was ended quietly: nothing is timed any more
    };
    Q_ENUM(Phase)

    // Why an attempt stopped before it began or could not go on, beyond what the log says.
    enum class Failure {
        BadAddress,      // the address is not an FTP address
        NothingToResume, // the part left is as large as the remote file, or larger
        CannotWrite,     // the path in the failure's detail cannot be written
    };
    Q_ENUM(Failure)

    explicit FtpSession(FtpSessionOptions options = {}, QObject* parent = nullptr);
    ~FtpSession() override;

    const DownloadState& state() const { return m_state; }
    const FtpSessionOptions& options() const { return m_options; }
    // True while a procedure of the session is on the stack (it may be waiting).
    bool isBusy() const { return m_busy > 0; }

    // Download: reads the address and the credentials and runs attempts until the retrieval
    // is under way, the user ends them or a reconnect fails.
    void startDownload(const Text& addressText, const FtpCredentialInputs& inputs);
    // Continue: resumes with what the last startDownload read.
    void continueDownload();
    void pauseDownload();
    void stopDownload();
    // Ends whatever runs, quietly: the window is going away.
    void endAttempt();
    // One tick of the progress timer.
    FtpTick timerTick();

    // The sockets; the comment gives their object names.
    QTcpSocket* const controlSocket;     // 客户通信端: the control connection
    QTcpSocket* const passiveDataSocket; // 下载接口1: the passive data connection
    QTcpServer* const activeDataServer;  // 下载接口2: listens for the active data connection

signals:
    // Download was pressed with a usable address: a new download begins.
    void downloadBegun();
    void stepTaken(zentrap::update::FtpSession::Step step, const zentrap::Text& detail);
    void phaseChanged(zentrap::update::FtpSession::Phase phase);
    // Each command as sent (a password as "PASS ****") and each whole reply as it came.
    void commandSent(const zentrap::Text& command);
    void replyReceived(const zentrap::Text& code, const zentrap::Text& text);
    // The address carried credentials, which this download uses.
    void credentialsFromAddress(const zentrap::Text& userName, const zentrap::Text& password);
    // Neither the address nor the inputs gave credentials: the login is anonymous.
    void anonymousLoginChosen();
    void sizeKnown(qint64 remoteSize);
    // After a block was written to the archive.
    void progress(qint64 received, int percentage);
    void failed(zentrap::update::FtpSession::Failure failure, const QString& detail);
    // A complete archive failed its check and was deleted; Zentrap.rar is as it was.
    void archiveRefused(zentrap::update::ArchiveVerdict verdict);
    void finished(zentrap::update::FtpSession::Outcome outcome);

private:
    // Attempts
    void retryLoop();
    bool runFtpDialogue();
    bool loginLoop();
    bool dataConnectionLoop();
    bool requestRetrieval();
    bool waitForReply(const Text& expectedCode, const Text& alsoAccepted = {});
    // Hands each reply, in the order they came, to `onReply` until it decides (true or false),
    // the attempt ends or the reply limit passes (which drops the connection).
    enum class ReplyTaking { WhileRunning, EvenWhenStopped };
    bool awaitReplies(const std::function<std::optional<bool>()>& onReply,
                      ReplyTaking taking = ReplyTaking::WhileRunning);
    bool takeReply();
    bool connectControl();
    bool connectSocket(QTcpSocket* socket, const QString& host, quint16 port);
    void send(const Text& command);
    void disconnectControl();
    void timeOut();
    bool openArchive(bool keepContent);
    void failToWrite(const QString& path);
    void tearDown();

    // Events
    void onControlData();
    void onControlClosed();
    void onPassiveData();
    void onPassiveClosed();
    void onActiveClientConnected();
    void onActiveData(QTcpSocket* client);
    void onActiveClientLeft(QTcpSocket* client);
    void writeBlock(const Bytes& block);
    void endOfTransfer(bool passive);
    bool awaitTransferConfirmation();
    void endIncomplete();
    void endOversized();
    void refuseArchive(ArchiveVerdict verdict);
    void dropDataConnections();

    void report(Step step, const Text& detail = {});
    void enterPhase(Phase phase);

    FtpSessionOptions m_options;
    DownloadState m_state;
    QFile m_archive;
    qint64 m_writtenBack = 0; // bytes of the side file handed to the disk's write-back
    QHostAddress m_controlPeer;
    FtpReplyReader m_replies;
    bool m_controlBroken = false; // the connection spoke no FTP and was dropped
    Text m_lastArrivedCode;       // code of the latest whole reply, taken or not
    WakeSignal m_wake;
    ArchiveDigest m_digest{m_wake}; // fed only when archives are checked
    bool m_startedOnce = false;     // a side file found before the first Download is an earlier run's
    bool m_resumingLeftover = false;
    int m_busy = 0;
    bool m_timed = false; // an attempt is being timed: Ended tells the window to stop
    QPointer<QTcpSocket> m_activeClientSocket;
};

} // namespace zentrap::update
