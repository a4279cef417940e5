#include "codec/base64.h"
#include "plainlinkschemes.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::codec;

class TestBase64 : public QObject {
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void randomBytesRoundTrip();
    void garbageDecodesAsThePlainReading();
    void piecesCodeAsTheWhole();
    void codecObjectMatchesFunctions();
};

void TestBase64::encode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one byte, two pads") << QByteArray("A") << QByteArray("QQ==");
    QTest::newRow("two bytes, one pad") << QByteArray("AA") << QByteArray("QUE=");
    QTest::newRow("three bytes, no pad") << QByteArray("AAA") << QByteArray("QUFB");
    QTest::newRow("zero bytes") << QByteArray(3, '\0') << QByteArray("AAAA");
    QTest::newRow("high bits use + and /") << QByteArray("\xFB\xEF\xFF") << QByteArray("++//");
    QTest::newRow("rfc 4648 foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
}

void TestBase64::encode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(base64Encode(input), expected);
    QCOMPARE(base64Encode(input), input.toBase64()); // exactly standard
}

void TestBase64::decode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("padded") << QByteArray("QQ==") << QByteArray("A");
    QTest::newRow("one pad") << QByteArray("QQ=") << QByteArray("A");
    QTest::newRow("unpadded pair") << QByteArray("QQ") << QByteArray("A");
    QTest::newRow("full group") << QByteArray("QUFB") << QByteArray("AAA");
    QTest::newRow("unpadded six") << QByteArray("QUFBQQ") << QByteArray("AAAA");
    QTest::newRow("unpadded seven") << QByteArray("QUFBQUE") << QByteArray("AAAAA");
    QTest::newRow("blank inside is skipped") << QByteArray("QU FB") << QByteArray("AAA");
    QTest::newRow("line breaks skipped") << QByteArray("QU\r\nFB\n") << QByteArray("AAA");
    QTest::newRow("pad in the middle skipped") << QByteArray("QQ==QUFB") << QByteArray("\x41\x04\x14\x14");
    QTest::newRow("only pads") << QByteArray("==") << QByteArray();
    QTest::newRow("single pad") << QByteArray("=") << QByteArray();
    QTest::newRow("trailing single character ignored") << QByteArray("QUFBQ") << QByteArray("AAA");
    QTest::newRow("garbage only") << QByteArray("\x01\x02\xFF\x80!") << QByteArray();
    QTest::newRow("zero byte skipped") << QByteArray("QU\0FB", 5) << QByteArray("AAA");
}

void TestBase64::decode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(base64Decode(input), expected);
}

void TestBase64::randomBytesRoundTrip()
{
    QRandomGenerator random(20261213);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes(random.bounded(0, 200), Qt::Uninitialized);
        for (auto& b : bytes)
            b = char(random.bounded(256));
        const QByteArray encoded = base64Encode(bytes);
        QCOMPARE(encoded.size() % 4, 0);
        QCOMPARE(base64Decode(encoded), bytes);
    }
}

void TestBase64::garbageDecodesAsThePlainReading()
{
    // Mostly alphabet, with bytes outside it at random places: the fast path breaks off and
    // takes up again at every offset.
    static const QByteArray kOthers("=\r\n \0-_.%\xFF\x80", 13);
    QRandomGenerator random(4648);
    for (int i = 0; i < 20000; ++i) {
        QByteArray text = QByteArray(random.bounded(0, 60), Qt::Uninitialized);
        for (auto& c : text) {
            const int pick = random.bounded(80);
            c = pick < 64 ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[pick]
                          : kOthers[random.bounded(kOthers.size())];
        }
        QCOMPARE(base64Decode(text), test::plain::base64Decode(text));
    }
}

void TestBase64::piecesCodeAsTheWhole()
{
    QRandomGenerator random(3548);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes(random.bounded(0, 40), Qt::Uninitialized);
        for (auto& b : bytes)
            b = char(random.bounded(256));
        // Cut into up to four pieces of any size, empty ones included.
        QList<QByteArrayView> pieces;
        qsizetype at = 0;
        for (int cut = 0; cut < 3; ++cut) {
            const qsizetype size = random.bounded(bytes.size() - at + 1);
            pieces.append(QByteArrayView(bytes).sliced(at, size));
            at += size;
        }
        pieces.append(QByteArrayView(bytes).sliced(at));

        QByteArray text(base64EncodedSize(bytes.size()), Qt::Uninitialized);
        Base64Writer writer(text.data());
        for (const QByteArrayView piece : pieces)
            writer.append(piece);
        QCOMPARE(writer.finish() - text.constData(), text.size());
        QCOMPARE(text, base64Encode(bytes));

        const QByteArray mangled = text.left(text.size() / 2) + " \r\n" + text.mid(text.size() / 2);
        QByteArray decoded(base64DecodedCapacity(mangled.size()), Qt::Uninitialized);
        Base64Reader reader(decoded.data());
        const qsizetype cut = random.bounded(mangled.size() + 1);
        reader.append(QByteArrayView(mangled).first(cut));
        reader.append(QByteArrayView(mangled).sliced(cut));
        decoded.truncate(reader.finish() - decoded.constData());
        QCOMPARE(decoded, bytes);
    }
}

void TestBase64::codecObjectMatchesFunctions()
{
    const Codec codec;
    QCOMPARE(codec.base64Encode("http://h/c.rar"), base64Encode("http://h/c.rar"));
    QCOMPARE(codec.base64Decode("QQ"), QByteArray("A"));
}

QTEST_GUILESS_MAIN(TestBase64)
#include "test_base64.moc"
