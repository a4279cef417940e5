// The converter's way from the address box to the original address: blanks stripped without
// splitting a double-byte character, the scheme recognised by its prefix, the link decoded,
// and the original address encoded into the three link boxes.

#include "codec/linkschemes.h"
#include "core/encodings.h"
#include "fuzzcheck.h"

using namespace zentrap;
using namespace zentrap::codec;
using namespace zentrap::fuzz;

namespace {

bool startsWithBlank(const Text& text)
{
    return text.startsWith(' ') || text.startsWith('\t') || text.startsWith('\r') || text.startsWith('\n')
        || text.startsWith("\xA1\xA1");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What a widget can hand over: GBK text, ending at a zero byte.
    const Text input = textOf(bytesOf(data, size));
    const Text address = stripBlanks(input);
    FUZZ_CHECK(input.contains(address));
    FUZZ_CHECK(stripBlanks(address) == address);
    FUZZ_CHECK(!startsWithBlank(address));
    FUZZ_CHECK(address.isEmpty() == stripBlanks(input + " \t\r\n").isEmpty());

    const std::optional<LinkKind> kind = recogniseLink(address);
    const char* prefix = !kind ? nullptr
        : *kind == LinkKind::Thunder ? kThunderPrefix
        : *kind == LinkKind::FlashGet ? kFlashGetPrefix
                                      : kQqdlPrefix;
    FUZZ_CHECK(!kind || address.startsWith(prefix));
    const Text original = kind ? decodeLink(*kind, address) : address;
    FUZZ_CHECK(!original.contains('\0'));

    // The boxes show it through the widget boundary and encode what they show.
    const Text shown = fromWidget(toWidget(original));
    FUZZ_CHECK(decodeLink(LinkKind::Thunder, encodeThunder(shown)) == shown);
    FUZZ_CHECK(decodeLink(LinkKind::Qqdl, encodeQqdl(shown)) == shown);
    encodeFlashGet(shown);
    return 0;
}
