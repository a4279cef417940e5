#include "codec/base64.h"

#include <array>

namespace zentrap::codec {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr signed char kNotInAlphabet = -1;

constexpr std::array<signed char, 256> makeDecodingTable()
{
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = kNotInAlphabet;
    for (int value = 0; value < 64; ++value)
        table[static_cast<unsigned char>(kAlphabet[value])] = static_cast<signed char>(value);
    return table;
}

constexpr auto kDecodingTable = makeDecodingTable();

} // namespace

Bytes base64Encode(const Bytes& bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return {};
    Bytes out;
    out.resize((n + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    char* o = out.data();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        *o++ = kAlphabet[b0 >> 2];
        *o++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *o++ = kAlphabet[b2 & 63];
    }
    const qsizetype rest = n - i;
    if (rest > 0) {
        const unsigned b0 = in[i], b1 = rest == 2 ? in[i + 1] : 0;
        *o++ = kAlphabet[b0 >> 2];
        *o++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = rest == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
        *o++ = '=';
    }
    return out;
}

Bytes base64Decode(const Bytes& encoded)
{
    Bytes out;
    out.reserve(encoded.size() / 4 * 3 + 2);
    unsigned group = 0;
    int held = 0;
    for (const char c : encoded) {
        const signed char value = kDecodingTable[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet)
            continue;
        group = (group << 6) | unsigned(value);
        if (++held == 4) {
            out.append(char(group >> 16));
            out.append(char(group >> 8));
            out.append(char(group));
            group = 0;
            held = 0;
        }
    }
    if (held == 2) {
        out.append(char(group >> 4));
    } else if (held == 3) {
        out.append(char(group >> 10));
        out.append(char(group >> 2));
    }
    return out;
}

} // namespace zentrap::codec
