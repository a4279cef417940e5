// The torrent reader, from memory. Its bencode reader accepts what libtorrent's decoder accepts,
// under the same bounds, and finds the same soft errors. A readable torrent yields the SHA-1 of
// its info dictionary's bytes (and the SHA-256 for a v2 torrent) as lower-case hexadecimal
// digits. On inputs small enough for libtorrent's own loader to finish quickly, the reader
// agrees with it on which files are torrents and on their hashes.

#include "codec/bencode.h"
#include "codec/torrentfile.h"
#include "core/modules.h"
#include "fuzzcheck.h"

#include <QCryptographicHash>

#include <libtorrent/bdecode.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/torrent_info.hpp>

using namespace zentrap;
using namespace zentrap::fuzz;

namespace {

// libtorrent's loader builds a file list with quadratic steps; past this it is too slow to
// compare with.
constexpr std::size_t kCompareBelow = 8 * 1024;

template <typename Hash>
QString lowerHex(const Hash& hash)
{
    return QString::fromLatin1(QByteArray(hash.data(), int(hash.size())).toHex());
}

struct Result {
    QString v1;
    QString v2;
    bool operator==(const Result&) const = default;
};

// What libtorrent's loader makes of the bytes. It leaves the error unset for some broken file
// lists, so parsing the info dictionary once more tells those apart.
Result libtorrentResult(const QByteArray& bytes)
{
    try {
        lt::error_code ec;
        const lt::bdecode_node root = lt::bdecode({bytes.data(), bytes.size()}, ec, nullptr,
                                                  codec::TorrentFile::kMaxDecodeDepth,
                                                  codec::TorrentFile::kMaxDecodeTokens);
        if (ec || root.type() != lt::bdecode_node::dict_t)
            return {};
        const lt::torrent_info info(root, ec);
        if (ec)
            return {};
        if (const lt::bdecode_node infoDict = root.dict_find_dict("info")) {
            lt::torrent_info probe(lt::info_hash_t{});
            if (!probe.parse_info_section(infoDict, ec, 0x200000))
                return {};
        }
        return {info.v1() ? lowerHex(info.info_hashes().v1) : QString(),
                info.v2() ? lowerHex(info.info_hashes().v2) : QString()};
    } catch (...) {
        return {};
    }
}

bool isLowerHex(const QString& text, qsizetype digits)
{
    return text.size() == digits
        && std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

} // namespace

// Both decoders on the same bytes and bounds: the same verdict, the same first value.
void checkDecoders(const QByteArray& bytes, int depthLimit, int tokenLimit)
{
    lt::error_code ec;
    const lt::bdecode_node theirs = lt::bdecode({bytes.data(), bytes.size()}, ec, nullptr, depthLimit, tokenLimit);
    const std::optional<codec::bencode::Value> ours =
        codec::bencode::decode({bytes.data(), std::size_t(bytes.size())}, depthLimit, tokenLimit);
    FUZZ_CHECK(bool(ours) == !ec);
    if (!ours)
        return;
    FUZZ_CHECK(std::ptrdiff_t(ours->encoded().size()) == theirs.data_section().size());
    char error[200];
    FUZZ_CHECK(codec::bencode::hasSoftError(*ours) == theirs.has_soft_error(error));
    if (theirs.type() == lt::bdecode_node::int_t)
        FUZZ_CHECK(ours->integer() == theirs.int_value());
}

// A file may name its torrent by a magnet link, which the reader parses through the program's
// torrent module: the one of this build.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setModuleDirectory(QStringLiteral(ZENTRAP_BUILT_MODULE_DIR));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    checkDecoders(bytes, codec::TorrentFile::kMaxDecodeDepth, codec::TorrentFile::kMaxDecodeTokens);
    checkDecoders(bytes, 4, 24); // the bounds themselves
    const auto torrent = codec::TorrentFile::fromBytes(bytes);
    const Result ours{torrent->infoHash(), torrent->infoHashV2()};
    FUZZ_CHECK(ours.v1.isEmpty() || isLowerHex(ours.v1, 40));
    FUZZ_CHECK(ours.v2.isEmpty() || isLowerHex(ours.v2, 64));

    if (!ours.v1.isEmpty() || !ours.v2.isEmpty()) {
        lt::error_code ec;
        const lt::bdecode_node root = lt::bdecode({bytes.data(), bytes.size()}, ec);
        FUZZ_CHECK(!ec);
        if (const lt::bdecode_node info = root.dict_find_dict("info")) {
            const QByteArray section(info.data_section().data(), info.data_section().size());
            if (!ours.v1.isEmpty())
                FUZZ_CHECK(ours.v1 == QString::fromLatin1(QCryptographicHash::hash(section, QCryptographicHash::Sha1).toHex()));
            if (!ours.v2.isEmpty())
                FUZZ_CHECK(ours.v2 == QString::fromLatin1(QCryptographicHash::hash(section, QCryptographicHash::Sha256).toHex()));
        }
    }

    if (size < kCompareBelow)
        FUZZ_CHECK(ours == libtorrentResult(bytes));
    return 0;
}
