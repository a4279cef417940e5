#pragma once
// Standard Base64 (RFC 4648, section 4) with a decoder that never fails: it takes what it can
// from links that forums, mail programs and browsers have mangled.

#include "core/text.h"

namespace zentrap::codec {

// Padded standard Base64 without line breaks.
Bytes base64Encode(const Bytes& bytes);

// Skips every byte outside the alphabet ("=" included, wherever it stands); a trailing group of
// two or three characters gives one or two bytes, a trailing single character is ignored.
Bytes base64Decode(const Bytes& encoded);

// The process-wide codec object: the same two operations as methods.
class Codec {
public:
    Bytes base64Encode(const Bytes& bytes) const { return codec::base64Encode(bytes); }
    Bytes base64Decode(const Bytes& encoded) const { return codec::base64Decode(encoded); }
};

} // namespace zentrap::codec
