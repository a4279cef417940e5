#pragma once
// The update window "Zentrap更新主程序": downloads the release archive by FTP with its own
// client (control dialogue, passive or active data connection, resume), shows the progress
// and offers Download, Continue, Pause and Stop. Everything runs on the window's thread; the
// waits of the dialogue sleep in nested event loops until a socket, a button or their limit
// wakes them.

#include "update/downloadstate.h"
#include "update/ftplimits.h"

#include <QDialog>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QPointer>

class QCheckBox;
class QEventLoop;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace zentrap::gui {

struct UpdateWindowOptions {
    Text address = defaultArchiveAddress(); // initial text of the address box
    QString programDirectory;               // where Zentrap.rar goes; empty: the program's own directory
    update::FtpLimits limits;
    quint16 activePort = update::kActiveDataPort;   // 0: any free port
    bool startOnOpen = true;                // the first showing runs startDownload

    static Text defaultArchiveAddress();
};

class UpdateWindow : public QDialog {
    Q_OBJECT

public:
    explicit UpdateWindow(UpdateWindowOptions options = {}, QWidget* parent = nullptr);
    ~UpdateWindow() override;

    const update::DownloadState& state() const { return m_state; }
    // True while a handler of the dialogue is running (it may be waiting).
    bool isBusy() const { return m_busy > 0; }

    void startDownload();
    void continueDownload();
    void pauseDownload();
    void stopDownload();
    void logLine(const Text& text, bool fromServer);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void onCheckBoxClicked();
    void onTimerTick();
    void refreshProgress();

    // Dialogue
    void retryLoop();
    bool runFtpDialogue();
    bool loginLoop();
    bool dataConnectionLoop();
    bool requestRetrieval();
    bool waitForReply(const Text& expectedCode, const Text& alsoAccepted = {});
    bool connectControl();
    bool connectSocket(QTcpSocket* socket, const QString& host, quint16 port);
    void send(const Text& command);
    void disconnectControl();
    void timeOut();
    bool openArchive(bool keepContent);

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
    void dropDataConnections();
    void endAttempt();

    // Waiting
    static qint64 nowMs();
    void sleepUntil(qint64 deadline);
    void wake();

    UpdateWindowOptions m_options;
    update::DownloadState m_state;
    QFile m_archive;
    QHostAddress m_controlPeer;
    Bytes m_controlPending;      // control data not yet ended by CR LF
    quint64 m_replySerial = 0;   // arrivals on the control connection
    quint64 m_loggedErrorSerial = 0;
    QList<QEventLoop*> m_waits;
    int m_busy = 0;
    bool m_started = false;
    QPointer<QTcpSocket> m_activeClientSocket;

public:
    // Controls, named as the window names them.
    QGroupBox* 分组框1 = nullptr;
    QLineEdit* 编辑框1 = nullptr;
    QPushButton* 按钮5 = nullptr;
    QGroupBox* 分组框2 = nullptr;
    QProgressBar* 进度条1 = nullptr;
    QLabel* 标签1 = nullptr;
    QLabel* 标签2 = nullptr;
    QLabel* 标签3 = nullptr;
    QLabel* 标签4 = nullptr;
    QLabel* 标签5 = nullptr;
    QLabel* 标签6 = nullptr;
    QLabel* 标签7 = nullptr;
    QLabel* 标签8 = nullptr;
    QLabel* 标签9 = nullptr;
    QGroupBox* 分组框3 = nullptr;
    QCheckBox* 选择框1 = nullptr;
    QLabel* 标签10 = nullptr;
    QLineEdit* 编辑框2 = nullptr;
    QLabel* 标签11 = nullptr;
    QLineEdit* 编辑框3 = nullptr;
    QPushButton* 按钮1 = nullptr;
    QPushButton* 按钮2 = nullptr;
    QPushButton* 按钮3 = nullptr;
    QPushButton* 按钮4 = nullptr;
    QListWidget* 列表框1 = nullptr;
    QTimer* 时钟1 = nullptr;
    QTcpSocket* 客户通信端 = nullptr;
    QTcpSocket* 下载接口1 = nullptr;
    QTcpServer* 下载接口2 = nullptr;
};

// Shows the update window modally, without an owner; returns when it has been closed.
void runUpdateWindow(UpdateWindowOptions options = {});

} // namespace zentrap::gui
