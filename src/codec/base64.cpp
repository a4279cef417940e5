#include "codec/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zentrap::codec {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12 bits: one lookup per half group.
constexpr auto kCharacterPairs = [] {
    std::array<char, 2 * 4096> pairs{};
    for (int bits = 0; bits < 4096; ++bits) {
        pairs[std::size_t(2 * bits)] = kAlphabet[bits >> 6];
        pairs[std::size_t(2 * bits + 1)] = kAlphabet[bits & 63];
    }
    return pairs;
}();

// One table per position in a group of four, each value already shifted into place, so that a
// whole group is four lookups and three ORs; a byte outside the alphabet sets a bit above the
// 24 bits of a group.
constexpr std::uint32_t kNotInAlphabet = 1u << 24;
constexpr auto kDecodingTables = [] {
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    for (auto& table : tables)
        for (auto& entry : table)
            entry = kNotInAlphabet;
    for (std::uint32_t value = 0; value < 64; ++value) {
        const auto c = static_cast<unsigned char>(kAlphabet[value]);
        tables[0][c] = value << 18;
        tables[1][c] = value << 12;
        tables[2][c] = value << 6;
        tables[3][c] = value;
    }
    return tables;
}();

inline char* writeGroup(char* out, unsigned b0, unsigned b1, unsigned b2)
{
    const unsigned bits = (b0 << 16) | (b1 << 8) | b2;
    std::memcpy(out, &kCharacterPairs[2 * (bits >> 12)], 2);
    std::memcpy(out + 2, &kCharacterPairs[2 * (bits & 0xFFF)], 2);
    return out + 4;
}

// The bytes of two decoded groups, in order: one byte swap and two stores on the machines this
// runs on, instead of six stores.
inline void writeSixBytes(char* out, std::uint32_t group, std::uint32_t next)
{
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t bytes = __builtin_bswap64((std::uint64_t(group) << 40) | (std::uint64_t(next) << 16));
        std::memcpy(out, &bytes, 6);
    } else {
        const char bytes[6] = {char(group >> 16), char(group >> 8), char(group), char(next >> 16), char(next >> 8), char(next)};
        std::memcpy(out, bytes, 6);
    }
}

} // namespace

void Base64Writer::append(QByteArrayView bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    char* out = m_out;
    while (m_heldCount > 0 && i < n) {
        if (m_heldCount == 2) {
            out = writeGroup(out, m_held[0], m_held[1], in[i++]);
            m_heldCount = 0;
        } else {
            m_held[1] = in[i++];
            m_heldCount = 2;
        }
    }
    if constexpr (std::endian::native == std::endian::little) {
        // Six bytes a step, read as one word (eight bytes, so the last two are read ahead) and
        // written as eight characters with one store.
        for (; i + 8 <= n; i += 6) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            word = __builtin_bswap64(word); // the first byte on top
            const auto pair = [](std::uint64_t bits) {
                std::uint16_t characters;
                std::memcpy(&characters, &kCharacterPairs[2 * (bits & 0xFFF)], 2);
                return std::uint64_t(characters);
            };
            const std::uint64_t characters =
                pair(word >> 52) | (pair(word >> 40) << 16) | (pair(word >> 28) << 32) | (pair(word >> 16) << 48);
            std::memcpy(out, &characters, 8);
            out += 8;
        }
    }
    for (; i + 3 <= n; i += 3)
        out = writeGroup(out, in[i], in[i + 1], in[i + 2]);
    while (i < n)
        m_held[m_heldCount++] = in[i++];
    m_out = out;
}

char* Base64Writer::finish()
{
    char* out = m_out;
    if (m_heldCount > 0) {
        const unsigned b0 = m_held[0];
        const unsigned b1 = m_heldCount == 2 ? m_held[1] : 0;
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = m_heldCount == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
        *out++ = '=';
        m_heldCount = 0;
    }
    m_out = out;
    return out;
}

void Base64Reader::append(QByteArrayView text)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    const auto& [first, second, third, fourth] = kDecodingTables;
    qsizetype i = 0;
    char* out = m_out;
    for (;;) {
        if (m_heldCount == 0) {
            // Two groups a step while both are whole, then one.
            while (i + 8 <= n) {
                const std::uint32_t group = first[in[i]] | second[in[i + 1]] | third[in[i + 2]] | fourth[in[i + 3]];
                const std::uint32_t next = first[in[i + 4]] | second[in[i + 5]] | third[in[i + 6]] | fourth[in[i + 7]];
                if ((group | next) & kNotInAlphabet)
                    break;
                writeSixBytes(out, group, next);
                out += 6;
                i += 8;
            }
            while (i + 4 <= n) {
                const std::uint32_t group = first[in[i]] | second[in[i + 1]] | third[in[i + 2]] | fourth[in[i + 3]];
                if (group & kNotInAlphabet)
                    break;
                out[0] = char(group >> 16);
                out[1] = char(group >> 8);
                out[2] = char(group);
                out += 3;
                i += 4;
            }
        }
        if (i == n)
            break;
        // A byte outside the alphabet lies ahead: one character at a time until a group is
        // whole again.
        do {
            const std::uint32_t value = fourth[in[i++]];
            if (value & kNotInAlphabet)
                continue;
            m_group = (m_group << 6) | value;
            if (++m_heldCount == 4) {
                out[0] = char(m_group >> 16);
                out[1] = char(m_group >> 8);
                out[2] = char(m_group);
                out += 3;
                m_group = 0;
                m_heldCount = 0;
            }
        } while (i < n && m_heldCount != 0);
    }
    m_out = out;
}

char* Base64Reader::finish()
{
    char* out = m_out;
    if (m_heldCount == 2) {
        *out++ = char(m_group >> 4);
    } else if (m_heldCount == 3) {
        *out++ = char(m_group >> 10);
        *out++ = char(m_group >> 2);
    }
    m_group = 0;
    m_heldCount = 0;
    m_out = out;
    return out;
}

Bytes base64Encode(const Bytes& bytes)
{
    if (bytes.isEmpty())
        return {};
    Bytes out(base64EncodedSize(bytes.size()), Qt::Uninitialized);
    Base64Writer writer(out.data());
    writer.append(bytes);
    writer.finish();
    return out;
}

Bytes base64Decode(const Bytes& encoded)
{
    if (encoded.isEmpty())
        return {};
    Bytes out(base64DecodedCapacity(encoded.size()), Qt::Uninitialized);
    Base64Reader reader(out.data());
    reader.append(encoded);
    out.truncate(reader.finish() - out.constData());
    return out;
}

} // namespace zentrap::codec
