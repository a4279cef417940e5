/*
 * Turns a magnet link into fixed-size hex texts through libtorrent, and reports parse errors and
 * exceptions alike as a return of 0.
 */
#include "codec/torrentmodule/magnethashes.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/magnet_uri.hpp>

#include <QByteArray>
#include <QtGlobal>

namespace {

template <typename Hash, std::size_t N>
void writeLowerHex(const Hash& hash, char (&out)[N])
{
    // A 20-byte v1 hash gives 40 digits, which with qstrncpy's closing zero fill the 41 chars
    // exactly.
    qstrncpy(out, QByteArray(hash.data(), qsizetype(hash.size())).toHex().constData(), N);
}

} // namespace

extern "C" Q_DECL_EXPORT int zentrap_torrent_magnet_hashes(const char* uri, std::size_t size, ZentrapMagnetHashes* out)
{
    if (!out)
        return 0;
    // Emptied before `uri` is checked, so a null link also leaves two empty texts.
    out->v1[0] = '\0';
    out->v2[0] = '\0';
    if (!uri)
        return 0;
    try {
        lt::error_code ec;
        const lt::add_torrent_params params = lt::parse_magnet_uri({uri, size}, ec);
        if (ec)
            return 0;
        if (params.info_hashes.has_v1())
            writeLowerHex(params.info_hashes.v1, out->v1);
        if (params.info_hashes.has_v2())
            writeLowerHex(params.info_hashes.v2, out->v2);
        return 1;
    } catch (...) {
        // Out of memory on a hostile link: the torrent stays unreadable.
        out->v1[0] = '\0';
        // v1 may already be written when converting v2 throws, so both are cleared.
        out->v2[0] = '\0';
        return 0;
    }
}
