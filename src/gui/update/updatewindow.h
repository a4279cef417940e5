#pragma once
// The update window "Zentrap更新主程序": shows the FTP session that downloads the release
// archive (its log, captions, progress and timer display) and offers Download, Continue,
// Pause and Stop. The protocol is the session's, the words and buttons are the window's: it
// reads its boxes when a button is pressed and words every step, phase and failure the
// session reports.

#include "update/ftpsession.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zentrap::gui {

struct UpdateWindowOptions {
    Text address = defaultArchiveAddress(); // initial text of the address box
    QString programDirectory;               // where Zentrap.rar goes; empty: the program's own directory
    update::FtpLimits limits;
    quint16 activePort = update::kActiveDataPort; // 0: any free port
    update::ArchiveTrust trust;             // the build's key and what the update page published
    bool startOnOpen = true;                // the first showing runs startDownload

    static Text defaultArchiveAddress();
};

class UpdateWindow : public QDialog {
    Q_OBJECT

public:
    explicit UpdateWindow(UpdateWindowOptions options = {}, QWidget* parent = nullptr);
    ~UpdateWindow() override;

    update::FtpSession& session() { return *m_session; }
    const update::DownloadState& state() const { return m_session->state(); }
    // True while a procedure of the session is running (it may be waiting).
    bool isBusy() const { return m_session->isBusy(); }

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
    void connectSession();
    void onCheckBoxClicked();
    void onTimerTick();
    void showStep(update::FtpSession::Step step, const Text& detail);
    void showPhase(update::FtpSession::Phase phase);
    void showProgress(qint64 received, int percent);
    void showRefusal(update::ArchiveVerdict verdict);

    UpdateWindowOptions m_options;
    update::FtpSession* m_session = nullptr;
    bool m_started = false;

public:
    // Controls by role; the comment gives the object name tests and accessibility find.
    QGroupBox* updaterGroup = nullptr;          // 分组框1: "Zentrap更新程序"
    QLineEdit* addressEdit = nullptr;           // 编辑框1: hidden, the archive's address
    QPushButton* manualDownloadButton = nullptr; // 按钮5: opens the manual-download page
    QGroupBox* progressGroup = nullptr;         // 分组框2: "文件下载进度："
    QProgressBar* progressBar = nullptr;        // 进度条1
    QLabel* fileSizeLabel = nullptr;            // 标签1: the remote size, "…byte"
    QLabel* receivedLabel = nullptr;            // 标签2: the bytes received, "…byte"
    QLabel* fileSizeCaption = nullptr;          // 标签3: "文件长度："
    QLabel* receivedCaption = nullptr;          // 标签4: "已下载的字节数："
    QLabel* elapsedCaption = nullptr;           // 标签5: "已用时："
    QLabel* elapsedLabel = nullptr;             // 标签6: the elapsed time
    QLabel* remainingCaption = nullptr;         // 标签7: "预计剩余时间："
    QLabel* remainingLabel = nullptr;           // 标签8: the remaining time
    QLabel* speedLabel = nullptr;               // 标签9: the speed, "速度" at first
    QGroupBox* credentialsGroup = nullptr;      // 分组框3: the credentials panel
    QCheckBox* credentialsCheckBox = nullptr;   // 选择框1: "需要验证"
    QLabel* userNameCaption = nullptr;          // 标签10: "用户名："
    QLineEdit* userNameEdit = nullptr;          // 编辑框2: the FTP user
    QLabel* passwordCaption = nullptr;          // 标签11: "密码："
    QLineEdit* passwordEdit = nullptr;          // 编辑框3: the FTP password
    QPushButton* downloadButton = nullptr;      // 按钮1: "下载(&D)"
    QPushButton* continueButton = nullptr;      // 按钮2: "继续(&C)"
    QPushButton* pauseButton = nullptr;         // 按钮3: "暂停(&P)"
    QPushButton* stopButton = nullptr;          // 按钮4: "停止(&S)"
    QListWidget* logList = nullptr;             // 列表框1: the dialogue's log
    QTimer* progressTimer = nullptr;            // 时钟1: refreshes the times and the speed
};

// Shows the update window modally, without an owner; returns when it has been closed.
void runUpdateWindow(UpdateWindowOptions options = {});

// Why an archive was refused, as the window says it: what follows "更新包被拒绝：" in the caption.
QString refusalReason(update::ArchiveVerdict verdict);

} // namespace zentrap::gui
