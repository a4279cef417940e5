#include "codec/torrentfile.h"

#include "codec/bencode.h"
#include "codec/logging.h"
#include "codec/torrentmodule/magnethashes.h"
#include "core/modules.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLibrary>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The rules below are those libtorrent applies when it loads a torrent for download (types,
// ranges and counts of the info dictionary, BEP 3 and BEP 52), checked while walking the
// bytes. Building libtorrent's own torrent object would also check them, but it renames
// duplicate file names one by one and looks up every file's folder in a list, which takes
// minutes for a small file of a hostile shape; and its decoder's token tree alone costs a
// second for a large one. The rules follow libtorrent 2.0, the version the program is built
// with; the torrent fuzz target compares the two.

namespace zentrap::codec {
namespace {

std::atomic<int> alive{0};

using bencode::Dictionary;
using bencode::Value;
using Type = bencode::Value::Type;

constexpr std::int64_t kBlockSize = 16 * 1024;
constexpr std::int64_t kMaxFileOffset = (std::int64_t(1) << 48) - 1;
constexpr std::int64_t kMaxFileSize = std::min(kMaxFileOffset, std::int64_t(INT_MAX / 2) * kBlockSize);
constexpr std::int64_t kMaxPieceLength = INT_MAX / 2;
constexpr std::int64_t kMaxPieces = 0x200000;
constexpr int kMaxTreeDepth = 100;
constexpr std::string_view kPaddingFileMark = "_____padding_file_";

QByteArray digestOf(std::string_view bytes, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), algorithm);
}

// libtorrent comes with its module, loaded with the first magnet link to parse; never unloaded.
ZentrapMagnetHashesEntry magnetHashesEntry()
{
    static std::once_flag once;
    static QLibrary module; // its destructor leaves the library loaded
    static ZentrapMagnetHashesEntry entry = nullptr;
    std::call_once(once, [] {
        const QString path = findModule(QStringLiteral("zentrap_torrent"));
        if (path.isEmpty()) {
            qCWarning(lcCodec) << "no torrent module at" << moduleCandidates(QStringLiteral("zentrap_torrent"));
            return;
        }
        module.setFileName(path);
        module.setLoadHints(QLibrary::PreventUnloadHint);
        entry = reinterpret_cast<ZentrapMagnetHashesEntry>(module.resolve(ZENTRAP_MAGNET_HASHES_ENTRY));
        if (!entry)
            qCWarning(lcCodec) << "the torrent module cannot be used:" << module.errorString();
    });
    return entry;
}

// The whole file, or nothing when it is not a readable regular file within the size bound.
// The bound is checked while reading too, as the file may grow (or be a device) meanwhile.
bool readBounded(const QString& path, QByteArray& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return false;
    const qint64 size = file.size();
    if (size <= 0 || size > TorrentFile::kMaxFileBytes)
        return false;
    out.resize(size + 1);
    const qint64 got = file.read(out.data(), out.size());
    if (got != size)
        return false;
    out.resize(got);
    return true;
}

// One UTF-8 character at the start of `text`: its code point (-1 when the sequence is not
// valid) and how many bytes it takes (at least one).
std::pair<std::int32_t, std::size_t> utf8CodePoint(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::int32_t point = 0;
    if (lead < 0x80)
        return {lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        return {-1, 1};
    }
    if (length > text.size())
        return {-1, text.size()};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            return {-1, length};
        point = (point << 6) | (byte & 0x3F);
    }
    static constexpr std::int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return {-1, length};
    return {point, length};
}

// Characters a file name may not carry: separators, and the marks that turn the writing
// direction round (they make "exe.avi" read as "iva.exe").
bool droppedFromNames(std::int32_t point)
{
    return point == '/' || point == '\\' || (point >= 0x202A && point <= 0x202E) || point == 0x200E
        || point == 0x200F;
}

// Appends one path element as a client would name it on disk: separators and direction marks
// dropped, control characters and broken UTF-8 replaced by "_", "." and ".." (and elements that
// end up as nothing but one or two dots) left out, an empty element written as "_".
void appendPathElement(std::string& path, std::string_view element)
{
    if (element == ".")
        return;
    const std::size_t mark = path.size();
    if (!path.empty())
        path += '/';
    if (element.empty()) {
        path += '_';
        return;
    }
    std::size_t added = 0;
    std::size_t dots = 0;
    for (std::size_t at = 0; at < element.size();) {
        const auto [point, length] = utf8CodePoint(element.substr(at));
        if (point >= 0 && droppedFromNames(point)) {
            at += length;
            continue;
        }
        if (point < 32) {
            path += '_';
            ++added;
        } else {
            path.append(element.substr(at, length));
            added += length;
            dots += point == '.' ? 1 : 0;
        }
        at += length;
    }
    if (added == dots && added <= 2)
        path.resize(mark);
}

struct FileFlags {
    bool pad = false;
    bool symlink = false;
};

FileFlags flagsOf(const Dictionary& dict)
{
    FileFlags flags;
    for (const char c : dict.stringOr("attr")) {
        flags.pad |= c == 'p';
        flags.symlink |= c == 'l';
    }
    return flags;
}

bool validLength(std::int64_t length)
{
    return length >= 0 && length / kBlockSize < INT_MAX / 2 && length <= kMaxFileSize;
}

// A list whose every item is a string (a path or a link target).
bool isStringList(const Value& list)
{
    return list.forEachItem([](const Value& item) { return item.type() == Type::String; });
}

// The path elements of a list of strings appended to `path`.
void appendPathElements(std::string& path, const Value& list)
{
    list.forEachItem([&](const Value& item) {
        appendPathElement(path, item.string());
        return true;
    });
}

// The files one description of the torrent (the v1 list or the v2 tree) adds up to. Paths are
// kept only when the two descriptions must be compared.
class FileList {
public:
    FileList(std::int64_t pieceLength, bool keepPaths, bool alignFiles)
        : m_pieceLength(pieceLength), m_keepPaths(keepPaths), m_alignFiles(alignFiles)
    {
    }

    struct Entry {
        std::string path;
        std::int64_t size = 0;
        std::int64_t offset = 0;
        bool pad = false;
    };

    bool keepsPaths() const { return m_keepPaths; }
    std::int64_t count() const { return m_count; }
    std::int64_t totalSize() const { return m_total; }
    const std::string& firstPath() const { return m_firstPath; }
    const std::vector<Entry>& entries() const { return m_entries; }

    // False when the file would take the torrent past the largest size a client handles.
    bool add(std::string path, std::int64_t size, FileFlags flags)
    {
        if (size > kMaxFileSize || kMaxFileOffset - m_total < size)
            return false;
        if (m_count == 0)
            m_firstPath = path;
        ++m_count;
        if (m_keepPaths)
            m_entries.push_back({std::move(path), size, m_total, flags.pad});
        m_total += size;
        // Every v2 file starts on a piece boundary: a client pads the end of each one.
        if (m_alignFiles && size > 0 && !flags.symlink && m_total % m_pieceLength != 0) {
            const std::int64_t padding = m_pieceLength - m_total % m_pieceLength;
            if (m_total > kMaxFileOffset - padding)
                return false;
            ++m_count;
            if (m_keepPaths)
                m_entries.push_back({".pad/" + std::to_string(padding), padding, m_total, true});
            m_total += padding;
        }
        return true;
    }

    // Hybrid torrents made before tail padding existed end without it; both forms are valid.
    void removeTailPadding()
    {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if (it->size == 0)
                continue;
            if (it->pad) {
                m_total -= it->size;
                for (auto later = it.base(); later != m_entries.end(); ++later)
                    later->offset = m_total;
                m_entries.erase(std::next(it).base());
                --m_count;
            }
            return;
        }
    }

private:
    std::int64_t m_pieceLength;
    bool m_keepPaths;
    bool m_alignFiles;
    std::int64_t m_count = 0;
    std::int64_t m_total = 0;
    std::string m_firstPath;
    std::vector<Entry> m_entries;
};

// The files both descriptions of a hybrid torrent name must be the same, in the same places.
bool sameFiles(FileList& v2, const FileList& v1)
{
    if (v2.count() == v1.count() + 1)
        v2.removeTailPadding();
    if (v2.count() != v1.count() || v2.totalSize() != v1.totalSize())
        return false;
    const auto& a = v2.entries();
    const auto& b = v1.entries();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool relevantA = !a[i].pad && a[i].size > 0;
        const bool relevantB = !b[i].pad && b[i].size > 0;
        if (relevantA != relevantB)
            return false;
        if (relevantA && (a[i].size != b[i].size || a[i].path != b[i].path || a[i].offset != b[i].offset))
            return false;
    }
    return true;
}

// One entry of the v1 "files" list, or (topLevel) the info dictionary of a single-file torrent.
bool addV1File(const Value& value, FileList& files, const std::string& rootDir, bool topLevel)
{
    if (value.type() != Type::Dictionary)
        return false;
    const Dictionary dict(value);
    FileFlags flags = flagsOf(dict);
    const std::int64_t size = flags.symlink ? 0 : dict.integerOr("length", -1);
    if (!validLength(size))
        return false;

    std::string path;
    if (topLevel) {
        Value name = dict.findString("name.utf-8");
        if (!name)
            name = dict.findString("name");
        if (!name || name.string().empty())
            return false;
        appendPathElement(path, name.string());
        if (path.empty())
            return false;
    } else {
        Value elements = dict.findList("path.utf-8");
        if (!elements)
            elements = dict.findList("path");
        if (elements && elements.encoded() != "le") {
            if (!isStringList(elements))
                return false;
            if (files.keepsPaths()) {
                path = rootDir;
                const std::size_t rootLength = path.size();
                appendPathElements(path, elements);
                if (path.size() == rootLength)
                    path += "/_";
            }
        } else if (flags.pad) {
            path = ".pad/" + std::to_string(size);
        } else {
            return false;
        }
    }
    // BitComet marks its padding files by name. Only a hybrid torrent's comparison cares.
    flags.pad |= path.find(kPaddingFileMark) != std::string::npos;
    if (flags.symlink) {
        const Value target = dict.findList("symlink path");
        if (target && !isStringList(target))
            return false;
        flags.symlink = bool(target);
    }
    return files.add(std::move(path), size, flags);
}

// A v2 file whose piece layer, if the torrent has one, must be checked: one longer than a piece.
struct LayeredFile {
    std::string_view root;
    std::int64_t size;
};

// The v2 "file tree": folders are dictionaries keyed by name, a file is {"": {...}}.
bool addV2Files(const Value& treeValue, FileList& files, std::vector<LayeredFile>& layered, std::int64_t pieceLength,
                const std::string& rootDir, bool hasV1List, int depth)
{
    if (treeValue.type() != Type::Dictionary || depth > kMaxTreeDepth)
        return false;
    const Dictionary tree(treeValue);
    const std::size_t entries = tree.countUpTo(2);
    return tree.forEachEntry([&](const Dictionary::Entry& entry) {
        const Value& value = entry.value;
        if (value.type() != Type::Dictionary || entry.key.empty())
            return false;
        std::string_view name = entry.key;
        while (!name.empty() && name.front() == '/')
            name.remove_prefix(1);
        const Dictionary node(value);
        // A file is a node whose only entry has the empty key.
        Dictionary::Entry only;
        std::size_t nodeEntries = 0;
        node.forEachEntry([&](const Dictionary::Entry& entry) {
            if (nodeEntries++ == 0)
                only = entry;
            return nodeEntries < 2;
        });
        const bool leaf = nodeEntries == 1 && only.key.empty();
        const bool singleFile = leaf && !hasV1List && entries == 1 && depth == 0;
        std::string path = singleFile ? std::string() : rootDir;
        appendPathElement(path, name);
        if (!leaf)
            return addV2Files(value, files, layered, pieceLength, path, true, depth + 1);

        const Value fileValue = only.value;
        if (fileValue.type() != Type::Dictionary)
            return false;
        const Dictionary file(fileValue);
        FileFlags flags = flagsOf(file);
        if (flags.pad)
            return false;
        const std::int64_t size = flags.symlink ? 0 : file.integerOr("length", -1);
        if (!validLength(size))
            return false;
        bool hasTarget = false;
        if (flags.symlink) {
            const Value target = file.findList("symlink path");
            if (target && !isStringList(target))
                return false;
            std::string targetPath;
            appendPathElements(targetPath, target);
            hasTarget = !targetPath.empty();
        }
        flags.symlink = hasTarget;
        if (!hasTarget && size > 0) {
            const Value root = file.findString("pieces root");
            if (!root || root.string().size() != 32)
                return false;
            const std::string_view rootHash = root.string();
            if (std::all_of(rootHash.begin(), rootHash.end(), [](char c) { return c == 0; }))
                return false;
            if (size > pieceLength)
                layered.push_back({rootHash, size});
        }
        return files.add(std::move(path), size, flags);
    });
}

// A v2 torrent may carry, outside its info dictionary, the piece hashes of its files longer
// than a piece: every entry must be a 32-byte root naming whole hashes, and a file's layer
// must hold one hash per piece.
bool pieceLayersUsable(const Dictionary& torrent, const std::vector<LayeredFile>& layered, std::int64_t pieceLength)
{
    const Value layers = torrent.findDictionary("piece layers");
    if (!layers)
        return true;
    const Dictionary layersByRoot(layers);
    std::unordered_map<std::string_view, std::string_view> byRoot;
    const bool wellFormed = layersByRoot.forEachEntry([&](const Dictionary::Entry& entry) {
        const std::string_view hashes = entry.value.string();
        if (entry.key.size() != 32 || entry.value.type() != Type::String || hashes.size() % 32 != 0)
            return false;
        byRoot.emplace(entry.key, hashes);
        return true;
    });
    if (!wellFormed)
        return false;
    for (const LayeredFile& file : layered) {
        const auto found = byRoot.find(file.root);
        const std::int64_t pieces = (file.size + pieceLength - 1) / pieceLength;
        if (found != byRoot.end() && std::int64_t(found->second.size()) != pieces * 32)
            return false;
    }
    return true;
}

struct Hashes {
    QString v1;
    QString v2;
};

// A libtorrent resume-style file may name its torrent by a magnet link instead of an info
// dictionary.
std::optional<Hashes> hashesOfMagnetUri(const Dictionary& torrent)
{
    const Value uri = torrent.findString("magnet-uri");
    if (!uri)
        return std::nullopt;
    const ZentrapMagnetHashesEntry parse = magnetHashesEntry();
    ZentrapMagnetHashes parsed{};
    if (!parse || !parse(uri.string().data(), uri.string().size(), &parsed))
        return std::nullopt;
    return Hashes{QString::fromLatin1(parsed.v1), QString::fromLatin1(parsed.v2)};
}

std::optional<Hashes> hashesOf(const Value& root)
{
    if (root.type() != Type::Dictionary)
        return std::nullopt;
    const Dictionary torrent(root);
    const Value infoValue = torrent.findDictionary("info");
    if (!infoValue)
        return hashesOfMagnetUri(torrent);
    const Dictionary info(infoValue);

    // Only meta version 2 is known; a larger number wrapped into an int is read as libtorrent
    // reads it.
    const int version = static_cast<int>(info.integerOr("meta version", -1));
    if (version > 0 && (bencode::hasSoftError(infoValue) || version > 2))
        return std::nullopt;
    const bool v2 = version == 2;

    const std::int64_t pieceLength = info.integerOr("piece length", -1);
    if (pieceLength <= 0 || pieceLength > kMaxPieceLength)
        return std::nullopt;
    if (v2 && (pieceLength < kBlockSize || (pieceLength & (pieceLength - 1)) != 0))
        return std::nullopt;

    Value nameValue = info.findString("name.utf-8");
    if (!nameValue)
        nameValue = info.findString("name");
    if (!nameValue)
        return std::nullopt;

    const std::string_view section = infoValue.encoded();
    const QByteArray v1Hash = digestOf(section, QCryptographicHash::Sha1);
    std::string name;
    appendPathElement(name, nameValue.string());
    if (name.empty())
        name = v1Hash.toHex().toStdString();

    const Value fileList = info.findList("files");
    const Value fileTree = info.findDictionary("file tree");
    if (v2 != bool(fileTree))
        return std::nullopt;
    const bool hasV1Part = fileList || !v2 || info.find("length");
    const bool hybrid = v2 && hasV1Part;

    FileList v2Files(pieceLength, hybrid, true);
    std::vector<LayeredFile> layered;
    if (v2 && !addV2Files(fileTree, v2Files, layered, pieceLength, name, bool(fileList), 0))
        return std::nullopt;
    FileList v1Files(pieceLength, hybrid, false);
    if (hasV1Part && !fileList && !addV1File(infoValue, v1Files, std::string(), true))
        return std::nullopt;
    if (!fileList.forEachItem([&](const Value& file) { return addV1File(file, v1Files, name, false); }))
        return std::nullopt;

    FileList& files = v2 ? v2Files : v1Files;
    if (files.count() == 0 || (v2 && v2Files.firstPath().empty()))
        return std::nullopt;
    if (hybrid && v1Files.count() > 0 && !sameFiles(v2Files, v1Files))
        return std::nullopt;

    const std::int64_t total = files.totalSize();
    if (total == 0 || total / pieceLength >= INT_MAX)
        return std::nullopt;
    const std::int64_t pieces = (total + pieceLength - 1) / pieceLength;
    if (pieces >= INT_MAX / 20 || pieces > kMaxPieces)
        return std::nullopt;
    const Value pieceHashes = info.findString("pieces");
    if (pieceHashes ? std::int64_t(pieceHashes.string().size()) != pieces * 20 : !v2)
        return std::nullopt;
    if (v2 && !pieceLayersUsable(torrent, layered, pieceLength))
        return std::nullopt;

    Hashes hashes;
    if (hasV1Part)
        hashes.v1 = QString::fromLatin1(v1Hash.toHex());
    if (v2)
        hashes.v2 = QString::fromLatin1(digestOf(section, QCryptographicHash::Sha256).toHex());
    return hashes;
}

// Tracker addresses as BitTorrent clients take them (Transmission's rule): surrounding blanks
// removed; printable ASCII only; an http, https or udp address with a host.
std::optional<QByteArray> trackerAddress(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; }))
        return std::nullopt;
    std::size_t authorityAt = 0;
    for (const std::string_view scheme : {"http://", "https://", "udp://"})
        if (text.starts_with(scheme))
            authorityAt = scheme.size();
    if (authorityAt == 0)
        return std::nullopt;
    const std::string_view authority = text.substr(authorityAt, text.find('/', authorityAt) - authorityAt);
    if (authority.empty() || authority.front() == ':')
        return std::nullopt;
    return QByteArray(text.data(), qsizetype(text.size()));
}

MagnetDetails magnetDetailsOf(const Value& root)
{
    MagnetDetails details;
    const Dictionary torrent(root);
    const Dictionary info(torrent.findDictionary("info"));
    Value name = info.findString("name.utf-8");
    if (!name)
        name = info.findString("name");
    details.name = QByteArray(name.string().data(), qsizetype(name.string().size()));

    const auto add = [&details](const Value& value) {
        if (value.type() == Type::String)
            if (std::optional<QByteArray> address = trackerAddress(value.string()))
                details.trackers.append(std::move(*address));
    };
    torrent.findList("announce-list").forEachItem([&](const Value& tier) {
        tier.forEachItem([&](const Value& tracker) {
            add(tracker);
            return true;
        });
        return true;
    });
    if (details.trackers.isEmpty())
        add(torrent.find("announce"));
    return details;
}

} // namespace

TorrentFile::TorrentFile() { ++alive; }

TorrentFile::~TorrentFile() { --alive; }

int TorrentFile::aliveCount() noexcept { return alive.load(); }

std::unique_ptr<TorrentFile> TorrentFile::fromBytes(QByteArrayView bytes, bool keepMagnetDetails) noexcept
{
    auto result = std::make_unique<TorrentFile>();
    try {
        if (bytes.isEmpty() || bytes.size() > kMaxFileBytes)
            return result;
        const std::optional<Value> root =
            bencode::decode({bytes.data(), std::size_t(bytes.size())}, kMaxDecodeDepth, kMaxDecodeTokens);
        if (!root)
            return result;
        if (std::optional<Hashes> hashes = hashesOf(*root)) {
            result->m_v1 = std::move(hashes->v1);
            result->m_v2 = std::move(hashes->v2);
            if (keepMagnetDetails && Dictionary(*root).findDictionary("info"))
                result->m_details = magnetDetailsOf(*root);
        }
    } catch (...) {
        // Out of memory on a hostile file: the torrent stays unreadable.
        result->m_v1.clear();
        result->m_v2.clear();
        result->m_details = {};
    }
    return result;
}

std::unique_ptr<TorrentFile> TorrentFile::load(const QString& path) noexcept
{
    try {
        QByteArray bytes;
        if (path.isEmpty() || !readBounded(path, bytes))
            return std::make_unique<TorrentFile>();
        return fromBytes(bytes);
    } catch (...) {
        return fromBytes({});
    }
}

} // namespace zentrap::codec
