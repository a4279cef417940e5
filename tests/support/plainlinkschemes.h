#pragma once
// The Base64 codec and the three link schemes written the plain way: byte by byte, with
// copies. The codec itself is written for speed; this is what it must give, byte for byte,
// for the tests and fuzz targets to compare with.

#include <QByteArray>

#include <cstring>

namespace zentrap::test::plain {

inline QByteArray upToZero(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// Bytes outside the alphabet skipped; a trailing group of two or three characters gives one
// or two bytes.
inline QByteArray base64Decode(const QByteArray& text)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    unsigned group = 0;
    int held = 0;
    for (const char c : text) {
        const char* at = c ? static_cast<const char*>(std::memchr(kAlphabet, c, 64)) : nullptr;
        if (!at)
            continue;
        group = (group << 6) | unsigned(at - kAlphabet);
        if (++held == 4) {
            out.append(char(group >> 16)).append(char(group >> 8)).append(char(group));
            group = 0;
            held = 0;
        }
    }
    if (held == 2)
        out.append(char(group >> 4));
    else if (held == 3)
        out.append(char(group >> 10)).append(char(group >> 2));
    return out;
}

// The first `count` occurrences removed, ASCII letters compared without regard to case; each
// search goes on where the last removal was.
inline QByteArray removeIgnoringCase(QByteArray text, const QByteArray& needle, int count)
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

inline QByteArray decodeThunder(QByteArray link)
{
    link = removeIgnoringCase(upToZero(link), "thunder://", 2);
    while (link.endsWith('/'))
        link.chop(1);
    QByteArray address = upToZero(base64Decode(link));
    if (address.startsWith("AA"))
        address.remove(0, 2);
    if (address.endsWith("ZZ"))
        address.chop(2);
    return address;
}

inline QByteArray decodeFlashGet(QByteArray link)
{
    link = upToZero(link);
    const qsizetype prefixAt = link.indexOf("Flashget://");
    if (prefixAt >= 0)
        link.remove(prefixAt, 11);
    const qsizetype ampersand = link.indexOf('&');
    if (ampersand >= 0)
        link.truncate(ampersand);
    return removeIgnoringCase(upToZero(base64Decode(link)), "[FLASHGET]", 2);
}

inline QByteArray decodeQqdl(const QByteArray& link)
{
    return upToZero(base64Decode(removeIgnoringCase(upToZero(link), "qqdl://", 2)));
}

inline QByteArray encodeThunder(const QByteArray& address)
{
    return "thunder://" + QByteArray("AA" + upToZero(address) + "ZZ").toBase64();
}
inline QByteArray encodeFlashGet(const QByteArray& address)
{
    return "Flashget://" + QByteArray("[FLASHGET]" + upToZero(address) + "[FLASHGET]").toBase64() + "&force";
}
inline QByteArray encodeQqdl(const QByteArray& address) { return "qqdl://" + upToZero(address).toBase64(); }

} // namespace zentrap::test::plain
