#include "codec/charset.h"
#include "core/encodings.h"

#include <QtTest>

using namespace zentrap;
using namespace zentrap::codec;

Q_DECLARE_METATYPE(zentrap::codec::Charset)

class TestCharset : public QObject {
    Q_OBJECT
private slots:
    void charsetOf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Charset>("charset");
        QTest::addColumn<QByteArray>("utf8"); // what the bytes read as, for GBK

        QTest::newRow("empty") << QByteArray() << Charset::Ascii << QByteArray();
        QTest::newRow("address") << QByteArray("http://h/c.rar") << Charset::Ascii << QByteArray();
        QTest::newRow("control characters are ascii") << QByteArray("a\tb\x01\x7F") << Charset::Ascii << QByteArray();
        QTest::newRow("utf-8 address") << QByteArray("http://dl153.80s.im:920/1711/丛林/丛林.mp4") << Charset::Utf8 << QByteArray();
        QTest::newRow("four-byte character") << QByteArray("http://h/\xF0\x9F\x98\x80") << Charset::Utf8 << QByteArray();
        QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << Charset::Utf8 << QByteArray();
        QTest::newRow("gbk address") << QByteArray(gbk("http://h/电影/第1集.rmvb")) << Charset::Gbk << QByteArray("http://h/电影/第1集.rmvb");
        QTest::newRow("gbk ed2k name") << QByteArray(gbk("ed2k://|file|歌声不绝.mkv|1|A|/")) << Charset::Gbk
                                       << QByteArray("ed2k://|file|歌声不绝.mkv|1|A|/");
        // GBK characters whose bytes happen to be UTF-8 as well (C2 BD C2 B7, "½·"): UTF-8 wins.
        QTest::newRow("gbk that is valid utf-8") << QByteArray(gbk("陆路")) << Charset::Utf8 << QByteArray();
        // Code page 936 maps every byte pair and the single bytes 80 and FF.
        QTest::newRow("euro and FF") << QByteArray("\x80\xFF") << Charset::Gbk << QByteArray("\u20AC\uF8F5");
        QTest::newRow("utf-8 cut short is gbk") << QByteArray("a\xE4\xB8") << Charset::Gbk << toWidget("a\xE4\xB8").toUtf8();
        QTest::newRow("gbk lead byte at the end") << QByteArray("http://h/\xD6") << Charset::Binary << QByteArray();
        QTest::newRow("gbk lead before a control") << QByteArray("\xD6\x01") << Charset::Binary << QByteArray();
        QTest::newRow("overlong slash, then a lone lead") << QByteArray("\xC0\xAF\x81") << Charset::Binary << QByteArray();
        QTest::newRow("surrogate, then a lone lead") << QByteArray("\xED\xA0\x80\x81") << Charset::Binary << QByteArray();
    }
    void charsetOf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Charset, charset);
        QFETCH(QByteArray, utf8);
        QByteArray converted("kept:");
        QCOMPARE(codec::charsetOf(bytes, &converted), charset);
        QCOMPARE(converted, QByteArray("kept:") + utf8);
        QCOMPARE(codec::charsetOf(bytes), charset);
    }

    void utf8CharacterLength_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        QTest::newRow("ascii") << QByteArray("a") << 1;
        QTest::newRow("two bytes") << QByteArray("\xC2\x80") << 2;
        QTest::newRow("three bytes") << QByteArray("\xE4\xB8\x9B") << 3;
        QTest::newRow("four bytes") << QByteArray("\xF0\x90\x80\x80") << 4;
        QTest::newRow("stray continuation") << QByteArray("\x80") << 0;
        QTest::newRow("overlong two bytes") << QByteArray("\xC1\xBF") << 0;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF") << 0;
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << 0;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 0;
        QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << 3;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
        QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80") << 0;
        QTest::newRow("cut short") << QByteArray("\xE4\xB8") << 0;
        QTest::newRow("second byte not continuation") << QByteArray("\xE4\x41\x9B") << 0;
        QTest::newRow("third byte not continuation") << QByteArray("\xE4\xB8\x41") << 0;
    }
    void utf8CharacterLength()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(codec::utf8CharacterLength(bytes), length);
        // Qt's reading agrees on whether the bytes are one well-formed character.
        QCOMPARE(QUtf8StringView(bytes).isValidUtf8(), length == bytes.size());
    }

    // Every double-byte GBK character ICU maps reads as one character, and every pair of
    // bytes reads either as GBK or not, never half.
    void gbkReadingAgreesWithTheConverter()
    {
        int mapped = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const Text pair = Text(1, char(lead)) + char(trail);
                QByteArray utf8;
                if (!appendGbkAsUtf8(pair, utf8))
                    continue;
                ++mapped;
                QCOMPARE(QString::fromUtf8(utf8), toWidget(pair));
                QCOMPARE(QString::fromUtf8(utf8).size(), 1);
            }
        }
        QVERIFY2(mapped > 21000, QByteArray::number(mapped)); // GBK has 21,886 characters
    }
};

QTEST_GUILESS_MAIN(TestCharset)
#include "test_charset.moc"
