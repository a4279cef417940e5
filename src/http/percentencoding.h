#pragma once
// The two percent-encoders of query strings and login forms. Pure functions: no state, no
// error reports. Escapes are "%" and two upper-case hexadecimal digits.

#include "core/text.h"

namespace zentrap::http {

// Percent-encoded UTF-8 of GBK text. Every byte is escaped unless keepSafe is set, which
// keeps ",-./", digits and ASCII letters as they are.
Text percentEncode(const Text& text, bool keepSafe = false);

// Reserved ASCII characters (punctuation, TAB, LF, CR) and every non-ASCII character
// percent-encoded as UTF-8; letters, digits, the space and other control characters stay.
Text encodeLoginField(const Text& text);

} // namespace zentrap::http
