#include "codec/linkschemes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zentrap::codec {
namespace {

constexpr QByteArrayView kFlashGetMarker = "[FLASHGET]";
constexpr char kFlashGetSuffix[] = "&force";

bool isGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Length in bytes of the blank character at `at`, or 0 when none starts there.
qsizetype blankLength(QByteArrayView text, qsizetype at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n')
        return 1;
    if (byte == 0xA1 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA1)
        return 2; // GBK full-width space
    return 0;
}

// The text up to its first zero byte.
QByteArrayView upToZero(QByteArrayView text)
{
    const void* zero = text.isEmpty() ? nullptr : std::memchr(text.data(), 0, std::size_t(text.size()));
    return zero ? text.first(static_cast<const char*>(zero) - text.data()) : text;
}

// A text the decoders look for in links. `text` has its letters in lower case where case does
// not matter, and `caseBits` holds 0x20 at those letters (a byte ORed with it equals a lower-
// case letter only when it is that letter in either case) and 0 elsewhere. `anchor` is the
// place of a byte that is not a letter (":" of a prefix, "[" of the FlashGet marker), which
// Base64 text never holds: memchr looks for it, one pass over a link whatever it holds.
struct Needle {
    QByteArrayView text;
    const char* caseBits;
    qsizetype anchor;

    bool matchesAt(const char* at) const
    {
        qsizetype i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word, bits, expected;
            std::memcpy(&word, at + i, 8);
            std::memcpy(&bits, caseBits + i, 8);
            std::memcpy(&expected, text.data() + i, 8);
            if ((word | bits) != expected)
                return false;
        }
        for (; i < text.size(); ++i)
            if ((at[i] | caseBits[i]) != text[i])
                return false;
        return true;
    }
};

constexpr Needle kThunderNeedle{"thunder://", "\x20\x20\x20\x20\x20\x20\x20\0\0\0", 7};
constexpr Needle kQqdlNeedle{"qqdl://", "\x20\x20\x20\x20\0\0\0", 4};
constexpr Needle kFlashGetPrefixNeedle{kFlashGetPrefix, "\0\0\0\0\0\0\0\0\0\0\0", 8};
constexpr Needle kFlashGetMarkerNeedle{"[flashget]", "\0\x20\x20\x20\x20\x20\x20\x20\x20\0", 0};

// Where `needle` first occurs in `text` at or after `from`; -1 when it does not.
qsizetype indexOf(QByteArrayView text, const Needle& needle, qsizetype from)
{
    const qsizetype lastStart = text.size() - needle.text.size();
    const char* const data = text.data();
    const char anchor = needle.text[needle.anchor];
    for (qsizetype at = from; at <= lastStart;) {
        const void* found = std::memchr(data + at + needle.anchor, anchor, std::size_t(lastStart - at + 1));
        if (!found)
            return -1;
        const qsizetype start = static_cast<const char*>(found) - data - needle.anchor;
        if (needle.matchesAt(data + start))
            return start;
        at = start + 1;
    }
    return -1;
}

// What is left of a text once occurrences are cut out of it: up to three pieces of it.
class Pieces {
public:
    explicit Pieces(QByteArrayView whole) { m_parts[m_count++] = whole; }

    // Cuts out the first two occurrences of `needle`; the second is looked for after the
    // first, as if the first had been removed.
    static Pieces withoutTwo(QByteArrayView text, const Needle& needle)
    {
        Pieces pieces;
        qsizetype from = 0;
        for (int removed = 0; removed < 2; ++removed) {
            const qsizetype found = indexOf(text, needle, from);
            if (found < 0)
                break;
            pieces.m_parts[pieces.m_count++] = text.sliced(from, found - from);
            from = found + needle.text.size();
        }
        pieces.m_parts[pieces.m_count++] = text.sliced(from);
        return pieces;
    }

    // Cuts out the first occurrence of `needle`.
    static Pieces withoutFirst(QByteArrayView text, const Needle& needle)
    {
        const qsizetype found = indexOf(text, needle, 0);
        if (found < 0)
            return Pieces(text);
        Pieces pieces;
        pieces.m_parts[pieces.m_count++] = text.first(found);
        pieces.m_parts[pieces.m_count++] = text.sliced(found + needle.text.size());
        return pieces;
    }

    // Keeps only what comes before the first `c`.
    void truncateAt(char c)
    {
        for (int i = 0; i < m_count; ++i) {
            const qsizetype at = m_parts[i].indexOf(c);
            if (at >= 0) {
                m_parts[i] = m_parts[i].first(at);
                m_count = i + 1;
                return;
            }
        }
    }

    // Drops every `c` at the end.
    void chopTrailing(char c)
    {
        for (int i = m_count - 1; i >= 0; --i) {
            QByteArrayView& part = m_parts[i];
            while (!part.isEmpty() && part.back() == c)
                part.chop(1);
            if (!part.isEmpty())
                return;
        }
    }

    // Base64-decodes the pieces as one text into `buffer`; the decoded text ends at its first
    // zero byte.
    QByteArrayView decodeInto(char* buffer) const
    {
        Base64Reader reader(buffer);
        for (int i = 0; i < m_count; ++i)
            reader.append(m_parts[i]);
        return upToZero(QByteArrayView(buffer, reader.finish() - buffer));
    }

private:
    Pieces() = default;
    std::array<QByteArrayView, 3> m_parts;
    int m_count = 0;
};

QByteArrayView decodeThunderInto(QByteArrayView link, char* buffer)
{
    Pieces pieces = Pieces::withoutTwo(link, kThunderNeedle);
    // Forums and browsers append slashes to links; inside the Base64 text a "/" is data.
    pieces.chopTrailing('/');
    QByteArrayView address = pieces.decodeInto(buffer);
    if (address.startsWith("AA"))
        address = address.sliced(2);
    if (address.endsWith("ZZ"))
        address.chop(2);
    return address;
}

QByteArrayView decodeFlashGetInto(QByteArrayView link, char* buffer)
{
    Pieces pieces = Pieces::withoutFirst(link, kFlashGetPrefixNeedle);
    pieces.truncateAt('&');
    const QByteArrayView decoded = pieces.decodeInto(buffer);
    // The first two markers go, wherever they stand; the second is looked for after the first.
    const qsizetype markerSize = kFlashGetMarkerNeedle.text.size();
    const qsizetype first = indexOf(decoded, kFlashGetMarkerNeedle, 0);
    if (first < 0)
        return decoded;
    const qsizetype afterFirst = first + markerSize;
    const qsizetype second = indexOf(decoded, kFlashGetMarkerNeedle, afterFirst);
    if (first == 0 && (second < 0 || second + markerSize == decoded.size()))
        return decoded.sliced(afterFirst, (second < 0 ? decoded.size() : second) - afterFirst); // as encoded
    char* const begin = buffer;
    qsizetype size = decoded.size();
    if (second < 0) {
        std::memmove(begin + first, begin + afterFirst, std::size_t(size - afterFirst));
        size -= markerSize;
    } else {
        const qsizetype between = second - afterFirst;
        std::memmove(begin + first, begin + afterFirst, std::size_t(between));
        std::memmove(begin + first + between, begin + second + markerSize, std::size_t(size - second - markerSize));
        size -= 2 * markerSize;
    }
    return QByteArrayView(begin, size);
}

QByteArrayView decodeQqdlInto(QByteArrayView link, char* buffer)
{
    return Pieces::withoutTwo(link, kQqdlNeedle).decodeInto(buffer);
}

} // namespace

qsizetype encodedLinkSize(LinkKind kind, qsizetype addressSize)
{
    switch (kind) {
    case LinkKind::Thunder: return qsizetype(sizeof kThunderPrefix - 1) + base64EncodedSize(addressSize + 4);
    case LinkKind::FlashGet:
        return qsizetype(sizeof kFlashGetPrefix - 1) + base64EncodedSize(addressSize + 2 * kFlashGetMarker.size())
            + qsizetype(sizeof kFlashGetSuffix - 1);
    case LinkKind::Qqdl: return qsizetype(sizeof kQqdlPrefix - 1) + base64EncodedSize(addressSize);
    }
    return 0;
}

char* encodeLinkTo(LinkKind kind, QByteArrayView address, char* out)
{
    address = upToZero(address);
    const auto put = [&out](QByteArrayView bytes) {
        std::memcpy(out, bytes.data(), std::size_t(bytes.size()));
        out += bytes.size();
    };
    switch (kind) {
    case LinkKind::Thunder: {
        put(kThunderPrefix);
        Base64Writer writer(out);
        writer.append("AA");
        writer.append(address);
        writer.append("ZZ");
        out = writer.finish();
        break;
    }
    case LinkKind::FlashGet: {
        put(kFlashGetPrefix);
        Base64Writer writer(out);
        writer.append(kFlashGetMarker);
        writer.append(address);
        writer.append(kFlashGetMarker);
        out = writer.finish();
        put(kFlashGetSuffix);
        break;
    }
    case LinkKind::Qqdl: {
        put(kQqdlPrefix);
        Base64Writer writer(out);
        writer.append(address);
        out = writer.finish();
        break;
    }
    }
    return out;
}

QByteArrayView decodeLinkInto(LinkKind kind, QByteArrayView link, char* buffer)
{
    link = upToZero(link);
    switch (kind) {
    case LinkKind::Thunder: return decodeThunderInto(link, buffer);
    case LinkKind::FlashGet: return decodeFlashGetInto(link, buffer);
    case LinkKind::Qqdl: return decodeQqdlInto(link, buffer);
    }
    return {};
}

namespace {

Text encodeLink(LinkKind kind, const Text& address)
{
    Text out(encodedLinkSize(kind, address.size()), Qt::Uninitialized);
    const qsizetype size = encodeLinkTo(kind, address, out.data()) - out.constData();
    if (size != out.size()) // the address held a zero byte
        out.truncate(size);
    return out;
}

} // namespace

Text encodeThunder(const Text& address) { return encodeLink(LinkKind::Thunder, address); }

Text encodeFlashGet(const Text& address) { return encodeLink(LinkKind::FlashGet, address); }

Text encodeQqdl(const Text& address) { return encodeLink(LinkKind::Qqdl, address); }

Text decodeLink(int kind, const Text& link)
{
    if (kind < int(LinkKind::Thunder) || kind > int(LinkKind::Qqdl))
        return {};
    Text out(decodedLinkCapacity(link.size()), Qt::Uninitialized);
    const QByteArrayView address = decodeLinkInto(LinkKind(kind), link, out.data());
    if (address.data() != out.constData())
        std::memmove(out.data(), address.data(), std::size_t(address.size()));
    out.truncate(address.size());
    return out;
}

Text decodeThunderPayload(const Text& text, const Codec& codec)
{
    const Text input = textOf(text);
    constexpr qsizetype prefixSize = sizeof(kThunderPrefix) - 1;
    if (input.size() <= prefixSize)
        return {};
    const Text decoded = textOf(codec.base64Decode(input.mid(prefixSize, 1000)));
    // 1-based positions, -1 when missing, as the version block's producer counts them.
    const qsizetype aaIndex = decoded.indexOf("AA");
    const qsizetype zzIndex = decoded.indexOf("ZZ");
    const qsizetype aaPos = aaIndex < 0 ? -1 : aaIndex + 1;
    const qsizetype zzPos = zzIndex < 0 ? -1 : zzIndex + 1;
    const qsizetype start = std::max<qsizetype>(aaPos + 2, 1);
    const qsizetype count = zzPos - 3;
    if (count <= 0 || start > decoded.size())
        return {};
    return decoded.mid(start - 1, count);
}

std::optional<LinkKind> recogniseLink(const Text& text)
{
    if (text.startsWith(kThunderPrefix))
        return LinkKind::Thunder;
    if (text.startsWith(kFlashGetPrefix))
        return LinkKind::FlashGet;
    if (text.startsWith(kQqdlPrefix))
        return LinkKind::Qqdl;
    return std::nullopt;
}

QByteArrayView stripBlanks(QByteArrayView text)
{
    qsizetype first = -1; // start of the first character that is not blank
    qsizetype end = 0;    // end of the last character that is not blank
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype length = blankLength(text, at);
        const bool blank = length > 0;
        if (!blank) {
            length = isGbkLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
            if (first < 0)
                first = at;
            end = at + length;
        }
        at += length;
    }
    return first < 0 ? QByteArrayView() : text.sliced(first, end - first);
}

Text stripBlanks(const Text& text)
{
    const QByteArrayView stripped = stripBlanks(QByteArrayView(text));
    return stripped.size() == text.size() ? text : Text(stripped.toByteArray());
}

} // namespace zentrap::codec
