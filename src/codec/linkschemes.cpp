#include "codec/linkschemes.h"

#include <algorithm>

namespace zentrap {
namespace {

const Text kThunderPrefix = QByteArrayLiteral("thunder://");
const Text kFlashGetPrefix = QByteArrayLiteral("Flashget://");
const Text kQqdlPrefix = QByteArrayLiteral("qqdl://");
const Text kFlashGetMarker = QByteArrayLiteral("[FLASHGET]");

Text encodeWith(const Text& prefix, const Text& payload, const char* suffix = "")
{
    return prefix + base64Encode(textOf(payload)) + suffix;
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
    link = removeOccurrencesIgnoringCase(std::move(link), kThunderPrefix, 2);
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
        link.remove(prefixAt, kFlashGetPrefix.size());
    const qsizetype ampersand = link.indexOf('&');
    if (ampersand >= 0)
        link.truncate(ampersand);
    return removeOccurrencesIgnoringCase(textOf(base64Decode(link)), kFlashGetMarker, 2);
}

Text decodeQqdl(Text link)
{
    link = removeOccurrencesIgnoringCase(std::move(link), kQqdlPrefix, 2);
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
    if (input.size() <= kThunderPrefix.size())
        return {};
    const Text decoded = textOf(codec.base64Decode(input.mid(kThunderPrefix.size(), 1000)));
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

} // namespace zentrap
