#include "core/encodings.h"

#include <QRandomGenerator>
#include <QtTest>

#include <unicode/ucnv.h>

#include <type_traits>

using namespace zentrap;

// Bytes become text only where the code says so; text is bytes wherever bytes are wanted.
static_assert(!std::is_convertible_v<Bytes, Text>);
static_assert(std::is_convertible_v<Text, Bytes>);

class TestEncodings : public QObject {
    Q_OBJECT
private slots:
    void utf8AndGbkConvertBothWays();
    void unrepresentableCharactersBecomeQuestionMarks();
    void utf16BuffersEndWithOneTerminator();
    void everyGbkDoubleByteCharacterSurvivesUtf8RoundTrip();
    void emptyTextStaysEmpty();
    void strictGbkReadingIsIcus();
};

void TestEncodings::utf8AndGbkConvertBothWays()
{
    const Text utf8("\xE4\xB8\xAD\xE6\x96\x87");
    const Text gbkText("\xD6\xD0\xCE\xC4");
    QCOMPARE(utf8ToGbk(utf8), gbkText);
    QCOMPARE(gbkToUtf8(gbkText), utf8);
    QCOMPARE(gbk("中文"), gbkText);
    QCOMPARE(toWidget(gbkText), QStringLiteral("中文"));
    QCOMPARE(fromWidget(QStringLiteral("中文")), gbkText);
    // Text ends at its first zero byte.
    QCOMPARE(utf8ToGbk(Text("ab\0cd", 5)), QByteArray("ab"));
}

void TestEncodings::unrepresentableCharactersBecomeQuestionMarks()
{
    QCOMPARE(fromWidget(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    QCOMPARE(utf8ToGbk(Text("\xF0\x9F\x98\x80")), QByteArray("?"));
}

void TestEncodings::utf16BuffersEndWithOneTerminator()
{
    const Bytes buffer = textToUtf16(Text("\xD6\xD0"), kCodePageGbk);
    QCOMPARE(buffer, QByteArray("\x2D\x4E\0\0", 4));
    QCOMPARE(utf16ToText(buffer), QByteArray("\xD6\xD0"));
    QCOMPARE(utf16ToText(buffer, kCodePageUtf8), QByteArray("\xE4\xB8\xAD"));
    QCOMPARE(textToUtf16(Text()), QByteArray("\0\0", 2));
    QCOMPARE(utf16ToText(QByteArray("a\0\0\0b\0", 6)), QByteArray("a"));
}

void TestEncodings::everyGbkDoubleByteCharacterSurvivesUtf8RoundTrip()
{
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            // Not Text{lead, trail}: that is `lead` copies of `trail`, nothing at all for a lead
            // byte read as a negative char.
            const char pair[] = {char(lead), char(trail)};
            const Text character(pair, 2);
            const Text utf8 = gbkToUtf8(character);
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

// appendGbkAsUtf8 keeps ICU's answers in a table; on texts of every shape it must read what
// ICU's converter reads, and refuse what it refuses.
void TestEncodings::strictGbkReadingIsIcus()
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-936", &status);
    QVERIFY(U_SUCCESS(status));
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Bytes of every role: ASCII, controls, lead bytes, trail bytes, and those that are neither.
    static const QByteArray kBytes("\x00\x09a/\x7F\x80\x81\x82\xA1\xA2\xAA\xB0\xD6\xD0\xE4\xB8\xFE\xFF\x40\x3F", 20);
    QRandomGenerator random(9360);
    for (int i = 0; i < 100000; ++i) {
        QByteArray text(random.bounded(0, 20), Qt::Uninitialized);
        for (auto& byte : text)
            byte = random.bounded(4) == 0 ? char(random.bounded(256)) : kBytes[random.bounded(kBytes.size())];
        UChar units[64];
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t count = ucnv_toUChars(converter, units, 64, text.constData(), int32_t(text.size()), &status);
        QByteArray utf8("x");
        const bool read = appendGbkAsUtf8(text, utf8);
        QVERIFY2(read == bool(U_SUCCESS(status)), text.toHex().constData());
        QCOMPARE(utf8, read ? "x" + QString::fromUtf16(reinterpret_cast<const char16_t*>(units), count).toUtf8() : QByteArray("x"));
    }
    ucnv_close(converter);
}

QTEST_GUILESS_MAIN(TestEncodings)
#include "test_encodings.moc"
