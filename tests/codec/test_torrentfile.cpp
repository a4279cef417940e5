/*
 * Feeds bencoded torrents to TorrentFile and checks the info hashes that come out: SHA-1 in
 * infoHash and SHA-256 in infoHashV2, with empty strings for a torrent that can't be used. Some
 * torrents come from test::makeTorrent, the others are put together as literal bencode, often with
 * a single flaw so that one rule decides the row. Fixtures go to one temporary folder that the
 * tests share and are read with load, or the bytes go straight to fromBytes. initTestCase must run
 * first, since it sets up the modules needed for torrents that carry a magnet link.
 */
#include "builtmodules.h"
#include "codec/magnet.h"
#include "codec/torrentfile.h"
#include "torrentmaker.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

using namespace zentrap;
using namespace zentrap::codec;
using test::TorrentVersion;

namespace {

// A bencoded string is its length in bytes, a colon and the bytes: str("a b") gives 3:a b.
// Multi-byte text therefore counts bytes, not characters.
QByteArray str(const QByteArray& s) { return QByteArray::number(s.size()) + ':' + s; }
QByteArray num(qint64 n) { return 'i' + QByteArray::number(n) + 'e'; }

QByteArray sha1Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// The bencoded info dictionary of a torrent written by these tests: the text between the
// "4:info" key and the key that follows it.
QByteArray infoOf(const QByteArray& torrent, const QByteArray& nextKey = {})
{
    // The key takes 6 bytes. With no nextKey the info dictionary has to be the last entry, so it
    // ends just before the final e that closes the outer dictionary. The first "4:info" counts, so
    // no earlier entry may contain that text.
    const qsizetype start = torrent.indexOf("4:info") + 6;
    const qsizetype end = nextKey.isEmpty() ? torrent.size() - 1 : torrent.indexOf(nextKey, start);
    return torrent.mid(start, end - start);
}

// A v1 single-file torrent whose info dictionary holds exactly `entries` (sorted by the caller).
QByteArray v1Info(const QByteArray& entries) { return "d4:infod" + entries + "ee"; }

// One 20-byte SHA-1 piece hash, enough for content of up to one piece length. Filler bytes do,
// since a torrent is read without the files it describes.
const QByteArray kOnePiece = "6:pieces20:" + QByteArray(20, 'p');

} // namespace

class TestTorrentFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // An existing file of the same name is overwritten. Rows filled in a _data slot need names of
    // their own, because all of them are written before the first row runs.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        // The local QFile closes as the function returns, so the bytes are written out before the
        // caller opens the path. A failed write ends the run through qFatal, because QVERIFY
        // returns without a value and can't be used in a function that returns a path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A file that names its torrent by a magnet link is read through the program's torrent
        // module, as the program reads it.
        test::useBuiltModules();
    }

    void infoHashIsSha1OfInfoDictionary_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("multiFile");
        QTest::newRow("v1 single file") << int(TorrentVersion::V1) << false;
        QTest::newRow("v1 multi-file") << int(TorrentVersion::V1) << true;
        QTest::newRow("hybrid single file") << int(TorrentVersion::Hybrid) << false;
        QTest::newRow("hybrid multi-file") << int(TorrentVersion::Hybrid) << true;
    }
    void infoHashIsSha1OfInfoDictionary()
    {
        QFETCH(int, version);
        QFETCH(bool, multiFile);
        const auto made = test::makeTorrent(m_dir.path(), QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'),
                                            TorrentVersion(version), multiFile);
        QVERIFY(made.file.contains(made.infoSection));

        const auto torrent = codec::TorrentFile::load(made.path);
        const QString expected = QString::fromLatin1(QCryptographicHash::hash(made.infoSection, QCryptographicHash::Sha1).toHex());
        QCOMPARE(torrent->infoHash(), expected);
        QCOMPARE(torrent->infoHash().size(), 40);
        QCOMPARE(torrent->infoHash(), torrent->infoHash().toLower());
        // A hybrid torrent also names its v2 hash; the v1 one is never a truncated SHA-256.
        const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(made.infoSection, QCryptographicHash::Sha256).toHex());
        QCOMPARE(torrent->infoHashV2(), TorrentVersion(version) == TorrentVersion::Hybrid ? sha256 : QString());
    }

    void v2OnlyTorrentHasOnlyTheSha256Hash_data()
    {
        QTest::addColumn<bool>("multiFile");
        QTest::newRow("single file") << false;
        QTest::newRow("multi-file") << true;
    }
    void v2OnlyTorrentHasOnlyTheSha256Hash()
    {
        QFETCH(bool, multiFile);
        const auto made = test::makeTorrent(m_dir.path(), QStringLiteral("v2only%1").arg(int(multiFile)), TorrentVersion::V2Only, multiFile);
        const auto torrent = codec::TorrentFile::load(made.path);
        QCOMPARE(torrent->infoHash(), QString());
        QCOMPARE(torrent->infoHashV2(),
                 QString::fromLatin1(QCryptographicHash::hash(made.infoSection, QCryptographicHash::Sha256).toHex()));
    }

    void unreadableFilesGiveEmptyHash_data()
    {
        QTest::addColumn<QString>("path");
        const auto good = test::makeTorrent(m_dir.path(), QStringLiteral("good"), TorrentVersion::V1, true);

        QTest::newRow("text file") << writeFile(QStringLiteral("notes.torrent"), "This is not a torrent.\n");
        QTest::newRow("empty file") << writeFile(QStringLiteral("empty.torrent"), {});
        QTest::newRow("truncated torrent") << writeFile(QStringLiteral("truncated.torrent"), good.file.left(good.file.size() / 2));
        // Only the closing e of the outer dictionary is gone: the info dictionary is complete, yet
        // the torrent must be refused as a whole.
        QTest::newRow("one byte missing") << writeFile(QStringLiteral("short.torrent"), good.file.chopped(1));
        QByteArray garbage(20 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(20).fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
        QTest::newRow("20 MB of garbage") << writeFile(QStringLiteral("garbage.torrent"), garbage);
        QTest::newRow("directory") << m_dir.path();
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("absent.torrent"));
        QTest::newRow("empty path") << QString();
        QTest::newRow("dictionary without info") << writeFile(QStringLiteral("noinfo.torrent"), "d8:announce9:127.0.0.1e");
        QTest::newRow("info is not a dictionary") << writeFile(QStringLiteral("badinfo.torrent"), "d4:infoi3ee");
        // Each list opened here is also closed, so no syntax error stops the decoder early; it has
        // to give up on depth before the nesting uses up the stack.
        QTest::newRow("nesting past the depth limit")
            << writeFile(QStringLiteral("deep.torrent"), "d4:info" + QByteArray(200000, 'l') + QByteArray(200000, 'e') + 'e');
    }
    void unreadableFilesGiveEmptyHash()
    {
        QFETCH(QString, path);
        const auto torrent = codec::TorrentFile::load(path);
        // load hands back an object even when nothing could be read; failure shows only in the
        // empty hashes.
        QVERIFY(torrent);
        QCOMPARE(torrent->infoHash(), QString());
        QCOMPARE(torrent->infoHashV2(), QString());
    }

    void decodingStopsAtTheTokenBound_data()
    {
        QTest::addColumn<int>("extraItems");
        QTest::addColumn<bool>("readable");
        QTest::newRow("a few extra tokens") << 1000 << true;
        // Well within the size bound, but more tokens than the decoder may make.
        QTest::newRow("more tokens than the bound") << codec::TorrentFile::kMaxDecodeTokens + 1000 << false;
    }
    void decodingStopsAtTheTokenBound()
    {
        QFETCH(int, extraItems);
        QFETCH(bool, readable);
        // Each extra item takes three bytes and sits in a list under "extra", a key that sorts
        // before "info". The rest is a valid single-file torrent, so the item count alone decides
        // whether it can be read.
        QByteArray bytes = "d5:extral" + QByteArray("i0e").repeated(extraItems)
            + "e4:infod6:lengthi1e4:name1:x12:piece lengthi16384e6:pieces20:" + QByteArray(20, 'p') + "ee";
        // Keeps the two limits apart: above the size bound the file would be refused for its size,
        // and the row would prove nothing about tokens.
        QVERIFY(bytes.size() < codec::TorrentFile::kMaxFileBytes);
        const auto torrent = codec::TorrentFile::load(writeFile(QStringLiteral("tokens.torrent"), bytes));
        QCOMPARE(torrent->infoHash().isEmpty(), !readable);
    }

    void fileAboveSizeBoundIsNotRead()
    {
        // A valid torrent followed by padding beyond the bound: rejected before decoding.
        const auto good = test::makeTorrent(m_dir.path(), QStringLiteral("padded"), TorrentVersion::V1, false);
        QFile file(good.path);
        // ReadWrite keeps the content; WriteOnly would empty the file on opening, and the test
        // would then grow a file of zeros.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(codec::TorrentFile::kMaxFileBytes + 1)); // sparse
        file.close();
        QCOMPARE(codec::TorrentFile::load(good.path)->infoHash(), QString());
    }

    // What a torrent must carry, and what a client could not use, checked on the decoded info
    // dictionary.
    void metadataRules_data()
    {
        QTest::addColumn<QByteArray>("torrent");
        QTest::addColumn<bool>("readable");
        // Five bytes of content and a piece length of 16384 make one piece, which kOnePiece
        // covers. The rows below build on these valid parts.
        const QByteArray len = "6:length" + num(5);
        const QByteArray pl = "12:piece length" + num(16384);
        auto files = [&](const QByteArray& list) { return v1Info("5:filesl" + list + "e4:name3:dir" + pl + kOnePiece); };
        const QByteArray file = "d6:length" + num(5) + "4:pathl1:aee";

        QTest::newRow("single file") << v1Info(len + "4:name1:f" + pl + kOnePiece) << true;
        QTest::newRow("name.utf-8 stands in for name") << v1Info(len + "10:name.utf-81:f" + pl + kOnePiece) << true;
        QTest::newRow("no name") << v1Info(len + pl + kOnePiece) << false;
        QTest::newRow("name not a string") << v1Info(len + "4:namei1e" + pl + kOnePiece) << false;
        QTest::newRow("empty name of a single file") << v1Info(len + "4:name0:" + pl + kOnePiece) << false;
        QTest::newRow("single file named ..") << v1Info(len + "4:name2:.." + pl + kOnePiece) << false;
        // A folder name of two dots does not cost the torrent its hash, unlike the single file
        // above. The expected hash covers the bytes as written, with the two dots in them.
        QTest::newRow("folder named .. is renamed") << files(file).replace("4:name3:dir", "4:name2:..") << true;
        QTest::newRow("no length") << v1Info("4:name1:f" + pl + kOnePiece) << false;
        QTest::newRow("negative length") << v1Info("6:length" + num(-1) + "4:name1:f" + pl + kOnePiece) << false;
        // No content needs no piece hashes, so length and hash list agree here; the row is refused
        // for its total of zero.
        QTest::newRow("zero bytes in all") << v1Info("6:length" + num(0) + "4:name1:f" + pl + "6:pieces0:") << false;
        QTest::newRow("no piece length") << v1Info(len + "4:name1:f" + kOnePiece) << false;
        QTest::newRow("piece length 0") << v1Info(len + "4:name1:f12:piece length" + num(0) + kOnePiece) << false;
        // 1 << 30 is already refused. The oneFile rows use one byte less, 1,073,741,823, and the
        // first of them is accepted.
        QTest::newRow("piece length past 1 GiB") << v1Info(len + "4:name1:f12:piece length" + num(1LL << 30) + kOnePiece) << false;
        QTest::newRow("no pieces") << v1Info(len + "4:name1:f" + pl) << false;
        QTest::newRow("pieces one byte short") << v1Info(len + "4:name1:f" + pl + "6:pieces19:" + QByteArray(19, 'p')) << false;
        QTest::newRow("pieces for two") << v1Info(len + "4:name1:f" + pl + "6:pieces40:" + QByteArray(40, 'p')) << false;
        QTest::newRow("two pieces") << v1Info("6:length" + num(16385) + "4:name1:f" + pl + "6:pieces40:" + QByteArray(40, 'p')) << true;
        QTest::newRow("file list") << files(file + file) << true;
        QTest::newRow("empty file list") << files({}) << false;
        QTest::newRow("file entry not a dictionary") << files(file + "i1e") << false;
        QTest::newRow("file without path") << files("d6:length" + num(5) + "e") << false;
        QTest::newRow("file with empty path") << files("d6:length" + num(5) + "4:pathlee") << false;
        QTest::newRow("path element not a string") << files("d6:length" + num(5) + "4:pathli1eee") << false;
        // An attr of p marks padding, the one entry here that may lack a path.
        QTest::newRow("padding file without path") << files(file + "d4:attr1:p6:length" + num(7) + "e") << true;
        // Clients index a file's 16 KiB blocks with an int: fewer than 2^30 - 1 of them.
        const qint64 largestFile = qint64(INT_MAX / 2) * 16384 - 1;
        // With 16 KiB pieces a file of the largest size would need about 20 GiB of hashes; this
        // piece length keeps them to 327,680 bytes.
        const qint64 largestPiece = INT_MAX / 2;
        auto oneFile = [&](qint64 length) {
            // Rounds up. largestFile is 16384 pieces less one byte, so both rows come to 16384
            // pieces and their hash lists are right; only the length decides.
            const qint64 pieces = (length + largestPiece - 1) / largestPiece;
            return v1Info("6:length" + num(length) + "4:name1:f12:piece length" + num(largestPiece) + "6:pieces"
                          + str(QByteArray(pieces * 20, 'p')));
        };
        QTest::newRow("largest file a client handles") << oneFile(largestFile) << true;
        QTest::newRow("one byte larger") << oneFile(largestFile + 1) << false;
        QTest::newRow("file tree without meta version")
            << v1Info(len + "9:file treede4:name1:f" + pl + kOnePiece) << false;
        QTest::newRow("unknown meta version") << v1Info(len + "12:meta versioni3e4:name1:f" + pl + kOnePiece) << false;
        QTest::newRow("meta version 2 without file tree") << v1Info(len + "12:meta versioni2e4:name1:f" + pl + kOnePiece) << false;
        QTest::newRow("no info, magnet link instead")
            << QByteArray("d10:magnet-uri60:magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567e") << true;
        // The 9 bytes are magnet:?x, and the last e closes the dictionary, so the bencode is sound
        // and only the link is broken.
        QTest::newRow("no info, broken magnet link") << QByteArray("d10:magnet-uri9:magnet:?xe") << false;
    }
    void metadataRules()
    {
        QFETCH(QByteArray, torrent);
        QFETCH(bool, readable);
        const auto loaded = TorrentFile::fromBytes(torrent);
        // Three outcomes: nothing for a refused torrent, the hash named by the magnet link, or the
        // SHA-1 of the info dictionary, which infoOf can cut out because v1Info writes it last.
        const QString expected = !readable ? QString()
            : torrent.startsWith("d10:magnet-uri") ? QStringLiteral("0123456789abcdef0123456789abcdef01234567")
                                                    : QString::fromLatin1(sha1Hex(infoOf(torrent)));
        QCOMPARE(loaded->infoHash(), expected);
        QCOMPARE(loaded->infoHashV2(), QString());
        // The file path reads the same bytes the same way.
        QCOMPARE(TorrentFile::load(writeFile(QStringLiteral("rule.torrent"), torrent))->infoHash(), expected);
    }

    // A v2 torrent may name the piece hashes of its files outside its info dictionary, one per
    // piece; a hybrid one must describe the same files in both of its lists.
    void v2Rules_data()
    {
        QTest::addColumn<QByteArray>("torrent");
        QTest::addColumn<bool>("readable");
        const auto v2 = test::makeTorrent(m_dir.path(), QStringLiteral("rules-v2"), TorrentVersion::V2Only, false);
        const auto hybrid = test::makeTorrent(m_dir.path(), QStringLiteral("rules-hybrid"), TorrentVersion::Hybrid, true);
        QTest::newRow("as made") << v2.file << true;
        QTest::newRow("hybrid as made") << hybrid.file << true;
        // The changed key has the same length, so the bencode still decodes, and the layers now
        // count as missing, which is allowed.
        QTest::newRow("without piece layers") << QByteArray(v2.file).replace("12:piece layers", "12:piece layerX") << true;
        const qsizetype layers = v2.file.indexOf("12:piece layersd32:");
        QVERIFY(layers > 0);
        // The key text takes 15 bytes, the d one and "32:" three, so the root key starts at layers
        // + 19 and the length of its value 32 bytes later. hashes is the colon after that length.
        const qsizetype hashes = v2.file.indexOf(':', layers + 19 + 32); // after the root key and the length
        QByteArray shortLayer = v2.file;
        shortLayer.replace(hashes - 3, 4, "96:"); // the length of three hashes, but four are needed
        // "128:" became "96:", one byte shorter, so the hashes now begin at this offset, and the
        // first of them goes.
        shortLayer.remove(hashes, 32);
        QTest::newRow("piece layer short of a hash") << shortLayer << false;
        QByteArray oddKey = v2.file;
        // The new length has as many digits as the old one, so the key stays at layers + 19, where
        // one byte is taken out to match.
        oddKey.replace(layers + 16, 3, "31:");
        oddKey.remove(layers + 19, 1);
        QTest::newRow("piece layer under a 31-byte key") << oddKey << false;
        QByteArray inconsistent = hybrid.file;
        const qsizetype inFiles = inconsistent.indexOf("5:filesl");
        QVERIFY(inFiles > 0);
        inconsistent.replace(inconsistent.indexOf("i40000e", inFiles), 7, "i40001e");
        QTest::newRow("hybrid lists disagree") << inconsistent << false;
        QByteArray unsorted = v2.file;
        const qsizetype key = unsorted.indexOf("12:meta version");
        unsorted.replace(key, 15, "12:meta versioo"); // still decodes, but its keys are out of order now
        // The offset 7 skips the key and the d that opens the info dictionary, so the real meta
        // version becomes its first entry.
        unsorted.insert(unsorted.indexOf("4:info") + 7, "12:meta versioni2e");
        QTest::newRow("v2 dictionary with keys out of order") << unsorted << false;
    }
    void v2Rules()
    {
        QFETCH(QByteArray, torrent);
        QFETCH(bool, readable);
        QCOMPARE(TorrentFile::fromBytes(torrent)->infoHashV2().isEmpty(), !readable);
    }

    // Many files with one path made loading take minutes (70,000 files here, 7 minutes once);
    // a folder for every file was as slow. The magnet link needs only the info dictionary's hash.
    void hostileShapesGiveTheirHash_data()
    {
        QTest::addColumn<QByteArray>("torrent");
        const QByteArray head = "d4:infod5:filesl";
        // 70,000 files of one byte fit in one piece of 16 MiB, so a single hash is right and both
        // torrents are valid; they have to be read, not refused.
        const QByteArray tail = "e4:name1:d12:piece length" + num(16 * 1024 * 1024) + "6:pieces20:" + QByteArray(20, 'x') + "ee";
        QTest::newRow("70,000 files with one path") << head + QByteArray("d6:lengthi1e4:pathl1:aee").repeated(70000) + tail;
        QByteArray folders;
        for (int i = 0; i < 70000; ++i)
            folders += "d6:lengthi1e4:pathl" + str(QByteArray::number(i)) + "1:aee";
        QTest::newRow("70,000 folders") << head + folders + tail;
    }
    void hostileShapesGiveTheirHash()
    {
        QFETCH(QByteArray, torrent);
        QCOMPARE(TorrentFile::fromBytes(torrent)->infoHash(), QString::fromLatin1(sha1Hex(infoOf(torrent))));
    }

    // The name and trackers of a full magnet link, against what Transmission takes (the tool's
    // tests compare whole links with transmission-show).
    void fullMagnetLink_data()
    {
        QTest::addColumn<QByteArray>("outside"); // entries of the torrent before "info", sorted
        QTest::addColumn<QByteArray>("info");    // entries of the info dictionary besides length and pieces
        QTest::addColumn<QByteArray>("details"); // the link after the hash

        const QByteArray name = "4:name" + str("a b");
        QTest::newRow("name only") << QByteArray() << name << QByteArray("&dn=a%20b");
        // name.utf-8 wins over name. Comma, hyphen and dot stay as they are, while underscore and
        // tilde are escaped.
        QTest::newRow("name.utf-8 first") << QByteArray() << name + "10:name.utf-8" + str("\xE4\xB8\x9B,-._~") << QByteArray("&dn=%E4%B8%9B,-.%5F%7E");
        QTest::newRow("announce alone") << "8:announce" + str(" udp://t:1 ") << name << QByteArray("&dn=a%20b&tr=udp%3A%2F%2Ft%3A1");
        // The list holds two tiers, the first with two trackers. The ftp one is not taken, and as
        // the list gives usable trackers the announce entry is left out.
        QTest::newRow("tiers in order, announce unused")
            << "8:announce" + str("http://unused/") + "13:announce-listll" + str("http://a/") + str("ftp://no/") + "el" + str("https://b/") + "ee"
            << name << QByteArray("&dn=a%20b&tr=http%3A%2F%2Fa%2F&tr=https%3A%2F%2Fb%2F");
        QTest::newRow("no usable tier, announce used")
            << "8:announce" + str("http://used/") + "13:announce-listll" + str("http:///x") + "ee" << name
            << QByteArray("&dn=a%20b&tr=http%3A%2F%2Fused%2F");
        QTest::newRow("nothing usable") << "8:announce" + str("http://a b/") << name << QByteArray("&dn=a%20b");
    }
    void fullMagnetLink()
    {
        QFETCH(QByteArray, outside);
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, details);
        // Info entries are written unsorted: keys are looked up, not walked in order.
        const QByteArray infoSection = "d6:lengthi1e" + info + "12:piece lengthi16384e" + kOnePiece + "e";
        const QByteArray torrent = "d" + outside + "4:info" + infoSection + "e";
        const auto withDetails = TorrentFile::fromBytes(torrent, true);
        QCOMPARE(codec::fullMagnetLink(*withDetails), "magnet:?xt=urn:btih:" + sha1Hex(infoSection) + details);
        // Kept only when asked for.
        QCOMPARE(codec::fullMagnetLink(*TorrentFile::fromBytes(torrent)), "magnet:?xt=urn:btih:" + sha1Hex(infoSection));
        // A torrent that can't be read gives an empty link, not a link without a hash.
        QCOMPARE(codec::fullMagnetLink(*TorrentFile::fromBytes(torrent.chopped(1), true)), QByteArray());
    }

    void objectsAreCounted()
    {
        const int before = codec::TorrentFile::aliveCount();
        {
            codec::TorrentFile empty;
            auto loaded = codec::TorrentFile::load(QString());
            // One is the local object, the other comes from load, which makes an object even for
            // an empty path. Both go at the end of the block.
            QCOMPARE(codec::TorrentFile::aliveCount(), before + 2);
            QCOMPARE(empty.infoHash(), QString());
        }
        QCOMPARE(codec::TorrentFile::aliveCount(), before);
    }
};

QTEST_GUILESS_MAIN(TestTorrentFile)
#include "test_torrentfile.moc"
