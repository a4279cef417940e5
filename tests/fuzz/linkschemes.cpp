// The three download-manager schemes. Any link decodes to some text without a zero byte (and a
// kind other than 1 to 3 to nothing); every address without a zero byte comes back from its
// Thunder and QQ Whirlwind links, and from its FlashGet link unless it holds the scheme's own
// "[FLASHGET]" marker. The update page's bounded Thunder reading returns what its encoder wrapped.
// Every result is the plain reading's (tests/support/plainlinkschemes.h), and the forms written
// into a caller's buffer are those of the functions.

#include "codec/linkschemes.h"
#include "core/textops.h"
#include "fuzzcheck.h"
#include "plainlinkschemes.h"

#include <vector>

using namespace zentrap;
using namespace zentrap::codec;
using namespace zentrap::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int kind = int(data[0] % 6) - 1; // -1 to 4
    const Text link(bytesOf(data + 1, size - 1));

    const Text decoded = decodeLink(kind, link);
    FUZZ_CHECK(!decoded.contains('\0'));
    if (kind < 1 || kind > 3)
        FUZZ_CHECK(decoded.isEmpty());
    if (kind == 1)
        FUZZ_CHECK(decoded == test::plain::decodeThunder(link));
    if (kind == 2)
        FUZZ_CHECK(decoded == test::plain::decodeFlashGet(link));
    if (kind == 3)
        FUZZ_CHECK(decoded == test::plain::decodeQqdl(link));
    if (kind >= 1 && kind <= 3) {
        std::vector<char> buffer(std::size_t(decodedLinkCapacity(link.size())));
        FUZZ_CHECK(decodeLinkInto(LinkKind(kind), link, buffer.data()) == QByteArrayView(decoded));
    }

    const Text address = textOf(link);
    const Text thunder = encodeThunder(address);
    const Text flashGet = encodeFlashGet(address);
    const Text qqdl = encodeQqdl(address);
    FUZZ_CHECK(thunder == test::plain::encodeThunder(link));
    FUZZ_CHECK(flashGet == test::plain::encodeFlashGet(link));
    FUZZ_CHECK(qqdl == test::plain::encodeQqdl(link));
    for (const LinkKind form : {LinkKind::Thunder, LinkKind::FlashGet, LinkKind::Qqdl}) {
        std::vector<char> buffer(std::size_t(encodedLinkSize(form, link.size())));
        const char* end = encodeLinkTo(form, link, buffer.data());
        const Text& expected = form == LinkKind::Thunder ? thunder : form == LinkKind::FlashGet ? flashGet : qqdl;
        FUZZ_CHECK(QByteArrayView(buffer.data(), end - buffer.data()) == QByteArrayView(expected));
    }
    FUZZ_CHECK(recogniseLink(thunder) == LinkKind::Thunder);
    FUZZ_CHECK(recogniseLink(flashGet) == LinkKind::FlashGet && flashGet.endsWith("&force"));
    FUZZ_CHECK(recogniseLink(qqdl) == LinkKind::Qqdl);
    FUZZ_CHECK(decodeLink(LinkKind::Thunder, thunder) == address);
    if (!containsNoCase(address, "[FLASHGET]"))
        FUZZ_CHECK(decodeLink(LinkKind::FlashGet, flashGet) == address);
    FUZZ_CHECK(decodeLink(LinkKind::Qqdl, qqdl) == address);

    // At most 1000 Base64 bytes are read: 750 decoded bytes.
    FUZZ_CHECK(decodeThunderPayload(link).size() <= 750);
    const bool fitsTheBound = address.size() + 4 <= 750;
    const bool markerFirstAtTheEnd = Text(address + "ZZ").indexOf("ZZ") == address.size();
    if (fitsTheBound && markerFirstAtTheEnd)
        FUZZ_CHECK(decodeThunderPayload(thunder) == address);
    return 0;
}
