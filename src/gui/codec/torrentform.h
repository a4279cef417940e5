#pragma once
// The torrent box of the main window: a torrent file chosen with "打开种子文件" or dropped on
// the main window becomes a magnet link in magnetEdit, a new play-list row and a converted address.

#include "codec/magnet.h"

#include <QString>

#include <functional>

class QLineEdit;
class QTreeWidget;
class QWidget;

namespace zentrap::gui {

// The main-window controls and operations the torrent functions use.
struct MagnetForm {
    QWidget* window = nullptr; // parent of message boxes
    QLineEdit* magnetEdit = nullptr;
    QLineEdit* addressEdit = nullptr;
    QTreeWidget* playList = nullptr;
    // The file-open dialog fileDialog: takes a "description|pattern" filter, returns the
    // chosen path or empty text.
    std::function<QString(const QString& filter)> chooseFile;
    std::function<void()> convertAddress;
};

inline constexpr char kTorrentFilter[] = "种子文件(*.torrent)|*.torrent";

void openTorrentFile(const MagnetForm& form, codec::TorrentState& state);
void onTorrentDropped(const MagnetForm& form, codec::TorrentState& state, const QString& path);
void publishMagnet(const MagnetForm& form);

} // namespace zentrap::gui
