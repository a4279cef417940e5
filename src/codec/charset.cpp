#include "codec/charset.h"

#include "core/encodings.h"

#include <cstdint>
#include <cstring>

namespace zentrap::codec {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

int utf8CharacterLength(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    // The well-formed sequences of Unicode's table 3-7: the second byte's range depends on the
    // lead so that overlong forms, surrogates and code points above U+10FFFF are refused.
    if (lead >= 0xC2 && lead <= 0xDF)
        return size >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (size < 3)
            return 0;
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return p[1] >= low && p[1] <= high && isContinuation(p[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (size < 4)
            return 0;
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= low && p[1] <= high && isContinuation(p[2]) && isContinuation(p[3]) ? 4 : 0;
    }
    return 0;
}

bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080u)
            return false;
    }
    for (; left > 0; ++p, --left)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

Charset charsetOf(QByteArrayView bytes, QByteArray* utf8FromGbk)
{
    if (isAscii(bytes))
        return Charset::Ascii;
    bool utf8 = true;
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = utf8CharacterLength(bytes.sliced(at));
        if (length == 0) {
            utf8 = false;
            break;
        }
        at += length;
    }
    if (utf8)
        return Charset::Utf8;
    QByteArray scratch;
    QByteArray& converted = utf8FromGbk ? *utf8FromGbk : scratch;
    return appendGbkAsUtf8(bytes, converted) ? Charset::Gbk : Charset::Binary;
}

const char* charsetName(Charset charset)
{
    switch (charset) {
    case Charset::Ascii: return "ascii";
    case Charset::Utf8: return "utf-8";
    case Charset::Gbk: return "gbk";
    case Charset::Binary: return "binary";
    }
    return "binary";
}

} // namespace zentrap::codec
