// The FTP client against a scripted server: the faults and odd replies a real server will not
// produce on demand.

#include "recordingdesktop.h"
#include "scriptedftpserver.h"
#include "gui/update/updatewindow.h"
#include "windowdriver.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zentrap;
using namespace zentrap::gui;
using namespace zentrap::update;
using test::client;
using test::server;

namespace {

constexpr qsizetype kArchiveSize = 200 * 1024 + 17;

bool finished(const UpdateWindow& window)
{
    return window.windowTitle() == QStringLiteral("下载完毕") && !window.isBusy();
}

} // namespace

class TestFtpFaults : public QObject {
    Q_OBJECT

private:
    QByteArray m_archive = test::archiveBytes(kArchiveSize);
    std::unique_ptr<test::ScriptedFtpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::RecordingDesktop> m_desktop;

    std::unique_ptr<UpdateWindow> openWindow(FtpLimits limits = test::shortLimits())
    {
        const QByteArray address = "ftp://127.0.0.1:" + QByteArray::number(m_server->port()) + "/Zentrap.rar";
        auto window = std::make_unique<UpdateWindow>(test::windowOptions(address, m_dir->path(), limits));
        return window;
    }

    QString localPath() const { return m_dir->path() + QStringLiteral("/Zentrap.rar"); }
    QByteArray localFile() const { return test::fileContent(localPath()); }

    // Runs a window until its download is complete.
    void expectCompleteDownload(FtpLimits limits = test::shortLimits())
    {
        auto window = openWindow(limits);
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return finished(*window); }, 25000));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QVERIFY(test::settle(*window));
    }

private slots:
    void init()
    {
        m_server = std::make_unique<test::ScriptedFtpServer>(m_archive);
        m_dir = std::make_unique<QTemporaryDir>();
        m_desktop = std::make_unique<test::RecordingDesktop>();
    }

    void cleanup()
    {
        m_desktop.reset();
        m_server.reset();
        m_dir.reset();
    }

    void refusedPassiveSwitchesToActive()
    {
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "PASV")
                return QByteArray("550 Passive mode refused\r\n");
            return std::nullopt;
        };
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return finished(*window); }, 25000));
        QVERIFY(window->下载接口2->isListening());
        const quint16 port = window->下载接口2->serverPort();
        // The advertised address is the one the control connection comes from.
        const QByteArray expected = "PORT 127,0,0,1," + QByteArray::number(port / 256) + ',' + QByteArray::number(port % 256);
        QVERIFY2(m_server->commands.contains(expected), m_server->commands.join(" | ").constData());
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QCOMPARE(window->state().activeClient, QByteArray("127.0.0.1"));
        // An active transfer leaves the window open.
        QVERIFY(window->isVisible());
        QVERIFY(window->result() != QDialog::Accepted);
        QVERIFY(window->按钮1->isEnabled());
        QVERIFY(!window->按钮3->isEnabled());
        QVERIFY(test::logHas(*window, client("与站点断开连接")));
        QVERIFY(test::settle(*window));
    }

    void foreignDataClientIsRefused()
    {
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "PASV")
                return QByteArray("550 Passive mode refused\r\n");
            return std::nullopt;
        };
        m_server->foreignData = "FOREIGN BYTES";
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return finished(*window); }, 25000));
        QVERIFY(test::logHas(*window, client("拒绝来自 127.0.0.2 的数据连接")));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QVERIFY(test::settle(*window));
    }

    void restartWordMissingFreshAttemptGoesOn()
    {
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "REST")
                return QByteArray("350 Position accepted\r\n");
            return std::nullopt;
        };
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 25000));
        QVERIFY(test::logHas(*window, server("该站点不支持断点续传")));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void restartRefusedInAsciiTypeIsProbedInBinary()
    {
        m_server->restartNeedsBinaryType = true;
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 25000));
        QCOMPARE(m_server->connections, 1);
        const QList<QByteArray> expected{"USER anonymous", "PASS guestly", "TYPE I", "REST 100", "REST 0",
                                         "TYPE I", "SIZE /Zentrap.rar", "PASV", "RETR /Zentrap.rar"};
        QCOMPARE(m_server->commands, expected);
        const QStringList log = test::logOf(*window);
        QVERIFY(!log.contains(server("有错误发生！")));
        // The switch to binary adds nothing to the log the user reads.
        const qsizetype loggedIn = log.indexOf(client("登陆成功"));
        QVERIFY(loggedIn >= 0);
        QCOMPARE(log.mid(loggedIn, 5), (QStringList{client("登陆成功"), client("REST 100"), server("该站点支持断点续传"),
                                                    client("REST 0"), client("传输类型设为二进制数据")}));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void earlyDropIsIncompleteAndContinueResumes()
    {
        m_server->cutDataAfter = 1000;
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("下载未完成") && !window->isBusy(); },
                                25000));
        QVERIFY(test::logHas(*window, client("文件下载不完整，已下载1000bytes")));
        QVERIFY(!test::logHas(*window, client("与站点断开连接")));
        QVERIFY(window->isVisible());
        QVERIFY(window->result() != QDialog::Accepted);
        QVERIFY(window->按钮2->isEnabled());
        QVERIFY(!window->按钮3->isEnabled());
        QVERIFY(window->state().resumeRequested);
        QVERIFY(!window->state().running);
        QCOMPARE(localFile(), m_archive.left(1000));

        m_server->cutDataAfter = -1;
        window->按钮2->click();
        QVERIFY(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 25000));
        QVERIFY(m_server->commands.contains("REST 1000"));
        QVERIFY(test::logHas(*window, client("请求续传")));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void restartWordMissingResumingAttemptStops()
    {
        m_server->cutDataAfter = 1000;
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("下载未完成") && !window->isBusy(); },
                                25000));
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "REST")
                return QByteArray("350 Position accepted\r\n");
            return std::nullopt;
        };
        window->按钮2->click();
        QVERIFY(QTest::qWaitFor([&] { return !window->isBusy(); }, 10000));
        QTest::qWait(200);
        QVERIFY(test::logHas(*window, server("该站点不支持断点续传")));
        QCOMPARE(test::logOf(*window).last(), client("断开连接"));
        QVERIFY(!window->state().running);
        QCOMPARE(m_server->connections, 2);
        // The resuming attempt ends at the probe: no size, data connection or retrieval follows.
        const QList<QByteArray> afterProbe = m_server->commands.mid(m_server->commands.lastIndexOf("REST 100") + 1);
        QVERIFY2(afterProbe.isEmpty() || afterProbe == QList<QByteArray>{"REST 0"},
                 m_server->commands.join(" | ").constData());
        QCOMPARE(localFile(), m_archive.left(1000));
    }

    void wrongLength()
    {
        m_server->cutDataAfter = 1000;
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("下载未完成") && !window->isBusy(); },
                                25000));
        m_server->cutDataAfter = -1;
        m_server->file = m_archive.left(1000);
        window->按钮2->click();
        QVERIFY(QTest::qWaitFor([&] { return !m_desktop->messages.isEmpty() && !window->isBusy(); }, 10000));
        QCOMPARE(m_desktop->messages[0].text, QStringLiteral("文件长度不对或已经下载完成！"));
        QCOMPARE(m_desktop->messages[0].title, QStringLiteral("错误"));
        QCOMPARE(m_desktop->messages[0].icon, gui::MessageIcon::Error);
        QVERIFY(!window->state().running);
        QCOMPARE(m_server->commands.count("RETR /Zentrap.rar"), 1);
        QTest::qWait(200);
        QCOMPARE(m_server->connections, 2);
    }

    void rejectedLoginIsRetried()
    {
        int passes = 0;
        m_server->script = [&](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "PASS" && ++passes == 1)
                return QByteArray("530 Login incorrect\r\n");
            return std::nullopt;
        };
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 25000));
        const QStringList log = test::logOf(*window);
        QVERIFY(log.contains(client("服务器拒绝登入")));
        QVERIFY(log.contains(server("530 Login incorrect\r\n")));
        QVERIFY(log.contains(client("断开连接")));
        QVERIFY(log.contains(client("等待5秒后重试")));
        QCOMPARE(m_server->connections, 2);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void serviceUnavailableIsRetried()
    {
        m_server->greeting = [](int connection) {
            return QByteArray(connection == 1 ? "421 Too many users\r\n" : "220 ready\r\n");
        };
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 25000));
        const QStringList log = test::logOf(*window);
        // A standing error is logged once for the reply, not on every pass of the wait.
        QCOMPARE(log.count(server("有错误发生！")), 1);
        QCOMPARE(log.count(server("421 Too many users\r\n")), 1);
        QCOMPARE(m_server->connections, 2);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void silentServerTimesOutAndRetries()
    {
        m_server->greeting = [](int) { return QByteArray(); };
        auto window = openWindow(test::shortLimits(200, 50));
        test::StopWhen stop(*window, [&] { return m_server->connections >= 3; });
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return stop.fired && !window->isBusy(); }, 25000));
        const QStringList log = test::logOf(*window);
        QVERIFY(log.count(client("服务器超时，断开重连")) >= 2);
        QVERIFY(log.count(client("等待5秒后重试")) >= 2);
        QVERIFY(log.count(client("Socket 已经连接，等待欢迎信息")) >= 3);
        QVERIFY(m_server->commands.isEmpty());
    }

    void passiveAddressOfAnotherHostIsNotUsed()
    {
        m_server->passiveAddressFields = "10,0,0,5";
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 25000));
        const QStringList connects = test::logOf(*window).filter(QStringLiteral("连接文件传输接口 "));
        QCOMPARE(connects.size(), 1);
        QVERIFY2(connects[0].startsWith(client("连接文件传输接口 127.0.0.1:")), qPrintable(connects[0]));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void passiveReplyOutOfRangeIsNotUsed()
    {
        int pasvs = 0;
        m_server->script = [&](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "PASV" && ++pasvs == 1)
                return QByteArray("227 Entering Passive Mode (127,0,0,1,300,5)\r\n");
            return std::nullopt;
        };
        auto window = openWindow(test::shortLimits(300, 50));
        test::Watchdog watchdog(*window, 20000);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 25000));
        const QStringList log = test::logOf(*window);
        QCOMPARE(log.filter(QStringLiteral("连接文件传输接口 ")).size(), 1);
        QVERIFY(log.indexOf(client("服务器超时，断开重连")) < log.indexOf(QRegularExpression(QStringLiteral(".*连接文件传输接口.*"))));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void oddReplies_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("replies split across segments") << 0;
        QTest::newRow("several replies in one segment") << 1;
        QTest::newRow("20 KB reply line") << 2;
        QTest::newRow("NUL bytes in replies") << 3;
    }

    void oddReplies()
    {
        QFETCH(int, variant);
        const QByteArray size = QByteArray::number(kArchiveSize);
        switch (variant) {
        case 0:
            m_server->splitReplies = true;
            break;
        case 1:
            m_server->greeting = [](int) { return QByteArray("220-Welcome\r\n220-to the\r\n220 scripted server\r\n"); };
            m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
                if (verb == "USER")
                    return QByteArray("331 Password required\r\n230 Logged in\r\n");
                return std::nullopt;
            };
            break;
        case 2:
            m_server->greeting = [](int) -> QByteArray { return "220 " + QByteArray(20 * 1024, 'x') + "\r\n"; };
            break;
        case 3:
            m_server->greeting = [](int) { return QByteArray("220 Hello\0world\r\n", 17); };
            m_server->script = [size](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
                if (verb == "SIZE")
                    return QByteArray("213 " + size + QByteArray("\0 junk\r\n", 8));
                return std::nullopt;
            };
            break;
        }
        auto window = openWindow();
        test::Watchdog watchdog(*window, 20000);
        window->show();
        const bool done = QTest::qWaitFor([&] { return window->result() == QDialog::Accepted && !window->isBusy(); }, 25000);
        QVERIFY2(done, qPrintable(test::logOf(*window).join(QStringLiteral(" | "))));
        QCOMPARE(window->state().remoteSize, kArchiveSize);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void pauseInTheMiddleOfTheDialogueEndsIt_data()
    {
        QTest::addColumn<int>("unansweredType");
        QTest::newRow("switch to binary after login") << 1;
        QTest::newRow("type before the size") << 2;
    }

    void pauseInTheMiddleOfTheDialogueEndsIt()
    {
        // One TYPE I is never answered; Pause comes while the client waits for it.
        QFETCH(int, unansweredType);
        int types = 0;
        m_server->script = [&](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "TYPE" && ++types == unansweredType)
                return QByteArray();
            return std::nullopt;
        };
        auto window = openWindow(test::shortLimits(10000, 50));
        QTimer presser;
        connect(&presser, &QTimer::timeout, window.get(), [&] {
            if (m_server->commands.count("TYPE I") == unansweredType) {
                presser.stop();
                window->按钮3->click();
            }
        });
        presser.start(5);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return !presser.isActive() && !window->isBusy(); }, 15000));
        QTest::qWait(200);
        QCOMPARE(m_server->commands.last(), QByteArray("TYPE I"));
        QCOMPARE(m_server->commands.count("TYPE I"), unansweredType);
        QVERIFY(!QFileInfo::exists(localPath()));
        QCOMPARE(test::logOf(*window).last(), client("文件下载暂停在0bytes"));
        QCOMPARE(m_server->connections, 1);
    }
};

QTEST_MAIN(TestFtpFaults)
#include "test_ftpfaults.moc"
