// The search's page patterns: the hits of a result page, the eMule links of a detail page and
// the address a hit's detail page is requested at. The input is a page (UTF-8), read both as
// a result page and as a detail page. Every hit and link is cut, in page order, out of a piece
// of the page (as GBK, the form the patterns search) that its pattern matches, letter case
// aside; no captured field spans a line end. An absolute http(s) address is requested as it
// stands, and any other address is requested with its own text at the end.

#include "core/encodings.h"
#include "fuzzcheck.h"
#include "search/regexhelper.h"
#include "search/resultpages.h"

using namespace zentrap;
using namespace zentrap::fuzz;

namespace {

QByteArray asciiLower(QByteArray text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool holdsLineEnd(const Text& field) { return field.contains('\r') || field.contains('\n'); }

// Each piece is found in `page` after the previous one, letter case aside.
void checkInOrder(const Text& page, const QList<Text>& pieces)
{
    const QByteArray lowerPage = asciiLower(page);
    qsizetype from = 0;
    for (const Text& piece : pieces) {
        const qsizetype at = lowerPage.indexOf(asciiLower(piece), from);
        FUZZ_CHECK(at >= 0);
        from = at + piece.size();
    }
}

bool isAbsoluteHttp(const Text& address)
{
    const QByteArray lower = asciiLower(address);
    return lower.startsWith("http://") || lower.startsWith("https://");
}

void checkDetailAddress(const Text& captured)
{
    for (const Text& site : {search::resourceSite(), Text("http://127.0.0.1:18080/")}) {
        const Text address = search::detailPageAddress(captured, site);
        if (isAbsoluteHttp(captured)) {
            FUZZ_CHECK(address == captured);
        } else if (captured.isEmpty()) {
            FUZZ_CHECK(address.isEmpty());
        } else {
            FUZZ_CHECK(address == captured || address.endsWith(captured.trimmed()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input = bytesOf(data, size);
    // The page as the patterns search it.
    const Text page = utf8ToGbk(textOf(input));
    search::RegexHelper regex;

    const QList<search::ResultHit> hits = search::findResultHits(regex, input);
    QList<Text> blocks;
    for (const search::ResultHit& hit : hits) {
        FUZZ_CHECK(!holdsLineEnd(hit.address) && !holdsLineEnd(hit.fileName) && !holdsLineEnd(hit.size));
        blocks.append("<a href='" + hit.address + "' target='_blank'>" + hit.fileName + "</a>\r\n</a>\r\n<br>\r\n\r\n"
                      + gbk("文件大小：") + hit.size + "</td>\r\n</tr>\r\n</table>");
        checkDetailAddress(hit.address);
    }
    checkInOrder(page, blocks);

    const QList<Text> links = search::findEmuleLinks(regex, textOf(input));
    QList<Text> anchors;
    for (const Text& link : links) {
        FUZZ_CHECK(!holdsLineEnd(link));
        anchors.append("<a href=\"" + link + "\">" + gbk("eMule下载") + "</a>");
    }
    checkInOrder(page, anchors);

    checkDetailAddress(textOf(input.left(input.indexOf('\n'))));
    return 0;
}
