#include "codec/torrentfile.h"
#include "torrentmaker.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::codec;
using test::TorrentVersion;

class TestTorrentFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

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
        QTest::newRow("one byte missing") << writeFile(QStringLiteral("short.torrent"), good.file.chopped(1));
        QByteArray garbage(20 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(20).fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
        QTest::newRow("20 MB of garbage") << writeFile(QStringLiteral("garbage.torrent"), garbage);
        QTest::newRow("directory") << m_dir.path();
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("absent.torrent"));
        QTest::newRow("empty path") << QString();
        QTest::newRow("dictionary without info") << writeFile(QStringLiteral("noinfo.torrent"), "d8:announce9:127.0.0.1e");
        QTest::newRow("info is not a dictionary") << writeFile(QStringLiteral("badinfo.torrent"), "d4:infoi3ee");
        QTest::newRow("nesting past the depth limit")
            << writeFile(QStringLiteral("deep.torrent"), "d4:info" + QByteArray(200000, 'l') + QByteArray(200000, 'e') + 'e');
    }
    void unreadableFilesGiveEmptyHash()
    {
        QFETCH(QString, path);
        const auto torrent = codec::TorrentFile::load(path);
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
        QByteArray bytes = "d5:extral" + QByteArray("i0e").repeated(extraItems)
            + "e4:infod6:lengthi1e4:name1:x12:piece lengthi16384e6:pieces20:" + QByteArray(20, 'p') + "ee";
        QVERIFY(bytes.size() < codec::TorrentFile::kMaxFileBytes);
        const auto torrent = codec::TorrentFile::load(writeFile(QStringLiteral("tokens.torrent"), bytes));
        QCOMPARE(torrent->infoHash().isEmpty(), !readable);
    }

    void fileAboveSizeBoundIsNotRead()
    {
        // A valid torrent followed by padding beyond the bound: rejected before decoding.
        const auto good = test::makeTorrent(m_dir.path(), QStringLiteral("padded"), TorrentVersion::V1, false);
        QFile file(good.path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(codec::TorrentFile::kMaxFileBytes + 1)); // sparse
        file.close();
        QCOMPARE(codec::TorrentFile::load(good.path)->infoHash(), QString());
    }

    void objectsAreCounted()
    {
        const int before = codec::TorrentFile::aliveCount();
        {
            codec::TorrentFile empty;
            auto loaded = codec::TorrentFile::load(QString());
            QCOMPARE(codec::TorrentFile::aliveCount(), before + 2);
            QCOMPARE(empty.infoHash(), QString());
        }
        QCOMPARE(codec::TorrentFile::aliveCount(), before);
    }
};

QTEST_GUILESS_MAIN(TestTorrentFile)
#include "test_torrentfile.moc"
