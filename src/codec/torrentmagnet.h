#pragma once
// Torrent to magnet: a torrent file chosen with "打开种子文件" or dropped on the main window
// becomes a magnet link in 编辑框2, a new play-list row and a converted address.

#include "http/text.h"
#include "platform/torrentfile.h"

#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QTreeWidget;
class QWidget;

namespace zentrap {

// The process-wide values of the torrent functions.
struct TorrentState {
    // Path of the file last chosen or dropped, empty when the dialog gave none. Kept as the
    // file system's own string: GBK cannot name every file a Linux desktop may hand over.
    QString lastTorrentPath;
    // The reader's object of the last load; an empty torrent until the first load.
    std::unique_ptr<platform::TorrentFile> current = std::make_unique<platform::TorrentFile>();
};

// The main-window controls and operations the torrent functions use.
struct MagnetForm {
    QWidget* window = nullptr; // parent of message boxes
    QLineEdit* 编辑框2 = nullptr;
    QLineEdit* 地址编辑框 = nullptr;
    QTreeWidget* 超级列表框3 = nullptr;
    // The file-open dialog 通用对话框1: takes a "description|pattern" filter, returns the
    // chosen path or empty text.
    std::function<QString(const QString& filter)> chooseFile;
    std::function<void()> convertAddress;
};

inline constexpr char kTorrentFilter[] = "种子文件(*.torrent)|*.torrent";
inline constexpr char kMagnetPrefix[] = "magnet:?xt=urn:btih:";
// A torrent with only BitTorrent v2 metadata is named by its SHA-256 info-hash (multihash
// code 0x12, length 0x20).
inline constexpr char kMagnetV2Prefix[] = "magnet:?xt=urn:btmh:1220";

// The magnet link of a loaded torrent, empty for an unreadable one. `upperCase` writes the
// hash digits in capitals.
Text magnetLink(const platform::TorrentFile& torrent, bool upperCase);

void openTorrentFile(const MagnetForm& form, TorrentState& state);
void onTorrentDropped(const MagnetForm& form, TorrentState& state, const QString& path);
void publishMagnet(const MagnetForm& form);

} // namespace zentrap
