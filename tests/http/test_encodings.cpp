#include "http/encodings.h"

#include <QtTest>

using namespace zentrap;

class TestEncodings : public QObject {
    Q_OBJECT
private slots:
    void percentEncode_data();
    void percentEncode();
    void encodeLoginField_data();
    void encodeLoginField();
    void utf8AndGbkConvertBothWays();
    void unrepresentableCharactersBecomeQuestionMarks();
    void utf16BuffersEndWithOneTerminator();
    void everyGbkDoubleByteCharacterSurvivesUtf8RoundTrip();
    void emptyTextStaysEmpty();
};

void TestEncodings::percentEncode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("keepSafe");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("chinese") << QByteArray("\xD6\xD0") << false << QByteArray("%E4%B8%AD");
    QTest::newRow("letters digits blank escaped") << QByteArray("ab 1") << false << QByteArray("%61%62%20%31");
    QTest::newRow("keep safe") << QByteArray("a-b c/1") << true << QByteArray("a-b%20c/1");
    QTest::newRow("tab has two digits") << QByteArray("\t") << false << QByteArray("%09");
    QTest::newRow("upper-case hex") << QByteArray("\x80") << true << QByteArray("%E2%82%AC"); // the euro sign of cp936
    QTest::newRow("keep safe range edges") << QByteArray("+,9:@AZ[`az{") << true << QByteArray("%2B,9%3A%40AZ%5B%60az%7B");
}

void TestEncodings::percentEncode()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, keepSafe);
    QFETCH(QByteArray, expected);
    QCOMPARE(zentrap::percentEncode(input, keepSafe), expected);
}

void TestEncodings::encodeLoginField_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("underscore and dot") << QByteArray("a_b.c") << QByteArray("a%5Fb%2Ec");
    QTest::newRow("hash") << QByteArray("a#b") << QByteArray("a%23b");
    QTest::newRow("blank stays") << QByteArray("a b") << QByteArray("a b");
    QTest::newRow("chinese") << QByteArray("\xD5\xC5") << QByteArray("%E5%BC%A0");
    QTest::newRow("cr lf tab") << QByteArray("\r\n\t") << QByteArray("%0D%0A%09");
    QTest::newRow("other control stays") << QByteArray("\x01\x7F") << QByteArray("\x01\x7F");
    QTest::newRow("letters digits") << QByteArray("Az09") << QByteArray("Az09");
    QTest::newRow("all reserved ascii")
        << QByteArray("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")
        << QByteArray("%21%22%23%24%25%26%27%28%29%2A%2B%2C%2D%2E%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%5F%60%7B%7C%7D%7E");
    QTest::newRow("lone lead byte at end") << QByteArray("a\xD6") << QByteArray("a%EF%BF%BD"); // the replacement character
}

void TestEncodings::encodeLoginField()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(zentrap::encodeLoginField(input), expected);
}

void TestEncodings::utf8AndGbkConvertBothWays()
{
    const QByteArray utf8("\xE4\xB8\xAD\xE6\x96\x87");
    const QByteArray gbkText("\xD6\xD0\xCE\xC4");
    QCOMPARE(utf8ToGbk(utf8), gbkText);
    QCOMPARE(gbkToUtf8(gbkText), utf8);
    QCOMPARE(gbk("中文"), gbkText);
    QCOMPARE(toWidget(gbkText), QStringLiteral("中文"));
    QCOMPARE(fromWidget(QStringLiteral("中文")), gbkText);
    // Text ends at its first zero byte.
    QCOMPARE(utf8ToGbk(QByteArray("ab\0cd", 5)), QByteArray("ab"));
}

void TestEncodings::unrepresentableCharactersBecomeQuestionMarks()
{
    QCOMPARE(fromWidget(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    QCOMPARE(utf8ToGbk(QByteArray("\xF0\x9F\x98\x80")), QByteArray("?"));
}

void TestEncodings::utf16BuffersEndWithOneTerminator()
{
    const QByteArray buffer = textToUtf16(QByteArray("\xD6\xD0"), kCodePageGbk);
    QCOMPARE(buffer, QByteArray("\x2D\x4E\0\0", 4));
    QCOMPARE(utf16ToText(buffer), QByteArray("\xD6\xD0"));
    QCOMPARE(utf16ToText(buffer, kCodePageUtf8), QByteArray("\xE4\xB8\xAD"));
    QCOMPARE(textToUtf16(QByteArray()), QByteArray("\0\0", 2));
    QCOMPARE(utf16ToText(QByteArray("a\0\0\0b\0", 6)), QByteArray("a"));
}

void TestEncodings::everyGbkDoubleByteCharacterSurvivesUtf8RoundTrip()
{
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const QByteArray character{char(lead), char(trail)};
            const QByteArray utf8 = gbkToUtf8(character);
            if (utf8 == "?" || utf8 == "\xEF\xBF\xBD")
                continue; // unassigned in code page 936
            ++checked;
            if (utf8ToGbk(utf8) != character)
                QFAIL(qPrintable(QStringLiteral("%1%2 did not survive").arg(lead, 2, 16).arg(trail, 2, 16)));
        }
    }
    QVERIFY2(checked > 21000, qPrintable(QString::number(checked)));
}

void TestEncodings::emptyTextStaysEmpty()
{
    QCOMPARE(utf8ToGbk({}), QByteArray());
    QCOMPARE(gbkToUtf8({}), QByteArray());
    QCOMPARE(zentrap::percentEncode({}), QByteArray());
    QCOMPARE(zentrap::encodeLoginField({}), QByteArray());
}

QTEST_GUILESS_MAIN(TestEncodings)
#include "test_encodings.moc"
