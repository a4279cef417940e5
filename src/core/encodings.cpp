#include "core/encodings.h"

#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <array>
#include <atomic>
#include <memory>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace zentrap {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

const char* icuName(int codePage)
{
    switch (codePage) {
    case kCodePageUtf8: return "UTF-8";
    case kCodePageBig5: return "windows-950";
    case kCodePageGbk:
    case kCodePageSystem:
    default: return "windows-936";
    }
}

// ICU converters are not thread-safe but are costly to open; each thread keeps its own.
UConverter* converterFor(int codePage)
{
    thread_local std::array<ConverterPtr, 3> cache;
    const std::size_t slot = codePage == kCodePageUtf8 ? 0 : codePage == kCodePageBig5 ? 1 : 2;
    if (!cache[slot]) {
        UErrorCode status = U_ZERO_ERROR;
        cache[slot].reset(ucnv_open(icuName(codePage), &status));
        if (U_FAILURE(status))
            cache[slot].reset();
        else {
            UErrorCode substStatus = U_ZERO_ERROR;
            ucnv_setSubstChars(cache[slot].get(), "?", 1, &substStatus);
        }
    }
    return cache[slot].get();
}

// ICU's strict reading of code page 936, asked once for each byte and each pair of bytes and
// kept as a table: reading GBK text is then one lookup a character instead of a pass through
// ICU's converter, which costs several times more on short texts such as links. Each entry is
// the character's UTF-8 (its bytes from the lowest, its length in the top byte), 0 for a byte
// or pair the code page does not map. The pairs of a lead byte are asked for when text first
// holds that lead byte, so that reading a few characters costs a few rows.
class GbkTable {
public:
    static constexpr int kFirstLead = 0x81;

    GbkTable()
    {
        for (int byte = 0; byte < 256; ++byte) {
            const char single[] = {char(byte)};
            m_single[std::size_t(byte)] = read(single, 1);
        }
    }

    std::uint32_t single(unsigned char byte) const { return m_single[byte]; }

    std::uint32_t pair(unsigned char lead, unsigned char trail)
    {
        Row& row = m_rows[std::size_t(lead - kFirstLead)];
        if (!row.ready.load(std::memory_order_acquire)) {
            std::call_once(row.filled, [&] {
                for (int byte = 0; byte < 256; ++byte) {
                    const char pair[] = {char(lead), char(byte)};
                    row.characters[std::size_t(byte)] = read(pair, 2);
                }
                row.ready.store(true, std::memory_order_release);
            });
        }
        return row.characters[trail];
    }

private:
    struct Row {
        std::atomic<bool> ready{false}; // read without the once flag's call once filled
        std::once_flag filled;
        std::array<std::uint32_t, 256> characters{};
    };

    static std::uint32_t packedUtf8(char16_t unit)
    {
        if (unit < 0x80)
            return (1u << 24) | unit;
        if (unit < 0x800)
            return (2u << 24) | (std::uint32_t(0x80 | (unit & 0x3F)) << 8) | std::uint32_t(0xC0 | (unit >> 6));
        return (3u << 24) | (std::uint32_t(0x80 | (unit & 0x3F)) << 16) | (std::uint32_t(0x80 | ((unit >> 6) & 0x3F)) << 8)
            | std::uint32_t(0xE0 | (unit >> 12));
    }

    // One character of one or two bytes, or 0. Surrogates are never made by this code page; a
    // pair read as two characters is not one.
    static std::uint32_t read(const char* bytes, int32_t size)
    {
        thread_local const ConverterPtr converter = [] {
            UErrorCode status = U_ZERO_ERROR;
            ConverterPtr made(ucnv_open(icuName(kCodePageGbk), &status));
            if (U_SUCCESS(status))
                ucnv_setToUCallBack(made.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
            return U_SUCCESS(status) ? std::move(made) : ConverterPtr();
        }();
        if (!converter)
            return 0;
        UChar units[4];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        const int32_t count = ucnv_toUChars(converter.get(), units, 4, bytes, size, &status);
        return U_SUCCESS(status) && count == 1 && !(units[0] >= 0xD800 && units[0] <= 0xDFFF) ? packedUtf8(units[0]) : 0;
    }

    std::array<std::uint32_t, 256> m_single{};
    std::array<Row, 256 - kFirstLead> m_rows;
};

GbkTable& gbkTable()
{
    static GbkTable table;
    return table;
}

QString decode(const Text& text, int codePage)
{
    const Text input = textOf(text);
    if (input.isEmpty())
        return {};
    UConverter* converter = converterFor(codePage);
    if (!converter)
        return {};
    ucnv_reset(converter);
    // Every input byte yields at most one UTF-16 unit (GBK, Big5) or one per byte (UTF-8).
    QString out(input.size() + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                         input.constData(), int32_t(input.size()), &status);
    if (U_FAILURE(status))
        return {};
    out.truncate(length);
    return out;
}

Text encode(const QString& string, int codePage)
{
    // Text ends at its first zero character, whatever follows it.
    const qsizetype zero = string.indexOf(QChar(u'\0'));
    const QStringView view = zero < 0 ? QStringView(string) : QStringView(string).left(zero);
    if (view.isEmpty())
        return {};
    UConverter* converter = converterFor(codePage);
    if (!converter)
        return {};
    ucnv_reset(converter);
    Text out(view.size() * ucnv_getMaxCharSize(converter) + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, out.data(), int32_t(out.size()),
                                           reinterpret_cast<const UChar*>(view.utf16()), int32_t(view.size()),
                                           &status);
    if (U_FAILURE(status))
        return {};
    out.truncate(length);
    return out;
}

} // namespace

Text gbk(std::string_view utf8)
{
    return encode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), kCodePageGbk);
}

QString toWidget(const Text& text) { return decode(text, kCodePageGbk); }

Text fromWidget(const QString& string) { return encode(string, kCodePageGbk); }

Bytes textToUtf16(const Text& text, int codePage)
{
    const QString decoded = decode(text, codePage);
    Bytes out(reinterpret_cast<const char*>(decoded.utf16()), decoded.size() * 2);
    out.append(2, '\0');
    return out;
}

Text utf16ToText(const Bytes& utf16, int codePage)
{
    QString string;
    const auto* units = reinterpret_cast<const uchar*>(utf16.constData());
    for (qsizetype i = 0; i + 1 < utf16.size(); i += 2) {
        const char16_t unit = char16_t(units[i] | (units[i + 1] << 8));
        if (unit == 0)
            break;
        string.append(QChar(unit));
    }
    return encode(string, codePage);
}

Text gbkToUtf8(const Text& gbkText) { return encode(decode(gbkText, kCodePageGbk), kCodePageUtf8); }

Text utf8ToGbk(const Text& utf8Text) { return encode(decode(utf8Text, kCodePageUtf8), kCodePageGbk); }

bool appendGbkAsUtf8(QByteArrayView gbkText, QByteArray& utf8)
{
    GbkTable& table = gbkTable();
    const auto* in = reinterpret_cast<const unsigned char*>(gbkText.data());
    const qsizetype size = gbkText.size();
    const qsizetype start = utf8.size();
    utf8.resize(start + size * 3); // no character takes more than three bytes a byte
    char* out = utf8.data() + start;
    for (qsizetype at = 0; at < size;) {
        // Runs of ASCII eight bytes at a time.
        if (size - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in + at, 8);
            if ((word & 0x8080808080808080u) == 0) {
                std::memcpy(out, in + at, 8);
                out += 8;
                at += 8;
                continue;
            }
        }
        const unsigned char byte = in[at];
        if (byte < 0x80) {
            *out++ = char(byte);
            ++at;
            continue;
        }
        std::uint32_t character = 0;
        if (byte >= GbkTable::kFirstLead && at + 1 < size)
            character = table.pair(byte, in[at + 1]);
        if (character != 0) {
            at += 2;
        } else {
            character = table.single(byte);
            ++at;
        }
        if (character == 0) {
            utf8.truncate(start);
            return false;
        }
        const int length = int(character >> 24);
        const char bytes[3] = {char(character), char(character >> 8), char(character >> 16)};
        std::memcpy(out, bytes, 3);
        out += length;
    }
    utf8.truncate(out - utf8.constData());
    return true;
}

Text big5ToSimplifiedGbk(const Text& big5Text)
{
    QString string = decode(big5Text, kCodePageBig5);
    if (string.isEmpty())
        return {};
    // Building the transform parses ICU's rule data, which is slow; a transliterator is not
    // safe to share between threads, so each thread builds its own once.
    thread_local std::unique_ptr<icu::Transliterator> simplifier = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance(icu::UnicodeString("Traditional-Simplified"), UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    if (simplifier) {
        icu::UnicodeString unicode(reinterpret_cast<const UChar*>(string.utf16()), int32_t(string.size()));
        simplifier->transliterate(unicode);
        string = QString(reinterpret_cast<const QChar*>(unicode.getBuffer()), unicode.length());
    }
    return encode(string, kCodePageGbk);
}

} // namespace zentrap
