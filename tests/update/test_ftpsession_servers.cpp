// The FTP session without a window against real servers on loopback: pyftpdlib (anonymous and
// a user with a password, one of them throttled so that a transfer can be paused) and vsftpd.

#include "pythonservers.h"
#include "sessiondriver.h"
#include "update/ftpsession.h"
#include "vsftpdserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>

#include <utility>

using namespace zentrap;
using namespace zentrap::update;
using test::client;
using test::server;
using Outcome = FtpSession::Outcome;

namespace {

constexpr qsizetype kArchiveSize = 3 * 1024 * 1024 + 12345;

QByteArray addressOf(const test::FtpServer& server, const QByteArray& credentials = {})
{
    return "ftp://" + credentials + "127.0.0.1:" + QByteArray::number(server.port()) + "/Zentrap.rar";
}

bool publish(const QString& path, const QByteArray& archive)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size();
}

// The byte count of the last "文件下载暂停在...bytes" line.
qint64 pausedAt(const QStringList& log)
{
    static const QRegularExpression pattern(QStringLiteral("文件下载暂停在(\\d+)bytes$"));
    qint64 at = -1;
    for (const QString& line : log) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            at = match.captured(1).toLongLong();
    }
    return at;
}

bool ended(const FtpSession& session, const test::SessionRecorder& recorder)
{
    return QTest::qWaitFor([&] { return !recorder.outcomes.isEmpty() && !session.isBusy(); }, 30000);
}

} // namespace

class TestFtpSessionServers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_archive = test::archiveBytes(kArchiveSize);
        QVERIFY2(m_fast.isRunning(), "pyftpdlib did not start");
        QVERIFY2(m_slow.isRunning(), "pyftpdlib did not start");
        QVERIFY(publish(m_fast.rootPath() + QStringLiteral("/Zentrap.rar"), m_archive));
        QVERIFY(publish(m_slow.rootPath() + QStringLiteral("/Zentrap.rar"), m_archive));
    }

    void anonymousPassiveDownload()
    {
        QTemporaryDir programDir;
        FtpSession session(test::sessionOptions(programDir.path()));
        test::SessionRecorder recorder(session);
        test::Watchdog watchdog(session);
        session.startDownload(addressOf(m_fast), {});
        QVERIFY(ended(session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QCOMPARE(test::sha256(test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"))),
                 test::sha256(m_archive));
        QCOMPARE(session.state().received, kArchiveSize);
        QCOMPARE(session.state().remoteSize, kArchiveSize);
        QCOMPARE(session.state().userName, QByteArray("anonymous"));
        QCOMPARE(recorder.boxes, QList<QByteArray>{});
        QCOMPARE(recorder.caption(), QStringLiteral("下载完毕"));
        const QString port = QString::number(m_fast.port());
        for (const QString& line :
             QStringList{client("正在连接 127.0.0.1:") + port, client("Socket 已经连接，等待欢迎信息"),
                         client("用户名 anonymous"), client("密码 *******"), client("登陆成功"), client("REST 100"),
                         server("该站点支持断点续传"), client("REST 0"), client("传输类型设为二进制数据"),
                         server("文件长度为") + QString::number(kArchiveSize) + QStringLiteral("bytes"),
                         client("请求下载/Zentrap.rar"), server("开始下载文件"), client("与站点断开连接")})
            QVERIFY2(recorder.has(line), qPrintable(line));
        QVERIFY(!recorder.has(server("有错误发生！")));
        QVERIFY(recorder.messages.isEmpty());
    }

    void credentialsFromTheAddress()
    {
        QTemporaryDir programDir;
        FtpSession session(test::sessionOptions(programDir.path()));
        test::SessionRecorder recorder(session);
        test::Watchdog watchdog(session);
        session.startDownload(addressOf(m_fast, "updater:s3cret@"), {});
        QVERIFY(ended(session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QCOMPARE(recorder.boxes, (QList<QByteArray>{"updater", "s3cret"}));
        QVERIFY(recorder.checked);
        QCOMPARE(session.state().host, QByteArray("127.0.0.1"));
        QCOMPARE(session.state().remotePath, QByteArray("/Zentrap.rar"));
        QVERIFY(recorder.has(client("用户名 updater")));
        QVERIFY(recorder.has(client("密码 ******")));
        QCOMPARE(test::sha256(test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"))),
                 test::sha256(m_archive));
    }

    // A greeting that never ends, already there when the session notices its connection is
    // made: that attempt fails like any protocol error, and the next one, to a proper greeting,
    // downloads.
    void endlessGreetingIsRetried()
    {
        test::FtpServer flooding(0, 1);
        QVERIFY2(flooding.isRunning(), "pyftpdlib did not start");
        QVERIFY(publish(flooding.rootPath() + QStringLiteral("/Zentrap.rar"), m_archive));
        QTemporaryDir programDir;
        FtpSession session(test::sessionOptions(programDir.path()));
        test::SessionRecorder recorder(session);
        test::Watchdog watchdog(session);
        // The first connection's greeting is in before the session's wait for the connection
        // takes its next turn (a server that answers faster than the program looks).
        auto* control = session.findChild<QTcpSocket*>(QStringLiteral("客户通信端"));
        QVERIFY(control);
        bool first = true;
        connect(control, &QTcpSocket::connected, this, [&] {
            if (!std::exchange(first, false))
                return;
            pollfd fd{int(control->socketDescriptor()), POLLIN, 0};
            ::poll(&fd, 1, 30000);
        });
        session.startDownload(addressOf(flooding), {});
        QVERIFY(ended(session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        const QStringList log = recorder.log;
        QCOMPARE(log.count(client("服务器应答过长，断开重连")), 1);
        QVERIFY(log.indexOf(client("等待5秒后重试")) > log.indexOf(client("服务器应答过长，断开重连")));
        QCOMPARE(log.count(client("Socket 已经连接，等待欢迎信息")), 2);
        QVERIFY(!log.contains(client("Socket 连接失败")));
        QCOMPARE(test::sha256(test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"))),
                 test::sha256(m_archive));
    }

    void wrongPasswordIsRetried()
    {
        QTemporaryDir programDir;
        FtpSession session(test::sessionOptions(programDir.path()));
        test::SessionRecorder recorder(session);
        test::Watchdog watchdog(session);
        recorder.onLine = [&](const QString&) {
            if (recorder.log.count(client("服务器拒绝登入")) == 2)
                session.stopDownload();
        };
        session.startDownload(addressOf(m_fast, "updater:wrong@"), {});
        QVERIFY(!watchdog.fired);
        const QStringList log = recorder.log;
        QVERIFY(log.indexOf(client("断开连接")) > log.indexOf(client("服务器拒绝登入")));
        QVERIFY(log.contains(client("等待5秒后重试")));
        QCOMPARE(log.count(client("Socket 已经连接，等待欢迎信息")), 2);
        QVERIFY(!QFileInfo::exists(programDir.path() + QStringLiteral("/Zentrap.rar")));
    }

    void pauseThenContinueResumes()
    {
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        FtpSession session(test::sessionOptions(programDir.path()));
        test::SessionRecorder recorder(session);
        test::Watchdog watchdog(session);
        session.startDownload(addressOf(m_slow), {});
        QVERIFY(QTest::qWaitFor([&] { return session.state().received > 300 * 1024; }, 20000));
        session.pauseDownload();
        QCOMPARE(recorder.caption(), QStringLiteral("暂停"));
        QCOMPARE(recorder.controls, (FtpControls{false, true, false, true}));
        const qint64 at = pausedAt(recorder.log);
        QVERIFY(at > 0 && at < kArchiveSize);
        // The part waits in the side file until the download is complete.
        QCOMPARE(QFileInfo(localPath + QStringLiteral(".part")).size(), at);
        QVERIFY(!QFileInfo::exists(localPath));
        QCOMPARE(session.state().received, at);

        session.continueDownload();
        QVERIFY(ended(session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(recorder.has(client("请求续传")));
        QCOMPARE(session.state().localSize, at);
        QCOMPARE(test::sha256(test::fileContent(localPath)), test::sha256(m_archive));
    }

    void pauseStopDownloadStartsAfresh()
    {
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        FtpSession session(test::sessionOptions(programDir.path()));
        test::SessionRecorder recorder(session);
        test::Watchdog watchdog(session);
        session.startDownload(addressOf(m_slow), {});
        QVERIFY(QTest::qWaitFor([&] { return session.state().received > 300 * 1024; }, 20000));
        session.pauseDownload();
        session.stopDownload();
        QCOMPARE(recorder.controls, (FtpControls{true, false, false, false}));
        QVERIFY(QFileInfo(localPath + QStringLiteral(".part")).size() > 0);

        // The new start empties the file: it holds only what came in since.
        session.startDownload(addressOf(m_slow), {});
        QVERIFY(!recorder.has(client("请求续传")));
        QCOMPARE(QFileInfo(localPath + QStringLiteral(".part")).size(), session.state().received);
        QVERIFY(ended(session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QCOMPARE(test::sha256(test::fileContent(localPath)), test::sha256(m_archive));
    }

    void unwritableArchive()
    {
        // A directory where the archive should go cannot be opened for writing, even by root.
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        QVERIFY(QDir().mkdir(localPath));
        FtpSession session(test::sessionOptions(programDir.path()));
        test::SessionRecorder recorder(session);
        test::Watchdog watchdog(session);
        session.startDownload(addressOf(m_fast), {});
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::Failed});
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].text, QStringLiteral("无法写入文件：") + localPath);
        QCOMPARE(recorder.messages[0].title, QStringLiteral("错误"));
        QVERIFY(!session.state().running);
        QCOMPARE(recorder.controls, (FtpControls{true, false, false, false}));
        QVERIFY(!recorder.has(client("请求下载/Zentrap.rar")));
        QVERIFY(!recorder.has(client("等待5秒后重试")));
        QVERIFY(recorder.caption() != QStringLiteral("下载完毕"));
    }

    // vsftpd answers the retrieval with 150 and 226 in quick succession. With the shipped reply
    // limit, a 150 missed among them would hold the dialogue until its wait timed out.
    void vsftpdDownloadEndsWithTheTransfer()
    {
        QTemporaryDir root;
        const QString archive = root.path() + QStringLiteral("/Zentrap.rar");
        const QByteArray bytes = test::archiveBytes(5 * 1024 * 1024, 11);
        QVERIFY(publish(archive, bytes));
        test::VsftpdServer vsftpd(root.path());
        QVERIFY2(vsftpd.isRunning(), "vsftpd did not start");
        QTemporaryDir programDir;
        FtpLimits shipped;
        shipped.timerIntervalMs = 100;
        for (int run = 0; run < 3; ++run) {
            FtpSession session(test::sessionOptions(programDir.path(), shipped));
            test::SessionRecorder recorder(session);
            test::Watchdog watchdog(session, 120000);
            session.startDownload(vsftpd.addressOf(archive), {});
            QVERIFY(!recorder.has(client("服务器超时，断开重连")));
            QVERIFY(recorder.has(server("开始下载文件")));
            QVERIFY(QTest::qWaitFor([&] { return !recorder.outcomes.isEmpty(); }, 20000));
            QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
            QVERIFY(!recorder.has(client("服务器超时，断开重连")));
            QCOMPARE(test::sha256(test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"))),
                     test::sha256(bytes));
        }
    }

private:
    QByteArray m_archive;
    test::FtpServer m_fast;
    test::FtpServer m_slow{1024 * 1024};
};

QTEST_GUILESS_MAIN(TestFtpSessionServers)
#include "test_ftpsession_servers.moc"
