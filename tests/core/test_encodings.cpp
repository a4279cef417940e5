#include "core/encodings.h"

#include <QtTest>

using namespace zentrap;

class TestEncodings : public QObject {
    Q_OBJECT
private slots:
    void utf8AndGbkConvertBothWays();
    void unrepresentableCharactersBecomeQuestionMarks();
    void utf16BuffersEndWithOneTerminator();
    void everyGbkDoubleByteCharacterSurvivesUtf8RoundTrip();
    void emptyTextStaysEmpty();
};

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
}

QTEST_GUILESS_MAIN(TestEncodings)
#include "test_encodings.moc"
