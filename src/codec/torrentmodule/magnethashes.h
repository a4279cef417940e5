#pragma once
// The torrent reader's module: libtorrent's magnet-link parser behind one plain C entry point.
// The module links libtorrent; the reader loads it only for a file that names its torrent by a
// magnet link, so a start (or a plain torrent) loads no libtorrent. Plain C, so nothing of
// either side's C++ runtime state crosses the boundary, and no exception can.

#include <cstddef>

extern "C" {

struct ZentrapMagnetHashes {
    char v1[41]; // BitTorrent v1 info-hash, 40 lower-case hexadecimal digits; empty without one
    char v2[65]; // v2 info-hash (SHA-256), 64 digits; empty without one
};

// Parses the `size` bytes at `uri` as a magnet link and writes the info-hashes it names to
// `out`. Returns 1 when libtorrent accepts the link, 0 when not (then `out` holds two empty
// texts). Never throws.
typedef int (*ZentrapMagnetHashesEntry)(const char* uri, std::size_t size, ZentrapMagnetHashes* out);

} // extern "C"

// The entry point's name in the module.
#define ZENTRAP_MAGNET_HASHES_ENTRY "zentrap_torrent_magnet_hashes"
