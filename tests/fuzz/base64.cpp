// Base64: any bytes encode to padded standard Base64 and decode back unchanged; any text
// decodes, bytes outside the alphabet skipped wherever they stand, as the plain reading
// (tests/support/plainlinkschemes.h) decodes it, in one piece or in several.

#include "codec/base64.h"
#include "fuzzcheck.h"
#include "plainlinkschemes.h"

#include <vector>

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
    FUZZ_CHECK(decoded == test::plain::base64Decode(input));
    // Pieces cut where the input's first byte says decode and encode as the whole.
    if (!input.isEmpty()) {
        const qsizetype cut = qsizetype(data[0]) % (input.size() + 1);
        std::vector<char> buffer(std::size_t(codec::base64DecodedCapacity(input.size())));
        codec::Base64Reader reader(buffer.data());
        reader.append(QByteArrayView(input).first(cut));
        reader.append(QByteArrayView(input).sliced(cut));
        FUZZ_CHECK(QByteArrayView(buffer.data(), reader.finish() - buffer.data()) == QByteArrayView(decoded));
        std::vector<char> text(std::size_t(codec::base64EncodedSize(input.size())));
        codec::Base64Writer writer(text.data());
        writer.append(QByteArrayView(input).first(cut));
        writer.append(QByteArrayView(input).sliced(cut));
        FUZZ_CHECK(QByteArrayView(text.data(), writer.finish() - text.data()) == QByteArrayView(encoded));
    }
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
