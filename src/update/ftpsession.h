#pragma once
// The FTP client of the update download, without its window: it speaks the control dialogue
// (login, resume probe, binary type, size, passive or active data connection, retrieval),
// receives the archive into a side file in the program's directory, retries a failed attempt
// and supports pause, continue and stop. Only a complete download replaces Zentrap.rar: the
// server confirmed the transfer and, where it gave the size, exactly that many bytes came;
// with a public key, the archive's signature must also verify. It shows nothing itself: every line of its log, every caption and
// button state, every number of the progress display and every message box goes out as a
// signal, which the update window turns into its controls.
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

// Which buttons a window offers and whether the progress timer runs.
struct FtpControls {
    bool download = true;
    bool resume = false; // Continue
    bool pause = false;
    bool timerRunning = false;
    bool operator==(const FtpControls&) const = default;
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

    explicit FtpSession(FtpSessionOptions options = {}, QObject* parent = nullptr);
    ~FtpSession() override;

    const DownloadState& state() const { return m_state; }
    const FtpSessionOptions& options() const { return m_options; }
    const FtpControls& controls() const { return m_controls; }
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
    // A new Download empties the log.
    void logCleared();
    void lineLogged(const QByteArray& text, bool fromServer);
    // The address carried credentials: they go into the boxes and the check box is checked.
    void credentialsFromAddress(const QByteArray& userName, const QByteArray& password);
    // Anonymous login: the boxes are emptied.
    void credentialsCleared();
    void sizeKnown(qint64 remoteSize);
    // After a block was written to the archive.
    void progress(qint64 received, int percentage);
    // Stop: the progress bar goes back to 0; the byte counts and the caption stay.
    void progressCleared();
    void captionChanged(const QString& caption);
    void controlsChanged(const zentrap::update::FtpControls& controls);
    // A message box with the error icon.
    void errorMessage(const QString& text, const QString& title);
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
    bool sleepUntil(Deadline deadline, quint64 seen);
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

    void logLine(const Text& text, bool fromServer);
    void setCaption(const char* utf8);
    void setControls(FtpControls controls);

    FtpSessionOptions m_options;
    DownloadState m_state;
    FtpControls m_controls;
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
    QPointer<QTcpSocket> m_activeClientSocket;
};

} // namespace zentrap::update
