#include "core/encodings.h"

#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>
#include <string>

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

// A GBK converter that stops at the first byte sequence it cannot map instead of substituting.
UConverter* strictGbkConverter()
{
    thread_local ConverterPtr converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr made(ucnv_open(icuName(kCodePageGbk), &status));
        if (U_FAILURE(status))
            return ConverterPtr();
        ucnv_setToUCallBack(made.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        return U_FAILURE(status) ? ConverterPtr() : std::move(made);
    }();
    return converter.get();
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
    if (gbkText.isEmpty())
        return true;
    UConverter* converter = strictGbkConverter();
    if (!converter)
        return false;
    ucnv_reset(converter);
    // A GBK character takes one or two bytes and gives one UTF-16 unit; its UTF-8 form takes at
    // most three bytes. The buffer is kept between calls: links are converted by the million.
    thread_local std::u16string units;
    units.resize(std::size_t(gbkText.size()) + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t unitCount = ucnv_toUChars(converter, units.data(), int32_t(units.size()), gbkText.data(),
                                            int32_t(gbkText.size()), &status);
    if (U_FAILURE(status))
        return false;
    const qsizetype start = utf8.size();
    utf8.resize(start + qsizetype(unitCount) * 3);
    int32_t written = 0;
    u_strToUTF8(utf8.data() + start, int32_t(utf8.size() - start), &written, units.data(), unitCount, &status);
    if (U_FAILURE(status)) {
        utf8.truncate(start);
        return false;
    }
    utf8.truncate(start + written);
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
