// Header text: the cookies a raw response header block sets (a "Set-Cookie" name at the start
// of a line, blanks allowed around it), the agent a caller's header text names and the lines
// it is cut into.

#include "fuzzcheck.h"
#include "http/exchange.h"
#include "http/pagerequest.h"

using namespace zentrap;
using namespace zentrap::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Text block(bytesOf(data, size));

    const Text cookies = http::receivedCookiesOf(block);
    FUZZ_CHECK(!cookies.contains('\n'));
    FUZZ_CHECK(cookies.isEmpty() || cookies.endsWith(';'));
    int setCookieLines = 0;
    for (const QByteArray& line : block.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        setCookieLines += colon >= 0 && line.left(colon).trimmed().toLower() == "set-cookie";
    }
    FUZZ_CHECK(cookies.count(';') == setCookieLines);
    // Line ends of either kind read alike.
    FUZZ_CHECK(http::receivedCookiesOf(Text(QByteArray(block).replace("\r\n", "\n"))) == cookies);

    const Text agent = http::pageAgentString(block);
    FUZZ_CHECK(!agent.contains("\r\n") && agent == agent.trimmed());
    for (const QByteArray& line : http::headerLinesOf(block))
        FUZZ_CHECK(!line.contains("\r\n") && !line.trimmed().isEmpty());
    return 0;
}
