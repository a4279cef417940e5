#pragma once
// The update window "Zentrap更新主程序": shows the FTP session that downloads the release
// archive (its log, captions, progress and timer display) and offers Download, Continue,
// Pause and Stop. The protocol is the session's; the window reads its boxes when a button is
// pressed and writes what the session's signals say.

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
    void showControls(const update::FtpControls& controls);
    void showProgress(qint64 received, int percent);
    void showRefusal(update::ArchiveVerdict verdict);

    UpdateWindowOptions m_options;
    update::FtpSession* m_session = nullptr;
    bool m_started = false;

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
};

// Shows the update window modally, without an owner; returns when it has been closed.
void runUpdateWindow(UpdateWindowOptions options = {});

// Why an archive was refused, as the window says it: what follows "更新包被拒绝：" in the caption.
QString refusalReason(update::ArchiveVerdict verdict);

} // namespace zentrap::gui
