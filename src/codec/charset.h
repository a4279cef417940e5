#pragma once
// What character set the bytes a link wraps were written in. A link carries no label: old
// links wrap GBK (code page 936, the code page the schemes were made in), links made since
// sites moved to UTF-8 wrap UTF-8. The converter form and the command-line converter decide it
// the same way, here.

#include "core/text.h"

#include <QByteArrayView>

namespace zentrap::codec {

enum class Charset {
    Ascii,  // bytes below 0x80 only: every reading agrees
    Utf8,   // valid UTF-8 with at least one multi-byte sequence
    Gbk,    // not valid UTF-8, valid GBK
    Binary, // neither
};

// UTF-8 wins over GBK: a run of GBK characters is rarely valid UTF-8, while UTF-8 text is
// seldom valid GBK as a whole. When the bytes are GBK and `utf8FromGbk` is given, their UTF-8
// form is appended to it, so that a caller needs no second conversion.
Charset charsetOf(QByteArrayView bytes, QByteArray* utf8FromGbk = nullptr);

// "ascii", "utf-8", "gbk" or "binary".
const char* charsetName(Charset charset);

// How many bytes the valid UTF-8 character at the start of `bytes` takes (1 to 4), or 0 when
// none starts there (a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF or a sequence cut short). `bytes` must not be empty.
inline int utf8CharacterLength(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    const unsigned char lead = p[0];
    const auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    if (lead < 0x80)
        return 1;
    // The well-formed sequences of Unicode's table 3-7: the second byte's range depends on the
    // lead so that overlong forms, surrogates and code points above U+10FFFF are refused.
    if (lead >= 0xC2 && lead <= 0xDF)
        return size >= 2 && continuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (size < 3)
            return 0;
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return p[1] >= low && p[1] <= high && continuation(p[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (size < 4)
            return 0;
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= low && p[1] <= high && continuation(p[2]) && continuation(p[3]) ? 4 : 0;
    }
    return 0;
}

// True when `bytes` holds only bytes below 0x80.
bool isAscii(QByteArrayView bytes);

} // namespace zentrap::codec
