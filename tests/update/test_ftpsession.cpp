// The FTP session without a window, against a scripted server: the faults and odd replies a
// real server will not produce on demand. Each test acts on what the session reports (its log
// lines, its signals), never on how much time has passed.

#include "scriptedftpserver.h"
#include "sessiondriver.h"
#include "update/ftpsession.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zentrap;
using namespace zentrap::update;
using test::client;
using test::server;
using Outcome = FtpSession::Outcome;

namespace {

constexpr qsizetype kArchiveSize = 200 * 1024 + 17;

std::optional<QByteArray> refusePassive(const QByteArray& verb, const QByteArray&)
{
    if (verb == "PASV")
        return QByteArray("550 Passive mode refused\r\n");
    return std::nullopt;
}

} // namespace

class TestFtpSession : public QObject {
    Q_OBJECT

private:
    QByteArray m_archive = test::archiveBytes(kArchiveSize);
    std::unique_ptr<test::ScriptedFtpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;

    QByteArray address() const
    {
        return "ftp://127.0.0.1:" + QByteArray::number(m_server->port()) + "/Zentrap.rar";
    }
    std::unique_ptr<FtpSession> newSession(FtpLimits limits = test::shortLimits())
    {
        return std::make_unique<FtpSession>(test::sessionOptions(m_dir->path(), limits));
    }
    QString localPath() const { return m_dir->path() + QStringLiteral("/Zentrap.rar"); }
    QString partPath() const { return localPath() + QStringLiteral(".part"); }
    QByteArray localFile() const { return test::fileContent(localPath()); }
    QByteArray partFile() const { return test::fileContent(partPath()); }
    // An archive of an earlier release that a failed download must leave as it is.
    QByteArray placePreviousArchive() const
    {
        const QByteArray previous = "the previous release " + test::archiveBytes(4096, 99);
        QFile file(localPath());
        return file.open(QIODevice::WriteOnly) && file.write(previous) == previous.size() ? previous : QByteArray();
    }

    // The transfer runs by events once startDownload has returned; this waits for its end.
    static bool ended(const FtpSession& session, const test::SessionRecorder& recorder)
    {
        return QTest::qWaitFor([&] { return !recorder.outcomes.isEmpty() && !session.isBusy(); }, 20000);
    }

    // Downloads the whole archive in one attempt and checks it.
    void expectCompleteDownload(FtpLimits limits = test::shortLimits())
    {
        auto session = newSession(limits);
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY2(ended(*session, recorder), qPrintable(recorder.log.join(QStringLiteral(" | "))));
        QVERIFY(!watchdog.fired);
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QCOMPARE(session->state().remoteSize, kArchiveSize);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QVERIFY(!recorder.has(client("服务器超时，断开重连")));
        QCOMPARE(m_server->connections, 1);
    }

private slots:
    void init()
    {
        m_server = std::make_unique<test::ScriptedFtpServer>(m_archive);
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    void passiveDownloadReportsEveryStep()
    {
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        QSignalSpy finished(session.get(), &FtpSession::finished);
        QSignalSpy sizes(session.get(), &FtpSession::sizeKnown);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(finished.wait(20000) || !finished.isEmpty());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].value<Outcome>(), Outcome::CompletePassive);
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes[0][0].toLongLong(), kArchiveSize);
        QCOMPARE(recorder.lastReceived, kArchiveSize);
        QCOMPARE(recorder.lastPercent, 100);
        QCOMPARE(recorder.captions.first(), QStringLiteral("连接状态：成功"));
        QCOMPARE(recorder.caption(), QStringLiteral("下载完毕"));
        QCOMPARE(recorder.controls, (FtpControls{true, false, false, false}));
        // The default address has no credentials and the check box is not checked.
        QCOMPARE(recorder.boxes, QList<QByteArray>{});
        const QString port = QString::number(m_server->port());
        QCOMPARE(recorder.log,
                 (QStringList{client("正在连接 127.0.0.1:") + port, client("Socket 已经连接，等待欢迎信息"),
                              client("用户名 anonymous"), client("密码 *******"), client("登陆成功"), client("REST 100"),
                              server("该站点支持断点续传"), client("REST 0"), client("传输类型设为二进制数据"),
                              server("文件长度为") + QString::number(kArchiveSize) + QStringLiteral("bytes"),
                              recorder.log.value(10), client("请求下载/Zentrap.rar"), server("开始下载文件"),
                              client("与站点断开连接")}));
        QVERIFY(recorder.log[10].startsWith(client("连接文件传输接口 127.0.0.1:")));
        QCOMPARE(m_server->commands, (QList<QByteArray>{"USER anonymous", "PASS guestly", "TYPE I", "REST 100",
                                                        "REST 0", "TYPE I", "SIZE /Zentrap.rar", "PASV",
                                                        "RETR /Zentrap.rar"}));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QVERIFY(!session->state().running);
    }

    void credentials_data()
    {
        QTest::addColumn<QByteArray>("credentials");
        QTest::addColumn<bool>("useBoxes");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QList<QByteArray>>("boxes");
        QTest::newRow("from the address") << QByteArray("me:pw@") << false << QByteArray("me") << QByteArray("pw")
                                          << QList<QByteArray>{"me", "pw"};
        QTest::newRow("from the boxes") << QByteArray() << true << QByteArray("box user")
                                        << QByteArray("box password")
                                        << QList<QByteArray>{"box user", "box password"};
        QTest::newRow("boxes not wanted") << QByteArray() << false << QByteArray("anonymous") << QByteArray("guestly")
                                          << QList<QByteArray>{};
    }

    void credentials()
    {
        QFETCH(QByteArray, credentials);
        QFETCH(bool, useBoxes);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload("  ftp://" + credentials + "127.0.0.1:" + QByteArray::number(m_server->port())
                                   + "/Zentrap.rar ",
                               FtpCredentialInputs{useBoxes, "box user", "box password"});
        QVERIFY(ended(*session, recorder));
        QVERIFY(m_server->commands.contains("USER " + user));
        QVERIFY(m_server->commands.contains("PASS " + password));
        QTEST(recorder.boxes, "boxes");
        QCOMPARE(recorder.checked, !credentials.isEmpty());
        QVERIFY(recorder.has(client("密码 ") + QString(password.size(), u'*')));
        QCOMPARE(session->state().localPath, localPath());
    }

    // The developer log tells every command and reply, the password only as "PASS ****".
    void passwordIsNeverLogged()
    {
        static QStringList messages;
        messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("zentrap.*=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { messages << message; });
        {
            auto session = newSession();
            test::SessionRecorder recorder(*session);
            test::Watchdog watchdog(*session);
            session->startDownload("ftp://me:Pa55-word@127.0.0.1:" + QByteArray::number(m_server->port())
                                       + "/Zentrap.rar",
                                   {});
            QVERIFY(ended(*session, recorder));
        }
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(m_server->commands.contains("PASS Pa55-word"));
        QVERIFY(messages.contains(QStringLiteral("-> PASS ****")));
        QVERIFY(messages.contains(QStringLiteral("-> USER me")));
        QVERIFY(messages.contains(QStringLiteral("<- 150 Opening BINARY mode data connection")));
        for (const QString& message : std::as_const(messages))
            QVERIFY2(!message.contains(QStringLiteral("Pa55-word")), qPrintable(message));
    }

    void userLoggedInWithoutPassword()
    {
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "USER")
                return QByteArray("230 Logged in\r\n");
            return std::nullopt;
        };
        expectCompleteDownload();
        QCOMPARE(m_server->commands.mid(0, 3), (QList<QByteArray>{"USER anonymous", "TYPE I", "REST 100"}));
    }

    void malformedAddressIsRefused_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("no scheme") << QByteArray("http://127.0.0.1/Zentrap.rar");
        QTest::newRow("ftp address inside a web address") << QByteArray("http://a/?u=ftp://127.0.0.1/Zentrap.rar");
        QTest::newRow("no path") << QByteArray("ftp://127.0.0.1");
        QTest::newRow("user without password") << QByteArray("ftp://me@127.0.0.1/Zentrap.rar");
        QTest::newRow("empty host") << QByteArray("ftp:///Zentrap.rar");
        QTest::newRow("empty host after credentials") << QByteArray("ftp://u:p@/Zentrap.rar");
    }

    void malformedAddressIsRefused()
    {
        QFETCH(QByteArray, address);
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        session->startDownload(address, {});
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].text, QStringLiteral("输入的网址不正确！"));
        QCOMPARE(recorder.messages[0].title, QStringLiteral("错误"));
        QVERIFY(recorder.log.isEmpty());
        QCOMPARE(session->controlSocket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(m_server->connections, 0);
    }

    void refusedConnection()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QByteArray port = QByteArray::number(closed.serverPort());
        closed.close();
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        session->startDownload("ftp://127.0.0.1:" + port + "/Zentrap.rar", {});
        QCOMPARE(recorder.log, (QStringList{client("正在连接 127.0.0.1:") + QString::fromLatin1(port),
                                            client("Socket 连接失败")}));
        QCOMPARE(recorder.captions, QStringList{QStringLiteral("连接状态：失败")});
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::Failed});
        QCOMPARE(recorder.controls, FtpControls{});
        QVERIFY(!session->state().running);
    }

    void refusedPassiveSwitchesToActive()
    {
        m_server->script = refusePassive;
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompleteActive});
        QVERIFY(session->activeDataServer->isListening());
        const quint16 port = session->activeDataServer->serverPort();
        // The advertised address is the one the control connection comes from.
        const QByteArray expected =
            "PORT 127,0,0,1," + QByteArray::number(port / 256) + ',' + QByteArray::number(port % 256);
        QVERIFY2(m_server->commands.contains(expected), m_server->commands.join(" | ").constData());
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QCOMPARE(session->state().activeClient, QByteArray("127.0.0.1"));
        QCOMPARE(recorder.controls, (FtpControls{true, false, false, false}));
        QCOMPARE(recorder.caption(), QStringLiteral("下载完毕"));
        QVERIFY(recorder.has(client("与站点断开连接")));
    }

    void foreignDataClientIsRefused()
    {
        m_server->script = refusePassive;
        m_server->foreignData = "FOREIGN BYTES";
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompleteActive});
        QVERIFY(recorder.has(client("拒绝来自 127.0.0.2 的数据连接")));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void restartWordMissingFreshAttemptGoesOn()
    {
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "REST")
                return QByteArray("350 Position accepted\r\n");
            return std::nullopt;
        };
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(recorder.has(server("该站点不支持断点续传")));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void restartRefusedInAsciiTypeIsProbedInBinary()
    {
        m_server->restartNeedsBinaryType = true;
        expectCompleteDownload();
        QCOMPARE(m_server->commands, (QList<QByteArray>{"USER anonymous", "PASS guestly", "TYPE I", "REST 100",
                                                        "REST 0", "TYPE I", "SIZE /Zentrap.rar", "PASV",
                                                        "RETR /Zentrap.rar"}));
    }

    void earlyDropIsIncompleteAndContinueResumes()
    {
        m_server->cutDataAfter = 1000;
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::Incomplete});
        QCOMPARE(recorder.caption(), QStringLiteral("下载未完成"));
        QVERIFY(recorder.has(client("文件下载不完整，已下载1000bytes")));
        QVERIFY(!recorder.has(client("与站点断开连接")));
        QCOMPARE(recorder.controls, (FtpControls{false, true, false, true}));
        QVERIFY(session->state().resumeRequested);
        QVERIFY(!session->state().running);
        // The part waits beside the archive's name, which it does not take.
        QCOMPARE(partFile(), m_archive.left(1000));
        QVERIFY(!QFileInfo::exists(localPath()));

        m_server->cutDataAfter = -1;
        recorder.outcomes.clear();
        session->continueDownload();
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(m_server->commands.contains("REST 1000"));
        QCOMPARE(session->state().localSize, 1000);
        QVERIFY(recorder.has(client("请求续传")));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QVERIFY(!QFileInfo::exists(partPath()));
    }

    void restartWordMissingResumingAttemptStops()
    {
        m_server->cutDataAfter = 1000;
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "REST")
                return QByteArray("350 Position accepted\r\n");
            return std::nullopt;
        };
        recorder.outcomes.clear();
        session->continueDownload();
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::Failed});
        QVERIFY(recorder.has(server("该站点不支持断点续传")));
        QCOMPARE(recorder.log.last(), client("断开连接"));
        QVERIFY(!session->state().running);
        QCOMPARE(m_server->connections, 2);
        // The resuming attempt ends at the probe: no size, data connection or retrieval follows.
        const QList<QByteArray> afterProbe = m_server->commands.mid(m_server->commands.lastIndexOf("REST 100") + 1);
        QVERIFY2(afterProbe.isEmpty() || afterProbe == QList<QByteArray>{"REST 0"},
                 m_server->commands.join(" | ").constData());
        QCOMPARE(partFile(), m_archive.left(1000));
    }

    void wrongLength()
    {
        m_server->cutDataAfter = 1000;
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        m_server->cutDataAfter = -1;
        m_server->file = m_archive.left(1000);
        recorder.outcomes.clear();
        session->continueDownload();
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::Failed});
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].text, QStringLiteral("文件长度不对或已经下载完成！"));
        QCOMPARE(recorder.messages[0].title, QStringLiteral("错误"));
        QVERIFY(!session->state().running);
        QCOMPARE(m_server->commands.count("RETR /Zentrap.rar"), 1);
        QCOMPARE(session->controlSocket->state(), QAbstractSocket::UnconnectedState);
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
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        const qsizetype rejected = recorder.log.indexOf(client("服务器拒绝登入"));
        QVERIFY(rejected > 0);
        QCOMPARE(recorder.log.mid(rejected, 5),
                 (QStringList{client("服务器拒绝登入"), server("530 Login incorrect\r\n"), client("断开连接"),
                              client("等待5秒后重试"), client("Socket 已经连接，等待欢迎信息")}));
        QCOMPARE(m_server->connections, 2);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void serviceUnavailableIsRetried()
    {
        m_server->greeting = [](int connection) {
            return QByteArray(connection == 1 ? "421 Too many users\r\n" : "220 ready\r\n");
        };
        auto session = newSession(test::shortLimits(60000));
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        // The 421 ends the wait at once, and is logged once.
        QCOMPARE(recorder.log.count(server("有错误发生！")), 1);
        QCOMPARE(recorder.log.count(server("421 Too many users\r\n")), 1);
        QVERIFY(!recorder.has(client("服务器超时，断开重连")));
        QCOMPARE(m_server->connections, 2);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void silentServerTimesOutAndRetries()
    {
        m_server->greeting = [](int) { return QByteArray(); };
        auto session = newSession(test::shortLimits(200, 50));
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        // Stop once the third connection stands: two time-outs and two retries lie behind.
        recorder.onLine = [&](const QString&) {
            if (recorder.log.count(client("Socket 已经连接，等待欢迎信息")) == 3)
                session->stopDownload();
        };
        session->startDownload(address(), {});
        QVERIFY(!watchdog.fired);
        QVERIFY(!session->isBusy());
        QCOMPARE(recorder.log.count(client("服务器超时，断开重连")), 2);
        QCOMPARE(recorder.log.count(client("等待5秒后重试")), 2);
        QCOMPARE(m_server->connections, 3);
        QVERIFY(m_server->commands.isEmpty());
        QCOMPARE(recorder.controls, (FtpControls{true, false, false, false}));
    }

    void stopDuringTheRetryPauseEndsIt()
    {
        m_server->greeting = [](int connection) {
            return QByteArray(connection == 1 ? "421 Too many users\r\n" : "220 ready\r\n");
        };
        // A pause long enough that only Stop can end it.
        auto session = newSession(test::shortLimits(3000, 600000));
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        recorder.onLine = [&](const QString& line) {
            if (line == client("等待5秒后重试"))
                QTimer::singleShot(0, session.get(), [&] { session->stopDownload(); });
        };
        session->startDownload(address(), {});
        QVERIFY(!watchdog.fired);
        QCOMPARE(recorder.log.last(), client("等待5秒后重试"));
        QCOMPARE(m_server->connections, 1);
    }

    void passiveAddressOfAnotherHostIsNotUsed()
    {
        m_server->passiveAddressFields = "10,0,0,5";
        expectCompleteDownload();
    }

    // An unusable 227 is no reply: the next one, if usable, is taken.
    void unusablePassiveReplyIsPassedOver_data()
    {
        QTest::addColumn<QByteArray>("unusable");
        QTest::newRow("port field out of range") << QByteArray("227 Entering Passive Mode (127,0,0,1,300,5)\r\n");
        QTest::newRow("port 0") << QByteArray("227 Entering Passive Mode (127,0,0,1,0,0)\r\n");
        QTest::newRow("five fields") << QByteArray("227 Entering Passive Mode (127,0,0,1,5)\r\n");
    }

    void unusablePassiveReplyIsPassedOver()
    {
        QFETCH(QByteArray, unusable);
        m_server->passiveReplyPrefix = unusable;
        auto session = newSession(test::shortLimits(60000));
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        const QStringList connects = recorder.log.filter(QStringLiteral("连接文件传输接口 "));
        QCOMPARE(connects.size(), 1);
        QVERIFY(!connects[0].endsWith(QStringLiteral(":0")));
        QVERIFY(!recorder.has(client("服务器超时，断开重连")));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void oddReplies_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("replies split across segments") << 0;
        QTest::newRow("several replies in one segment") << 1;
        QTest::newRow("20 KB reply line") << 2;
        QTest::newRow("NUL bytes in replies") << 3;
        QTest::newRow("multi-line replies with free lines, in pieces") << 4;
        QTest::newRow("150 and 226 in one segment") << 5;
    }

    // Each is a whole download in one attempt, with a reply limit so long that a reply the
    // session missed would show as a time-out instead of passing unnoticed.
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
                    return QByteArray("331 Password required\r\n");
                if (verb == "PASS")
                    return QByteArray("230-Welcome\r\n230 Logged in\r\n");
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
        case 4:
            m_server->splitReplies = true;
            m_server->greeting = [](int) {
                return QByteArray("220-Welcome\r\n Lines of free text\r\n331 is not the end\r\n220 ready\r\n");
            };
            m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
                if (verb == "PASS")
                    return QByteArray("230-Notice\r\n please read\r\n230 Logged in\r\n");
                return std::nullopt;
            };
            break;
        case 5:
            m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
                if (verb == "RETR")
                    return QByteArray("150 Opening BINARY mode data connection\r\n226 Transfer complete\r\n");
                return std::nullopt;
            };
            break;
        }
        expectCompleteDownload(test::shortLimits(60000));
    }

    void endlessReplyIsDroppedAndRetried()
    {
        // 1 MB of a greeting that never ends its line, then a proper server.
        m_server->greeting = [](int connection) -> QByteArray {
            return connection == 1 ? QByteArray("220-") + QByteArray(1 << 20, 'x') : QByteArray("220 ready\r\n");
        };
        auto session = newSession(test::shortLimits(60000));
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(ended(*session, recorder));
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        // Logged once, and the wait ended then instead of at its limit.
        QCOMPARE(recorder.log.count(client("服务器应答过长，断开重连")), 1);
        QVERIFY(!recorder.has(client("服务器超时，断开重连")));
        QCOMPARE(recorder.log.mid(2, 3), (QStringList{client("服务器应答过长，断开重连"), client("等待5秒后重试"),
                                                      client("Socket 已经连接，等待欢迎信息")}));
        QCOMPARE(m_server->connections, 2);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void hostileSizeIsUnknown_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("lowest 64-bit number") << QByteArray("213 -9223372036854775808\r\n");
        QTest::newRow("negative") << QByteArray("213 -1\r\n");
        QTest::newRow("too large") << QByteArray("213 99999999999999999999\r\n");
        QTest::newRow("not a number") << QByteArray("213 unknown\r\n");
    }

    void hostileSizeIsUnknown()
    {
        QFETCH(QByteArray, reply);
        m_server->script = [reply](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "SIZE")
                return reply;
            return std::nullopt;
        };
        m_server->holdData = true;
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QCOMPARE(session->state().remoteSize, 0);
        QCOMPARE(recorder.sizes, QList<qint64>{0});
        QVERIFY(recorder.has(server("文件长度为0bytes")));
        QCOMPARE(session->timerTick().speed, std::optional<QByteArray>("0k/s"));
        m_server->releaseData();
        QVERIFY(ended(*session, recorder));
        // With no size to hold it against, the transfer ends as the data connection does.
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QCOMPARE(recorder.lastPercent, 0);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void pauseAndStopWhileDataIsHeld()
    {
        m_server->holdData = true;
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY(recorder.has(server("开始下载文件")));
        QCOMPARE(recorder.controls, (FtpControls{false, false, true, true}));

        session->pauseDownload();
        QCOMPARE(recorder.caption(), QStringLiteral("暂停"));
        QCOMPARE(recorder.log.last(), client("文件下载暂停在0bytes"));
        // The timer goes on while paused.
        QCOMPARE(recorder.controls, (FtpControls{false, true, false, true}));
        QVERIFY(session->state().resumeRequested);
        QCOMPARE(session->controlSocket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(session->passiveDataSocket->state(), QAbstractSocket::UnconnectedState);

        QSignalSpy cleared(session.get(), &FtpSession::progressCleared);
        const QStringList captions = recorder.captions;
        const qsizetype lines = recorder.log.size();
        session->stopDownload();
        QCOMPARE(recorder.controls, (FtpControls{true, false, false, false}));
        QCOMPARE(cleared.size(), 1);
        // Stop writes no log line and leaves the caption as it is.
        QCOMPARE(recorder.captions, captions);
        QCOMPARE(recorder.log.size(), lines);
        QVERIFY(!session->state().resumeRequested);
        QVERIFY(recorder.outcomes.isEmpty());
    }

    void pauseInTheMiddleOfTheDialogueEndsIt_data()
    {
        QTest::addColumn<int>("unansweredType");
        QTest::newRow("switch to binary after login") << 1;
        QTest::newRow("type before the size") << 2;
    }

    void pauseInTheMiddleOfTheDialogueEndsIt()
    {
        // One TYPE I is never answered; Pause comes while the session waits for it.
        QFETCH(int, unansweredType);
        int types = 0;
        m_server->script = [&](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "TYPE" && ++types == unansweredType)
                return QByteArray();
            return std::nullopt;
        };
        auto session = newSession(test::shortLimits(60000));
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        bool paused = false;
        // The server has read the TYPE I it will not answer: the session now waits for the reply.
        connect(m_server.get(), &test::ScriptedFtpServer::commandReceived, session.get(), [&](const QByteArray& line) {
            if (line == "TYPE I" && m_server->commands.count("TYPE I") == unansweredType) {
                paused = true;
                session->pauseDownload();
            }
        });
        session->startDownload(address(), {});
        QVERIFY(paused);
        QVERIFY(!watchdog.fired);
        QCOMPARE(m_server->commands.last(), QByteArray("TYPE I"));
        QCOMPARE(m_server->commands.count("TYPE I"), unansweredType);
        QVERIFY(!QFileInfo::exists(localPath()));
        QCOMPARE(recorder.log.last(), client("文件下载暂停在0bytes"));
        QCOMPARE(m_server->connections, 1);
    }

    void completeDownloadReplacesThePreviousArchive()
    {
        QVERIFY(!placePreviousArchive().isEmpty());
        expectCompleteDownload();
        QVERIFY(!QFileInfo::exists(partPath()));
        QVERIFY(!QFileInfo(localPath()).isSymLink());
    }

    // What outside servers did to the download, each of which once replaced a good archive:
    // now the previous archive stays byte for byte, and nothing that came is reported complete.
    void faultsLeaveThePreviousArchive_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<qint64>("partBytes"); // -1: no side file is left
        QTest::newRow("500000 of 1048576 bytes, then 226")
            << 0 << Outcome::Incomplete << client("文件下载不完整，已下载500000bytes") << qint64(500000);
        QTest::newRow("disconnected after 300000 bytes")
            << 1 << Outcome::Incomplete << client("文件下载不完整，已下载300000bytes") << qint64(300000);
        QTest::newRow("SIZE 1000, then 50 MiB")
            << 2 << Outcome::Failed << client("收到的数据超过文件长度1000bytes，下载失败") << qint64(-1);
        QTest::newRow("SIZE junk, then no bytes")
            << 3 << Outcome::Incomplete << client("文件下载不完整，已下载0bytes") << qint64(0);
        QTest::newRow("whole file, then the connection closes without 226")
            << 4 << Outcome::Incomplete << client("文件下载不完整，已下载1048576bytes") << qint64(1048576);
    }

    void faultsLeaveThePreviousArchive()
    {
        QFETCH(int, fault);
        const QByteArray served = test::archiveBytes(fault == 2 ? 50 * 1024 * 1024 : 1048576, 5);
        m_server->file = served;
        switch (fault) {
        case 0:
            m_server->cutDataAfter = 500000;
            m_server->cutReply = "226 Transfer complete\r\n";
            break;
        case 1:
            m_server->cutDataAfter = 300000;
            m_server->dropControlAfterData = true;
            break;
        case 2:
        case 3:
            m_server->script = [fault](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
                if (verb == "SIZE")
                    return QByteArray(fault == 2 ? "213 1000\r\n" : "213 junk\r\n");
                return std::nullopt;
            };
            if (fault == 3)
                m_server->file.clear();
            break;
        case 4:
            m_server->dropControlAfterData = true;
            break;
        }
        const QByteArray previous = placePreviousArchive();
        QVERIFY(!previous.isEmpty());
        auto session = newSession();
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        session->startDownload(address(), {});
        QVERIFY2(ended(*session, recorder), qPrintable(recorder.log.join(QStringLiteral(" | "))));
        QTEST(recorder.outcomes.value(0), "outcome");
        QTEST(recorder.log.last(), "lastLine");
        QCOMPARE(localFile(), previous);
        QVERIFY(!QFileInfo(localPath()).isSymLink());
        QFETCH(qint64, partBytes);
        if (partBytes < 0) {
            QVERIFY(!QFileInfo::exists(partPath()));
            // Past the announced size the bytes stop counting at once.
            QVERIFY(session->state().received <= 1000);
            QCOMPARE(recorder.caption(), QStringLiteral("下载失败"));
            QCOMPARE(recorder.controls, (FtpControls{true, false, false, false}));
            QVERIFY(!session->state().resumeRequested);
        } else {
            QCOMPARE(partFile(), served.left(partBytes));
            QCOMPARE(recorder.caption(), QStringLiteral("下载未完成"));
        }
        QVERIFY(!recorder.has(client("与站点断开连接")));
    }

    // A link planted at either name is replaced, never written through.
    void symbolicLinksAreNotFollowed()
    {
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        const QString partTarget = elsewhere.filePath(QStringLiteral("part-target"));
        for (const QString& path : {target, partTarget}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("outside") == 7);
        }
        QVERIFY(QFile::link(target, localPath()));
        QVERIFY(QFile::link(partTarget, partPath()));
        expectCompleteDownload();
        QVERIFY(!QFileInfo(localPath()).isSymLink());
        QCOMPARE(test::fileContent(target), QByteArray("outside"));
        QCOMPARE(test::fileContent(partTarget), QByteArray("outside"));
        QVERIFY(!QFileInfo::exists(partPath()) && !QFileInfo(partPath()).isSymLink());
    }

    // Without a key a part left by an earlier run cannot be told from the start of another
    // release: the next run starts afresh, as it always did.
    void withoutKeyAnEarlierRunsPartIsNotResumed()
    {
        {
            QFile part(partPath());
            QVERIFY(part.open(QIODevice::WriteOnly) && part.write("left by an earlier run") > 0);
        }
        expectCompleteDownload();
        QVERIFY(!m_server->commands.contains("REST 22"));
    }

    void closingEndsEveryWait()
    {
        m_server->greeting = [](int) { return QByteArray(); };
        auto session = newSession(test::shortLimits(600000));
        test::SessionRecorder recorder(*session);
        test::Watchdog watchdog(*session);
        recorder.onLine = [&](const QString& line) {
            if (line == client("Socket 已经连接，等待欢迎信息"))
                QTimer::singleShot(0, session.get(), [&] { session->endAttempt(); });
        };
        session->startDownload(address(), {});
        QVERIFY(!watchdog.fired);
        QVERIFY(!session->isBusy());
        QCOMPARE(recorder.controls.timerRunning, false);
        QCOMPARE(session->controlSocket->state(), QAbstractSocket::UnconnectedState);
    }
};

QTEST_GUILESS_MAIN(TestFtpSession)
#include "test_ftpsession.moc"
