#pragma once
// The program's text model: text is GBK (code page 936) bytes, counted and positioned in bytes.
// It becomes QString only where it meets a widget (toWidget / fromWidget).

#include <QByteArray>
#include <QString>

#include <string_view>
#include <utility>

namespace zentrap {

// A length-counted sequence of bytes; may hold zero bytes.
using Bytes = QByteArray;

// GBK text. A byte array read as text ends before its first zero byte (see textOf).
// Text is bytes wherever bytes are wanted, but bytes become text only where the code says so
// (textOf, or an explicit Text where the bytes are known to be text): a network body handed
// on as text without being cut at its first zero byte then no longer compiles.
class Text : public QByteArray
{
public:
    using QByteArray::QByteArray;
    constexpr Text() noexcept = default;
    explicit Text(const QByteArray& bytes) : QByteArray(bytes) {}
    explicit Text(QByteArray&& bytes) noexcept : QByteArray(std::move(bytes)) {}

    // Bytes are not appended to text: that would make them text without saying so.
    Text& operator+=(const Text& text) { QByteArray::operator+=(text); return *this; }
    Text& operator+=(const char* text) { QByteArray::operator+=(text); return *this; }
    Text& operator+=(char c) { QByteArray::operator+=(c); return *this; }

    // A part of text is text.
    [[nodiscard]] Text left(qsizetype n) const { return Text(QByteArray::left(n)); }
    [[nodiscard]] Text right(qsizetype n) const { return Text(QByteArray::right(n)); }
    [[nodiscard]] Text mid(qsizetype index, qsizetype n = -1) const { return Text(QByteArray::mid(index, n)); }
    [[nodiscard]] Text trimmed() const { return Text(QByteArray::trimmed()); }
    [[nodiscard]] Text toLower() const { return Text(QByteArray::toLower()); }
    [[nodiscard]] Text toUpper() const { return Text(QByteArray::toUpper()); }

    // A number written out in ASCII digits is text.
    template <typename... Args>
    [[nodiscard]] static Text number(Args... args)
    {
        return Text(QByteArray::number(args...));
    }
};

// Text joined with text is text; joined with bytes it is bytes.
namespace detail {
inline Bytes joined(QByteArrayView a, QByteArrayView b)
{
    Bytes out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
}
} // namespace detail
inline Text operator+(const Text& a, const Text& b) { return Text(detail::joined(a, b)); }
inline Text operator+(const Text& a, const char* b) { return Text(detail::joined(a, b)); }
inline Text operator+(const char* a, const Text& b) { return Text(detail::joined(a, b)); }
inline Text operator+(const Text& a, char b) { return Text(detail::joined(a, QByteArrayView(&b, 1))); }
inline Text operator+(char a, const Text& b) { return Text(detail::joined(QByteArrayView(&a, 1), b)); }
inline Bytes operator+(const Text& a, const Bytes& b) { return detail::joined(a, b); }
inline Bytes operator+(const Bytes& a, const Text& b) { return detail::joined(a, b); }

// The text a byte array holds: everything before its first zero byte.
inline Text textOf(const Bytes& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return Text(zero < 0 ? bytes : bytes.left(zero));
}

// GBK text from a UTF-8 literal of the source code ("请在输入需要转换的地址").
Text gbk(std::string_view utf8);

// Widget boundary.
QString toWidget(const Text& text);
Text fromWidget(const QString& string);

// A caption or message written in the source as a UTF-8 literal, for a widget. It does not
// pass through GBK, so a character that GBK lacks still shows.
inline QString uiText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace zentrap
