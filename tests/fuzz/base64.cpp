// Base64: any bytes encode to padded standard Base64 and decode back unchanged; any text
// decodes, bytes outside the alphabet skipped wherever they stand.

#include "codec/base64.h"
#include "fuzzcheck.h"

#include <algorithm>

using namespace zentrap;
using namespace zentrap::fuzz;

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input = bytesOf(data, size);
    const codec::Codec codecObject;

    const Bytes encoded = codec::base64Encode(input);
    FUZZ_CHECK(encoded.size() == (input.size() + 2) / 3 * 4);
    const qsizetype padding = (3 - input.size() % 3) % 3;
    FUZZ_CHECK(std::all_of(encoded.begin(), encoded.end() - padding, inAlphabet));
    FUZZ_CHECK(encoded.endsWith(QByteArray(padding, '=')));
    FUZZ_CHECK(codec::base64Decode(encoded) == input);
    FUZZ_CHECK(codecObject.base64Encode(input) == encoded);

    const Bytes decoded = codec::base64Decode(input);
    Bytes alphabetOnly;
    std::copy_if(input.begin(), input.end(), std::back_inserter(alphabetOnly), inAlphabet);
    FUZZ_CHECK(decoded == codec::base64Decode(alphabetOnly));
    const qsizetype rest = alphabetOnly.size() % 4;
    FUZZ_CHECK(decoded.size() == alphabetOnly.size() / 4 * 3 + std::max<qsizetype>(rest - 1, 0));
    FUZZ_CHECK(codecObject.base64Decode(input) == decoded);
    // Text made only of the alphabet in whole groups is standard Base64: it encodes back to itself.
    if (rest == 0)
        FUZZ_CHECK(codec::base64Encode(decoded) == alphabetOnly);
    return 0;
}
