// The update page's four steps: the block after the first line break up to "<p ", its Thunder
// decoding, the part before "</test>" and the text after "账号：" on its line. Any page gives a
// version of at most one line; a page made for a version announces exactly that version.

#include "codec/linkschemes.h"
#include "core/text.h"
#include "fuzzcheck.h"
#include "update/versioncheck.h"

using namespace zentrap;
using namespace zentrap::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text page(bytesOf(data, size));
    const Text version = update::publishedVersionFromPage(page);
    FUZZ_CHECK(!version.contains("\r\n") && !version.contains('\0') && version.size() <= 750);
    update::isNewerVersion(version, "1");

    // The input as the version a publisher announces, in a page as the publisher writes it.
    const Text announced = textOf(page);
    const Text block = gbk("账号：") + announced + "\r\n";
    const bool fits = Text("AA" + block + "ZZ").size() <= 750;
    const bool plainLine = !announced.contains("\r\n") && !announced.endsWith('\r') && !announced.contains("ZZ")
        && !block.contains("</test>") && !announced.endsWith('Z');
    if (fits && plainLine) {
        const Text made = "<html>\r\n" + codec::encodeThunder(block) + "<p >x</p>";
        FUZZ_CHECK(update::publishedVersionFromPage(made) == announced);
    }
    return 0;
}
