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
using test::step;
using Outcome = FtpSession::Outcome;
using Step = FtpSession::Step;
using Phase = FtpSession::Phase;

namespace {

// This makes 3145728 + 12345 = 3158073 bytes. It is no multiple of 1024, so a transfer in blocks
// of such a size ends with a short one.
constexpr qsizetype kArchiveSize = 3 * 1024 * 1024 + 12345;

Text addressOf(const test::FtpServer& server, const Text& credentials = {})
{
    return "ftp://" + credentials + "127.0.0.1:" + Text::number(server.port()) + "/Zentrap.rar";
}

// A short write counts as failure. The file is closed when the function returns, so the archive is
// complete on disk before a session can ask the server for it.
bool publish(const QString& path, const QByteArray& archive)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size();
}

bool ended(const test::RecordedSession& session)
{
    return session.ended(30000);
}

} // namespace

// The two servers and the archive are shared by the tests. Each test makes its own program
// directory and sessions, so no part file or archive carries over from one test to the next.
class TestFtpSessionServers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, and a failed check here keeps them from running.
    // That is why the servers are checked here and not again in each test.
    void initTestCase()
    {
        m_archive = test::archiveBytes(kArchiveSize);
        QVERIFY2(m_fast.isRunning(), "pyftpdlib did not start");
        QVERIFY2(m_slow.isRunning(), "pyftpdlib did not start");
        // Both servers offer the same bytes, so a download from either can be compared with
        // m_archive.
        QVERIFY(publish(m_fast.rootPath() + QStringLiteral("/Zentrap.rar"), m_archive));
        QVERIFY(publish(m_slow.rootPath() + QStringLiteral("/Zentrap.rar"), m_archive));
    }

    void anonymousPassiveDownload()
    {
        QTemporaryDir programDir;
        // The session is declared after the directory and so destroyed before it: the directory
        // must outlive the files the session writes there.
        test::RecordedSession session(programDir.path());
        session->startDownload(addressOf(m_fast), {});
        QVERIFY(ended(session));
        // Comparing the whole list also proves that the outcome was reported exactly once.
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        // Comparing digests checks every byte and still keeps a failure message short.
        QCOMPARE(test::sha256(test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"))),
                 test::sha256(m_archive));
        QCOMPARE(session->state().received, kArchiveSize);
        QCOMPARE(session->state().remoteSize, kArchiveSize);
        QCOMPARE(session->state().userName, QByteArray("anonymous"));
        // The address carried no credentials, so none may show up in the boxes. The next test is
        // the counterpart and expects both.
        QCOMPARE(session.recorder.boxes, QList<QByteArray>{});
        QCOMPARE(session.recorder.phase(), Phase::Completed);
        const QString port = QString::number(m_fast.port());
        // The loop proves that each line was logged, not in which order. The port is joined on
        // because it is known only at run time.
        for (const QString& line :
             QStringList{step(Step::Connecting, "127.0.0.1:") + port, step(Step::Connected),
                         step(Step::UserSent, "anonymous"), step(Step::PasswordSent, "*******"), step(Step::LoggedIn), step(Step::ResumeProbeSent),
                         step(Step::ResumeSupported), step(Step::ResumeProbeWithdrawn), step(Step::BinaryTypeRequested),
                         step(Step::FileSizeKnown, QByteArray::number(kArchiveSize)),
                         step(Step::RetrievalRequested, "/Zentrap.rar"), step(Step::TransferStarted), step(Step::Completed)})
            QVERIFY2(session.recorder.has(line), qPrintable(line));
        QVERIFY(!session.recorder.has(step(Step::ServerError)));
        QVERIFY(session.recorder.failures.isEmpty());
    }

    void credentialsFromTheAddress()
    {
        QTemporaryDir programDir;
        test::RecordedSession session(programDir.path());
        session->startDownload(addressOf(m_fast, "updater:s3cret@"), {});
        QVERIFY(ended(session));
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(session.recorder.boxes, (QList<QByteArray>{"updater", "s3cret"}));
        QVERIFY(session.recorder.checked);
        // Host and path must come out without the credentials, which were cut off in front of the
        // "@".
        QCOMPARE(session->state().host, QByteArray("127.0.0.1"));
        QCOMPARE(session->state().remotePath, QByteArray("/Zentrap.rar"));
        QVERIFY(session.recorder.has(step(Step::UserSent, "updater")));
        // Six stars stand for the six characters of "s3cret"; the log line carries the mask and
        // not the password.
        QVERIFY(session.recorder.has(step(Step::PasswordSent, "******")));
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
        test::RecordedSession session(programDir.path());
        // The first connection's greeting is in before the session's wait for the connection
        // takes its next turn (a server that answers faster than the program looks).
        auto* control = session->findChild<QTcpSocket*>(QStringLiteral("客户通信端"));
        // The socket is found by its object name. If that name changes in the session, the test
        // stops here instead of connecting to a null pointer.
        QVERIFY(control);
        bool first = true;
        // The handler runs inside the socket's connected signal. While it blocks, the session's
        // own code gets no turn, which is what lets the greeting arrive first.
        connect(control, &QTcpSocket::connected, this, [&] {
            // exchange returns the old value: true for the first connection, which goes on to
            // wait, and false for the second, which returns at once.
            if (!std::exchange(first, false))
                return;
            // poll only waits until bytes are readable, for 30 seconds at most. It takes none of
            // them, so the session still reads the greeting from its start.
            pollfd fd{int(control->socketDescriptor()), POLLIN, 0};
            ::poll(&fd, 1, 30000);
        });
        session->startDownload(addressOf(flooding), {});
        QVERIFY(ended(session));
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        const QStringList log = session.recorder.log;
        QCOMPARE(log.count(step(Step::ReplyTooLong)), 1);
        // indexOf gives -1 for a line that is missing, so this also fails when no retry was
        // logged.
        QVERIFY(log.indexOf(step(Step::RetryPending)) > log.indexOf(step(Step::ReplyTooLong)));
        // One connection met the endless greeting and one made the download. Both were
        // established, so the failed attempt must not be logged as a failed connect.
        QCOMPARE(log.count(step(Step::Connected)), 2);
        QVERIFY(!log.contains(step(Step::ConnectFailed)));
        QCOMPARE(test::sha256(test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"))),
                 test::sha256(m_archive));
    }

    void wrongPasswordIsRetried()
    {
        QTemporaryDir programDir;
        test::RecordedSession session(programDir.path());
        // The handler has to be in place before the start, because the attempts run inside
        // startDownload. Stopping at the second refusal proves that one retry took place and ends
        // a session that would otherwise go on trying.
        session.recorder.onLine = [&](const QString&) {
            if (session.recorder.log.count(step(Step::LoginRefused)) == 2)
                session->stopDownload();
        };
        session->startDownload(addressOf(m_fast, "updater:wrong@"), {});
        // There is no wait before this check: startDownload has returned because the handler
        // stopped it. A fired watchdog would mean that something else ended it.
        QVERIFY(!session.watchdog.fired);
        const QStringList log = session.recorder.log;
        QVERIFY(log.indexOf(step(Step::Disconnected)) > log.indexOf(step(Step::LoginRefused)));
        QVERIFY(log.contains(step(Step::RetryPending)));
        QCOMPARE(log.count(step(Step::Connected)), 2);
        // A refused login must not leave even an empty archive behind.
        QVERIFY(!QFileInfo::exists(programDir.path() + QStringLiteral("/Zentrap.rar")));
    }

    void pauseThenContinueResumes()
    {
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        test::RecordedSession session(programDir.path());
        session->startDownload(addressOf(m_slow), {});
        // qWaitFor runs the event loop, so the transfer goes on meanwhile. 300 KiB is about a
        // tenth of the archive, so the pause falls well inside the transfer.
        QVERIFY(QTest::qWaitFor([&] { return session->state().received > 300 * 1024; }, 20000));
        session->pauseDownload();
        QCOMPARE(session.recorder.phase(), Phase::Paused);
        // The offset is taken from the log and then compared with the file and the counter, so all
        // three must agree on where the pause fell.
        const qint64 at = test::pausedAt(session.recorder.log);
        QVERIFY(at > 0 && at < kArchiveSize);
        // The part waits in the side file until the download is complete.
        QCOMPARE(QFileInfo(localPath + QStringLiteral(".part")).size(), at);
        QVERIFY(!QFileInfo::exists(localPath));
        QCOMPARE(session->state().received, at);

        session->continueDownload();
        QVERIFY(ended(session));
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(session.recorder.has(step(Step::ResumeRequested)));
        // The resume offset is the size of the part, so the session asked only for what was still
        // missing.
        QCOMPARE(session->state().localSize, at);
        // A gap or an overlap where the two portions join would change the digest.
        QCOMPARE(test::sha256(test::fileContent(localPath)), test::sha256(m_archive));
    }

    void pauseStopDownloadStartsAfresh()
    {
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        test::RecordedSession session(programDir.path());
        session->startDownload(addressOf(m_slow), {});
        QVERIFY(QTest::qWaitFor([&] { return session->state().received > 300 * 1024; }, 20000));
        session->pauseDownload();
        session->stopDownload();
        QCOMPARE(session.recorder.phase(), Phase::Stopped);
        // Stop leaves the part on disk. Without this check, the missing resume below could simply
        // mean that there was nothing to resume.
        QVERIFY(QFileInfo(localPath + QStringLiteral(".part")).size() > 0);

        // The new start empties the file: it holds only what came in since.
        session->startDownload(addressOf(m_slow), {});
        QVERIFY(!session.recorder.has(step(Step::ResumeRequested)));
        // No events are handled between the two readings, so they belong to the same moment. Had
        // the old bytes been kept, the file would be longer than the count by more than 300 KiB.
        QCOMPARE(QFileInfo(localPath + QStringLiteral(".part")).size(), session->state().received);
        QVERIFY(ended(session));
        // A single outcome also shows that pause and stop reported none of their own.
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QCOMPARE(test::sha256(test::fileContent(localPath)), test::sha256(m_archive));
    }

    void unwritableArchive()
    {
        // A directory where the archive should go cannot be opened for writing, even by root.
        QTemporaryDir programDir;
        const QString localPath = programDir.path() + QStringLiteral("/Zentrap.rar");
        QVERIFY(QDir().mkdir(localPath));
        test::RecordedSession session(programDir.path());
        session->startDownload(addressOf(m_fast), {});
        // No wait is needed: the failure is reported before startDownload returns.
        QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::Failed});
        QCOMPARE(session.recorder.failures.size(), 1);
        QCOMPARE(session.recorder.failures[0].reason, FtpSession::Failure::CannotWrite);
        // The failure names the archive's own path, not that of the part file beside it.
        QCOMPARE(session.recorder.failures[0].detail, localPath);
        QVERIFY(!session->state().running);
        QCOMPARE(session.recorder.phase(), Phase::WriteFailed);
        // The obstacle is found before the file is asked for, and it causes no retry, since a new
        // connection would not remove a local directory.
        QVERIFY(!session.recorder.has(step(Step::RetrievalRequested, "/Zentrap.rar")));
        QVERIFY(!session.recorder.has(step(Step::RetryPending)));
        QVERIFY(!session.recorder.phases.contains(Phase::Completed));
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
        // Only the timer interval differs from the default limits; the reply limit this test is
        // about stays as shipped.
        FtpLimits shipped;
        shipped.timerIntervalMs = 100;
        // How closely the two replies follow each other varies, so the download is repeated. Each
        // run has a new session and recorder but the same program directory, so the second and
        // third runs replace the archive of the run before.
        for (int run = 0; run < 3; ++run) {
            // The shipped limits: a fault would show only after a whole reply limit.
            test::RecordedSession session(programDir.path(), shipped, test::uncheckedTrust(), 120000);
            session->startDownload(vsftpd.addressOf(archive), {});
            QVERIFY(!session.recorder.has(step(Step::TimedOut)));
            // This is checked without a wait, because startDownload carries the dialogue up to the
            // start of the transfer before it returns. The data itself comes in during the wait
            // below.
            QVERIFY(session.recorder.has(step(Step::TransferStarted)));
            QVERIFY(QTest::qWaitFor([&] { return !session.recorder.outcomes.isEmpty(); }, 20000));
            QCOMPARE(session.recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
            QVERIFY(!session.recorder.has(step(Step::TimedOut)));
            QCOMPARE(test::sha256(test::fileContent(programDir.path() + QStringLiteral("/Zentrap.rar"))),
                     test::sha256(bytes));
        }
    }

private:
    QByteArray m_archive;
    test::FtpServer m_fast;
    // The argument throttles this server. At full speed the archive could be complete before the
    // pause tests get to pause it.
    test::FtpServer m_slow{1024 * 1024};
};

// This makes a main with a core application, which gives sockets and timers their event loop
// without a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestFtpSessionServers)
#include "test_ftpsession_servers.moc"
