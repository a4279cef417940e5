/*
 * Checks the Thunder, FlashGet and qqdl link codecs in both directions, along with blank stripping
 * and the recognition of link prefixes. Each _data slot fills the rows that the slot of the same
 * name reads with QFETCH; kinds travel through them as ints, 1 to 3. Random tests then send
 * addresses through encoder and decoder, compare the codecs with the test::plain functions, and
 * compare the variants that write to a caller's buffer with those that return text.
 */
#include "codec/linkschemes.h"
#include "core/encodings.h"
#include "plainlinkschemes.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::codec;

class TestLinkSchemes : public QObject {
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void unknownKindGivesEmptyText();
    void randomAddressesRoundTrip();
    void thunderPayload_data();
    void thunderPayload();
    void decodersMatchThePlainReading();
    void buffersGiveWhatTheFunctionsGive();

    void stripBlanks_data()
    {
        QTest::addColumn<Text>("text");
        QTest::addColumn<Text>("stripped");
        QTest::newRow("nothing") << Text() << Text();
        QTest::newRow("three spaces") << Text("   ") << Text();
        QTest::newRow("ascii blanks") << Text(" \t\r\n a b \r\n\t ") << Text("a b");
        // The blank in the middle stays: only the ends are cut. A full-width space is the byte
        // pair A1 A1 in GBK and goes as a pair.
        QTest::newRow("full-width spaces") << Text("\xA1\xA1x\xA1\xA1y\xA1\xA1\xA1\xA1") << Text("x\xA1\xA1y");
        QTest::newRow("only full-width") << Text("\xA1\xA1\xA1\xA1") << Text();
        QTest::newRow("chinese kept") << gbk("\u3000 中文 \u3000") << gbk("中文");
        // The last "A1 A1" here is the end of a character plus a stray byte, not a blank.
        QTest::newRow("no split character") << Text("\x81\xA1\xA1") << Text("\x81\xA1\xA1");
        QTest::newRow("character then blank") << Text("\xD6\xA1\xA1\xA1") << Text("\xD6\xA1");
        // The literal is split after \x0B because a hex escape takes every hex digit that follows,
        // so "\x0Ba" would be read as one escape.
        QTest::newRow("other controls stay") << Text("\x0B" "a\x0C") << Text("\x0B" "a\x0C");
    }
    void stripBlanks()
    {
        QFETCH(Text, text);
        QFETCH(Text, stripped);
        // The codec:: prefix is needed: inside the class, the plain name finds this slot and hides
        // the free function.
        QCOMPARE(codec::stripBlanks(text), stripped);
    }

    void recogniseLink_data()
    {
        QTest::addColumn<Text>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("thunder") << Text("thunder://x") << 1;
        QTest::newRow("flashget") << Text("Flashget://x") << 2;
        QTest::newRow("qqdl") << Text("qqdl://x") << 3;
        QTest::newRow("bare prefix") << Text("qqdl://") << 3;
        // Recognition compares case exactly, while the decoders take their prefix in any case, as
        // rows of decode_data show.
        QTest::newRow("capitals") << Text("THUNDER://x") << 0;
        QTest::newRow("lower-case f") << Text("flashget://x") << 0;
        QTest::newRow("shorter than prefix") << Text("thunder:/") << 0;
        QTest::newRow("magnet") << Text("magnet:?xt=urn:btih:0") << 0;
        QTest::newRow("leading space") << Text(" thunder://x") << 0;
    }
    void recogniseLink()
    {
        QFETCH(Text, text);
        QFETCH(int, kind);
        const std::optional<codec::LinkKind> found = codec::recogniseLink(text);
        QCOMPARE(found ? static_cast<int>(*found) : 0, kind);
    }
};

void TestLinkSchemes::encode_data()
{
    QTest::addColumn<Text>("address");
    QTest::addColumn<Text>("thunder");
    QTest::addColumn<Text>("flashget");
    QTest::addColumn<Text>("qqdl");
    // Lengths for this 14-byte address: AA and ZZ make it 18 bytes, so 24 Base64 characters
    // without padding; the two ten-byte FlashGet markers make it 34 bytes, so 48 characters with
    // two pads; qqdl adds nothing and gives 20 characters with one pad.
    QTest::newRow("http") << Text("http://h/c.rar") << Text("thunder://QUFodHRwOi8vaC9jLnJhclpa")
                          << Text("Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force")
                          << Text("qqdl://aHR0cDovL2gvYy5yYXI=");
    // An empty address still gets its wrapper in the first two schemes, 4 and 20 bytes, while qqdl
    // leaves the bare prefix.
    QTest::newRow("empty") << Text() << Text("thunder://QUFaWg==")
                           << Text("Flashget://W0ZMQVNIR0VUXVtGTEFTSEdFVF0=&force") << Text("qqdl://");
    // Only the Thunder link is spelled out. The other two columns come from the encoders
    // themselves, so for them this row checks no more than the way back.
    QTest::newRow("slash in base64") << Text("ftp://h/y?z=1") << Text("thunder://QUFmdHA6Ly9oL3k/ej0xWlo=")
                                     << encodeFlashGet("ftp://h/y?z=1") << encodeQqdl("ftp://h/y?z=1");
}

void TestLinkSchemes::encode()
{
    QFETCH(Text, address);
    QFETCH(Text, thunder);
    QFETCH(Text, flashget);
    QFETCH(Text, qqdl);
    QCOMPARE(encodeThunder(address), thunder);
    QCOMPARE(encodeFlashGet(address), flashget);
    QCOMPARE(encodeQqdl(address), qqdl);
    QCOMPARE(decodeLink(LinkKind::Thunder, thunder), address);
    QCOMPARE(decodeLink(LinkKind::FlashGet, flashget), address);
    QCOMPARE(decodeLink(LinkKind::Qqdl, qqdl), address);
}

void TestLinkSchemes::decode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Text>("link");
    QTest::addColumn<Text>("address");
    const Text thunder("thunder://QUFodHRwOi8vaC9jLnJhclpa");
    // A slash is also a Base64 character, so the decoder may drop slashes only at the end of the
    // link. The next rows hold both sides of that.
    QTest::newRow("thunder with slash appended") << 1 << thunder + "/" << Text("http://h/c.rar");
    QTest::newRow("thunder with slashes appended after pad") << 1 << Text("thunder://QUFaWg==//") << Text();
    QTest::newRow("thunder slash inside base64 kept") << 1 << Text("thunder://QUFmdHA6Ly9oL3k/ej0xWlo=")
                                                      << Text("ftp://h/y?z=1");
    // One AA is taken from the front and one ZZ from the end; cutting at the first ZZ or removing
    // every pair would damage this address.
    QTest::newRow("thunder keeps AA and ZZ of the address") << 1 << encodeThunder("http://h/AAA/ZZtop")
                                                            << Text("http://h/AAA/ZZtop");
    QTest::newRow("thunder prefix in capitals") << 1 << Text("THUNDER://QUFodHRwOi8vaC9jLnJhclpa")
                                                << Text("http://h/c.rar");
    QTest::newRow("thunder prefix twice") << 1 << Text("thunder://thunder://QUFodHRwOi8vaC9jLnJhclpa")
                                          << Text("http://h/c.rar");
    QTest::newRow("thunder line break inside") << 1 << Text("thunder://QUFodHRwOi8v\r\naC9jLnJhclpa")
                                               << Text("http://h/c.rar");
    QTest::newRow("thunder without wrapper") << 1 << Text("thunder://" + base64Encode("http://x"))
                                             << Text("http://x");
    QTest::newRow("flashget without ampersand") << 2 << Text("Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==")
                                                << Text("http://h/c.rar");
    QTest::newRow("flashget other text after ampersand")
        << 2 << Text("Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&x=1&force") << Text("http://h/c.rar");
    // Opening and closing marker are each matched in any case, and need not agree with each other.
    QTest::newRow("flashget marker in lower case") << 2 << Text("Flashget://" + base64Encode("[flashget]a[Flashget]"))
                                                   << Text("a");
    QTest::newRow("qqdl prefix any case") << 3 << Text("QQDL://aHR0cDovL2gvYy5yYXI=") << Text("http://h/c.rar");
    QTest::newRow("qqdl bare prefix") << 3 << Text("qqdl://") << Text();
    // The length 5 is passed because a QByteArray made from the bare literal would stop at the
    // zero byte and leave nothing to test.
    QTest::newRow("decoded zero byte ends the text") << 3 << Text("qqdl://" + base64Encode(QByteArray("ab\0cd", 5)))
                                                     << Text("ab");
    QTest::newRow("chinese gbk address") << 1 << encodeThunder(gbk("http://h/电影.rar")) << gbk("http://h/电影.rar");
}

void TestLinkSchemes::decode()
{
    QFETCH(int, kind);
    QFETCH(Text, link);
    QFETCH(Text, address);
    QCOMPARE(decodeLink(kind, link), address);
}

void TestLinkSchemes::unknownKindGivesEmptyText()
{
    // 0 and 4 lie just outside the known kinds. Both links are valid ones, so the empty result can
    // only come from the kind.
    QCOMPARE(decodeLink(0, "thunder://QUFodHRwOi8vaC9jLnJhclpa"), Text());
    QCOMPARE(decodeLink(4, "qqdl://aHR0cDovL2gvYy5yYXI="), Text());
}

void TestLinkSchemes::randomAddressesRoundTrip()
{
    QRandomGenerator random(42);
    for (int i = 0; i < 3000; ++i) {
        Text address(random.bounded(0, 120), Qt::Uninitialized);
        for (auto& b : address)
            b = char(random.bounded(1, 256)); // text never holds a zero byte
        // The decoder accepts the marker in any case, so an address that holds one itself could be
        // mistaken for wrapped text; it is skipped for all three schemes.
        if (address.toUpper().contains("[FLASHGET]"))
            continue;
        QCOMPARE(decodeLink(LinkKind::Thunder, encodeThunder(address)), address);
        QCOMPARE(decodeLink(LinkKind::FlashGet, encodeFlashGet(address)), address);
        QCOMPARE(decodeLink(LinkKind::Qqdl, encodeQqdl(address)), address);
    }
}

// Links put together from the pieces the decoders cut at: prefixes in every case, slashes,
// ampersands, pads, markers, blanks, zero bytes, bytes outside ASCII, next to Base64 text.
static QByteArray mangledLink(QRandomGenerator& random)
{
    // The zero byte is built with a count, since the literal "\0" would convert to an empty array.
    // The list is static and so built once for all calls.
    static const QList<QByteArray> pieces = {
        "thunder://", "THUNDER://", "tHuNdEr://", "thunder:/", "Flashget://", "flashget://", "FLASHGET://", "qqdl://", "QQDL://",
        "qQdL:/", "/", "//", "&", "&force", "=", "==", "AA", "ZZ", "QUFB", "Wlo=", "W0ZMQVNIR0VUXQ==", "WzZsYXNoZ2V0XQ==",
        "aHR0cDovL2gvYy5yYXI=", " ", "\r\n", QByteArray(1, '\0'), "\xA1\xA1", "\xFF", "t", "q", ":", "["};
    QByteArray link;
    const int count = random.bounded(0, 12);
    for (int i = 0; i < count; ++i) {
        // One time in three a run of 1 to 11 random bytes goes in, raw or as Base64, which puts
        // arbitrary bytes behind valid encoding.
        if (random.bounded(3) == 0) {
            QByteArray bytes(random.bounded(1, 12), Qt::Uninitialized);
            for (auto& b : bytes)
                b = char(random.bounded(256));
            link += random.bounded(2) ? bytes.toBase64() : bytes;
        } else {
            link += pieces[random.bounded(pieces.size())];
        }
    }
    return link;
}

void TestLinkSchemes::decodersMatchThePlainReading()
{
    // Each link goes to all three decoders whatever its prefix, so a decoder also meets the
    // prefixes and wrappers of the other schemes.
    QRandomGenerator random(2211);
    for (int i = 0; i < 50000; ++i) {
        const Text link(mangledLink(random)); // zero bytes kept: the codecs must end the text there
        QCOMPARE(decodeLink(LinkKind::Thunder, link), test::plain::decodeThunder(link));
        QCOMPARE(decodeLink(LinkKind::FlashGet, link), test::plain::decodeFlashGet(link));
        QCOMPARE(decodeLink(LinkKind::Qqdl, link), test::plain::decodeQqdl(link));
        // The same bytes as an address to wrap.
        QCOMPARE(encodeThunder(link), test::plain::encodeThunder(link));
        QCOMPARE(encodeFlashGet(link), test::plain::encodeFlashGet(link));
        QCOMPARE(encodeQqdl(link), test::plain::encodeQqdl(link));
    }
}

void TestLinkSchemes::buffersGiveWhatTheFunctionsGive()
{
    QRandomGenerator random(936);
    for (int i = 0; i < 5000; ++i) {
        const Text text(mangledLink(random));
        for (const LinkKind kind : {LinkKind::Thunder, LinkKind::FlashGet, LinkKind::Qqdl}) {
            // Guard bytes around each buffer catch a write past the room asked for.
            QByteArray decoded(decodedLinkCapacity(text.size()) + 2, '#');
            const QByteArrayView address = decodeLinkInto(kind, text, decoded.data() + 1);
            QCOMPARE(address.toByteArray(), decodeLink(kind, text));
            // Both ends are checked because the decoder writes at offset 1: a step back damages
            // the first guard, a step too far the last.
            QVERIFY(decoded.startsWith('#') && decoded.endsWith('#'));

            QByteArray encoded(encodedLinkSize(kind, text.size()) + 2, '#');
            const char* end = encodeLinkTo(kind, text, encoded.data() + 1);
            const Text expected = kind == LinkKind::Thunder ? encodeThunder(text)
                : kind == LinkKind::FlashGet                       ? encodeFlashGet(text)
                                                                   : encodeQqdl(text);
            // end points just past the last byte written, and the extra 1 takes off the front
            // guard. For an empty qqdl link end is at offset 8, which leaves the 7 bytes of the
            // prefix.
            QCOMPARE(QByteArray(encoded.constData() + 1, end - encoded.constData() - 1), expected);
            QVERIFY(encoded.endsWith('#'));
        }
    }
}

// decodeThunderPayload follows other rules than decodeLink. The rows fit a cut that starts after
// AA, or at the first decoded byte if there is no AA, and whose length is the offset of ZZ less 2.
// For xAAv2ZZ that is 3 bytes from offset 3, hence v2Z; for abcdZZ it is 2 bytes from offset 0,
// hence ab.
void TestLinkSchemes::thunderPayload_data()
{
    QTest::addColumn<Text>("input");
    QTest::addColumn<Text>("expected");
    QTest::newRow("shorter than eleven bytes") << Text("thunder://") << Text();
    QTest::newRow("encoder output") << encodeThunder(gbk("账号：2")) << gbk("账号：2");
    QTest::newRow("any ten bytes skipped") << Text("0123456789" + base64Encode("AAv2ZZ")) << Text("v2");
    QTest::newRow("missing ZZ") << Text("0123456789" + base64Encode("AAv2")) << Text();
    QTest::newRow("AA not at start") << Text("0123456789" + base64Encode("xAAv2ZZ")) << Text("v2Z");
    QTest::newRow("missing AA") << Text("0123456789" + base64Encode("abcdZZ")) << Text("ab");
    // The closing ZZ comes after 2002 other bytes, well past the limit, so the result is the same
    // as for a missing ZZ.
    QTest::newRow("only the first 1000 bytes decoded") << Text("0123456789" + base64Encode("AA" + QByteArray(2000, 'x') + "ZZ"))
                                                       << Text();
}

void TestLinkSchemes::thunderPayload()
{
    QFETCH(Text, input);
    QFETCH(Text, expected);
    QCOMPARE(decodeThunderPayload(input), expected);
}

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file, so its
// meta-object code has to be compiled here.
QTEST_GUILESS_MAIN(TestLinkSchemes)
#include "test_linkschemes.moc"
