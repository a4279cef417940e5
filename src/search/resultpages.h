#pragma once
// The resource-index site as the search sees it: the address of a result page, the patterns
// that cut hits out of a result page and eMule links out of a detail page, and the address a
// hit's detail page is requested at. Pages arrive as UTF-8 and are searched as GBK text.

#include "core/text.h"

#include <QList>

namespace zentrap::search {

class RegexHelper;

// The resource-index site of this build (scheme, host, optional port).
Text resourceSite();

// The site, then "/s.php?w= " (one blank after "w="), the keyword percent-encoded byte by
// byte, "&order=0&page=" and the page number. The blank reaches the wire as %20.
Text resultPageUrl(const Text& site, const Text& keyword, int page);

// Seven lines joined by CR LF (the fourth one empty): an anchor with the detail address
// (group 1) and the file name (group 2), "</a>", "<br>", an empty line, the size after
// "文件大小：" (group 3), "</tr>", "</table>".
Text resultPattern();
// An anchor whose address is in double quotes (group 1) and whose text is exactly eMule下载.
Text emuleLinkPattern();

struct ResultHit {
    Text address;  // the detail page's address exactly as captured
    Text fileName;
    Text size;
};

// The hits of a result page (UTF-8, taken as text up to its first zero byte), in page order,
// exactly as captured: no trimming, no removal of tags, no decoding of entities. Replaces the
// run `regex` held.
QList<ResultHit> findResultHits(RegexHelper& regex, const Bytes& resultPage);

// The eMule links of a detail page (UTF-8), in page order. Replaces the run `regex` held.
QList<Text> findEmuleLinks(RegexHelper& regex, const Text& detailPage);

// Where a detail page captured as `captured` is requested: an address with a scheme as it
// stands; "//host/path" with the site's scheme; "/path" and "path" (result pages live at the
// site's root) on the site. Empty stays empty.
Text detailPageAddress(const Text& captured, const Text& site);

} // namespace zentrap::search
