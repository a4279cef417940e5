// The text encodings. Any bytes convert without failing; conversions settle after one round
// (what GBK cannot hold becomes "?" once); GBK text of assigned characters survives a trip
// through UTF-8 and UTF-16, and so does valid UTF-8 through UTF-16.

#include "core/encodings.h"
#include "fuzzcheck.h"

#include <QString>

using namespace zentrap;
using namespace zentrap::fuzz;

namespace {

bool isValidUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// GBK text made from the input: ASCII bytes stay, any other byte starts a double-byte
// character whose second byte comes from the next input byte; unassigned characters are
// left out.
Text assignedGbkFrom(const Bytes& input)
{
    Text text;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte == 0)
            continue;
        if (byte < 0x80) {
            text += char(byte);
            continue;
        }
        const auto next = static_cast<unsigned char>(i + 1 < input.size() ? input[++i] : 0);
        const char lead = char(0x81 + byte % 0x7E);
        int trail = 0x40 + next % 0xBE; // 0x40..0xFD
        if (trail >= 0x7F)
            ++trail; // 0x7F is no trail byte
        const char pair[] = {lead, char(trail)};
        const Text character(pair, 2);
        const Text utf8 = gbkToUtf8(character);
        if (utf8 != "?" && utf8 != "\xEF\xBF\xBD")
            text += character;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Taken as text whole, zero bytes and all: the conversions must end it at the first one.
    const Text input(bytesOf(data, size));

    const Text asUtf8 = gbkToUtf8(input);
    FUZZ_CHECK(isValidUtf8(asUtf8) && !asUtf8.contains('\0'));
    const Text settled = utf8ToGbk(asUtf8);
    FUZZ_CHECK(utf8ToGbk(gbkToUtf8(settled)) == settled);
    const Text fromUtf8 = utf8ToGbk(input);
    FUZZ_CHECK(!fromUtf8.contains('\0'));
    FUZZ_CHECK(utf8ToGbk(gbkToUtf8(fromUtf8)) == fromUtf8);
    const Text simplified = big5ToSimplifiedGbk(input);
    FUZZ_CHECK(utf8ToGbk(gbkToUtf8(simplified)) == simplified);

    for (const int codePage : {kCodePageSystem, kCodePageGbk, kCodePageBig5, kCodePageUtf8}) {
        const Bytes utf16 = textToUtf16(input, codePage);
        FUZZ_CHECK(utf16.size() % 2 == 0 && utf16.endsWith(QByteArray(2, '\0')));
        utf16ToText(input, codePage);
    }

    const Text gbkText = assignedGbkFrom(input);
    FUZZ_CHECK(utf8ToGbk(gbkToUtf8(gbkText)) == gbkText);
    FUZZ_CHECK(utf16ToText(textToUtf16(gbkText, kCodePageGbk), kCodePageGbk) == gbkText);
    FUZZ_CHECK(fromWidget(toWidget(gbkText)) == gbkText);

    const Text validUtf8 = textOf(QString::fromUtf8(input).toUtf8());
    FUZZ_CHECK(utf16ToText(textToUtf16(validUtf8, kCodePageUtf8), kCodePageUtf8) == validUtf8);
    return 0;
}
