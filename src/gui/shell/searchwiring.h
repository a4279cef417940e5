#pragma once
// Wires the keyword search of the main window (the three buttons above the results list) and
// the actions on a result (double-clicks on both lists, the items of the pop-up menus "地址"
// and "管理" → "点击播放") to their handlers.

#include "gui/search/searchform.h"

namespace zentrap::gui {

class MainWindow;

// The window's controls as the search works on them.
SearchControls searchControls(MainWindow& window);

void wireSearch(MainWindow& window);

} // namespace zentrap::gui
