// The trust in an update archive without any download: minisign's formats as the real tool
// writes them, the verdict on signatures it made, and the hash that streams while bytes arrive.

#include "minisigntool.h"
#include "update/archivedigest.h"
#include "update/archivetrust.h"
#include "update/minisign.h"

#include <zentrap/settings.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrap;
using namespace zentrap::update;
namespace ms = zentrap::update::minisign;

namespace {

QByteArray bytesOf(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// BLAKE2b-512 as coreutils computes it, the reference the streaming hash must meet.
QByteArray b2sum(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("b2sum"), {path});
    if (!process.waitForFinished(60000))
        return {};
    return process.readAllStandardOutput().left(128);
}

QByteArray hex(const ms::Hash& hash)
{
    return QByteArray(reinterpret_cast<const char*>(hash.data()), qsizetype(hash.size())).toHex();
}

// The signature line of `signature` claiming the key id of `keyOf`.
QByteArray underKeyIdOf(const QByteArray& signature, const QByteArray& keyOf)
{
    QByteArray raw = QByteArray::fromBase64(signature.split('\n').value(1));
    raw.replace(2, 8, QByteArray::fromBase64(keyOf.split('\n').value(1)).mid(2, 8));
    return raw.toBase64();
}

// The signature text with one line replaced.
QByteArray withLine(const QByteArray& signature, int index, const QByteArray& line)
{
    QList<QByteArray> lines = signature.split('\n');
    lines[index] = line;
    return lines.join('\n');
}

} // namespace

Q_DECLARE_METATYPE(zentrap::update::minisign::SignatureShape)

class TestArchiveTrust : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    test::MinisignKeyPair m_key;
    test::MinisignKeyPair m_otherKey;
    QByteArray m_archive = bytesOf(300 * 1024 + 5, 3);
    QString m_archivePath;
    Text m_signature; // of m_archive, for version 2

    ArchiveTrust trustFor(const Text& signature, const Text& version = "2") const
    {
        ArchiveTrust trust;
        trust.publicKey = m_key.publicKeyLine();
        trust.version = version;
        trust.signature = signature;
        return trust;
    }
    ms::Hash archiveHash() const { return *hashFile(m_archivePath); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_key.isValid() && m_otherKey.isValid(), "minisign could not make a key pair");
        m_archivePath = m_dir.filePath(QStringLiteral("Zentrap.rar"));
        QVERIFY(writeFile(m_archivePath, m_archive));
        m_signature = m_key.sign(m_archivePath, "zentrap-version:2 file:Zentrap.rar");
        QVERIFY(!m_signature.isEmpty());
    }

    void shippedKeyIsAMinisignKey()
    {
        // Tests inject keys of their own; this is the key a default build trusts.
        QCOMPARE(ArchiveTrust().publicKey, QByteArray(settings::updatePublicKey));
        if (QByteArray(settings::updatePublicKey).isEmpty())
            QSKIP("this build takes archives unchecked");
        QVERIFY(ms::parsePublicKey(settings::updatePublicKey));
    }

    void publicKeyAsMinisignWritesIt()
    {
        const std::optional<ms::PublicKey> key = ms::parsePublicKey(m_key.publicKeyLine());
        QVERIFY(key);
        QCOMPARE(ms::keyIdText(key->keyId), m_key.keyId());
        QCOMPARE(ms::formatPublicKey(*key), m_key.publicKeyLine());
        QVERIFY(ms::parsePublicKey(QByteArray("  " + m_key.publicKeyLine() + "\r\n")));
    }

    void unusablePublicKeys_data()
    {
        QTest::addColumn<QByteArray>("line");
        const QByteArray good = m_key.publicKeyLine();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one character short") << good.chopped(1);
        QTest::newRow("one character more") << good + 'A';
        QTest::newRow("not base64") << QByteArray(good).replace(10, 1, "*");
        QTest::newRow("another algorithm") << QByteArray(good).replace(0, 2, "RV");
        QTest::newRow("a signature instead") << m_signature.split('\n').value(1);
        QTest::newRow("the whole file") << QByteArray("untrusted comment: x\n" + good);
    }

    void unusablePublicKeys()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!ms::parsePublicKey(line));
    }

    // The parser and the writer meet minisign's own bytes: what it wrote comes back unchanged.
    void signatureAsMinisignWritesIt()
    {
        const ms::ParsedSignature parsed = ms::parseSignature(m_signature);
        QCOMPARE(parsed.shape, ms::SignatureShape::Usable);
        QCOMPARE(parsed.signature.algorithm, ms::Signature::Algorithm::Prehashed);
        QCOMPARE(ms::keyIdText(parsed.signature.keyId), m_key.keyId());
        QCOMPARE(parsed.signature.trustedComment, QByteArray("zentrap-version:2 file:Zentrap.rar"));
        QCOMPARE(ms::formatSignature(parsed.signature), m_signature);

        const QByteArray legacy = m_key.sign(m_archivePath, "zentrap-version:2", true);
        const ms::ParsedSignature old = ms::parseSignature(legacy);
        QCOMPARE(old.shape, ms::SignatureShape::Usable);
        QCOMPARE(old.signature.algorithm, ms::Signature::Algorithm::Legacy);
        QCOMPARE(ms::formatSignature(old.signature), legacy);
    }

    // How a page may carry the lines, and what is not a signature at all.
    void signatureShapes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ms::SignatureShape>("shape");
        const QByteArray s = m_signature;
        const QList<QByteArray> lines = s.split('\n');
        using Shape = ms::SignatureShape;
        QTest::newRow("as written") << s << Shape::Usable;
        QTest::newRow("CR LF line ends") << QByteArray(s).replace("\n", "\r\n") << Shape::Usable;
        QTest::newRow("blank lines around, as in a pre element") << QByteArray("\n  \r\n" + s + "\n\n") << Shape::Usable;
        QTest::newRow("last line without its end") << s.chopped(1) << Shape::Usable;
        QTest::newRow("empty") << QByteArray() << Shape::Missing;
        QTest::newRow("only blanks") << QByteArray(" \r\n\t\n") << Shape::Missing;
        QTest::newRow("truncated after three lines") << lines.mid(0, 3).join('\n') << Shape::Malformed;
        QTest::newRow("truncated in the global signature") << s.left(s.size() - 20) << Shape::Malformed;
        QTest::newRow("truncated in the signature line") << withLine(s, 1, lines[1].left(60)) << Shape::Malformed;
        QTest::newRow("garbled signature line") << withLine(s, 1, QByteArray(lines[1]).replace(5, 3, "#?!"))
                                                << Shape::Malformed;
        QTest::newRow("signature line without padding") << withLine(s, 1, QByteArray(lines[1]).replace("=", ""))
                                                        << Shape::Malformed;
        QTest::newRow("unknown algorithm") << withLine(s, 1, QByteArray(lines[1]).replace(0, 2, "RV"))
                                           << Shape::Malformed;
        QTest::newRow("no untrusted comment prefix") << withLine(s, 0, "signature from minisign") << Shape::Malformed;
        QTest::newRow("no trusted comment prefix") << withLine(s, 2, "zentrap-version:2") << Shape::Malformed;
        QTest::newRow("a fifth line") << QByteArray(s + "one more\n") << Shape::Malformed;
        QTest::newRow("lines swapped") << QList<QByteArray>{lines[0], lines[3], lines[2], lines[1]}.join('\n')
                                       << Shape::Malformed;
        QTest::newRow("NUL in the trusted comment") << withLine(s, 2, QByteArray("trusted comment: a\0b", 20))
                                                    << Shape::Malformed;
        QTest::newRow("trusted comment longer than minisign reads")
            << withLine(s, 2, QByteArray("trusted comment: " + QByteArray(8200, 'x'))) << Shape::Malformed;
    }

    void signatureShapes()
    {
        QFETCH(QByteArray, text);
        QTEST(ms::parseSignature(text).shape, "shape");
    }

    void commentNamesTheVersion_data()
    {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("named");
        QTest::newRow("first word") << QByteArray("zentrap-version:2 file:Zentrap.rar") << QByteArray("2") << true;
        QTest::newRow("last word") << QByteArray("timestamp:1\tzentrap-version:2.0") << QByteArray("2.0") << true;
        QTest::newRow("only word") << QByteArray("zentrap-version:10") << QByteArray("10") << true;
        QTest::newRow("another version") << QByteArray("zentrap-version:3") << QByteArray("2") << false;
        QTest::newRow("a longer version") << QByteArray("zentrap-version:20") << QByteArray("2") << false;
        QTest::newRow("a shorter version") << QByteArray("zentrap-version:2") << QByteArray("20") << false;
        QTest::newRow("inside another word") << QByteArray("x-zentrap-version:2") << QByteArray("2") << false;
        QTest::newRow("no word") << QByteArray("version 2") << QByteArray("2") << false;
        QTest::newRow("empty version") << QByteArray("zentrap-version:") << QByteArray() << false;
        QTest::newRow("other case") << QByteArray("Zentrap-Version:2") << QByteArray("2") << false;
    }

    void commentNamesTheVersion()
    {
        QFETCH(QByteArray, comment);
        QFETCH(QByteArray, version);
        QTEST(ms::commentNamesVersion(comment, version), "named");
    }

    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("flipByte");
        QTest::addColumn<ArchiveVerdict>("verdict");
        const QByteArray good = m_signature;
        const QList<QByteArray> lines = good.split('\n');
        QTest::newRow("good") << good << QByteArray("2") << false << ArchiveVerdict::Trusted;
        QTest::newRow("flipped byte in the archive") << good << QByteArray("2") << true
                                                     << ArchiveVerdict::WrongSignature;
        QTest::newRow("another key")
            << QByteArray(m_otherKey.sign(m_archivePath, "zentrap-version:2")) << QByteArray("2") << false
            << ArchiveVerdict::UnknownKey;
        QTest::newRow("signed for another version") << QByteArray(m_key.sign(m_archivePath, "zentrap-version:3"))
                                                    << QByteArray("2") << false << ArchiveVerdict::WrongVersion;
        QTest::newRow("no version in the comment") << QByteArray(m_key.sign(m_archivePath, "file:Zentrap.rar")) << QByteArray("2")
                                                   << false << ArchiveVerdict::WrongVersion;
        QTest::newRow("published version differs") << good << QByteArray("3") << false << ArchiveVerdict::WrongVersion;
        QTest::newRow("missing") << QByteArray() << QByteArray("2") << false << ArchiveVerdict::NoSignature;
        QTest::newRow("truncated") << good.left(good.size() / 2) << QByteArray("2") << false
                                   << ArchiveVerdict::MalformedSignature;
        QTest::newRow("garbled") << QByteArray(good).replace(60, 4, "%%%%") << QByteArray("2") << false
                                 << ArchiveVerdict::MalformedSignature;
        QTest::newRow("legacy") << QByteArray(m_key.sign(m_archivePath, "zentrap-version:2", true)) << QByteArray("2") << false
                                << ArchiveVerdict::LegacySignature;
        // A comment edited after signing: the global signature no longer covers it.
        QTest::newRow("trusted comment edited") << withLine(good, 2, "trusted comment: zentrap-version:3")
                                                << QByteArray("3") << false << ArchiveVerdict::WrongTrustedComment;
        // The file signature of one signature with the comment and global signature of another
        // (of other bytes: Ed25519 signs the same hash the same way every time).
        const QList<QByteArray> other = m_key.signBytes("another release", "zentrap-version:3").split('\n');
        QTest::newRow("comment moved from another signature")
            << QList<QByteArray>{lines[0], lines[1], other[2], other[3], QByteArray()}.join('\n') << QByteArray("3")
            << false << ArchiveVerdict::WrongTrustedComment;
        // Another key's signature that claims the trusted key id still fails.
        const QByteArray foreign = m_otherKey.sign(m_archivePath, "zentrap-version:2");
        QTest::newRow("another key under the trusted key id")
            << withLine(foreign, 1, underKeyIdOf(foreign, good)) << QByteArray("2") << false
            << ArchiveVerdict::WrongSignature;
    }

    void verdicts()
    {
        QFETCH(QByteArray, signature);
        QFETCH(QByteArray, version);
        QFETCH(bool, flipByte);
        QVERIFY(!signature.isEmpty() || QTest::currentDataTag() == QByteArray("missing"));
        ms::Hash hash = archiveHash();
        if (flipByte) {
            QByteArray changed = m_archive;
            changed[1000] = char(changed[1000] ^ 0x01);
            const QString path = m_dir.filePath(QStringLiteral("flipped.rar"));
            QVERIFY(writeFile(path, changed));
            hash = *hashFile(path);
        }
        const ArchiveTrust trust = trustFor(Text(signature), Text(version));
        QTEST(verifyArchive(trust, hash), "verdict");
        QVERIFY(!verdictDescription(trust, verifyArchive(trust, hash)).isEmpty());
    }

    void unusableBuildKeyTrustsNothing()
    {
        ArchiveTrust trust = trustFor(m_signature);
        trust.publicKey = "RWQnot-a-key";
        QCOMPARE(verifyArchive(trust, archiveHash()), ArchiveVerdict::UnusableKey);
    }

    // A version with characters beyond ASCII, as a publisher's UTF-8 shell writes it, against the
    // page's GBK version text.
    void versionBeyondAscii()
    {
        const Text signature = m_key.sign(m_archivePath, "zentrap-version:2.0测试版 file:Zentrap.rar");
        QCOMPARE(verifyArchive(trustFor(signature, gbk("2.0测试版")), archiveHash()), ArchiveVerdict::Trusted);
        QCOMPARE(verifyArchive(trustFor(signature, gbk("2.0测试")), archiveHash()), ArchiveVerdict::WrongVersion);
    }

    void fileHashIsBlake2b512()
    {
        const std::optional<ms::Hash> hash = hashFile(m_archivePath);
        QVERIFY(hash);
        QCOMPARE(hex(*hash), b2sum(m_archivePath));
        QVERIFY(!hashFile(m_dir.filePath(QStringLiteral("absent"))));
    }

    // Blocks as the network hands them over, after the part a resumed download keeps, give the
    // hash of the whole file; a small backlog limit only makes the feeder wait.
    void streamingHashMatchesTheFile_data()
    {
        QTest::addColumn<qint64>("kept");
        QTest::addColumn<qsizetype>("backlogLimit");
        QTest::newRow("fresh download") << qint64(0) << ArchiveDigest::kDefaultBacklogLimit;
        QTest::newRow("resumed after 100000 bytes") << qint64(100000) << ArchiveDigest::kDefaultBacklogLimit;
        QTest::newRow("kept part over a chunk") << qint64(m_archive.size() - 1) << ArchiveDigest::kDefaultBacklogLimit;
        QTest::newRow("backlog of 4 KiB") << qint64(5000) << qsizetype(4096);
    }

    void streamingHashMatchesTheFile()
    {
        QFETCH(qint64, kept);
        QFETCH(qsizetype, backlogLimit);
        WakeSignal progress;
        ArchiveDigest digest(progress, backlogLimit);
        // Something handed over before the reset does not count.
        digest.append("stale bytes");
        digest.reset();
        digest.appendFilePrefix(m_archivePath, kept);
        qsizetype largestBacklog = 0;
        for (qint64 at = kept; at < m_archive.size();) {
            const qsizetype size = qsizetype(std::min<qint64>(1 + (at * 7919) % 20000, m_archive.size() - at));
            digest.append(m_archive.mid(at, size));
            largestBacklog = std::max(largestBacklog, digest.backlog());
            at += size;
        }
        QVERIFY(largestBacklog <= backlogLimit);
        const std::optional<ms::Hash> hash = digest.result(Deadline::never(), WhileWaiting::BlockEvents);
        QVERIFY(hash);
        QCOMPARE(hex(*hash), hex(archiveHash()));
        // The result does not end the digest: more blocks extend the same stream.
        digest.append("tail");
        QVERIFY(digest.result(Deadline::never(), WhileWaiting::BlockEvents) != hash);
    }

    void keptPartShorterThanClaimedSpoilsTheHash()
    {
        WakeSignal progress;
        ArchiveDigest digest(progress);
        digest.appendFilePrefix(m_archivePath, m_archive.size() + 1);
        QVERIFY(!digest.result(Deadline::never(), WhileWaiting::BlockEvents));
        digest.reset();
        digest.append(m_archive);
        QCOMPARE(hex(*digest.result(Deadline::never(), WhileWaiting::BlockEvents)), hex(archiveHash()));
    }
};

QTEST_GUILESS_MAIN(TestArchiveTrust)
#include "test_archivetrust.moc"
