// Downloads from a real FTP server (pyftpdlib) on loopback.

#include "pythonservers.h"
#include "recordingdesktop.h"
#include "gui/update/updatewindow.h"
#include "windowdriver.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrap;
using namespace zentrap::gui;
using namespace zentrap::update;

namespace {

constexpr qsizetype kArchiveSize = 3 * 1024 * 1024 + 12345;

QByteArray addressOf(const test::FtpServer& server, const QByteArray& credentials = {})
{
    return "ftp://" + credentials + "127.0.0.1:" + QByteArray::number(server.port()) + "/Zentrap.rar";
}

bool publish(const test::FtpServer& server, const QByteArray& archive)
{
    QFile file(server.rootPath() + QStringLiteral("/Zentrap.rar"));
    return file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size();
}

// The byte count of the last "文件下载暂停在...bytes" line.
qint64 pausedAt(const UpdateWindow& window)
{
    static const QRegularExpression pattern(QStringLiteral("文件下载暂停在(\\d+)bytes$"));
    qint64 at = -1;
    for (const QString& line : test::logOf(window)) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            at = match.captured(1).toLongLong();
    }
    return at;
}

} // namespace

class TestFtpDownload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_archive = test::archiveBytes(kArchiveSize);
        QVERIFY2(m_fast.isRunning(), "pyftpdlib did not start");
        QVERIFY2(m_slow.isRunning(), "pyftpdlib did not start");
        QVERIFY(publish(m_fast, m_archive));
        QVERIFY(publish(m_slow, m_archive));
    }

    void anonymousPassiveDownload()
    {
        test::RecordingDesktop desktop;
        QTemporaryDir programDir;
        UpdateWindow window(test::windowOptions(addressOf(m_fast), programDir.path()));
        test::Watchdog watchdog(window, 40000);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.result() == QDialog::Accepted; }, 20000));
        QVERIFY(test::settle(window));
        QVERIFY(window.isHidden());
        const QByteArray local = test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"));
        QCOMPARE(local.size(), m_archive.size());
        QCOMPARE(test::sha256(local), test::sha256(m_archive));
        QCOMPARE(window.windowTitle(), QStringLiteral("下载完毕"));
        QCOMPARE(window.state().received, kArchiveSize);
        QCOMPARE(window.state().remoteSize, kArchiveSize);
        QCOMPARE(window.state().userName, QByteArray("anonymous"));
        QVERIFY(window.编辑框2->text().isEmpty());
        QVERIFY(window.编辑框3->text().isEmpty());
        const QStringList log = test::logOf(window);
        const QString port = QString::number(m_fast.port());
        for (const QString& line :
             QStringList{test::client("正在连接 127.0.0.1:") + port, test::client("Socket 已经连接，等待欢迎信息"),
              test::client("用户名 anonymous"), test::client("密码 *******"), test::client("登陆成功"),
              test::client("REST 100"), test::server("该站点支持断点续传"), test::client("REST 0"),
              test::client("传输类型设为二进制数据"), test::server("文件长度为") + QString::number(kArchiveSize) + QStringLiteral("bytes"),
              test::client("请求下载/Zentrap.rar"), test::server("开始下载文件"), test::client("与站点断开连接")})
            QVERIFY2(log.contains(line), qPrintable(line));
        QVERIFY(log.indexOf(test::client("用户名 anonymous")) < log.indexOf(test::client("请求下载/Zentrap.rar")));
        QVERIFY(!log.contains(test::server("有错误发生！")));
        QVERIFY(desktop.messages.isEmpty());
    }

    void credentialsFromTheAddress()
    {
        test::RecordingDesktop desktop;
        QTemporaryDir programDir;
        UpdateWindow window(test::windowOptions(addressOf(m_fast, "updater:s3cret@"), programDir.path()));
        test::Watchdog watchdog(window, 40000);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.result() == QDialog::Accepted; }, 20000));
        QVERIFY(test::settle(window));
        QCOMPARE(window.编辑框2->text(), QStringLiteral("updater"));
        QCOMPARE(window.编辑框3->text(), QStringLiteral("s3cret"));
        QVERIFY(window.选择框1->isChecked());
        QCOMPARE(window.state().host, QByteArray("127.0.0.1"));
        QCOMPARE(window.state().remotePath, QByteArray("/Zentrap.rar"));
        QVERIFY(test::logHas(window, test::client("用户名 updater")));
        QVERIFY(test::logHas(window, test::client("密码 ******")));
        QCOMPARE(test::sha256(test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"))),
                 test::sha256(m_archive));
    }

    void wrongPasswordIsRetried()
    {
        test::RecordingDesktop desktop;
        QTemporaryDir programDir;
        UpdateWindow window(test::windowOptions(addressOf(m_fast, "updater:wrong@"), programDir.path()));
        test::StopWhen stop(window, [&] { return test::logOf(window).count(test::client("服务器拒绝登入")) >= 2; });
        test::Watchdog watchdog(window, 20000);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return stop.fired && !window.isBusy(); }, 25000));
        const QStringList log = test::logOf(window);
        QVERIFY(log.indexOf(test::client("断开连接")) > log.indexOf(test::client("服务器拒绝登入")));
        QVERIFY(log.contains(test::client("等待5秒后重试")));
        QVERIFY(log.count(test::client("Socket 已经连接，等待欢迎信息")) >= 2);
        QVERIFY(!QFileInfo::exists(programDir.path() + QStringLiteral("/Zentrap.rar")));
    }

    void pauseThenContinueResumes()
    {
        test::RecordingDesktop desktop;
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        UpdateWindow window(test::windowOptions(addressOf(m_slow), programDir.path()));
        test::Watchdog watchdog(window, 40000);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.state().received > 300 * 1024; }, 20000));
        window.按钮3->click();
        QCOMPARE(window.windowTitle(), QStringLiteral("暂停"));
        QVERIFY(window.按钮2->isEnabled());
        QVERIFY(!window.按钮3->isEnabled());
        QVERIFY(window.时钟1->isActive());
        const qint64 at = pausedAt(window);
        QVERIFY(at > 0 && at < kArchiveSize);
        QCOMPARE(QFileInfo(localPath).size(), at);
        QVERIFY(QTest::qWaitFor([&] { return !window.isBusy(); }, 5000));
        QTest::qWait(300); // nothing more arrives while paused
        QCOMPARE(window.state().received, at);

        window.按钮2->click();
        QVERIFY(QTest::qWaitFor([&] { return window.result() == QDialog::Accepted; }, 20000));
        QVERIFY(test::settle(window));
        QVERIFY(test::logHas(window, test::client("请求续传")));
        QCOMPARE(window.state().localSize, at);
        QCOMPARE(test::sha256(test::fileContent(localPath)), test::sha256(m_archive));
    }

    void pauseStopDownloadStartsAfresh()
    {
        test::RecordingDesktop desktop;
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        UpdateWindow window(test::windowOptions(addressOf(m_slow), programDir.path()));
        test::Watchdog watchdog(window, 40000);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.state().received > 300 * 1024; }, 20000));
        window.按钮3->click();
        window.按钮4->click();
        QVERIFY(window.按钮1->isEnabled());
        QVERIFY(!window.按钮2->isEnabled());
        QCOMPARE(window.进度条1->value(), 0);
        QVERIFY(!window.时钟1->isActive());
        QVERIFY(QFileInfo(localPath).size() > 0);
        QVERIFY(QTest::qWaitFor([&] { return !window.isBusy(); }, 5000));

        window.按钮1->click();
        QVERIFY(QTest::qWaitFor([&] { return window.state().received > 0 || window.result() == QDialog::Accepted; },
                                20000));
        // The file was emptied: what it holds now came in after the new start.
        QVERIFY(QFileInfo(localPath).size() <= window.state().received);
        QVERIFY(!test::logHas(window, test::client("请求续传")));
        QVERIFY(QTest::qWaitFor([&] { return window.result() == QDialog::Accepted; }, 20000));
        QVERIFY(test::settle(window));
        QCOMPARE(test::sha256(test::fileContent(localPath)), test::sha256(m_archive));
    }

    void unwritableArchive()
    {
        // A directory where the archive should go cannot be opened for writing, even by root.
        test::RecordingDesktop desktop;
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        QVERIFY(QDir().mkdir(localPath));
        UpdateWindow window(test::windowOptions(addressOf(m_fast), programDir.path()));
        test::Watchdog watchdog(window, 40000);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return !desktop.messages.isEmpty() && !window.isBusy(); }, 10000));
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages[0].text, QStringLiteral("无法写入文件：") + localPath);
        QCOMPARE(desktop.messages[0].title, QStringLiteral("错误"));
        QCOMPARE(desktop.messages[0].icon, gui::MessageIcon::Error);
        QVERIFY(!window.state().running);
        QVERIFY(window.result() != QDialog::Accepted);
        QVERIFY(window.按钮1->isEnabled());
        QVERIFY(!window.按钮3->isEnabled());
        QVERIFY(!test::logHas(window, test::client("请求下载/Zentrap.rar")));
        QVERIFY(!test::logHas(window, test::client("等待5秒后重试")));
        QVERIFY(window.windowTitle() != QStringLiteral("下载完毕"));
    }

private:
    QByteArray m_archive;
    test::FtpServer m_fast;
    test::FtpServer m_slow{1024 * 1024};
};

QTEST_MAIN(TestFtpDownload)
#include "test_ftpdownload.moc"
