// A signed update as a publisher makes it and the program meets it: key pairs and signatures by
// the real minisign tool, the update page with its signature from an HTTP server, the archive
// from pyftpdlib, and the FTP session that downloads it. Only an archive whose signature
// verifies for the published version replaces the previous one.

#include "codec/linkschemes.h"
#include "minisigntool.h"
#include "pythonservers.h"
#include "sessiondriver.h"
#include "update/ftpsession.h"
#include "update/versioncheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrap;
using namespace zentrap::update;
using namespace std::chrono_literals;
using test::step;
using Outcome = FtpSession::Outcome;
using Step = FtpSession::Step;
using Phase = FtpSession::Phase;

namespace {

// This comes to 2097152 + 321 = 2097473 bytes.
constexpr qsizetype kArchiveSize = 2 * 1024 * 1024 + 321;

// An existing file is emptied first, so a shorter content leaves no tail of the old one behind.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The update page as a publisher writes it: the version block, then the .minisig text.
QByteArray updatePage(const Text& version, const QByteArray& signature)
{
    // The version stands on the page twice: encoded behind its label, with the label in GBK, and
    // in plain text for a reader.
    QByteArray page = "<html><head><title>update</title></head>\r\n" + codec::encodeThunder(gbk("账号：") + version + "\r\n")
        + "<p align=center>" + version + "</p>\r\n";
    // The test is for null, not for empty: a default-constructed array leaves the element out
    // altogether. The "no signature element" case relies on this.
    if (!signature.isNull())
        page += "<pre id=\"minisig\">\n" + signature + "</pre>\r\n";
    return page + "</html>\r\n";
}

// An outcome alone is not enough, because the session may still be busy when it reports one. An
// outcome left from an earlier download would satisfy the first half at once, so a recorder used
// twice must have its outcomes cleared in between.
bool ended(const FtpSession& session, const test::SessionRecorder& recorder)
{
    return QTest::qWaitFor([&] { return !recorder.outcomes.isEmpty() && !session.isBusy(); }, 60000);
}

} // namespace

// The servers, keys and archive serve all the tests. The program directory is new for each one. A
// test signs something, publishes it, builds a session from the resulting trust and then looks at
// what is left in the directory.
class TestSignedUpdate : public QObject {
    Q_OBJECT

private:
    test::MinisignKeyPair m_key;
    // The sessions are given the first pair's public key, so what this pair signs comes from a
    // stranger to them.
    test::MinisignKeyPair m_otherKey;
    test::PageServer m_pages;
    test::FtpServer m_ftp;
    test::FtpServer m_slowFtp{1024 * 1024};
    QByteArray m_archive = test::archiveBytes(kArchiveSize, 23);
    // Content and size both differ from the new archive's, so a replaced file cannot be mistaken
    // for one left alone.
    QByteArray m_previous = "the previous release " + test::archiveBytes(5000, 42);
    // Held by pointer so that init can put a new directory in its place; the assignment deletes
    // the old one with all its files.
    std::unique_ptr<QTemporaryDir> m_program;

    // Valid only once init has run, since m_program is null before that.
    QString archivePath() const { return m_program->filePath(QStringLiteral("Zentrap.rar")); }
    QString partPath() const { return archivePath() + QStringLiteral(".part"); }
    Text addressOf(const test::FtpServer& server) const
    {
        return "ftp://127.0.0.1:" + Text::number(server.port()) + "/Zentrap.rar";
    }

    // What start-up learns from the page: the version and the signature, with the build's key.
    ArchiveTrust publish(const Text& version, const QByteArray& signature, const Text& key)
    {
        // The page has to be in place before UpdateCheck fetches it in the next line.
        m_pages.setPage(QStringLiteral("/p2pUpdate.htm"), updatePage(version, signature));
        const PublishedUpdate published = UpdateCheck(m_pages.address(QStringLiteral("/p2pUpdate.htm")), 10s).published();
        // Version and signature are the ones read back from the page, not the arguments, so the
        // page's encoding and parsing are tested too. The key comes from the caller because the
        // page carries none.
        return ArchiveTrust{.publicKey = key, .version = published.version, .signature = published.signature};
    }

    // One Download of the archive that `server` serves, to its end.
    void download(FtpSession& session, test::SessionRecorder& recorder, const test::FtpServer& server)
    {
        test::Watchdog watchdog(session, 120000);
        session.startDownload(addressOf(server), {});
        // A failed check in this helper returns from the helper only; the test goes on and fails
        // at its own checks. The joined log becomes the message that tells how far the session
        // got.
        QVERIFY2(ended(session, recorder), qPrintable(recorder.log.join(QStringLiteral(" | "))));
        QVERIFY(!watchdog.fired);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_key.isValid() && m_otherKey.isValid(), "minisign could not make a key pair");
        QVERIFY2(m_pages.isRunning() && m_ftp.isRunning() && m_slowFtp.isRunning(), "a server did not start");
        // The loop goes over pointers because a braced list of the servers themselves would need
        // copies of them.
        for (const test::FtpServer* server : {&m_ftp, &m_slowFtp})
            QVERIFY(writeFile(server->rootPath() + QStringLiteral("/Zentrap.rar"), m_archive));
    }

    // Runs before each test and also before each data row. Every run therefore begins with the
    // previous release in place and no part file.
    void init()
    {
        m_program = std::make_unique<QTemporaryDir>();
        QVERIFY(writeFile(archivePath(), m_previous));
    }

    void goodSignatureReplacesThePreviousArchive()
    {
        // The version stands in the comment that is signed along with the archive, and it must
        // match the version on the page, here "2".
        const QByteArray signature = m_key.signBytes(m_archive, "zentrap-version:2 file:Zentrap.rar");
        // publish runs while the arguments are evaluated, so the page has been served and read
        // before the session exists.
        FtpSession session(test::sessionOptions(m_program->path(), test::shortLimits(),
                                                publish("2", signature, m_key.publicKeyLine())));
        test::SessionRecorder recorder(session);
        download(session, recorder, m_ftp);
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(recorder.refusals.isEmpty());
        QCOMPARE(test::sha256(test::fileContent(archivePath())), test::sha256(m_archive));
        // With the archive in place nothing may be left that a later start could take for an
        // unfinished download.
        QVERIFY(!QFileInfo::exists(partPath()));
        QCOMPARE(recorder.phase(), Phase::Completed);
        QCOMPARE(recorder.log.last(), step(Step::Completed));
        // The tool the publisher uses agrees.
        QVERIFY(test::minisignVerifies(m_key.publicKeyFile(), archivePath(), signature));
    }

    void refusedArchivesLeaveThePreviousOne_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<ArchiveVerdict>("verdict");
        // The number picks the case in the switch of the test below, so the two lists must be kept
        // in step.
        QTest::newRow("a flipped byte in the archive") << 0 << ArchiveVerdict::WrongSignature;
        QTest::newRow("signed by another key") << 1 << ArchiveVerdict::UnknownKey;
        // The archive of release 1, rightly signed as 1, announced as 2.
        QTest::newRow("an older release replayed as newer") << 2 << ArchiveVerdict::WrongVersion;
        QTest::newRow("no signature element") << 3 << ArchiveVerdict::NoSignature;
        QTest::newRow("truncated signature") << 4 << ArchiveVerdict::MalformedSignature;
        QTest::newRow("garbled signature") << 5 << ArchiveVerdict::MalformedSignature;
        QTest::newRow("legacy signature") << 6 << ArchiveVerdict::LegacySignature;
    }

    void refusedArchivesLeaveThePreviousOne()
    {
        QFETCH(int, variant);
        const QByteArray comment = "zentrap-version:2 file:Zentrap.rar";
        QByteArray signature;
        switch (variant) {
        // The server goes on offering m_archive unchanged; it is the signed copy that differs, by
        // one bit in byte 1048736. For the verification it makes no difference which side was
        // altered.
        case 0: {
            QByteArray signedBytes = m_archive;
            signedBytes[kArchiveSize / 2] = char(signedBytes[kArchiveSize / 2] ^ 0x40);
            signature = m_key.signBytes(signedBytes, comment);
            break;
        }
        // The signature fits the archive. It is refused because a minisign signature names its
        // key, which is why the verdict is UnknownKey and not WrongSignature.
        case 1:
            signature = m_otherKey.signBytes(m_archive, comment);
            break;
        // Key and bytes are right, and only the signed comment says 1 while the page says 2.
        // Without the version check this archive would be accepted.
        case 2:
            signature = m_key.signBytes(m_archive, "zentrap-version:1 file:Zentrap.rar");
            break;
        // The signature stays null, so updatePage writes no element for it.
        case 3:
            break;
        case 4:
            signature = m_key.signBytes(m_archive, comment);
            // The cut falls in the last line, the one that signs the comment; the archive's own
            // signature in the second line stays whole.
            signature.truncate(signature.size() - 30);
            break;
        case 5:
            // In the signature line: the untrusted comment before it is free text.
            signature = m_key.signBytes(m_archive, comment);
            // The tenth character after the first line break lies inside the signature line. Ten
            // characters replace ten, so the length stays right and it is the "!", which is not
            // base64, that makes it malformed.
            signature.replace(signature.indexOf('\n') + 10, 10, "!!garbled!");
            break;
        case 6:
            signature = m_key.signBytes(m_archive, comment, true);
            break;
        }
        FtpSession session(test::sessionOptions(m_program->path(), test::shortLimits(),
                                                publish("2", signature, m_key.publicKeyLine())));
        test::SessionRecorder recorder(session);
        download(session, recorder, m_ftp);
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::Refused});
        QCOMPARE(recorder.refusals.size(), 1);
        QTEST(recorder.refusals[0], "verdict");
        // The bytes themselves are compared: a refused download must not have touched the
        // installed file at any point.
        QCOMPARE(test::fileContent(archivePath()), m_previous);
        // A part that stayed would be resumed by the next download and refused again.
        QVERIFY(!QFileInfo::exists(partPath()));
        QCOMPARE(recorder.phase(), Phase::Refused);
        QVERIFY(!session.state().resumeRequested);
        // The transfer itself was whole: the refusal is the archive's, not the network's.
        QCOMPARE(session.state().received, kArchiveSize);
        QVERIFY(!recorder.has(step(Step::Completed)));
        // A refused archive must not be reported as cut short either, although both leave the user
        // without a new one.
        QVERIFY(!recorder.has(step(Step::Incomplete, QByteArray::number(kArchiveSize))));
    }

    void pauseAndContinueStillVerify()
    {
        // The comment has no file name this time; the version alone is enough.
        const QByteArray signature = m_key.signBytes(m_archive, "zentrap-version:2");
        FtpSession session(test::sessionOptions(m_program->path(), test::shortLimits(),
                                                publish("2", signature, m_key.publicKeyLine())));
        test::SessionRecorder recorder(session);
        // This test does not go through download(), so it needs a watchdog of its own, covering
        // both halves of the transfer.
        test::Watchdog watchdog(session, 120000);
        session.startDownload(addressOf(m_slowFtp), {});
        QVERIFY(QTest::qWaitFor([&] { return session.state().received > 300 * 1024; }, 30000));
        session.pauseDownload();
        const qint64 at = test::pausedAt(recorder.log);
        QVERIFY(at > 0 && at < kArchiveSize);
        QCOMPARE(QFileInfo(partPath()).size(), at);
        // While the download is paused the previous release must still be whole and usable.
        QCOMPARE(test::fileContent(archivePath()), m_previous);

        session.continueDownload();
        QVERIFY(ended(session, recorder));
        // The signature covers the entire archive, so this outcome needs the bytes from before the
        // pause as well as those from after it.
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(recorder.has(step(Step::ResumeRequested)));
        QCOMPARE(test::sha256(test::fileContent(archivePath())), test::sha256(m_archive));
        QVERIFY(!QFileInfo::exists(partPath()));
    }

    // The program is closed in the middle of a download; its next start goes on from the part.
    void secondRunResumesAndVerifies()
    {
        const QByteArray signature = m_key.signBytes(m_archive, "zentrap-version:2");
        const ArchiveTrust trust = publish("2", signature, m_key.publicKeyLine());
        qint64 kept = 0;
        {
            FtpSession firstRun(test::sessionOptions(m_program->path(), test::shortLimits(), trust));
            test::Watchdog watchdog(firstRun, 120000);
            firstRun.startDownload(addressOf(m_slowFtp), {});
            QVERIFY(QTest::qWaitFor([&] { return firstRun.state().received > 300 * 1024; }, 30000));
            firstRun.endAttempt();
            // The size is read only when the session is idle, because until then the part could
            // still grow.
            QVERIFY(QTest::qWaitFor([&] { return !firstRun.isBusy(); }, 10000));
            kept = QFileInfo(partPath()).size();
            QVERIFY(kept > 0 && kept < kArchiveSize);
        }
        FtpSession secondRun(test::sessionOptions(m_program->path(), test::shortLimits(), trust));
        test::SessionRecorder recorder(secondRun);
        // The second run uses the other server. It offers the same bytes, so the rest fits the
        // part that the slow one delivered.
        download(secondRun, recorder, m_ftp);
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(recorder.has(step(Step::ResumeRequested)));
        // The new session knew nothing of the first, so this offset can only come from the file on
        // disk.
        QCOMPARE(secondRun.state().localSize, kept);
        QCOMPARE(test::sha256(test::fileContent(archivePath())), test::sha256(m_archive));
    }

    // A part an earlier run left of another release: the signature refuses the mixture, and the
    // next Download starts afresh and verifies.
    void secondRunWithAStrangePartIsRefusedThenDownloadsAfresh()
    {
        // The part is shorter than the archive, so it looks like an ordinary interrupted download.
        // The session adds the remaining 2097473 - 100000 = 1997473 bytes and gets a file of the
        // right size with a wrong beginning.
        QVERIFY(writeFile(partPath(), test::archiveBytes(100000, 77)));
        const QByteArray signature = m_key.signBytes(m_archive, "zentrap-version:2");
        FtpSession session(test::sessionOptions(m_program->path(), test::shortLimits(),
                                                publish("2", signature, m_key.publicKeyLine())));
        test::SessionRecorder recorder(session);
        download(session, recorder, m_ftp);
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::Refused});
        QCOMPARE(recorder.refusals, QList<ArchiveVerdict>{ArchiveVerdict::WrongSignature});
        QCOMPARE(test::fileContent(archivePath()), m_previous);
        // Deleting the part is what lets the second download start from nothing.
        QVERIFY(!QFileInfo::exists(partPath()));

        // Otherwise ended() would find the refusal of the first download and could return before
        // the second has reported anything.
        recorder.outcomes.clear();
        download(session, recorder, m_ftp);
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        QVERIFY(!recorder.has(step(Step::ResumeRequested)));
        QCOMPARE(test::sha256(test::fileContent(archivePath())), test::sha256(m_archive));
    }

    // A build without a key takes the archive as the update window always did: no signature
    // needed, none looked at.
    void withoutKeyNothingIsChecked_data()
    {
        QTest::addColumn<Text>("signature");
        QTest::newRow("no signature element") << Text();
        // This signature is wrong in every respect: another key, other bytes and version 9. If any
        // of it were looked at, the archive would be refused.
        QTest::newRow("a signature by a stranger") << m_otherKey.signBytes("other bytes", "zentrap-version:9");
    }

    void withoutKeyNothingIsChecked()
    {
        QFETCH(Text, signature);
        FtpSession session(
            test::sessionOptions(m_program->path(), test::shortLimits(), publish("2", signature, Text())));
        test::SessionRecorder recorder(session);
        download(session, recorder, m_ftp);
        QCOMPARE(recorder.outcomes, QList<Outcome>{Outcome::CompletePassive});
        // The list stays empty because without a key no verdict is given, not because one was
        // favourable.
        QVERIFY(recorder.refusals.isEmpty());
        QCOMPARE(test::sha256(test::fileContent(archivePath())), test::sha256(m_archive));
    }
};

// The sessions and page requests need an event loop but no display, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestSignedUpdate)
#include "test_signedupdate.moc"
