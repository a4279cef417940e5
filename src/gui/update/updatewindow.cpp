#include "gui/update/updatewindow.h"

#include "gui/common/dialogs.h"
#include "platform/desktop.h"

#include <zentrap/settings.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace zentrap::gui {

using namespace update;
namespace {

// The password box shows each character as "*", whatever the desktop style prefers.
class StarPasswordStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

template <typename Widget>
Widget* place(QWidget* parent, const char16_t* name, int x, int y, int width, int height)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromUtf16(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

QString ui(const char* utf8) { return QString::fromUtf8(utf8); }

// How the log words a step of the session: the text before and after its detail, and whose
// line it is.
struct StepWording {
    const char* before;
    const char* after;
    bool fromServer;
};

StepWording wordingOf(FtpSession::Step step)
{
    using Step = FtpSession::Step;
    switch (step) {
    case Step::Connecting: return {"正在连接 ", "", false};
    case Step::ConnectFailed: return {"Socket 连接失败", "", false};
    case Step::Connected: return {"Socket 已经连接，等待欢迎信息", "", false};
    case Step::RetryPending: return {"等待5秒后重试", "", false};
    case Step::UserSent: return {"用户名 ", "", false};
    case Step::PasswordSent: return {"密码 ", "", false};
    case Step::LoggedIn: return {"登陆成功", "", false};
    case Step::LoginRefused: return {"服务器拒绝登入", "", false};
    case Step::Disconnected: return {"断开连接", "", false};
    case Step::ResumeProbeSent: return {"REST 100", "", false};
    case Step::ResumeSupported: return {"该站点支持断点续传", "", true};
    case Step::ResumeUnsupported: return {"该站点不支持断点续传", "", true};
    case Step::ResumeProbeWithdrawn: return {"REST 0", "", false};
    case Step::BinaryTypeRequested: return {"传输类型设为二进制数据", "", false};
    case Step::FileSizeKnown: return {"文件长度为", "bytes", true};
    case Step::DataConnecting: return {"连接文件传输接口 ", "", false};
    case Step::DataConnectFailed: return {"与文件传输接口连接失败！", "", false};
    case Step::ResumeRequested: return {"请求续传", "", false};
    case Step::RetrievalRequested: return {"请求下载", "", false};
    case Step::TransferStarted: return {"开始下载文件", "", true};
    case Step::ServerError: return {"有错误发生！", "", true};
    case Step::ServerReply: return {"", "", true};
    case Step::TimedOut: return {"服务器超时，断开重连", "", false};
    case Step::ReplyTooLong: return {"服务器应答过长，断开重连", "", false};
    case Step::TransferConfirmed: return {"文件下载完毕", "", true};
    case Step::DataConnectionRejected: return {"拒绝来自 ", " 的数据连接", false};
    case Step::TransferUnconfirmed: return {"服务器未确认文件传输完毕", "", false};
    case Step::Completed: return {"与站点断开连接", "", false};
    case Step::Incomplete: return {"文件下载不完整，已下载", "bytes", false};
    case Step::Oversized: return {"收到的数据超过文件长度", "bytes，下载失败", false};
    case Step::Paused: return {"文件下载暂停在", "bytes", false};
    }
    return {"", "", false};
}

QString failureText(FtpSession::Failure failure, const QString& detail)
{
    using Failure = FtpSession::Failure;
    switch (failure) {
    case Failure::BadAddress:
        return ui("输入的网址不正确！");
    case Failure::NothingToResume:
        return ui("文件长度不对或已经下载完成！");
    case Failure::CannotWrite:
        return ui("无法写入文件：") + detail;
    }
    return {};
}

} // namespace

Text UpdateWindowOptions::defaultArchiveAddress()
{
    return Text("ftp://") + settings::updateFtpHost + "/Zentrap.rar";
}

UpdateWindow::UpdateWindow(UpdateWindowOptions options, QWidget* parent)
    : QDialog(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("更新窗口"));
    setWindowTitle(ui("Zentrap更新主程序"));
    setFixedSize(374, 253);
    update::FtpSessionOptions sessionOptions;
    sessionOptions.programDirectory = m_options.programDirectory;
    sessionOptions.limits = m_options.limits;
    sessionOptions.activePort = m_options.activePort;
    sessionOptions.trust = m_options.trust;
    m_session = new update::FtpSession(std::move(sessionOptions), this);
    buildControls();
    connectSession();
}

UpdateWindow::~UpdateWindow()
{
    // The session goes with the window; it must not report to controls being torn down.
    m_session->disconnect(this);
    m_session->endAttempt();
}

void UpdateWindow::buildControls()
{
    updaterGroup = place<QGroupBox>(this, u"分组框1", 8, 8, 448, 48);
    updaterGroup->setTitle(ui("Zentrap更新程序"));
    addressEdit = place<QLineEdit>(updaterGroup, u"编辑框1", 8, 16, 432, 24);
    addressEdit->setText(toWidget(m_options.address));
    addressEdit->hide();
    addressEdit->installEventFilter(this);
    manualDownloadButton = place<QPushButton>(updaterGroup, u"按钮5", 79, 19, 194, 25);
    manualDownloadButton->setText(ui("无法自动更新时请点此手动下载"));

    progressGroup = place<QGroupBox>(this, u"分组框2", 8, 64, 352, 112);
    progressGroup->setTitle(ui("文件下载进度："));
    progressBar = place<QProgressBar>(progressGroup, u"进度条1", 8, 16, 336, 16);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    struct LabelSpec {
        QLabel** member;
        const char16_t* name;
        int x, y, width, height;
        const char* text;
    };
    const LabelSpec labels[] = {
        {&fileSizeCaption, u"标签3", 8, 40, 56, 24, "文件长度："},  {&fileSizeLabel, u"标签1", 64, 40, 88, 24, "0byte"},
        {&receivedCaption, u"标签4", 156, 40, 96, 24, "已下载的字节数："}, {&receivedLabel, u"标签2", 256, 40, 88, 24, "0byte"},
        {&elapsedCaption, u"标签5", 8, 72, 56, 24, "已用时："},    {&elapsedLabel, u"标签6", 56, 72, 64, 24, "00:00:00"},
        {&remainingCaption, u"标签7", 128, 72, 96, 24, "预计剩余时间："}, {&remainingLabel, u"标签8", 216, 72, 64, 24, "00:00:00"},
        {&speedLabel, u"标签9", 288, 72, 56, 24, "速度"},
    };
    for (const LabelSpec& spec : labels) {
        *spec.member = place<QLabel>(progressGroup, spec.name, spec.x, spec.y, spec.width, spec.height);
        (*spec.member)->setText(ui(spec.text));
    }

    credentialsGroup = place<QGroupBox>(this, u"分组框3", 368, 64, 88, 152);
    credentialsCheckBox = place<QCheckBox>(credentialsGroup, u"选择框1", 8, 8, 72, 24);
    credentialsCheckBox->setText(ui("需要验证"));
    userNameCaption = place<QLabel>(credentialsGroup, u"标签10", 8, 32, 64, 24);
    userNameCaption->setText(ui("用户名："));
    userNameEdit = place<QLineEdit>(credentialsGroup, u"编辑框2", 8, 56, 72, 24);
    userNameEdit->setText(ui(settings::ftpUser));
    passwordCaption = place<QLabel>(credentialsGroup, u"标签11", 8, 88, 64, 24);
    passwordCaption->setText(ui("密码："));
    passwordEdit = place<QLineEdit>(credentialsGroup, u"编辑框3", 8, 112, 72, 24);
    passwordEdit->setText(ui(settings::ftpPassword));
    auto* starStyle = new StarPasswordStyle;
    starStyle->setParent(passwordEdit);
    passwordEdit->setStyle(starStyle);
    passwordEdit->setEchoMode(QLineEdit::Password);
    for (QWidget* widget : {static_cast<QWidget*>(credentialsCheckBox), static_cast<QWidget*>(userNameCaption), static_cast<QWidget*>(userNameEdit),
                            static_cast<QWidget*>(passwordCaption), static_cast<QWidget*>(passwordEdit)})
        widget->hide();
    userNameEdit->setEnabled(false);
    passwordEdit->setEnabled(false);

    downloadButton = place<QPushButton>(this, u"按钮1", 16, 184, 80, 32);
    downloadButton->setText(ui("下载(&D)"));
    continueButton = place<QPushButton>(this, u"按钮2", 104, 184, 80, 32);
    continueButton->setText(ui("继续(&C)"));
    continueButton->setEnabled(false);
    pauseButton = place<QPushButton>(this, u"按钮3", 192, 184, 80, 32);
    pauseButton->setText(ui("暂停(&P)"));
    pauseButton->setEnabled(false);
    stopButton = place<QPushButton>(this, u"按钮4", 280, 184, 80, 32);
    stopButton->setText(ui("停止(&S)"));
    for (QPushButton* button : {downloadButton, continueButton, pauseButton, stopButton, manualDownloadButton})
        button->setAutoDefault(false);

    logList = place<QListWidget>(this, u"列表框1", 8, 224, 448, 120);

    progressTimer = new QTimer(this);
    progressTimer->setObjectName(QStringLiteral("时钟1"));

    connect(downloadButton, &QPushButton::clicked, this, &UpdateWindow::startDownload);
    connect(continueButton, &QPushButton::clicked, this, &UpdateWindow::continueDownload);
    connect(pauseButton, &QPushButton::clicked, this, &UpdateWindow::pauseDownload);
    connect(stopButton, &QPushButton::clicked, this, &UpdateWindow::stopDownload);
    connect(manualDownloadButton, &QPushButton::clicked, this,
            [] { platform::desktop().openUrl(QString::fromUtf8(settings::manualDownloadPage)); });
    connect(credentialsCheckBox, &QCheckBox::clicked, this, &UpdateWindow::onCheckBoxClicked);
    connect(progressTimer, &QTimer::timeout, this, &UpdateWindow::onTimerTick);

}

void UpdateWindow::connectSession()
{
    using update::FtpSession;
    connect(m_session, &FtpSession::downloadBegun, logList, &QListWidget::clear);
    connect(m_session, &FtpSession::stepTaken, this, &UpdateWindow::showStep);
    connect(m_session, &FtpSession::phaseChanged, this, &UpdateWindow::showPhase);
    connect(m_session, &FtpSession::credentialsFromAddress, this, [this](const Text& userName, const Text& password) {
        userNameEdit->setText(toWidget(userName));
        passwordEdit->setText(toWidget(password));
        credentialsCheckBox->setChecked(true);
    });
    connect(m_session, &FtpSession::anonymousLoginChosen, this, [this] {
        userNameEdit->clear();
        passwordEdit->clear();
    });
    connect(m_session, &FtpSession::sizeKnown, this,
            [this](qint64 remoteSize) { fileSizeLabel->setText(toWidget(Text::number(remoteSize) + "byte")); });
    connect(m_session, &FtpSession::progress, this, &UpdateWindow::showProgress);
    connect(m_session, &FtpSession::failed, this, [this](FtpSession::Failure failure, const QString& detail) {
        dialogs().messageBox(this, failureText(failure, detail), ui("错误"), MessageIcon::Error);
    });
    connect(m_session, &FtpSession::archiveRefused, this, &UpdateWindow::showRefusal);
    connect(m_session, &FtpSession::finished, this, [this](FtpSession::Outcome outcome) {
        // A passive transfer that ends closes the window and so ends the program; after an
        // active one the window stays until the user closes it.
        if (outcome == FtpSession::Outcome::CompletePassive)
            accept();
    });
}

void UpdateWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_started || !m_options.startOnOpen)
        return;
    m_started = true;
    QTimer::singleShot(0, this, &UpdateWindow::startDownload);
}

bool UpdateWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == addressEdit && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        addressEdit->selectAll();
    return QDialog::eventFilter(watched, event);
}

void UpdateWindow::logLine(const Text& text, bool fromServer)
{
    const Text line = gbk(fromServer ? "服务器：  " : "客户端：  ") + text;
    logList->addItem(toWidget(line));
    logList->setCurrentRow(logList->count() - 1);
    if (logList->count() > 100)
        delete logList->takeItem(0);
}

void UpdateWindow::onCheckBoxClicked()
{
    const bool checked = credentialsCheckBox->isChecked();
    for (QLineEdit* box : {userNameEdit, passwordEdit}) {
        box->setEnabled(checked);
        if (checked) {
            QPalette white = box->palette();
            white.setColor(QPalette::Base, Qt::white);
            box->setPalette(white);
        } else {
            box->setPalette(QPalette());
        }
    }
}

void UpdateWindow::showProgress(qint64 received, int percent)
{
    progressBar->setValue(percent);
    setWindowTitle(toWidget(gbk("下载中...") + Text::number(percent) + "%"));
    receivedLabel->setText(toWidget(Text::number(received) + "byte"));
}

QString refusalReason(update::ArchiveVerdict verdict)
{
    using update::ArchiveVerdict;
    switch (verdict) {
    case ArchiveVerdict::Trusted:
        break;
    case ArchiveVerdict::UnusableKey:
        return ui("程序内置的公钥无效");
    case ArchiveVerdict::NoSignature:
        return ui("更新页面没有提供签名");
    case ArchiveVerdict::MalformedSignature:
        return ui("签名格式不正确");
    case ArchiveVerdict::LegacySignature:
        return ui("旧式签名不被接受");
    case ArchiveVerdict::UnknownKey:
        return ui("签名所用的密钥不是发布者的密钥");
    case ArchiveVerdict::WrongSignature:
        return ui("文件内容与签名不符");
    case ArchiveVerdict::WrongTrustedComment:
        return ui("签名的可信注释被改动");
    case ArchiveVerdict::WrongVersion:
        return ui("签名不是为此版本所做");
    case ArchiveVerdict::Unreadable:
        return ui("无法读取已下载的部分");
    }
    return {};
}

void UpdateWindow::showRefusal(update::ArchiveVerdict verdict)
{
    const QString reason = refusalReason(verdict);
    // One line that says what happened to both files, and a caption that stays in view.
    logLine(fromWidget(ui("下载的更新包未通过签名验证（") + reason + ui("），已删除，原有文件未改动")), false);
    setWindowTitle(ui("更新包被拒绝：") + reason);
}

void UpdateWindow::showStep(FtpSession::Step step, const Text& detail)
{
    const StepWording wording = wordingOf(step);
    logLine(gbk(wording.before) + detail + gbk(wording.after), wording.fromServer);
}

void UpdateWindow::showPhase(FtpSession::Phase phase)
{
    using Phase = FtpSession::Phase;
    // Each phase changes only what it names; the rest stays as the phases before left it.
    const auto offer = [this](std::optional<bool> download, std::optional<bool> resume, bool pause) {
        if (download)
            downloadButton->setEnabled(*download);
        if (resume)
            continueButton->setEnabled(*resume);
        pauseButton->setEnabled(pause);
    };
    const auto time = [this](bool running) {
        if (!running)
            progressTimer->stop();
        else if (!progressTimer->isActive())
            progressTimer->start(m_options.limits.timerIntervalMs);
    };
    switch (phase) {
    case Phase::ConnectFailed:
        setWindowTitle(ui("连接状态：失败"));
        break;
    case Phase::Started:
        offer(false, std::nullopt, true);
        time(true);
        break;
    case Phase::Resumed:
        offer(std::nullopt, false, true);
        break;
    case Phase::Connected:
        setWindowTitle(ui("连接状态：成功"));
        break;
    case Phase::Completed:
        offer(true, std::nullopt, false);
        time(false);
        setWindowTitle(ui("下载完毕"));
        break;
    case Phase::Incomplete:
        offer(std::nullopt, true, false);
        setWindowTitle(ui("下载未完成"));
        break;
    case Phase::Failed:
        offer(true, false, false);
        time(false);
        setWindowTitle(ui("下载失败"));
        break;
    case Phase::WriteFailed:
        offer(true, std::nullopt, false);
        time(false);
        break;
    case Phase::Refused:
        offer(true, false, false);
        time(false);
        break;
    case Phase::Paused:
        setWindowTitle(ui("暂停"));
        offer(std::nullopt, true, false);
        break;
    case Phase::Stopped:
        offer(true, false, false);
        time(false);
        // The byte counts and the caption stay.
        progressBar->setValue(0);
        break;
    case Phase::Ended:
        time(false);
        break;
    }
}

void UpdateWindow::onTimerTick()
{
    const update::FtpTick tick = m_session->timerTick();
    if (tick.speed)
        speedLabel->setText(toWidget(*tick.speed));
    if (tick.remaining)
        remainingLabel->setText(toWidget(*tick.remaining));
    elapsedLabel->setText(toWidget(tick.elapsed));
}

void UpdateWindow::startDownload()
{
    update::FtpCredentialInputs inputs;
    inputs.useCredentials = credentialsCheckBox->isChecked();
    inputs.userName = fromWidget(userNameEdit->text());
    inputs.password = fromWidget(passwordEdit->text());
    m_session->startDownload(fromWidget(addressEdit->text()), inputs);
}

void UpdateWindow::continueDownload()
{
    m_session->continueDownload();
}

void UpdateWindow::pauseDownload()
{
    m_session->pauseDownload();
}

void UpdateWindow::stopDownload()
{
    m_session->stopDownload();
}

void UpdateWindow::done(int result)
{
    // However the window closes, nothing of the download may outlive it: a wait still on the
    // stack returns at once and lets the modal call come back.
    m_session->endAttempt();
    QDialog::done(result);
}

void runUpdateWindow(UpdateWindowOptions options)
{
    UpdateWindow window(std::move(options));
    window.exec();
}

} // namespace zentrap::gui
