/*
 * Builds result-page addresses, cuts hits and links out of fetched pages, and turns a captured
 * address into one to request. Both find functions convert the page from UTF-8 to GBK, the
 * encoding of the patterns, and copy the groups out of the caller's RegexHelper, so the returned
 * lists do not depend on its next run.
 */
#include "search/resultpages.h"

#include "core/encodings.h"
#include "http/percentencoding.h"
#include "search/regexhelper.h"

#include <zentrap/settings.h>

namespace zentrap::search {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A URI scheme followed by ":" at the start ("http:", "HTTPS:", "ed2k:").
bool startsWithScheme(const Text& address)
{
    if (address.isEmpty() || !isAsciiLetter(address[0]))
        return false;
    // Another character before the colon ends the check, so the colon in "list/a:b" does not make
    // a scheme.
    for (qsizetype i = 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':')
            return true;
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

} // namespace

Text resourceSite() { return Text(settings::resourceSite); }

Text resultPageUrl(const Text& site, const Text& keyword, int page)
{
    return site + "/s.php?w= " + http::percentEncode(keyword) + "&order=0&page=" + Text::number(page);
}

Text resultPattern()
{
    // The CR LF pairs are literal, so a page with bare LF line ends gives no hits. "." stops at
    // line ends, which keeps each group within one line.
    static const Text pattern = gbk("<a href='(.*?)' target='_blank'>(.*?)</a>\r\n"
                                    "</a>\r\n"
                                    "<br>\r\n"
                                    "\r\n"
                                    "文件大小：(.*?)</td>\r\n"
                                    "</tr>\r\n"
                                    "</table>");
    return pattern;
}

Text emuleLinkPattern()
{
    static const Text pattern = gbk("<a href=\"(.*?)\">eMule下载</a>");
    return pattern;
}

QList<ResultHit> findResultHits(RegexHelper& regex, const Bytes& resultPage)
{
    QList<ResultHit> hits;
    // The return value can be ignored: a rejected pattern leaves a match count of 0, and a run cut
    // short gives the hits found so far.
    regex.execute(resultPattern(), utf8ToGbk(textOf(resultPage)));
    const int count = regex.matchCount();
    hits.reserve(count);
    for (int match = 1; match <= count; ++match)
        hits.append({regex.subMatch(match, 1), regex.subMatch(match, 2), regex.subMatch(match, 3)});
    return hits;
}

QList<Text> findEmuleLinks(RegexHelper& regex, const Text& detailPage)
{
    QList<Text> links;
    regex.execute(emuleLinkPattern(), utf8ToGbk(textOf(detailPage)));
    const int count = regex.matchCount();
    links.reserve(count);
    for (int match = 1; match <= count; ++match)
        links.append(regex.subMatch(match, 1));
    return links;
}

Text detailPageAddress(const Text& captured, const Text& site)
{
    const Text address = captured.trimmed();
    if (address.isEmpty() || startsWithScheme(address))
        return captured;
    Text base = site;
    while (base.endsWith('/'))
        base.chop(1);
    // Tested before the single slash, which would also match and append the other host to the site
    // as a path.
    if (address.startsWith("//")) {
        const qsizetype colon = base.indexOf(':');
        const Text scheme = colon < 0 ? Text("http") : base.left(colon);
        return scheme + ':' + address;
    }
    if (address.startsWith('/'))
        return base + address;
    return base + '/' + address;
}

} // namespace zentrap::search
