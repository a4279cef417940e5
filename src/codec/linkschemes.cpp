#include "codec/linkschemes.h"

#include <algorithm>
#include <array>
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

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; }

enum class Case { Sensitive, Insensitive };

// Where `needle` first occurs in `text` at or after `from`; -1 when it does not. Without regard
// to case, `needle` is written in lower case and ASCII letters of `text` match either case.
// The search runs memchr for a byte of the needle that is not a letter (":" of a prefix, "["
// of the FlashGet marker), which Base64 text never holds: one pass over a link, whatever it is.
qsizetype indexOf(QByteArrayView text, QByteArrayView needle, qsizetype from, Case letterCase)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    qsizetype anchor = 0;
    while (anchor < needle.size() && isLetter(needle[anchor]))
        ++anchor;
    Q_ASSERT(anchor < needle.size()); // every needle here has one
    const qsizetype lastStart = text.size() - needle.size();
    const char* const data = text.data();
    for (qsizetype at = from; at <= lastStart;) {
        const void* found = std::memchr(data + at + anchor, needle[anchor], std::size_t(lastStart - at + 1));
        if (!found)
            return -1;
        const qsizetype start = static_cast<const char*>(found) - data - anchor;
        qsizetype i = 0;
        if (letterCase == Case::Sensitive) {
            i = std::memcmp(data + start, needle.data(), std::size_t(needle.size())) == 0 ? needle.size() : 0;
        } else {
            while (i < needle.size() && lowerAscii(data[start + i]) == needle[i])
                ++i;
        }
        if (i == needle.size())
            return start;
        at = start + 1;
    }
    return -1;
}

qsizetype indexOfIgnoringCase(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    return indexOf(text, needle, from, Case::Insensitive);
}

// What is left of a text once occurrences are cut out of it: up to three pieces of it.
class Pieces {
public:
    explicit Pieces(QByteArrayView whole) { m_parts[m_count++] = whole; }

    // Cuts out the first two occurrences of `needle` (lower case), compared without regard to
    // ASCII case; the second is looked for after the first, as if the first had been removed.
    static Pieces withoutTwoIgnoringCase(QByteArrayView text, QByteArrayView needle)
    {
        Pieces pieces;
        qsizetype from = 0;
        for (int removed = 0; removed < 2; ++removed) {
            const qsizetype found = indexOfIgnoringCase(text, needle, from);
            if (found < 0)
                break;
            pieces.m_parts[pieces.m_count++] = text.sliced(from, found - from);
            from = found + needle.size();
        }
        pieces.m_parts[pieces.m_count++] = text.sliced(from);
        return pieces;
    }

    // Cuts out the first occurrence of `needle`, compared exactly.
    static Pieces withoutFirst(QByteArrayView text, QByteArrayView needle)
    {
        const qsizetype found = indexOf(text, needle, 0, Case::Sensitive);
        if (found < 0)
            return Pieces(text);
        Pieces pieces;
        pieces.m_parts[pieces.m_count++] = text.first(found);
        pieces.m_parts[pieces.m_count++] = text.sliced(found + needle.size());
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
    Pieces pieces = Pieces::withoutTwoIgnoringCase(link, "thunder://");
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
    Pieces pieces = Pieces::withoutFirst(link, kFlashGetPrefix);
    pieces.truncateAt('&');
    const QByteArrayView decoded = pieces.decodeInto(buffer);
    // The first two markers go, wherever they stand; the second is looked for after the first.
    const QByteArrayView marker = "[flashget]";
    const qsizetype first = indexOfIgnoringCase(decoded, marker, 0);
    if (first < 0)
        return decoded;
    const qsizetype afterFirst = first + marker.size();
    const qsizetype second = indexOfIgnoringCase(decoded, marker, afterFirst);
    if (first == 0 && (second < 0 || second + marker.size() == decoded.size()))
        return decoded.sliced(afterFirst, (second < 0 ? decoded.size() : second) - afterFirst); // as encoded
    char* const begin = buffer;
    qsizetype size = decoded.size();
    if (second < 0) {
        std::memmove(begin + first, begin + afterFirst, std::size_t(size - afterFirst));
        size -= marker.size();
    } else {
        const qsizetype between = second - afterFirst;
        std::memmove(begin + first, begin + afterFirst, std::size_t(between));
        std::memmove(begin + first + between, begin + second + marker.size(),
                     std::size_t(size - second - marker.size()));
        size -= 2 * marker.size();
    }
    return QByteArrayView(begin, size);
}

QByteArrayView decodeQqdlInto(QByteArrayView link, char* buffer)
{
    return Pieces::withoutTwoIgnoringCase(link, "qqdl://").decodeInto(buffer);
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
    out.truncate(encodeLinkTo(kind, address, out.data()) - out.constData());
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
    return stripped.size() == text.size() ? text : stripped.toByteArray();
}

} // namespace zentrap::codec
