#pragma once
// Wires the torrent box ("打开种子文件", file drops) and the two download-manager buttons of the
// main window to their handlers.

namespace zentrap::gui {

class MainWindow;

void wireTorrentAndHandOff(MainWindow& window);

} // namespace zentrap::gui
