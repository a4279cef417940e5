#include "update/versioncheck.h"

#include "codec/linkschemes.h"
#include "platform/httpget.h"

#include <zentrap/settings.h>

#include <algorithm>

namespace zentrap::update {
namespace {

// What lies between the first `first` and the next `second` after it; empty when either is
// missing. An empty `first` is found at the start.
Text cutBetween(const Text& text, const Text& first, const Text& second)
{
    const qsizetype firstAt = text.indexOf(first);
    if (firstAt < 0)
        return {};
    const qsizetype from = firstAt + first.size();
    const qsizetype secondAt = text.indexOf(second, from);
    if (secondAt < 0)
        return {};
    return text.mid(from, secondAt - from);
}

} // namespace

QByteArray updatePageAddress()
{
    return QByteArray("http://") + settings::updateHost + "/p2pUpdate.htm";
}

std::chrono::milliseconds updateCheckTimeLimit()
{
    return std::chrono::seconds(settings::updateCheckTimeoutSeconds);
}

Text publishedVersionFromPage(const Text& pageText)
{
    const Text payload = cutBetween(pageText, "\r\n", "<p ");
    const Text decoded = decodeThunderPayload(payload);
    const qsizetype endMark = decoded.indexOf("</test>");
    const Text body = endMark < 0 ? decoded : decoded.left(endMark);
    return cutBetween(body + "\r\n", gbk("账号："), "\r\n");
}

Text checkForUpdate(const QByteArray& pageAddress, std::chrono::milliseconds timeLimit)
{
    return publishedVersionFromPage(textOf(platform::httpGetBody(pageAddress, timeLimit)));
}

bool isNewerVersion(const Text& published, const Text& local)
{
    return std::lexicographical_compare(local.cbegin(), local.cend(), published.cbegin(), published.cend(),
                                        [](char a, char b) {
                                            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
                                        });
}

} // namespace zentrap::update
