// The FTP session without a window, against a scripted server: the faults and odd replies a
// real server will not produce on demand. Each test acts on what the session reports (its log
// lines, its signals), never on how much time has passed.

#include "scriptedftpsite.h"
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
using test::step;
using Outcome = FtpSession::Outcome;
using Step = FtpSession::Step;
using Phase = FtpSession::Phase;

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
    std::unique_ptr<test::ScriptedFtpSite> m_site;
    test::ScriptedFtpServer* m_server = nullptr;

    Text address() const { return m_site->address(); }
    QString localPath() const { return m_site->localPath(); }
    QString partPath() const { return m_site->partPath(); }
    QByteArray localFile() const { return m_site->localFile(); }
    QByteArray partFile() const { return m_site->partFile(); }
    // An archive of an earlier release that a failed download must leave as it is.
    QByteArray placePreviousArchive() const
    {
        const QByteArray previous = "the previous release " + test::archiveBytes(4096, 99);
        QFile file(localPath());
        return file.open(QIODevice::WriteOnly) && file.write(previous) == previous.size() ? previous : QByteArray();
    }

    // Downloads the whole archive in one attempt and checks it.
    void expectCompleteDownload(FtpLimits limits = test::shortLimits())
    {
        test::RecordedSession session(m_site->directory(), limits);
        session->startDownload(address(), {});
        QVERIFY2(session.ended(), qPrintable(session.recorder.log.join(QStringLiteral(" | "))));
        QVERIFY(!session.watchdog.fired);
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QCOMPARE(session->state().remoteSize, kArchiveSize);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QVERIFY(!session.recorder.has(step(Step::TimedOut)));
        QCOMPARE(m_server->connections, 1);
    }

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

    void passiveDownloadReportsEveryStep()
    {
        test::RecordedSession session(m_site->directory());
        QSignalSpy finished(session.get(), &FtpSession::finished);
        QSignalSpy sizes(session.get(), &FtpSession::sizeKnown);
        session->startDownload(address(), {});
        QVERIFY(finished.wait(20000) || !finished.isEmpty());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].value<Outcome>(), Outcome::CompletePassive);
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes[0][0].toLongLong(), kArchiveSize);
        QCOMPARE(session.recorder.lastReceived, kArchiveSize);
        QCOMPARE(session.recorder.lastPercent, 100);
        QCOMPARE(session.recorder.phases, (QList<Phase>{Phase::Started, Phase::Connected, Phase::Completed}));
        // The default address has no credentials and the check box is not checked.
        QCOMPARE(session.recorder.boxes, QList<QByteArray>{});
        const QString port = QString::number(m_server->port());
        QCOMPARE(session.recorder.log,
                 (QStringList{step(Step::Connecting, "127.0.0.1:") + port, step(Step::Connected),
                              step(Step::UserSent, "anonymous"), step(Step::PasswordSent, "*******"), step(Step::LoggedIn), step(Step::ResumeProbeSent),
                              step(Step::ResumeSupported), step(Step::ResumeProbeWithdrawn), step(Step::BinaryTypeRequested),
                              step(Step::FileSizeKnown, QByteArray::number(kArchiveSize)),
                              session.recorder.log.value(10), step(Step::RetrievalRequested, "/Zentrap.rar"), step(Step::TransferStarted),
                              step(Step::Completed)}));
        QVERIFY(session.recorder.log[10].startsWith(step(Step::DataConnecting, "127.0.0.1:")));
        QCOMPARE(m_server->commands, (QList<QByteArray>{"USER anonymous", "PASS guestly", "TYPE I", "REST 100",
                                                        "REST 0", "TYPE I", "SIZE /Zentrap.rar", "PASV",
                                                        "RETR /Zentrap.rar"}));
        // Each command is reported as sent, the password masked, and each reply as it came.
        QCOMPARE(session.recorder.commands, (QList<QByteArray>{"USER anonymous", "PASS ****", "TYPE I", "REST 100", "REST 0",
                                                       "TYPE I", "SIZE /Zentrap.rar", "PASV", "RETR /Zentrap.rar"}));
        QCOMPARE(session.recorder.replyCodes, (QList<QByteArray>{"220", "331", "230", "200", "350", "350", "200", "213", "227",
                                                         "150", "226"}));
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
        test::RecordedSession session(m_site->directory());
        session->startDownload("  ftp://" + Text(credentials) + "127.0.0.1:" + Text::number(m_server->port())
                                   + "/Zentrap.rar ",
                               FtpCredentialInputs{useBoxes, "box user", "box password"});
        QVERIFY(session.ended());
        QVERIFY(m_server->commands.contains("USER " + user));
        QVERIFY(m_server->commands.contains("PASS " + password));
        QTEST(session.recorder.boxes, "boxes");
        QCOMPARE(session.recorder.checked, !credentials.isEmpty());
        QVERIFY(session.recorder.has(step(Step::PasswordSent, QByteArray(password.size(), '*'))));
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
            test::RecordedSession session(m_site->directory());
            session->startDownload("ftp://me:Pa55-word@127.0.0.1:" + Text::number(m_server->port())
                                       + "/Zentrap.rar",
                                   {});
            QVERIFY(session.ended());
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
        test::RecordedSession session(m_site->directory());
        session->startDownload(Text(address), {});
        QCOMPARE(session.recorder.failures.size(), 1);
        QCOMPARE(session.recorder.failures[0].reason, FtpSession::Failure::BadAddress);
        QVERIFY(session.recorder.log.isEmpty());
        QCOMPARE(session->controlSocket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(m_server->connections, 0);
    }

    void refusedConnection()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const Text port = Text::number(closed.serverPort());
        closed.close();
        test::RecordedSession session(m_site->directory());
        session->startDownload("ftp://127.0.0.1:" + port + "/Zentrap.rar", {});
        QCOMPARE(session.recorder.log, (QStringList{step(Step::Connecting, "127.0.0.1:") + QString::fromLatin1(port),
                                            step(Step::ConnectFailed)}));
        // Nothing the user may do changes: only the connection's failure is told.
        QCOMPARE(session.recorder.phases, QList<Phase>{Phase::ConnectFailed});
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::Failed});
        QVERIFY(!session->state().running);
    }

    void refusedPassiveSwitchesToActive()
    {
        m_server->script = refusePassive;
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompleteActive});
        QVERIFY(session->activeDataServer->isListening());
        const quint16 port = session->activeDataServer->serverPort();
        // The advertised address is the one the control connection comes from.
        const QByteArray expected =
            "PORT 127,0,0,1," + QByteArray::number(port / 256) + ',' + QByteArray::number(port % 256);
        QVERIFY2(m_server->commands.contains(expected), m_server->commands.join(" | ").constData());
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QCOMPARE(session->state().activeClient, QByteArray("127.0.0.1"));
        QCOMPARE(session.recorder.phase(), Phase::Completed);
        QVERIFY(session.recorder.has(step(Step::Completed)));
    }

    void foreignDataClientIsRefused()
    {
        m_server->script = refusePassive;
        m_server->foreignData = "FOREIGN BYTES";
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompleteActive});
        QVERIFY(session.recorder.has(step(Step::DataConnectionRejected, "127.0.0.2")));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void restartWordMissingFreshAttemptGoesOn()
    {
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "REST")
                return QByteArray("350 Position accepted\r\n");
            return std::nullopt;
        };
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(session.recorder.has(step(Step::ResumeUnsupported)));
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
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::Incomplete});
        QVERIFY(session.recorder.has(step(Step::Incomplete, "1000")));
        QVERIFY(!session.recorder.has(step(Step::Completed)));
        QCOMPARE(session.recorder.phases, (QList<Phase>{Phase::Started, Phase::Connected, Phase::Incomplete}));
        QVERIFY(session->state().resumeRequested);
        QVERIFY(!session->state().running);
        // The part waits beside the archive's name, which it does not take.
        QCOMPARE(partFile(), m_archive.left(1000));
        QVERIFY(!QFileInfo::exists(localPath()));

        m_server->cutDataAfter = -1;
        session.recorder.outcomes.clear();
        session->continueDownload();
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(m_server->commands.contains("REST 1000"));
        QCOMPARE(session->state().localSize, 1000);
        QVERIFY(session.recorder.has(step(Step::ResumeRequested)));
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
        QVERIFY(!QFileInfo::exists(partPath()));
    }

    void restartWordMissingResumingAttemptStops()
    {
        m_server->cutDataAfter = 1000;
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        m_server->script = [](const QByteArray& verb, const QByteArray&) -> std::optional<QByteArray> {
            if (verb == "REST")
                return QByteArray("350 Position accepted\r\n");
            return std::nullopt;
        };
        session.recorder.outcomes.clear();
        session->continueDownload();
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::Failed});
        QVERIFY(session.recorder.has(step(Step::ResumeUnsupported)));
        QCOMPARE(session.recorder.log.last(), step(Step::Disconnected));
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
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        m_server->cutDataAfter = -1;
        m_server->file = m_archive.left(1000);
        session.recorder.outcomes.clear();
        session->continueDownload();
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::Failed});
        QCOMPARE(session.recorder.failures.size(), 1);
        QCOMPARE(session.recorder.failures[0].reason, FtpSession::Failure::NothingToResume);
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
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        const qsizetype rejected = session.recorder.log.indexOf(step(Step::LoginRefused));
        QVERIFY(rejected > 0);
        QCOMPARE(session.recorder.log.mid(rejected, 5),
                 (QStringList{step(Step::LoginRefused), step(Step::ServerReply, "530 Login incorrect\r\n"), step(Step::Disconnected),
                              step(Step::RetryPending), step(Step::Connected)}));
        QCOMPARE(m_server->connections, 2);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void serviceUnavailableIsRetried()
    {
        m_server->greeting = [](int connection) {
            return QByteArray(connection == 1 ? "421 Too many users\r\n" : "220 ready\r\n");
        };
        test::RecordedSession session(m_site->directory(), test::shortLimits(60000));
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        // The 421 ends the wait at once, and is logged once.
        QCOMPARE(session.recorder.log.count(step(Step::ServerError)), 1);
        QCOMPARE(session.recorder.log.count(step(Step::ServerReply, "421 Too many users\r\n")), 1);
        QVERIFY(!session.recorder.has(step(Step::TimedOut)));
        QCOMPARE(m_server->connections, 2);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void silentServerTimesOutAndRetries()
    {
        m_server->greeting = [](int) { return QByteArray(); };
        test::RecordedSession session(m_site->directory(), test::shortLimits(200, 50));
        // Stop once the third connection stands: two time-outs and two retries lie behind.
        session.recorder.onLine = [&](const QString&) {
            if (session.recorder.log.count(step(Step::Connected)) == 3)
                session->stopDownload();
        };
        session->startDownload(address(), {});
        QVERIFY(!session.watchdog.fired);
        QVERIFY(!session->isBusy());
        QCOMPARE(session.recorder.log.count(step(Step::TimedOut)), 2);
        QCOMPARE(session.recorder.log.count(step(Step::RetryPending)), 2);
        QCOMPARE(m_server->connections, 3);
        QVERIFY(m_server->commands.isEmpty());
        QCOMPARE(session.recorder.phase(), Phase::Stopped);
    }

    void stopDuringTheRetryPauseEndsIt()
    {
        m_server->greeting = [](int connection) {
            return QByteArray(connection == 1 ? "421 Too many users\r\n" : "220 ready\r\n");
        };
        // A pause long enough that only Stop can end it.
        test::RecordedSession session(m_site->directory(), test::shortLimits(3000, 600000));
        session.recorder.onLine = [&](const QString& line) {
            if (line == step(Step::RetryPending))
                QTimer::singleShot(0, session.get(), [&] { session->stopDownload(); });
        };
        session->startDownload(address(), {});
        QVERIFY(!session.watchdog.fired);
        QCOMPARE(session.recorder.log.last(), step(Step::RetryPending));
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
        test::RecordedSession session(m_site->directory(), test::shortLimits(60000));
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        const QStringList connects = session.recorder.log.filter(step(Step::DataConnecting));
        QCOMPARE(connects.size(), 1);
        QVERIFY(!connects[0].endsWith(QStringLiteral(":0")));
        QVERIFY(!session.recorder.has(step(Step::TimedOut)));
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
        test::RecordedSession session(m_site->directory(), test::shortLimits(60000));
        session->startDownload(address(), {});
        QVERIFY(session.ended());
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        // Logged once, and the wait ended then instead of at its limit.
        QCOMPARE(session.recorder.log.count(step(Step::ReplyTooLong)), 1);
        QVERIFY(!session.recorder.has(step(Step::TimedOut)));
        QCOMPARE(session.recorder.log.mid(2, 3), (QStringList{step(Step::ReplyTooLong), step(Step::RetryPending),
                                                      step(Step::Connected)}));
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
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QCOMPARE(session->state().remoteSize, 0);
        QCOMPARE(session.recorder.sizes, QList<qint64>{0});
        QVERIFY(session.recorder.has(step(Step::FileSizeKnown, "0")));
        QCOMPARE(session->timerTick().speed, std::optional<QByteArray>("0k/s"));
        m_server->releaseData();
        QVERIFY(session.ended());
        // With no size to hold it against, the transfer ends as the data connection does.
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QCOMPARE(session.recorder.lastPercent, 0);
        QCOMPARE(test::sha256(localFile()), test::sha256(m_archive));
    }

    void pauseAndStopWhileDataIsHeld()
    {
        m_server->holdData = true;
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY(session.recorder.has(step(Step::TransferStarted)));
        QCOMPARE(session.recorder.phases, (QList<Phase>{Phase::Started, Phase::Connected}));

        session->pauseDownload();
        QCOMPARE(session.recorder.phases, (QList<Phase>{Phase::Started, Phase::Connected, Phase::Paused}));
        QCOMPARE(session.recorder.log.last(), step(Step::Paused, "0"));
        QVERIFY(session->state().resumeRequested);
        QCOMPARE(session->controlSocket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(session->passiveDataSocket->state(), QAbstractSocket::UnconnectedState);

        const qsizetype lines = session.recorder.log.size();
        session->stopDownload();
        QCOMPARE(session.recorder.phases, (QList<Phase>{Phase::Started, Phase::Connected, Phase::Paused, Phase::Stopped}));
        // Stop takes no step of the dialogue.
        QCOMPARE(session.recorder.log.size(), lines);
        QVERIFY(!session->state().resumeRequested);
        QVERIFY(session.recorder.outcomes.isEmpty());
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
        test::RecordedSession session(m_site->directory(), test::shortLimits(60000));
        bool paused = false;
        // The server has read the TYPE I it will not answer: the session now waits for the reply.
        connect(m_server, &test::ScriptedFtpServer::commandReceived, session.get(), [&](const QByteArray& line) {
            if (line == "TYPE I" && m_server->commands.count("TYPE I") == unansweredType) {
                paused = true;
                session->pauseDownload();
            }
        });
        session->startDownload(address(), {});
        QVERIFY(paused);
        QVERIFY(!session.watchdog.fired);
        QCOMPARE(m_server->commands.last(), QByteArray("TYPE I"));
        QCOMPARE(m_server->commands.count("TYPE I"), unansweredType);
        QVERIFY(!QFileInfo::exists(localPath()));
        QCOMPARE(session.recorder.log.last(), step(Step::Paused, "0"));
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
            << 0 << Outcome::Incomplete << step(Step::Incomplete, "500000") << qint64(500000);
        QTest::newRow("disconnected after 300000 bytes")
            << 1 << Outcome::Incomplete << step(Step::Incomplete, "300000") << qint64(300000);
        QTest::newRow("SIZE 1000, then 50 MiB")
            << 2 << Outcome::Failed << step(Step::Oversized, "1000") << qint64(-1);
        QTest::newRow("SIZE junk, then no bytes")
            << 3 << Outcome::Incomplete << step(Step::Incomplete, "0") << qint64(0);
        QTest::newRow("whole file, then the connection closes without 226")
            << 4 << Outcome::Incomplete << step(Step::Incomplete, "1048576") << qint64(1048576);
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
        test::RecordedSession session(m_site->directory());
        session->startDownload(address(), {});
        QVERIFY2(session.ended(), qPrintable(session.recorder.log.join(QStringLiteral(" | "))));
        QTEST(session.recorder.outcomes.value(0), "outcome");
        QTEST(session.recorder.log.last(), "lastLine");
        QCOMPARE(localFile(), previous);
        QVERIFY(!QFileInfo(localPath()).isSymLink());
        QFETCH(qint64, partBytes);
        if (partBytes < 0) {
            QVERIFY(!QFileInfo::exists(partPath()));
            // Past the announced size the bytes stop counting at once.
            QVERIFY(session->state().received <= 1000);
            QCOMPARE(session.recorder.phase(), Phase::Failed);
            QVERIFY(!session->state().resumeRequested);
        } else {
            QCOMPARE(partFile(), served.left(partBytes));
            QCOMPARE(session.recorder.phase(), Phase::Incomplete);
        }
        QVERIFY(!session.recorder.has(step(Step::Completed)));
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
        test::RecordedSession session(m_site->directory(), test::shortLimits(600000));
        session.recorder.onLine = [&](const QString& line) {
            if (line == step(Step::Connected))
                QTimer::singleShot(0, session.get(), [&] { session->endAttempt(); });
        };
        session->startDownload(address(), {});
        QVERIFY(!session.watchdog.fired);
        QVERIFY(!session->isBusy());
        // The attempt is no longer timed.
        QCOMPARE(session.recorder.phase(), Phase::Ended);
        QCOMPARE(session->controlSocket->state(), QAbstractSocket::UnconnectedState);
    }
};

QTEST_GUILESS_MAIN(TestFtpSession)
#include "test_ftpsession.moc"
