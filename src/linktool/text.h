#pragma once
// How the tool reads and writes text. Input lines and decoded addresses are bytes; what the
// tool prints is always valid UTF-8: bytes that are valid UTF-8 as they are, GBK converted,
// and in bytes that are neither each byte outside a valid UTF-8 character percent-encoded.

#include "codec/charset.h"
#include "codec/linkschemes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace zentrap::linktool {

class Output;

enum class Escaping {
    // Control characters (below 0x20, and DEL) as "%" and two hexadecimal digits: an output
    // line must not be broken by a line end or a tab, nor drive the terminal it goes to.
    Percent,
    // Inside a JSON string: quotes, backslashes and control characters escaped.
    Json,
};

// Appends `bytes` as text by the rule above and returns the character set they were in
// (codec::charsetOf). `scratch` is a buffer the caller keeps between calls.
codec::Charset appendAsText(Output& out, QByteArrayView bytes, Escaping escaping, QByteArray& scratch);

// Appends `bytes`, already valid UTF-8, as a JSON string (with its quotes).
void appendJsonString(Output& out, QByteArrayView utf8);

// The text without surrounding blanks as the converter strips them (ASCII space, tab, CR, LF
// and the full-width space), the full-width space read in UTF-8 when the text is UTF-8 and in
// GBK otherwise.
QByteArrayView stripBlanks(QByteArrayView text);

// The scheme a wrapped link starts with, its prefix compared without regard to case.
std::optional<codec::LinkKind> recogniseLinkAnyCase(QByteArrayView text);

// True when the text starts with a URI scheme of at least two characters ("http:", "ed2k:",
// "magnet:"; a single letter is a drive) followed by more text.
bool startsWithScheme(QByteArrayView text);

} // namespace zentrap::linktool
