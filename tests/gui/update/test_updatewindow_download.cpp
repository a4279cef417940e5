// The update window over its session, against a scripted FTP server: the captions, labels,
// progress bar, timer display and buttons that the session's signals drive, and closing the
// window in the middle of a download. The protocol itself is tested without a window in
// tests/update.

#include "minisigntool.h"
#include "recordingdesktop.h"
#include "scriptedftpsite.h"
#include "windowdriver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zentrap;
using namespace zentrap::gui;
using namespace zentrap::update;
using test::client;
using test::server;

namespace {

constexpr qsizetype kArchiveSize = 200 * 1024 + 17;

} // namespace

class TestUpdateWindowDownload : public QObject {
    Q_OBJECT

private:
    QByteArray m_archive = test::archiveBytes(kArchiveSize);
    std::unique_ptr<test::ScriptedFtpSite> m_site;
    test::ScriptedFtpServer* m_server = nullptr;

    Text address(const Text& credentials = {}) const { return m_site->address(credentials); }
    std::unique_ptr<UpdateWindow> openWindow(const Text& address, FtpLimits limits = test::shortLimits())
    {
        return std::make_unique<UpdateWindow>(test::windowOptions(address, m_site->directory(), limits));
    }
    QString localPath() const { return m_site->localPath(); }

private slots:
    void init()
    {
        m_site = std::make_unique<test::ScriptedFtpSite>(m_archive);
        m_server = &m_site->server;
    }

    void cleanup()
    {
        m_server = nullptr;
        m_site.reset();
    }

    void passiveDownloadShowsItsProgressAndCloses()
    {
        test::RecordingDesktop desktop;
        auto window = openWindow(address());
        QStringList captions;
        connect(window.get(), &QWidget::windowTitleChanged, this, [&](const QString& title) { captions << title; });
        test::Watchdog watchdog(window->session());
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 20000));
        QVERIFY(!watchdog.fired);
        QVERIFY(window->isHidden());
        QCOMPARE(captions.first(), QStringLiteral("连接状态：成功"));
        QVERIFY(captions.contains(QStringLiteral("下载中...100%")));
        QCOMPARE(captions.last(), QStringLiteral("下载完毕"));
        const QString size = QString::number(kArchiveSize) + QStringLiteral("byte");
        QCOMPARE(window->fileSizeLabel->text(), size);
        QCOMPARE(window->receivedLabel->text(), size);
        QCOMPARE(window->progressBar->value(), 100);
        QVERIFY(window->downloadButton->isEnabled());
        QVERIFY(!window->continueButton->isEnabled());
        QVERIFY(!window->pauseButton->isEnabled());
        QVERIFY(!window->progressTimer->isActive());
        QVERIFY(window->userNameEdit->text().isEmpty());
        QVERIFY(window->passwordEdit->text().isEmpty());
        const QStringList log = test::logOf(*window);
        const QString port = QString::number(m_server->port());
        QCOMPARE(log,
                 (QStringList{client("正在连接 127.0.0.1:") + port, client("Socket 已经连接，等待欢迎信息"),
                              client("用户名 anonymous"), client("密码 *******"), client("登陆成功"), client("REST 100"),
                              server("该站点支持断点续传"), client("REST 0"), client("传输类型设为二进制数据"),
                              server("文件长度为") + QString::number(kArchiveSize) + QStringLiteral("bytes"),
                              log.value(10), client("请求下载/Zentrap.rar"), server("开始下载文件"),
                              client("与站点断开连接")}));
        QVERIFY(log[10].startsWith(client("连接文件传输接口 127.0.0.1:")));
        QCOMPARE(window->logList->currentRow(), log.size() - 1);
        QCOMPARE(test::sha256(test::fileContent(localPath())), test::sha256(m_archive));
        QVERIFY(desktop.messages.isEmpty());
    }

    void activeDownloadLeavesTheWindowOpen()
    {
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "PASV")
                return QByteArray("550 Passive mode refused\r\n");
            return std::nullopt;
        };
        auto window = openWindow(address());
        test::Watchdog watchdog(window->session());
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("下载完毕") && !window->isBusy(); },
                                20000));
        QVERIFY(window->isVisible());
        QVERIFY(window->result() != QDialog::Accepted);
        QVERIFY(window->downloadButton->isEnabled());
        QVERIFY(!window->pauseButton->isEnabled());
        QCOMPARE(test::sha256(test::fileContent(localPath())), test::sha256(m_archive));
    }

    void credentialBoxes_data()
    {
        QTest::addColumn<QByteArray>("credentials");
        QTest::addColumn<bool>("checkBox");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("boxUser");
        QTest::addColumn<bool>("checked");
        QTest::newRow("from the address") << QByteArray("me:pw@") << false << QByteArray("me") << QStringLiteral("me")
                                          << true;
        QTest::newRow("from the boxes") << QByteArray() << true << QByteArray("typed") << QStringLiteral("typed")
                                        << true;
        QTest::newRow("anonymous") << QByteArray() << false << QByteArray("anonymous") << QString() << false;
    }

    void credentialBoxes()
    {
        QFETCH(QByteArray, credentials);
        QFETCH(bool, checkBox);
        UpdateWindowOptions options = test::windowOptions(address(Text(credentials)), m_site->directory());
        options.startOnOpen = false;
        UpdateWindow window(options);
        if (checkBox) {
            window.credentialsCheckBox->click();
            window.userNameEdit->setText(QStringLiteral("typed"));
            window.passwordEdit->setText(QStringLiteral("secret"));
        }
        test::Watchdog watchdog(window.session());
        window.show();
        window.downloadButton->click();
        QVERIFY(QTest::qWaitFor([&] { return window.result() == QDialog::Accepted && !window.isBusy(); }, 20000));
        QFETCH(QByteArray, user);
        QVERIFY(m_server->commands.contains("USER " + user));
        QTEST(window.userNameEdit->text(), "boxUser");
        QTEST(window.credentialsCheckBox->isChecked(), "checked");
    }

    void buttonsAndTimerDuringATransfer()
    {
        m_server->holdData = true;
        FtpLimits limits = test::shortLimits();
        limits.timerIntervalMs = 10;
        auto window = openWindow(address(), limits);
        test::Watchdog watchdog(window->session());
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return test::logHas(*window, server("开始下载文件")) && !window->isBusy(); },
                                20000));
        QVERIFY(!window->downloadButton->isEnabled());
        QVERIFY(!window->continueButton->isEnabled());
        QVERIFY(window->pauseButton->isEnabled());
        QVERIFY(window->stopButton->isEnabled());
        QVERIFY(window->progressTimer->isActive());
        // The timer display: the speed of the last tick, the time since the connect.
        QVERIFY(QTest::qWaitFor([&] { return window->speedLabel->text() == QStringLiteral("0k/s"); }, 20000));
        static const QRegularExpression duration(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY(duration.match(window->elapsedLabel->text()).hasMatch());

        window->pauseButton->click();
        QCOMPARE(window->windowTitle(), QStringLiteral("暂停"));
        QVERIFY(window->continueButton->isEnabled());
        QVERIFY(!window->pauseButton->isEnabled());
        QVERIFY(window->progressTimer->isActive());
        QCOMPARE(test::logOf(*window).last(), client("文件下载暂停在0bytes"));

        const int lines = window->logList->count();
        window->stopButton->click();
        QVERIFY(window->downloadButton->isEnabled());
        QVERIFY(!window->continueButton->isEnabled());
        QVERIFY(!window->pauseButton->isEnabled());
        QCOMPARE(window->progressBar->value(), 0);
        QVERIFY(!window->progressTimer->isActive());
        QCOMPARE(window->windowTitle(), QStringLiteral("暂停"));
        QCOMPARE(window->logList->count(), lines);
    }

    // With the build's key, an archive whose signature fails is refused in so many words: the
    // window stays, says why, and the previous archive is still there.
    void refusedArchiveIsShown_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no signature on the page") << 0 << QStringLiteral("更新页面没有提供签名");
        QTest::newRow("signed for another version") << 1 << QStringLiteral("签名不是为此版本所做");
        QTest::newRow("legacy signature") << 2 << QStringLiteral("旧式签名不被接受");
        QTest::newRow("archive changed after signing") << 3 << QStringLiteral("文件内容与签名不符");
    }

    void refusedArchiveIsShown()
    {
        QFETCH(int, variant);
        test::MinisignKeyPair key;
        QVERIFY(key.isValid());
        update::ArchiveTrust trust{.publicKey = key.publicKeyLine(), .version = "2", .signature = {}};
        if (variant == 1)
            trust.signature = key.signBytes(m_archive, "zentrap-version:3");
        else if (variant == 2)
            trust.signature = key.signBytes(m_archive, "zentrap-version:2", true);
        else if (variant == 3)
            trust.signature = key.signBytes(m_archive.left(kArchiveSize - 1), "zentrap-version:2");
        {
            QFile previous(localPath());
            QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write("previous release") == 16);
        }
        test::RecordingDesktop desktop;
        UpdateWindow window(test::windowOptions(address(), m_site->directory(), test::shortLimits(), trust));
        test::Watchdog watchdog(window.session());
        window.show();
        QFETCH(QString, reason);
        QVERIFY(QTest::qWaitFor(
            [&] { return window.windowTitle() == QStringLiteral("更新包被拒绝：") + reason && !window.isBusy(); }, 20000));
        QVERIFY(!watchdog.fired);
        QCOMPARE(test::logOf(window).last(),
                 client("下载的更新包未通过签名验证（") + reason + QStringLiteral("），已删除，原有文件未改动"));
        QVERIFY(window.isVisible());
        QVERIFY(window.result() != QDialog::Accepted);
        QVERIFY(window.downloadButton->isEnabled());
        QVERIFY(!window.continueButton->isEnabled());
        QVERIFY(!window.pauseButton->isEnabled());
        QVERIFY(!window.progressTimer->isActive());
        QCOMPARE(test::fileContent(localPath()), QByteArray("previous release"));
        QVERIFY(!QFile::exists(localPath() + QStringLiteral(".part")));
        QVERIFY(desktop.messages.isEmpty());
    }

    void trustedArchiveClosesTheWindow()
    {
        test::MinisignKeyPair key;
        QVERIFY(key.isValid());
        const update::ArchiveTrust trust{.publicKey = key.publicKeyLine(),
                                         .version = "2",
                                         .signature = key.signBytes(m_archive, "zentrap-version:2 file:Zentrap.rar")};
        UpdateWindow window(test::windowOptions(address(), m_site->directory(), test::shortLimits(), trust));
        test::Watchdog watchdog(window.session());
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.result() == QDialog::Accepted && !window.isBusy(); }, 20000));
        QCOMPARE(window.windowTitle(), QStringLiteral("下载完毕"));
        QCOMPARE(test::sha256(test::fileContent(localPath())), test::sha256(m_archive));
    }

    void closingMidDownloadReturnsAtOnce()
    {
        // A server that never greets, and a reply limit no test would wait out.
        m_server->greeting = [](int) { return QByteArray(); };
        auto window = openWindow(address(), test::shortLimits(600000));
        test::Watchdog watchdog(window->session());
        connect(&window->session(), &FtpSession::stepTaken, window.get(), [&](FtpSession::Step step) {
            if (step == FtpSession::Step::Connected)
                QTimer::singleShot(0, window.get(), [&] { window->reject(); });
        });
        QCOMPARE(window->exec(), int(QDialog::Rejected));
        QVERIFY(!watchdog.fired);
        QVERIFY(!window->isBusy());
        QVERIFY(!test::logHas(*window, client("服务器超时，断开重连")));
        QVERIFY(!window->state().running);
        QCOMPARE(window->session().controlSocket->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!window->progressTimer->isActive());
    }
};

QTEST_MAIN(TestUpdateWindowDownload)
#include "test_updatewindow_download.moc"
