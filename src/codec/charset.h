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
int utf8CharacterLength(QByteArrayView bytes);

// True when `bytes` holds only bytes below 0x80.
bool isAscii(QByteArrayView bytes);

} // namespace zentrap::codec
