#include "update/versioncheck.h"

#include "codec/linkschemes.h"
#include "core/textops.h"
#include "http/httpget.h"

#include <zentrap/settings.h>

#include <algorithm>

namespace zentrap::update {

QByteArray updatePageAddress()
{
    return QByteArray("http://") + settings::updateHost + "/p2pUpdate.htm";
}

std::chrono::milliseconds updateCheckTimeLimit()
{
    return std::chrono::seconds(settings::updateCheckTimeoutSeconds);
}

Text publishedVersionFromPage(const Text& pageText, const codec::Codec& codec)
{
    const Text payload = textBetween(pageText, "\r\n", "<p ");
    const Text decoded = codec::decodeThunderPayload(payload, codec);
    const qsizetype endMark = decoded.indexOf("</test>");
    const Text body = endMark < 0 ? decoded : decoded.left(endMark);
    return textBetween(body + "\r\n", gbk("账号："), "\r\n");
}

Text checkForUpdate(const QByteArray& pageAddress, std::chrono::milliseconds timeLimit, const codec::Codec& codec)
{
    return publishedVersionFromPage(textOf(http::httpGetBody(pageAddress, timeLimit)), codec);
}

bool isNewerVersion(const Text& published, const Text& local)
{
    return std::lexicographical_compare(local.cbegin(), local.cend(), published.cbegin(), published.cend(),
                                        [](char a, char b) {
                                            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
                                        });
}

} // namespace zentrap::update
