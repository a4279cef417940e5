#include "codec/charset.h"

#include "core/encodings.h"

#include <cstdint>
#include <cstring>

namespace zentrap::codec {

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
    // One pass: runs of ASCII skipped eight bytes at a time, each other character checked.
    const char* const begin = bytes.data();
    const qsizetype size = bytes.size();
    bool multiByte = false;
    for (qsizetype at = 0; at < size;) {
        if (size - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, begin + at, 8);
            if ((word & 0x8080808080808080u) == 0) {
                at += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(begin[at]) < 0x80) {
            ++at;
            continue;
        }
        const int length = utf8CharacterLength(QByteArrayView(begin + at, size - at));
        if (length == 0) {
            QByteArray scratch;
            QByteArray& converted = utf8FromGbk ? *utf8FromGbk : scratch;
            return appendGbkAsUtf8(bytes, converted) ? Charset::Gbk : Charset::Binary;
        }
        multiByte = true;
        at += length;
    }
    return multiByte ? Charset::Utf8 : Charset::Ascii;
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
