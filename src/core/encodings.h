#pragma once
// Conversions between GBK, UTF-8, UTF-16 and Big5. Pure functions: no state, no error
// reports. A character that the target code page cannot represent becomes "?".

#include "core/text.h"

namespace zentrap {

// Code pages as the rest of the program names them.
inline constexpr int kCodePageSystem = 0; // the system's ANSI code page: GBK for this program
inline constexpr int kCodePageBig5 = 950;
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;

// The text read in the given code page, as UTF-16LE code units followed by one zero unit.
Bytes textToUtf16(const Text& text, int codePage = kCodePageUtf8);
// The characters of a UTF-16LE buffer, up to its first zero unit, written in the code page.
Text utf16ToText(const Bytes& utf16, int codePage = kCodePageSystem);

Text gbkToUtf8(const Text& gbkText);
Text utf8ToGbk(const Text& utf8Text);

// GBK text read strictly: its characters are appended to `utf8` as UTF-8 and the result is
// true; or the result is false and `utf8` is left as it was, when the text holds a byte or a
// sequence that code page 936 does not map. Tells GBK text from bytes that only look like it.
bool appendGbkAsUtf8(QByteArrayView gbkText, QByteArray& utf8);

// Big5 (code page 950) text as GBK text with traditional characters replaced by their
// simplified forms: pages from Taiwan and Hong Kong sites then read like mainland ones.
// The mapping to simplified characters happens before the text is written as GBK, so a
// traditional character that GBK lacks but whose simplified form it has survives.
Text big5ToSimplifiedGbk(const Text& big5Text);

} // namespace zentrap
