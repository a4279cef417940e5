/*
 * Builds magnet links from the hashes a TorrentFile holds and swaps the process-wide current
 * torrent. Both link builders return empty text when neither hash is set, which is how an
 * unreadable torrent shows. The full link adds name and trackers, escaped byte by byte.
 */
#include "codec/magnet.h"

namespace zentrap::codec {

Text magnetLink(const TorrentFile& torrent, bool upperCase)
{
    Text prefix;
    QString hash = torrent.infoHash();
    // A hybrid torrent has both hashes; the v1 one wins here.
    if (!hash.isEmpty()) {
        prefix = kMagnetPrefix;
    } else {
        hash = torrent.infoHashV2();
        if (hash.isEmpty())
            return {};
        prefix = kMagnetV2Prefix;
    }
    return prefix + Text((upperCase ? hash.toUpper() : hash).toLatin1());
}

namespace {

void appendEscaped(Text& link, QByteArrayView value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : value) {
        // Unsigned, so byte 0xE4 gives indexes 14 and 4 (%E4), where a signed char would index
        // below zero.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == ','
            || byte == '-' || byte == '.') {
            link.append(c);
        } else {
            const char escape[] = {'%', kHex[byte >> 4], kHex[byte & 15]};
            link.append(escape, 3);
        }
    }
}

} // namespace

Text fullMagnetLink(const TorrentFile& torrent)
{
    const QString v1 = torrent.infoHash();
    const QString v2 = torrent.infoHashV2();
    if (v1.isEmpty() && v2.isEmpty())
        return {};
    Text link = "magnet:?";
    if (!v1.isEmpty())
        link += "xt=urn:btih:" + v1.toLatin1();
    if (!v2.isEmpty())
        link += (v1.isEmpty() ? "" : "&") + Text("xt=urn:btmh:1220") + v2.toLatin1();
    const MagnetDetails& details = torrent.magnetDetails();
    if (!details.name.isEmpty()) {
        link += "&dn=";
        appendEscaped(link, details.name);
    }
    for (const QByteArray& tracker : details.trackers) {
        link += "&tr=";
        appendEscaped(link, tracker);
    }
    return link;
}

// load returns an object even on failure, so the dereference holds; references from earlier calls
// dangle.
const TorrentFile& TorrentState::replaceCurrent(const QString& path)
{
    current.reset();
    current = TorrentFile::load(path);
    return *current;
}

} // namespace zentrap::codec
