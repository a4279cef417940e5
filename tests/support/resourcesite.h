#pragma once
// A resource-index site on loopback: result pages in the exact layout the search's pattern
// expects (UTF-8, CR LF inside each hit block) and detail pages with eMule links, served by
// the scripted HTTP server, which records every request.

#include "httptestserver.h"

#include <QByteArray>
#include <QList>

namespace zentrap::test {

struct SiteHit {
    QByteArray address; // the detail page's address as the anchor holds it
    QByteArray name;    // UTF-8
    QByteArray size;    // UTF-8, after "文件大小："
    QByteArray lineEnd = "\r\n"; // inside the block; the site writes CR LF
};

class ResourceSite {
public:
    HttpTestServer& server() { return m_server; }
    // "http://127.0.0.1:<port>", the site's address.
    Text site() const { return m_server.url(""); }

    // The request target of a result page, the keyword as escaped on the wire ("%61%62").
    static QByteArray resultTarget(const QByteArray& escapedKeyword, int page);

    // Serves `hits` as result page `page` of the keyword.
    void serveResults(const QByteArray& escapedKeyword, int page, const QList<SiteHit>& hits);
    // Serves a detail page with eMule links at `path`, with `more` markup after them.
    void serveDetail(const QByteArray& path, const QList<QByteArray>& emuleLinks, const QByteArray& more = {});

    // The targets requested so far, in order.
    QList<QByteArray> requestedTargets() const;

    static QByteArray hitBlock(const SiteHit& hit);
    static QByteArray resultPage(const QList<SiteHit>& hits);
    static QByteArray emuleAnchor(const QByteArray& link);
    static QByteArray detailPage(const QList<QByteArray>& emuleLinks, const QByteArray& more = {});
    // A page as the site sends it.
    static ScriptedReply htmlReply(const QByteArray& page);

private:
    HttpTestServer m_server;
};

} // namespace zentrap::test
