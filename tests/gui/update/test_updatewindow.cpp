#include "recordingdesktop.h"
#include "gui/update/updatewindow.h"
#include "windowdriver.h"
#include "update/ftpreplyreader.h"

#include <zentrap/settings.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zentrap;
using namespace zentrap::gui;
using namespace zentrap::update;

namespace {

UpdateWindowOptions idleOptions(const Text& address = UpdateWindowOptions::defaultArchiveAddress())
{
    UpdateWindowOptions options = test::windowOptions(address, QDir::tempPath());
    options.startOnOpen = false;
    return options;
}

QString textOfWidget(QWidget* widget)
{
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return {};
}

} // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT

private slots:
    void windowItself()
    {
        UpdateWindow window(idleOptions());
        QCOMPARE(window.windowTitle(), QStringLiteral("Zentrap更新主程序"));
        QCOMPARE(window.size(), QSize(374, 253));
        QCOMPARE(window.progressTimer->isActive(), false);
        QCOMPARE(window.progressTimer->objectName(), QStringLiteral("时钟1"));
        QCOMPARE(window.session().controlSocket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(window.session().passiveDataSocket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(window.session().activeDataServer->isListening(), false);
        QCOMPARE(window.progressBar->minimum(), 0);
        QCOMPARE(window.progressBar->maximum(), 100);
        QCOMPARE(window.progressBar->value(), 0);
        QCOMPARE(window.logList->count(), 0);
        QCOMPARE(window.passwordEdit->echoMode(), QLineEdit::Password);
        QCOMPARE(window.passwordEdit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, window.passwordEdit),
                 int(u'*'));
        QCOMPARE(window.credentialsCheckBox->isChecked(), false);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        const QString window = QStringLiteral("更新窗口");
        auto row = [](const char* name, const QString& parent, QRect geometry, const QString& text, bool shown,
                      bool enabled) {
            QTest::newRow(name) << QString::fromUtf8(name) << parent << geometry << text << shown << enabled;
        };
        const QString g1 = QStringLiteral("分组框1"), g2 = QStringLiteral("分组框2"), g3 = QStringLiteral("分组框3");
        row("分组框1", window, {8, 8, 448, 48}, QStringLiteral("Zentrap更新程序"), true, true);
        row("编辑框1", g1, {8, 16, 432, 24}, QStringLiteral("ftp://") + QString::fromUtf8(settings::updateFtpHost)
                                                  + QStringLiteral("/Zentrap.rar"), false, true);
        row("按钮5", g1, {79, 19, 194, 25}, QStringLiteral("无法自动更新时请点此手动下载"), true, true);
        row("分组框2", window, {8, 64, 352, 112}, QStringLiteral("文件下载进度："), true, true);
        row("进度条1", g2, {8, 16, 336, 16}, QString(), true, true);
        row("标签3", g2, {8, 40, 56, 24}, QStringLiteral("文件长度："), true, true);
        row("标签1", g2, {64, 40, 88, 24}, QStringLiteral("0byte"), true, true);
        row("标签4", g2, {156, 40, 96, 24}, QStringLiteral("已下载的字节数："), true, true);
        row("标签2", g2, {256, 40, 88, 24}, QStringLiteral("0byte"), true, true);
        row("标签5", g2, {8, 72, 56, 24}, QStringLiteral("已用时："), true, true);
        row("标签6", g2, {56, 72, 64, 24}, QStringLiteral("00:00:00"), true, true);
        row("标签7", g2, {128, 72, 96, 24}, QStringLiteral("预计剩余时间："), true, true);
        row("标签8", g2, {216, 72, 64, 24}, QStringLiteral("00:00:00"), true, true);
        row("标签9", g2, {288, 72, 56, 24}, QStringLiteral("速度"), true, true);
        row("分组框3", window, {368, 64, 88, 152}, QString(), true, true);
        row("选择框1", g3, {8, 8, 72, 24}, QStringLiteral("需要验证"), false, true);
        row("标签10", g3, {8, 32, 64, 24}, QStringLiteral("用户名："), false, true);
        row("编辑框2", g3, {8, 56, 72, 24}, QString::fromUtf8(settings::ftpUser), false, false);
        row("标签11", g3, {8, 88, 64, 24}, QStringLiteral("密码："), false, true);
        row("编辑框3", g3, {8, 112, 72, 24}, QString::fromUtf8(settings::ftpPassword), false, false);
        row("按钮1", window, {16, 184, 80, 32}, QStringLiteral("下载(&D)"), true, true);
        row("按钮2", window, {104, 184, 80, 32}, QStringLiteral("继续(&C)"), true, false);
        row("按钮3", window, {192, 184, 80, 32}, QStringLiteral("暂停(&P)"), true, false);
        row("按钮4", window, {280, 184, 80, 32}, QStringLiteral("停止(&S)"), true, true);
        row("列表框1", window, {8, 224, 448, 120}, QString(), true, true);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        UpdateWindow window(idleOptions());
        window.show();
        auto* widget = window.findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(textOfWidget(widget), text);
        QCOMPARE(!widget->isHidden(), shown);
        QCOMPARE(widget->isEnabled(), enabled);
    }

    // Every step the session reports becomes one log line, worded and sided as the window
    // has always shown it. The session's own tests check when each step is taken.
    void stepsAreWorded_data()
    {
        using Step = FtpSession::Step;
        QTest::addColumn<FtpSession::Step>("step");
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QString>("line");
        auto row = [](const char* name, Step step, const QByteArray& detail, const QString& line) {
            QTest::newRow(name) << step << detail << line;
        };
        using test::client;
        using test::server;
        row("connecting", Step::Connecting, "127.0.0.1:21", client("正在连接 127.0.0.1:21"));
        row("connect failed", Step::ConnectFailed, {}, client("Socket 连接失败"));
        row("connected", Step::Connected, {}, client("Socket 已经连接，等待欢迎信息"));
        row("retry pending", Step::RetryPending, {}, client("等待5秒后重试"));
        row("user sent", Step::UserSent, "anonymous", client("用户名 anonymous"));
        row("password sent", Step::PasswordSent, "*******", client("密码 *******"));
        row("logged in", Step::LoggedIn, {}, client("登陆成功"));
        row("login refused", Step::LoginRefused, {}, client("服务器拒绝登入"));
        row("disconnected", Step::Disconnected, {}, client("断开连接"));
        row("resume probe", Step::ResumeProbeSent, {}, client("REST 100"));
        row("resume supported", Step::ResumeSupported, {}, server("该站点支持断点续传"));
        row("resume unsupported", Step::ResumeUnsupported, {}, server("该站点不支持断点续传"));
        row("resume probe withdrawn", Step::ResumeProbeWithdrawn, {}, client("REST 0"));
        row("binary type", Step::BinaryTypeRequested, {}, client("传输类型设为二进制数据"));
        row("file size", Step::FileSizeKnown, "204817", server("文件长度为204817bytes"));
        row("data connecting", Step::DataConnecting, "127.0.0.1:40001", client("连接文件传输接口 127.0.0.1:40001"));
        row("data connect failed", Step::DataConnectFailed, {}, client("与文件传输接口连接失败！"));
        row("resume requested", Step::ResumeRequested, {}, client("请求续传"));
        row("retrieval requested", Step::RetrievalRequested, "/Zentrap.rar", client("请求下载/Zentrap.rar"));
        row("transfer started", Step::TransferStarted, {}, server("开始下载文件"));
        row("server error", Step::ServerError, {}, server("有错误发生！"));
        row("server reply", Step::ServerReply, "530 Login incorrect\r\n", server("530 Login incorrect\r\n"));
        row("timed out", Step::TimedOut, {}, client("服务器超时，断开重连"));
        row("reply too long", Step::ReplyTooLong, {}, client("服务器应答过长，断开重连"));
        row("transfer confirmed", Step::TransferConfirmed, {}, server("文件下载完毕"));
        row("data connection rejected", Step::DataConnectionRejected, "127.0.0.2",
            client("拒绝来自 127.0.0.2 的数据连接"));
        row("transfer unconfirmed", Step::TransferUnconfirmed, {}, client("服务器未确认文件传输完毕"));
        row("completed", Step::Completed, {}, client("与站点断开连接"));
        row("incomplete", Step::Incomplete, "1000", client("文件下载不完整，已下载1000bytes"));
        row("oversized", Step::Oversized, "1000", client("收到的数据超过文件长度1000bytes，下载失败"));
        row("paused", Step::Paused, "0", client("文件下载暂停在0bytes"));
    }

    void stepsAreWorded()
    {
        QFETCH(FtpSession::Step, step);
        QFETCH(QByteArray, detail);
        UpdateWindow window(idleOptions());
        emit window.session().stepTaken(step, Text(detail));
        QFETCH(QString, line);
        QCOMPARE(test::logOf(window), QStringList{line});
    }

    // Each phase changes the caption, the buttons and the timer as it always did, and leaves
    // what it does not name as the phases before left it.
    void phasesSetCaptionButtonsAndTimer_data()
    {
        using Phase = FtpSession::Phase;
        QTest::addColumn<QList<FtpSession::Phase>>("phases");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<bool>>("buttons"); // download, continue, pause, timer running
        const QString idle = QStringLiteral("Zentrap更新主程序");
        QTest::newRow("connect failed") << QList<Phase>{Phase::ConnectFailed} << QStringLiteral("连接状态：失败")
                                        << QList<bool>{true, false, false, false};
        QTest::newRow("started") << QList<Phase>{Phase::Started} << idle << QList<bool>{false, false, true, true};
        QTest::newRow("connected") << QList<Phase>{Phase::Started, Phase::Connected} << QStringLiteral("连接状态：成功")
                                   << QList<bool>{false, false, true, true};
        QTest::newRow("completed") << QList<Phase>{Phase::Started, Phase::Connected, Phase::Completed}
                                   << QStringLiteral("下载完毕") << QList<bool>{true, false, false, false};
        // The timer goes on after an incomplete transfer and while paused.
        QTest::newRow("incomplete") << QList<Phase>{Phase::Started, Phase::Incomplete} << QStringLiteral("下载未完成")
                                    << QList<bool>{false, true, false, true};
        QTest::newRow("paused") << QList<Phase>{Phase::Started, Phase::Paused} << QStringLiteral("暂停")
                                << QList<bool>{false, true, false, true};
        QTest::newRow("resumed") << QList<Phase>{Phase::Started, Phase::Paused, Phase::Resumed} << QStringLiteral("暂停")
                                 << QList<bool>{false, false, true, true};
        QTest::newRow("failed") << QList<Phase>{Phase::Started, Phase::Paused, Phase::Failed}
                                << QStringLiteral("下载失败") << QList<bool>{true, false, false, false};
        // A write failure leaves Continue as it was.
        QTest::newRow("write failed") << QList<Phase>{Phase::Started, Phase::Paused, Phase::WriteFailed}
                                      << QStringLiteral("暂停") << QList<bool>{true, true, false, false};
        QTest::newRow("refused") << QList<Phase>{Phase::Started, Phase::Paused, Phase::Refused}
                                 << QStringLiteral("暂停") << QList<bool>{true, false, false, false};
        QTest::newRow("stopped") << QList<Phase>{Phase::Started, Phase::Paused, Phase::Stopped}
                                 << QStringLiteral("暂停") << QList<bool>{true, false, false, false};
        QTest::newRow("ended") << QList<Phase>{Phase::Started, Phase::Ended} << idle
                               << QList<bool>{false, false, true, false};
    }

    void phasesSetCaptionButtonsAndTimer()
    {
        QFETCH(QList<FtpSession::Phase>, phases);
        QFETCH(QList<bool>, buttons);
        UpdateWindow window(idleOptions());
        window.progressBar->setValue(40);
        for (FtpSession::Phase phase : phases)
            emit window.session().phaseChanged(phase);
        QTEST(window.windowTitle(), "caption");
        QCOMPARE((QList<bool>{window.downloadButton->isEnabled(), window.continueButton->isEnabled(),
                              window.pauseButton->isEnabled(), window.progressTimer->isActive()}),
                 buttons);
        // Only Stop takes the progress bar back to 0.
        QCOMPARE(window.progressBar->value(), phases.last() == FtpSession::Phase::Stopped ? 0 : 40);
        window.session().endAttempt();
    }

    void failuresAreShownAsErrors_data()
    {
        QTest::addColumn<FtpSession::Failure>("failure");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("bad address") << FtpSession::Failure::BadAddress << QString()
                                     << QStringLiteral("输入的网址不正确！");
        QTest::newRow("nothing to resume") << FtpSession::Failure::NothingToResume << QString()
                                           << QStringLiteral("文件长度不对或已经下载完成！");
        QTest::newRow("cannot write") << FtpSession::Failure::CannotWrite << QStringLiteral("/p/Zentrap.rar")
                                      << QStringLiteral("无法写入文件：/p/Zentrap.rar");
    }

    void failuresAreShownAsErrors()
    {
        QFETCH(FtpSession::Failure, failure);
        QFETCH(QString, detail);
        test::RecordingDesktop desktop;
        UpdateWindow window(idleOptions());
        emit window.session().failed(failure, detail);
        QCOMPARE(desktop.messages.size(), 1);
        QTEST(desktop.messages[0].text, "text");
        QCOMPARE(desktop.messages[0].title, QStringLiteral("错误"));
        QCOMPARE(desktop.messages[0].icon, gui::MessageIcon::Error);
    }

    void shippedDefaults()
    {
        const FtpLimits limits;
        QCOMPARE(limits.replyTimeoutMs, 30000);
        QCOMPARE(limits.connectTimeoutMs, 30000);
        QCOMPARE(limits.retryPauseMs, 5000);
        QCOMPARE(limits.timerIntervalMs, 1000);
        QCOMPARE(kActiveDataPort, quint16(19730));
        QCOMPARE(UpdateWindowOptions().activePort, quint16(19730));
        QCOMPARE(FtpSessionOptions().activePort, quint16(19730));
        QCOMPARE(FtpReplyReader::kDefaultLimit, 64 * 1024);
    }

    void logKeepsTheLastHundredLines()
    {
        UpdateWindow window(idleOptions());
        window.logLine(gbk("第一"), true);
        for (int i = 2; i <= 100; ++i)
            window.logLine(Text::number(i), false);
        QCOMPARE(window.logList->count(), 100);
        QCOMPARE(window.logList->item(0)->text(), QStringLiteral("服务器：  第一"));
        QCOMPARE(window.logList->item(99)->text(), QStringLiteral("客户端：  100"));
        window.logLine("101", false);
        QCOMPARE(window.logList->count(), 100);
        QCOMPARE(window.logList->item(0)->text(), QStringLiteral("客户端：  2"));
        QCOMPARE(window.logList->item(99)->text(), QStringLiteral("客户端：  101"));
        QCOMPARE(window.logList->currentRow(), 99);
    }

    void checkBoxEnablesTheCredentials()
    {
        UpdateWindow window(idleOptions());
        window.credentialsCheckBox->click();
        QVERIFY(window.userNameEdit->isEnabled());
        QVERIFY(window.passwordEdit->isEnabled());
        QCOMPARE(window.userNameEdit->palette().color(QPalette::Base), QColor(Qt::white));
        window.credentialsCheckBox->click();
        QVERIFY(!window.userNameEdit->isEnabled());
        QVERIFY(!window.passwordEdit->isEnabled());
    }

    void manualDownloadButtonOpensThePage()
    {
        test::RecordingDesktop desktop;
        UpdateWindow window(idleOptions());
        window.manualDownloadButton->click();
        QCOMPARE(desktop.openedUrls, QStringList{QString::fromUtf8(settings::manualDownloadPage)});
    }

    void rightClickSelectsTheAddress()
    {
        UpdateWindow window(idleOptions());
        window.show();
        window.addressEdit->show();
        QVERIFY(!window.addressEdit->hasSelectedText());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), window.addressEdit->mapToGlobal(QPointF(5, 5)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(window.addressEdit, &press);
        QCOMPARE(window.addressEdit->selectedText(), window.addressEdit->text());
    }

    void malformedAddressIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no scheme") << QStringLiteral("http://127.0.0.1/Zentrap.rar");
        QTest::newRow("no path") << QStringLiteral("ftp://127.0.0.1");
        QTest::newRow("user without password") << QStringLiteral("ftp://me@127.0.0.1/Zentrap.rar");
        QTest::newRow("bad port") << QStringLiteral("ftp://127.0.0.1:99999/Zentrap.rar");
    }

    void malformedAddressIsRefused()
    {
        QFETCH(QString, address);
        test::RecordingDesktop desktop;
        UpdateWindow window(idleOptions());
        window.addressEdit->setText(address);
        window.downloadButton->click();
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages[0].text, QStringLiteral("输入的网址不正确！"));
        QCOMPARE(desktop.messages[0].title, QStringLiteral("错误"));
        QCOMPARE(desktop.messages[0].icon, gui::MessageIcon::Error);
        QCOMPARE(window.logList->count(), 0);
        QCOMPARE(window.session().controlSocket->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(window.downloadButton->isEnabled());
    }

    void refusedConnection()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const Text port = Text::number(closed.serverPort());
        closed.close();
        test::RecordingDesktop desktop;
        UpdateWindow window(test::windowOptions("ftp://127.0.0.1:" + port + "/Zentrap.rar", QDir::tempPath()));
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.logList->count() == 2 && !window.isBusy(); }, 5000));
        QCOMPARE(test::logOf(window),
                 QStringList({test::client("正在连接 127.0.0.1:") + QString::fromLatin1(port),
                              test::client("Socket 连接失败")}));
        QCOMPARE(window.windowTitle(), QStringLiteral("连接状态：失败"));
        QVERIFY(window.downloadButton->isEnabled());
        QVERIFY(!window.pauseButton->isEnabled());
        QVERIFY(!window.progressTimer->isActive());
        QVERIFY(desktop.messages.isEmpty());
    }
};

QTEST_MAIN(TestUpdateWindow)
#include "test_updatewindow.moc"
