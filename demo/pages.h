#pragma once
// The pages of the demo services, built as the real services lay them out, so the program's
// patterns and markers find in them what they find on the real sites. Pure functions: the
// demo server and the tests build the same bytes.

#include "catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace zentrap::demo {

// Where each demo service answers: scheme, host and port, without a trailing slash
// ("http://127.0.0.1:18080", "ftp://127.0.0.1:18021"). Pages link to one another with these.
struct DemoAddresses {
    QByteArray site;
    QByteArray member;
    QByteArray play;
    QByteArray offline;
    QByteArray update;
    QByteArray ftp;
};

// --- resource-index site (UTF-8)

inline constexpr int kHitsPerPage = 20;

// The keyword a query's "w" value stands for. The program sends "w= " and the keyword, so
// one leading blank belongs to the query, not to the keyword.
QString keywordOfQuery(const QString& w);
// One page of hits; page 0 is the first, pages past the last (and below 0) hold none.
QByteArray resultPage(const QString& keyword, qint64 page, const DemoAddresses& addresses);
// Relative for most entries and absolute for some, as a real site mixes them.
QByteArray detailAddress(const CatalogueEntry& entry, const DemoAddresses& addresses);
QByteArray detailPage(const CatalogueEntry& entry);
// "ed2k://|file|<percent-encoded UTF-8 name>|<size>|<hash>|/"
QByteArray ed2kLink(const CatalogueFile& file);
QByteArray siteHomePage();

// --- update web host

// Why a version text cannot be published (UTF-8 message), or empty when it can.
QString versionProblem(const QString& version);
// "/p2pUpdate.htm": GBK. After the first line break, ten characters and the Base64 block
// "AA" + GBK text holding "账号：" + version + "ZZ", in front of a "<p " tag; then, when
// `signature` is not empty, the archive's .minisig text in <pre id="minisig">…</pre>.
QByteArray updatePage(const QString& version, const QByteArray& signature = {});
// The release archive "Zentrap.rar" published with a version: the same bytes for the same
// version on every run, so a download can be checked against its SHA-256.
QByteArray releaseArchive(const QString& version);
inline constexpr qsizetype kReleaseArchiveSize = 1024 * 1024;

// The publisher's pages that the program's menus open, all on the update web host.
struct PublisherPage {
    const char* path;  // "/corvel/blog/zentrap.html"
    const char* title; // UTF-8
};
const QList<PublisherPage>& publisherPages();
// A publisher page by path (or the index at "/"); nothing for an unknown path.
std::optional<QByteArray> publisherPage(const QByteArray& path, const DemoAddresses& addresses,
                                        const QString& version);

// --- member service, cloud play and offline download (UTF-8). `account` is the signed-in
// account, empty when nobody is signed in.

QByteArray memberHomePage(const QString& account);
// "/home.html": the play-address field "playAddr" and, as the page's seventh link (with id
// "7"), the play link that sends the field to "/play.html".
QByteArray playHomePage(const QString& account, const DemoAddresses& addresses);
// "/play.html?playAddr=": shows the address it was given.
QByteArray playPage(const QString& address, const QString& account);
QByteArray playHelpPage();
QByteArray offlineLoginPage(const QString& account);
QByteArray offlineTaskPage(const QString& account);

QByteArray notFoundPage();

} // namespace zentrap::demo
