// The two percent-encoders. Every escape is "%" and two upper-case hexadecimal digits;
// decoding the output gives the UTF-8 form of the input back (the login encoder's form for
// ASCII text is the text itself); nothing outside the encoders' safe sets stays unescaped.

#include "core/encodings.h"
#include "fuzzcheck.h"
#include "http/percentencoding.h"

#include <algorithm>

using namespace zentrap;
using namespace zentrap::fuzz;

namespace {

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Every "%" starts a well-formed escape.
bool escapesWellFormed(const Text& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 2 >= text.size())
            return false;
        if (!isUpperHex(text[i + 1]) || !isUpperHex(text[i + 2]))
            return false;
        i += 2;
    }
    return true;
}

bool isLoginReserved(unsigned char byte)
{
    return (byte >= 0x21 && byte <= 0x2F) || (byte >= 0x3A && byte <= 0x40) || (byte >= 0x5B && byte <= 0x60)
        || (byte >= 0x7B && byte <= 0x7E) || byte == 0x09 || byte == 0x0A || byte == 0x0D;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text input(bytesOf(data, size));
    const Text utf8 = gbkToUtf8(input);

    const Text all = http::percentEncode(input);
    FUZZ_CHECK(all.size() == 3 * utf8.size() && escapesWellFormed(all));
    FUZZ_CHECK(QByteArray::fromPercentEncoding(all) == utf8);

    const Text keepSafe = http::percentEncode(input, true);
    FUZZ_CHECK(escapesWellFormed(keepSafe) && QByteArray::fromPercentEncoding(keepSafe) == utf8);
    for (const char c : keepSafe) {
        const auto byte = static_cast<unsigned char>(c);
        FUZZ_CHECK(byte == '%' || (byte >= 0x2C && byte <= 0x39) || (byte >= 0x41 && byte <= 0x5A)
                   || (byte >= 0x61 && byte <= 0x7A));
    }

    const Text login = http::encodeLoginField(input);
    FUZZ_CHECK(escapesWellFormed(login));
    for (const char c : login) {
        const auto byte = static_cast<unsigned char>(c);
        FUZZ_CHECK(byte != 0 && byte < 0x80 && (byte == '%' || !isLoginReserved(byte)));
    }
    const Text text = textOf(input);
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        FUZZ_CHECK(QByteArray::fromPercentEncoding(login) == text);
    return 0;
}
