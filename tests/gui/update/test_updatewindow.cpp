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

UpdateWindowOptions idleOptions(const QByteArray& address = UpdateWindowOptions::defaultArchiveAddress())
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
        QCOMPARE(QByteArray(settings::ftpUser), QByteArray("xngo9970"));
        QCOMPARE(QByteArray(settings::ftpPassword), QByteArray("5739mirelk"));
    }

    void logKeepsTheLastHundredLines()
    {
        UpdateWindow window(idleOptions());
        window.logLine(gbk("第一"), true);
        for (int i = 2; i <= 100; ++i)
            window.logLine(QByteArray::number(i), false);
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
        const QByteArray port = QByteArray::number(closed.serverPort());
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
