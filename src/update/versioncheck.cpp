/*
 * Fetches the update page, takes the announced version and the archive signature from it, and
 * orders version texts. Making an UpdateCheck creates the pending fetch; published() collects the
 * body and passes it to the page parsers, and checkForUpdate runs both steps in a row. A failed
 * fetch ends as an empty version, with the reason going only to the log.
 */
#include "update/versioncheck.h"

#include "codec/linkschemes.h"
#include "core/textops.h"
#include "core/wait.h"
#include "http/httpget.h"
#include "update/logging.h"

#include <zentrap/settings.h>

#include <algorithm>

namespace zentrap::update {

Text updatePageAddressOf(const Text& updateHost)
{
    Text host = updateHost.trimmed();
    // The path appended below brings its own slash, so "host:81//" is first cut to "host:81".
    while (host.endsWith('/'))
        host.chop(1);
    // A setting without a scheme is a host and port, as it always was: plain HTTP.
    if (!host.contains("://"))
        host.prepend("http://");
    return host + "/p2pUpdate.htm";
}

Text updatePageAddress()
{
    return updatePageAddressOf(settings::updateHost);
}

std::chrono::milliseconds updateCheckTimeLimit()
{
    return std::chrono::seconds(settings::updateCheckTimeoutSeconds);
}

Text publishedVersionFromPage(const Text& pageText, const codec::Codec& codec)
{
    const Text payload = textBetween(pageText, "\r\n", "<p ");
    const Text decoded = codec::decodeThunderPayload(payload, codec);
    // Anything from the end mark on is dropped, so it cannot supply the version line.
    const qsizetype endMark = decoded.indexOf("</test>");
    const Text body = endMark < 0 ? decoded : decoded.left(endMark);
    // The added line end lets the version be found when its line is the last one. The label reads
    // "account number", yet the text behind it is the version.
    return textBetween(body + "\r\n", gbk("账号："), "\r\n");
}

Text archiveSignatureFromPage(const Text& pageText)
{
    // Searched in the page as received, not in the decoded payload that holds the version.
    return textBetween(pageText, "<pre id=\"minisig\">", "</pre>");
}

PublishedUpdate publishedUpdateFromPage(const Text& pageText, const codec::Codec& codec)
{
    return {publishedVersionFromPage(pageText, codec), archiveSignatureFromPage(pageText)};
}

Text checkForUpdate(const Text& pageAddress, std::chrono::milliseconds timeLimit, const codec::Codec& codec)
{
    return UpdateCheck(pageAddress, timeLimit).publishedVersion(codec);
}

// The clock is read before the request is made because m_startedMs is declared before m_page; keep
// that order.
UpdateCheck::UpdateCheck(const Text& pageAddress, std::chrono::milliseconds timeLimit)
    : m_startedMs(monotonicMs())
    , m_page(std::make_unique<http::PendingGet>(pageAddress, timeLimit))
{
}

// Defined here because the header only forward-declares PendingGet, and unique_ptr needs the
// complete type to delete it.
UpdateCheck::~UpdateCheck() = default;

PublishedUpdate UpdateCheck::published(const codec::Codec& codec)
{
    const Bytes body = m_page->body();
    PublishedUpdate published = publishedUpdateFromPage(textOf(body), codec);
    const Text& version = published.version;
    // Start-up goes on either way and says nothing; only a developer can learn why.
    if (body.isEmpty())
        qCWarning(lcUpdate).noquote() << "no update page after" << monotonicMs() - m_startedMs
                                      << "ms; start-up goes on without an update";
    else if (version.isEmpty())
        qCWarning(lcUpdate).noquote() << "the update page (" << body.size()
                                      << "bytes) announces no version; start-up goes on without an update";
    else
        qCDebug(lcUpdate).noquote() << "published version" << version
                                    << (published.signature.isEmpty() ? "without an archive signature"
                                                                      : "with an archive signature");
    return published;
}

bool isNewerVersion(const Text& published, const Text& local)
{
    // Equal texts are not newer, nor is an empty published text, so a failed check never counts as
    // an update. Without the casts, bytes from 0x80 up would sort before digits wherever char is
    // signed.
    return std::lexicographical_compare(local.cbegin(), local.cend(), published.cbegin(), published.cend(),
                                        [](char a, char b) {
                                            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
                                        });
}

} // namespace zentrap::update
