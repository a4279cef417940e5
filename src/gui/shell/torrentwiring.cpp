#include "gui/shell/torrentwiring.h"

#include "gui/codec/handoff.h"
#include "gui/codec/torrentform.h"
#include "gui/common/commondialog.h"
#include "gui/common/droptarget.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"

#include <QPushButton>

namespace zentrap::gui {
namespace {

MagnetForm magnetForm(MainWindow& window)
{
    MagnetForm form;
    form.window = &window;
    form.编辑框2 = window.编辑框2;
    form.地址编辑框 = window.地址编辑框;
    form.超级列表框3 = window.超级列表框3;
    form.chooseFile = [&window](const QString& filter) { return window.通用对话框1->openFile(filter); };
    form.convertAddress = [&window] { window.convertAddress(); };
    return form;
}

codec::TorrentState& torrentState()
{
    std::unique_ptr<codec::TorrentState>& state = processObjects().torrent;
    // Start-up creates it; a window made without start-up (tools, tests) gets one on first use.
    if (!state)
        state = std::make_unique<codec::TorrentState>();
    return *state;
}

} // namespace

void wireTorrentAndHandOff(MainWindow& window)
{
    QObject::connect(window.按钮4, &QPushButton::clicked, &window,
                     [&window] { openTorrentFile(magnetForm(window), torrentState()); });
    QObject::connect(window.拖放对象1, &DropTarget::fileDropped, &window,
                     [&window](const QString& path) { onTorrentDropped(magnetForm(window), torrentState(), path); });
    QObject::connect(window.迅雷下载, &QPushButton::clicked, &window,
                     [&window] { sendToThunder(&window, window.迅雷地址编辑框); });
    QObject::connect(window.快车下载, &QPushButton::clicked, &window,
                     [&window] { sendToFlashGet(&window, window.flashget编辑框); });
}

} // namespace zentrap::gui
