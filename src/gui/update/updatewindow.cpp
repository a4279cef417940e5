#include "gui/update/updatewindow.h"

#include "core/wait.h"
#include "gui/common/dialogs.h"
#include "platform/desktop.h"
#include "update/progresstext.h"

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
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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
    buildControls();
}

UpdateWindow::~UpdateWindow()
{
    endAttempt();
}

void UpdateWindow::buildControls()
{
    分组框1 = place<QGroupBox>(this, u"分组框1", 8, 8, 448, 48);
    分组框1->setTitle(ui("Zentrap更新程序"));
    编辑框1 = place<QLineEdit>(分组框1, u"编辑框1", 8, 16, 432, 24);
    编辑框1->setText(toWidget(m_options.address));
    编辑框1->hide();
    编辑框1->installEventFilter(this);
    按钮5 = place<QPushButton>(分组框1, u"按钮5", 79, 19, 194, 25);
    按钮5->setText(ui("无法自动更新时请点此手动下载"));

    分组框2 = place<QGroupBox>(this, u"分组框2", 8, 64, 352, 112);
    分组框2->setTitle(ui("文件下载进度："));
    进度条1 = place<QProgressBar>(分组框2, u"进度条1", 8, 16, 336, 16);
    进度条1->setRange(0, 100);
    进度条1->setValue(0);
    struct LabelSpec {
        QLabel** member;
        const char16_t* name;
        int x, y, width, height;
        const char* text;
    };
    const LabelSpec labels[] = {
        {&标签3, u"标签3", 8, 40, 56, 24, "文件长度："},  {&标签1, u"标签1", 64, 40, 88, 24, "0byte"},
        {&标签4, u"标签4", 156, 40, 96, 24, "已下载的字节数："}, {&标签2, u"标签2", 256, 40, 88, 24, "0byte"},
        {&标签5, u"标签5", 8, 72, 56, 24, "已用时："},    {&标签6, u"标签6", 56, 72, 64, 24, "00:00:00"},
        {&标签7, u"标签7", 128, 72, 96, 24, "预计剩余时间："}, {&标签8, u"标签8", 216, 72, 64, 24, "00:00:00"},
        {&标签9, u"标签9", 288, 72, 56, 24, "速度"},
    };
    for (const LabelSpec& spec : labels) {
        *spec.member = place<QLabel>(分组框2, spec.name, spec.x, spec.y, spec.width, spec.height);
        (*spec.member)->setText(ui(spec.text));
    }

    分组框3 = place<QGroupBox>(this, u"分组框3", 368, 64, 88, 152);
    选择框1 = place<QCheckBox>(分组框3, u"选择框1", 8, 8, 72, 24);
    选择框1->setText(ui("需要验证"));
    标签10 = place<QLabel>(分组框3, u"标签10", 8, 32, 64, 24);
    标签10->setText(ui("用户名："));
    编辑框2 = place<QLineEdit>(分组框3, u"编辑框2", 8, 56, 72, 24);
    编辑框2->setText(ui(settings::ftpUser));
    标签11 = place<QLabel>(分组框3, u"标签11", 8, 88, 64, 24);
    标签11->setText(ui("密码："));
    编辑框3 = place<QLineEdit>(分组框3, u"编辑框3", 8, 112, 72, 24);
    编辑框3->setText(ui(settings::ftpPassword));
    auto* starStyle = new StarPasswordStyle;
    starStyle->setParent(编辑框3);
    编辑框3->setStyle(starStyle);
    编辑框3->setEchoMode(QLineEdit::Password);
    for (QWidget* widget : {static_cast<QWidget*>(选择框1), static_cast<QWidget*>(标签10), static_cast<QWidget*>(编辑框2),
                            static_cast<QWidget*>(标签11), static_cast<QWidget*>(编辑框3)})
        widget->hide();
    编辑框2->setEnabled(false);
    编辑框3->setEnabled(false);

    按钮1 = place<QPushButton>(this, u"按钮1", 16, 184, 80, 32);
    按钮1->setText(ui("下载(&D)"));
    按钮2 = place<QPushButton>(this, u"按钮2", 104, 184, 80, 32);
    按钮2->setText(ui("继续(&C)"));
    按钮2->setEnabled(false);
    按钮3 = place<QPushButton>(this, u"按钮3", 192, 184, 80, 32);
    按钮3->setText(ui("暂停(&P)"));
    按钮3->setEnabled(false);
    按钮4 = place<QPushButton>(this, u"按钮4", 280, 184, 80, 32);
    按钮4->setText(ui("停止(&S)"));
    for (QPushButton* button : {按钮1, 按钮2, 按钮3, 按钮4, 按钮5})
        button->setAutoDefault(false);

    列表框1 = place<QListWidget>(this, u"列表框1", 8, 224, 448, 120);

    时钟1 = new QTimer(this);
    时钟1->setObjectName(QStringLiteral("时钟1"));
    客户通信端 = new QTcpSocket(this);
    客户通信端->setObjectName(QStringLiteral("客户通信端"));
    下载接口1 = new QTcpSocket(this);
    下载接口1->setObjectName(QStringLiteral("下载接口1"));
    下载接口2 = new QTcpServer(this);
    下载接口2->setObjectName(QStringLiteral("下载接口2"));

    connect(按钮1, &QPushButton::clicked, this, &UpdateWindow::startDownload);
    connect(按钮2, &QPushButton::clicked, this, &UpdateWindow::continueDownload);
    connect(按钮3, &QPushButton::clicked, this, &UpdateWindow::pauseDownload);
    connect(按钮4, &QPushButton::clicked, this, &UpdateWindow::stopDownload);
    connect(按钮5, &QPushButton::clicked, this,
            [] { platform::desktop().openUrl(QString::fromUtf8(settings::manualDownloadPage)); });
    connect(选择框1, &QCheckBox::clicked, this, &UpdateWindow::onCheckBoxClicked);
    connect(时钟1, &QTimer::timeout, this, &UpdateWindow::onTimerTick);

    connect(客户通信端, &QTcpSocket::readyRead, this, &UpdateWindow::onControlData);
    connect(客户通信端, &QTcpSocket::disconnected, this, &UpdateWindow::onControlClosed);
    connect(下载接口1, &QTcpSocket::readyRead, this, &UpdateWindow::onPassiveData);
    connect(下载接口1, &QTcpSocket::disconnected, this, &UpdateWindow::onPassiveClosed);
    connect(下载接口2, &QTcpServer::newConnection, this, &UpdateWindow::onActiveClientConnected);
    for (QTcpSocket* socket : {客户通信端, 下载接口1}) {
        connect(socket, &QTcpSocket::connected, this, &UpdateWindow::wake);
        connect(socket, &QTcpSocket::errorOccurred, this, &UpdateWindow::wake);
    }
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
    if (watched == 编辑框1 && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        编辑框1->selectAll();
    return QDialog::eventFilter(watched, event);
}

void UpdateWindow::logLine(const Text& text, bool fromServer)
{
    const Text line = gbk(fromServer ? "服务器：  " : "客户端：  ") + text;
    列表框1->addItem(toWidget(line));
    列表框1->setCurrentRow(列表框1->count() - 1);
    if (列表框1->count() > 100)
        delete 列表框1->takeItem(0);
}

void UpdateWindow::onCheckBoxClicked()
{
    const bool checked = 选择框1->isChecked();
    for (QLineEdit* box : {编辑框2, 编辑框3}) {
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

void UpdateWindow::refreshProgress()
{
    const int percent = percentage(m_state.received, m_state.remoteSize);
    进度条1->setValue(percent);
    setWindowTitle(toWidget(gbk("下载中...") + Text::number(percent) + "%"));
    标签2->setText(toWidget(Text::number(m_state.received) + "byte"));
}

void UpdateWindow::onTimerTick()
{
    qint64 delta = 0;
    if (m_state.running) {
        if (m_state.lastReceived == 0) {
            标签9->setText(QStringLiteral("0k/s"));
        } else {
            // After Stop and a new Download the count starts again below the previous tick's.
            delta = std::max<qint64>(m_state.received - m_state.lastReceived, 0);
            标签9->setText(toWidget(speedText(delta)));
        }
        m_state.lastReceived = m_state.received;
        if (delta != 0)
            标签8->setText(toWidget(formatDuration((m_state.remoteSize - m_state.received) / delta)));
    }
    标签6->setText(toWidget(formatDuration((nowMs() - m_state.startTick) / 1000)));
}

void UpdateWindow::pauseDownload()
{
    disconnectControl();
    dropDataConnections();
    m_state.running = false;
    m_state.resumeRequested = true;
    setWindowTitle(ui("暂停"));
    logLine(gbk("文件下载暂停在") + Text::number(m_state.received) + "bytes", false);
    按钮2->setEnabled(true);
    按钮3->setEnabled(false);
    m_archive.close();
    wake();
}

void UpdateWindow::stopDownload()
{
    m_state.running = false;
    按钮1->setEnabled(true);
    按钮2->setEnabled(false);
    按钮3->setEnabled(false);
    disconnectControl();
    dropDataConnections();
    进度条1->setValue(0);
    时钟1->stop();
    m_archive.close();
    m_state.resumeRequested = false;
    wake();
}

void UpdateWindow::done(int result)
{
    // However the window closes, nothing of the download may outlive it: a wait still on the
    // stack returns at once and lets the modal call come back.
    endAttempt();
    QDialog::done(result);
}

void runUpdateWindow(UpdateWindowOptions options)
{
    UpdateWindow window(std::move(options));
    window.exec();
}

} // namespace zentrap::gui
