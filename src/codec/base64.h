#pragma once
// Standard Base64 (RFC 4648, section 4) with a decoder that never fails: it takes what it can
// from links that forums, mail programs and browsers have mangled.

#include "core/text.h"

#include <QByteArrayView>

namespace zentrap::codec {

// Padded standard Base64 without line breaks.
Bytes base64Encode(const Bytes& bytes);

// Skips every byte outside the alphabet ("=" included, wherever it stands); a trailing group of
// two or three characters gives one or two bytes, a trailing single character is ignored.
Bytes base64Decode(const Bytes& encoded);

// The same two operations on caller-owned buffers, for callers that convert text by the
// million and must not allocate per item.

// Room the encoding of `size` bytes takes: padded groups of four.
constexpr qsizetype base64EncodedSize(qsizetype size) { return (size + 2) / 3 * 4; }
// Room decoding `size` bytes of text may take; the decoder never writes more.
constexpr qsizetype base64DecodedCapacity(qsizetype size) { return size / 4 * 3 + 2; }

// Encodes pieces as if they were one array: what a wrapped payload ("AA" + address + "ZZ")
// needs without building it first. Writes at `out` and returns the end of what it wrote.
class Base64Writer {
public:
    explicit Base64Writer(char* out) : m_out(out) {}
    void append(QByteArrayView bytes);
    char* finish(); // writes the held bytes and the padding

private:
    char* m_out;
    unsigned char m_held[2] = {};
    int m_heldCount = 0;
};

// Decodes pieces of text as if they were one text, skipping what lies outside the alphabet
// exactly as base64Decode does. Writes at `out`; finish() returns the end of what it wrote.
class Base64Reader {
public:
    explicit Base64Reader(char* out) : m_out(out) {}
    void append(QByteArrayView text);
    char* finish(); // decodes a trailing group of two or three characters

private:
    char* m_out;
    unsigned m_group = 0;
    int m_heldCount = 0;
};

// The process-wide codec object: the same two operations as methods.
class Codec {
public:
    Bytes base64Encode(const Bytes& bytes) const { return codec::base64Encode(bytes); }
    Bytes base64Decode(const Bytes& encoded) const { return codec::base64Decode(encoded); }
};

} // namespace zentrap::codec
