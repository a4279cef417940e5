/*
 * Builds the HTML of a resource-index site and registers it with the scripted HTTP server under
 * the exact target a client will request. The page builders are static and nest: hit blocks go
 * into a result page, anchors into a detail page, and htmlReply wraps either one. Text is inserted
 * as given, without HTML escaping.
 */
#include "resourcesite.h"

namespace zentrap::test {

QByteArray ResourceSite::resultTarget(const QByteArray& escapedKeyword, int page)
{
    // The keyword is preceded by an escaped space: "%61" and page 2 give
    // "/s.php?w=%20%61&order=0&page=2". A request that differs in any byte is a different target.
    return "/s.php?w=%20" + escapedKeyword + "&order=0&page=" + QByteArray::number(page);
}

void ResourceSite::serveResults(const QByteArray& escapedKeyword, int page, const QList<SiteHit>& hits)
{
    m_server.setReply(resultTarget(escapedKeyword, page), htmlReply(resultPage(hits)));
}

void ResourceSite::serveDetail(const QByteArray& path, const QList<QByteArray>& emuleLinks, const QByteArray& more)
{
    m_server.setReply(path, htmlReply(detailPage(emuleLinks, more)));
}

QList<QByteArray> ResourceSite::requestedTargets() const
{
    QList<QByteArray> targets;
    // "GET /a HTTP/1.1" splits into three parts and yields "/a"; a line without a space yields an
    // empty entry, so the list keeps one entry per request.
    for (const RecordedRequest& request : m_server.requests())
        targets << request.requestLine.split(' ').value(1);
    return targets;
}

QByteArray ResourceSite::hitBlock(const SiteHit& hit)
{
    // The second closing anchor tag and the doubled line end are part of the layout.
    const QByteArray& end = hit.lineEnd;
    return "<table class=\"hit\"><tr><td class=\"name\"><a href='" + hit.address + "' target='_blank'>" + hit.name
        + "</a>" + end + "</a>" + end + "<br>" + end + end + "文件大小：" + hit.size + "</td>" + end + "</tr>" + end
        + "</table>\r\n";
}

QByteArray ResourceSite::resultPage(const QList<SiteHit>& hits)
{
    QByteArray page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body>\r\n";
    for (const SiteHit& hit : hits)
        page += "<div class=\"ad\">推荐资源</div>\r\n" + hitBlock(hit);
    return page + "</body></html>\r\n";
}

QByteArray ResourceSite::emuleAnchor(const QByteArray& link) { return "<a href=\"" + link + "\">eMule下载</a>"; }

QByteArray ResourceSite::detailPage(const QList<QByteArray>& emuleLinks, const QByteArray& more)
{
    QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body><h1>资源详情</h1>\r\n";
    for (const QByteArray& link : emuleLinks)
        page += "<li>" + emuleAnchor(link) + "</li>\r\n";
    return page + more + "</body></html>\r\n";
}

ScriptedReply ResourceSite::htmlReply(const QByteArray& page)
{
    return ScriptedReply::ok(page, {"Content-Type: text/html; charset=utf-8"});
}

} // namespace zentrap::test
