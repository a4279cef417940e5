// textBetween: the input is a text, a first and a second marker, cut at zero bytes. A result
// is what lies between the first marker's first occurrence and the next occurrence of the
// second; containsNoCase ignores the letter case of ASCII letters only.

#include "core/textops.h"
#include "fuzzcheck.h"

using namespace zentrap;
using namespace zentrap::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 3);
    const Text text(parts[0]);
    const Text first(parts[1]);
    const Text second(parts[2]);

    const Text between = textBetween(text, first, second);
    const qsizetype at = text.indexOf(first);
    if (at < 0) {
        FUZZ_CHECK(between.isEmpty());
    } else if (!between.isEmpty()) {
        FUZZ_CHECK(text.mid(at + first.size()).startsWith(Text(between + second)));
        FUZZ_CHECK(Text(between + second).indexOf(second) == between.size());
    } else {
        // Empty: the second marker follows at once, or never.
        const qsizetype next = text.indexOf(second, at + first.size());
        FUZZ_CHECK(next < 0 || next == at + first.size());
    }

    const std::string_view word(first.constData(), size_t(first.size()));
    FUZZ_CHECK(containsNoCase(text, word) == containsNoCase(text.toUpper(), word));
    FUZZ_CHECK(containsNoCase(text, word) == containsNoCase(text.toLower(), word));
    if (text.contains(first))
        FUZZ_CHECK(containsNoCase(text, word));
    return 0;
}
