#pragma once
// The program's text model: text is GBK (code page 936) bytes, counted and positioned in bytes.
// It becomes QString only where it meets a widget (toWidget / fromWidget).

#include <QByteArray>
#include <QString>

#include <string_view>

namespace zentrap {

// A length-counted sequence of bytes; may hold zero bytes.
using Bytes = QByteArray;
// GBK text. A byte array read as text ends before its first zero byte (see textOf).
using Text = QByteArray;

// The text a byte array holds: everything before its first zero byte.
inline Text textOf(const Bytes& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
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
