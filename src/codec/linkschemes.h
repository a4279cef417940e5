#pragma once
// The three download-manager link schemes. Each wraps an original address (http, ftp, ed2k,
// magnet, ...) in Base64 behind its own prefix; decoding gives the address back.

#include "codec/base64.h"
#include "core/text.h"

#include <optional>

namespace zentrap::codec {

enum class LinkKind { Thunder = 1, FlashGet = 2, Qqdl = 3 };

// The prefixes as the schemes write them, the capital F of FlashGet's included.
inline constexpr char kThunderPrefix[] = "thunder://";
inline constexpr char kFlashGetPrefix[] = "Flashget://";
inline constexpr char kQqdlPrefix[] = "qqdl://";

Text encodeThunder(const Text& address);  // "thunder://" + Base64("AA" + address + "ZZ")
Text encodeFlashGet(const Text& address); // "Flashget://" + Base64("[FLASHGET]" + address + "[FLASHGET]") + "&force"
Text encodeQqdl(const Text& address);     // "qqdl://" + Base64(address)

// The original address of a link of the given kind (1, 2 or 3); any other kind gives empty text.
// Never fails: a malformed link still decodes to some text.
Text decodeLink(int kind, const Text& link);
inline Text decodeLink(LinkKind kind, const Text& link) { return decodeLink(static_cast<int>(kind), link); }

// The bounded Thunder decoding that reads the version block of the update page: skips the first
// ten bytes, decodes at most 1000 bytes after them and returns what lies between "AA" and "ZZ".
Text decodeThunderPayload(const Text& text, const Codec& codec = Codec());

// The same encoders and decoders on caller-owned buffers, for callers that convert links by the
// million; each gives exactly what its function above gives. Text ends at its first zero byte
// here too.

// Room encodeLinkTo needs for an address of `addressSize` bytes.
qsizetype encodedLinkSize(LinkKind kind, qsizetype addressSize);
// Writes the link of the address at `out`; returns the end of what it wrote.
char* encodeLinkTo(LinkKind kind, QByteArrayView address, char* out);
// Room decodeLinkInto needs for a link of `linkSize` bytes.
constexpr qsizetype decodedLinkCapacity(qsizetype linkSize) { return base64DecodedCapacity(linkSize); }
// Decodes the link into `buffer` and returns the original address, which lies inside it.
QByteArrayView decodeLinkInto(LinkKind kind, QByteArrayView link, char* buffer);

// The scheme whose prefix the text starts with (case-sensitive), or none.
std::optional<LinkKind> recogniseLink(const Text& text);

// The text without leading and trailing blanks: ASCII space, tab, CR, LF and the full-width
// space. Reads GBK characters from the start so that a double-byte character is never split.
Text stripBlanks(const Text& text);
QByteArrayView stripBlanks(QByteArrayView text); // the same, as a view into `text`

} // namespace zentrap::codec
