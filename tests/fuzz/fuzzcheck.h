#pragma once
// What the fuzz targets share: a check that stops the run with a message in every build type
// (assert() is compiled out of release builds), and the input read as bytes or as parts.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                  \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (false)

namespace zentrap::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input cut at its zero bytes into `count` parts; the last part keeps any further zero
// bytes, missing parts are empty.
inline QList<QByteArray> partsOf(const QByteArray& input, int count)
{
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() + 1 < count && from <= input.size()) {
        const qsizetype zero = input.indexOf('\0', from);
        if (zero < 0)
            break;
        parts.append(input.mid(from, zero - from));
        from = zero + 1;
    }
    parts.append(from <= input.size() ? input.mid(from) : QByteArray());
    while (parts.size() < count)
        parts.append(QByteArray());
    return parts;
}

} // namespace zentrap::fuzz
