#include "codec/linkschemes.h"

#include <algorithm>

namespace zentrap::codec {
namespace {

const Text kFlashGetMarker = QByteArrayLiteral("[FLASHGET]");

bool isGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Length in bytes of the blank character at `at`, or 0 when none starts there.
qsizetype blankLength(const Text& text, qsizetype at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n')
        return 1;
    if (byte == 0xA1 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA1)
        return 2; // GBK full-width space
    return 0;
}

Text encodeWith(const char* prefix, const Text& payload, const char* suffix = "")
{
    return Text(prefix) + base64Encode(textOf(payload)) + suffix;
}

// Removes the first `count` occurrences of `needle`, compared without regard to ASCII case.
Text removeOccurrencesIgnoringCase(Text text, const Text& needle, int count)
{
    qsizetype from = 0;
    for (int removed = 0; removed < count; ++removed) {
        qsizetype found = -1;
        for (qsizetype i = from; i + needle.size() <= text.size(); ++i) {
            if (qstrnicmp(text.constData() + i, needle.size(), needle.constData(), needle.size()) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0)
            break;
        text.remove(found, needle.size());
        from = found;
    }
    return text;
}

Text decodeThunder(Text link)
{
    link = removeOccurrencesIgnoringCase(std::move(link), Text(kThunderPrefix), 2);
    // Forums and browsers append slashes to links; inside the Base64 text a "/" is data.
    while (link.endsWith('/'))
        link.chop(1);
    Text address = textOf(base64Decode(link));
    if (address.startsWith("AA"))
        address.remove(0, 2);
    if (address.endsWith("ZZ"))
        address.chop(2);
    return address;
}

Text decodeFlashGet(Text link)
{
    const qsizetype prefixAt = link.indexOf(kFlashGetPrefix);
    if (prefixAt >= 0)
        link.remove(prefixAt, qsizetype(sizeof(kFlashGetPrefix) - 1));
    const qsizetype ampersand = link.indexOf('&');
    if (ampersand >= 0)
        link.truncate(ampersand);
    return removeOccurrencesIgnoringCase(textOf(base64Decode(link)), kFlashGetMarker, 2);
}

Text decodeQqdl(Text link)
{
    link = removeOccurrencesIgnoringCase(std::move(link), Text(kQqdlPrefix), 2);
    return textOf(base64Decode(link));
}

} // namespace

Text encodeThunder(const Text& address) { return encodeWith(kThunderPrefix, "AA" + textOf(address) + "ZZ"); }

Text encodeFlashGet(const Text& address)
{
    return encodeWith(kFlashGetPrefix, kFlashGetMarker + textOf(address) + kFlashGetMarker, "&force");
}

Text encodeQqdl(const Text& address) { return encodeWith(kQqdlPrefix, address); }

Text decodeLink(int kind, const Text& link)
{
    switch (kind) {
    case int(LinkKind::Thunder): return decodeThunder(textOf(link));
    case int(LinkKind::FlashGet): return decodeFlashGet(textOf(link));
    case int(LinkKind::Qqdl): return decodeQqdl(textOf(link));
    default: return {};
    }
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

Text stripBlanks(const Text& text)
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
    return first < 0 ? Text() : text.mid(first, end - first);
}

} // namespace zentrap::codec
