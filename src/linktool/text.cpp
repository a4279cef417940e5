/*
 * Turns bytes into escaped output text and examines input for blanks, wrapped-link prefixes and
 * URI schemes. appendAsText() asks the codec for the character set, then sends the bytes, or the
 * converted copy in the scratch buffer, through appendEscaped(). That copies the text in one piece
 * when needsEscapes() finds nothing and goes byte by byte otherwise. stripBlanks() returns a view,
 * so the caller's bytes must outlive the result.
 */
#include "linktool/text.h"

#include "linktool/output.h"

#include <cstdint>
#include <cstring>

namespace zentrap::linktool {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void appendPercent(Output& out, unsigned char byte)
{
    // Three bytes are reserved at once and filled in place, high nibble first: 0x0A comes out as
    // "%0A".
    char* p = out.reserve(3);
    p[0] = '%';
    p[1] = kHexDigits[byte >> 4];
    p[2] = kHexDigits[byte & 15];
    out.commit(p + 3);
}

void appendJsonEscape(Output& out, unsigned char byte)
{
    switch (byte) {
    case '"': out.append("\\\""); return;
    case '\\': out.append("\\\\"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    case '\b': out.append("\\b"); return;
    case '\f': out.append("\\f"); return;
    default: {
        const char escape[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
        out.append(QByteArrayView(escape, 6));
    }
    }
}

// Multiplying a byte by kOnes copies it into all eight bytes of a word (0x22 gives
// 0x2222222222222222); kHighs keeps the top bit of each byte.
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether a word holds a byte below n (n at most 128) is ((word - n in every byte) & ~word) in
// the high bits, and a byte equal to c the same test below 1 on (word ^ c in every byte): the
// tricks of "Bit Twiddling Hacks", exact about whether there is one.
// Whether the text holds a byte that `escaping` writes otherwise; eight bytes at a time, the
// findings gathered without a branch a word.
bool needsEscapes(QByteArrayView text, Escaping escaping)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype size = text.size();
    // Percent has one special byte besides those below 0x20, so it fills both words with DEL and
    // check() needs no branch on the mode.
    const std::uint64_t other = kOnes * (escaping == Escaping::Percent ? 0x7F : '"');
    const std::uint64_t third = kOnes * (escaping == Escaping::Percent ? 0x7F : '\\');
    // Shorter text must not reach the word loads below: check(size - 8) would read before its
    // start.
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) {
            const unsigned char byte = bytes[i];
            if (escaping == Escaping::Percent ? isControl(byte) : byte < 0x20 || byte == '"' || byte == '\\')
                return true;
        }
        return false;
    }
    const auto check = [&](qsizetype at) {
        std::uint64_t word;
        // Copied rather than read through a pointer, since the text may start at any alignment.
        std::memcpy(&word, bytes + at, 8);
        const std::uint64_t a = word ^ other;
        const std::uint64_t b = word ^ third;
        return ((word - kOnes * 0x20) & ~word) | ((a - kOnes) & ~a) | ((b - kOnes) & ~b);
    };
    std::uint64_t found = 0;
    for (qsizetype i = 0; i + 8 <= size; i += 8)
        found |= check(i);
    // For 13 bytes the loop covers 0 to 7 and this covers 5 to 12.
    found |= check(size - 8); // the last word, overlapping the one before
    return (found & kHighs) != 0;
}

// Appends valid UTF-8 with the escapes of `escaping`.
void appendEscaped(Output& out, QByteArrayView utf8, Escaping escaping)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    if (!needsEscapes(utf8, escaping)) {
        out.append(utf8);
        return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char byte = bytes[i];
        // Bytes from 0x80 up match neither test, so multi-byte characters pass through this loop
        // unchanged.
        if (escaping == Escaping::Percent && isControl(byte))
            appendPercent(out, byte);
        else if (escaping == Escaping::Json && (byte < 0x20 || byte == '"' || byte == '\\'))
            appendJsonEscape(out, byte);
        else
            out.append(char(byte));
    }
}

} // namespace

codec::Charset appendAsText(Output& out, QByteArrayView bytes, Escaping escaping, QByteArray& scratch)
{
    if (!scratch.isEmpty())
        scratch.truncate(0);
    const codec::Charset charset = codec::charsetOf(bytes, &scratch);
    switch (charset) {
    case codec::Charset::Ascii:
    case codec::Charset::Utf8: appendEscaped(out, bytes, escaping); break;
    case codec::Charset::Gbk: appendEscaped(out, scratch, escaping); break;
    case codec::Charset::Binary:
        // Each pass takes a run of valid characters, possibly empty, and then one invalid byte, so
        // it always moves forward. The bytes 'a', 0xFF, 'b' print as "a%FFb", in JSON as well.
        for (qsizetype at = 0; at < bytes.size();) {
            qsizetype runEnd = at;
            int length = 0;
            while (runEnd < bytes.size() && (length = codec::utf8CharacterLength(bytes.sliced(runEnd))) > 0)
                runEnd += length;
            appendEscaped(out, bytes.sliced(at, runEnd - at), escaping);
            if (runEnd < bytes.size())
                appendPercent(out, static_cast<unsigned char>(bytes[runEnd++]));
            at = runEnd;
        }
        break;
    }
    return charset;
}

void appendJsonString(Output& out, QByteArrayView utf8)
{
    out.append('"');
    appendEscaped(out, utf8, Escaping::Json);
    out.append('"');
}

QByteArrayView stripBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && isAsciiBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isAsciiBlank(text.back()))
        text.chop(1);
    // A full-width space is E3 80 80 in UTF-8 and A1 A1 in GBK. With ASCII at both ends there is
    // none to strip, and the character set need not be worked out.
    if (text.isEmpty() || (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80))
        return text;
    if (codec::charsetOf(text) != codec::Charset::Utf8)
        return codec::stripBlanks(text);
    static constexpr QByteArrayView kFullWidthSpace = "\u3000";
    // Blanks of both kinds can alternate, so one is peeled off per pass: removing a full-width
    // space may expose a tab, which the next pass takes.
    for (bool stripped = true; stripped && !text.isEmpty();) {
        stripped = false;
        if (isAsciiBlank(text.front()) || isAsciiBlank(text.back())) {
            text = isAsciiBlank(text.front()) ? text.sliced(1) : text.chopped(1);
            stripped = true;
        } else if (text.startsWith(kFullWidthSpace) || text.endsWith(kFullWidthSpace)) {
            text = text.startsWith(kFullWidthSpace) ? text.sliced(kFullWidthSpace.size()) : text.chopped(kFullWidthSpace.size());
            stripped = true;
        }
    }
    return text;
}

std::optional<codec::LinkKind> recogniseLinkAnyCase(QByteArrayView text)
{
    // The letters of a prefix compared as one word with their case bit set, then the "://"
    // after them as it is.
    const auto startsWith = [&text]<typename Word>(Word, const char* letters, const char* caseBits, QByteArrayView rest) {
        // Tested first because the copy and the comparison below read this many bytes.
        if (text.size() < qsizetype(sizeof(Word)) + rest.size())
            return false;
        Word word, lower, mask;
        std::memcpy(&word, text.data(), sizeof word);
        std::memcpy(&lower, letters, sizeof lower);
        std::memcpy(&mask, caseBits, sizeof mask);
        // Only 'T' (0x54) and 't' (0x74) give 0x74 once the case bit is set, so no other byte
        // passes for the letter.
        return (word | mask) == lower && std::memcmp(text.data() + sizeof word, rest.data(), std::size_t(rest.size())) == 0;
    };
    switch (text.isEmpty() ? 0 : text[0] | 0x20) {
    case 't':
        // The mask is zero at the colon: ':' is 0x3A, and setting the case bit there would let
        // 0x1A pass as well.
        if (startsWith(std::uint64_t(), "thunder:", "       \0", "//"))
            return codec::LinkKind::Thunder;
        break;
    case 'f':
        if (startsWith(std::uint64_t(), "flashget", "        ", "://"))
            return codec::LinkKind::FlashGet;
        break;
    case 'q':
        if (startsWith(std::uint32_t(), "qqdl", "    ", "://"))
            return codec::LinkKind::Qqdl;
        break;
    }
    return std::nullopt;
}

bool startsWithScheme(QByteArrayView text)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.isEmpty() || !isLetter(text[0]))
        return false;
    qsizetype i = 1;
    while (i < text.size() && (isLetter(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i >= 2 && i + 1 < text.size() && text[i] == ':';
}

} // namespace zentrap::linktool
