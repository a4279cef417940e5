#include "http/percentencoding.h"

#include "core/encodings.h"

namespace zentrap::http {
namespace {

void appendEscape(Text& out, unsigned char byte)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out.append('%');
    out.append(hex[byte >> 4]);
    out.append(hex[byte & 0x0F]);
}

bool isLoginReserved(unsigned char byte)
{
    return (byte >= 0x21 && byte <= 0x2F) || (byte >= 0x3A && byte <= 0x40) || (byte >= 0x5B && byte <= 0x60)
        || (byte >= 0x7B && byte <= 0x7E) || byte == 0x09 || byte == 0x0A || byte == 0x0D;
}

} // namespace

Text percentEncode(const Text& text, bool keepSafe)
{
    const Text utf8 = gbkToUtf8(text);
    Text out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        const bool safe = (byte >= 0x2C && byte <= 0x39) || (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A);
        if (keepSafe && safe)
            out.append(c);
        else
            appendEscape(out, byte);
    }
    return out;
}

Text encodeLoginField(const Text& text)
{
    const Text input = textOf(text);
    Text out;
    out.reserve(input.size() * 3);
    for (qsizetype i = 0; i < input.size();) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte < 0x80) {
            if (isLoginReserved(byte))
                appendEscape(out, byte);
            else
                out.append(char(byte));
            ++i;
            continue;
        }
        // A lone lead byte at the end is converted as the code page converts an incomplete
        // character: it becomes a substitute.
        const Text character = input.mid(i, 2);
        for (const char c : gbkToUtf8(character))
            appendEscape(out, static_cast<unsigned char>(c));
        i += 2;
    }
    return out;
}

} // namespace zentrap::http
