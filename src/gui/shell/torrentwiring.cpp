/*
 * Connects the torrent button, file drops and the two download-manager buttons to their handlers.
 * Button and drop both pass a newly filled form together with the one shared torrent state, so
 * what one leaves there is what the other finds. The hand-off buttons pass the edit box that holds
 * the link.
 */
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

// Filled anew for each event. Its lambdas hold the window by reference, so a form must not outlive
// it.
MagnetForm magnetForm(MainWindow& window)
{
    MagnetForm form;
    form.window = &window;
    form.magnetEdit = window.magnetEdit;
    form.addressEdit = window.addressEdit;
    form.playList = window.playList;
    form.chooseFile = [&window](const QString& filter) { return window.fileDialog->openFile(filter); };
    form.convertAddress = [&window] { window.convertAddress(); };
    return form;
}

codec::TorrentState& torrentState()
{
    // Refers to the owning pointer, so a state made below stays for the next open or drop.
    std::unique_ptr<codec::TorrentState>& state = processObjects().torrent;
    // Start-up creates it; a window made without start-up (tools, tests) gets one on first use.
    if (!state)
        state = std::make_unique<codec::TorrentState>();
    return *state;
}

} // namespace

void wireTorrentAndHandOff(MainWindow& window)
{
    QObject::connect(window.openTorrentButton, &QPushButton::clicked, &window,
                     [&window] { openTorrentFile(magnetForm(window), torrentState()); });
    QObject::connect(window.dropTarget, &DropTarget::fileDropped, &window,
                     [&window](const QString& path) { onTorrentDropped(magnetForm(window), torrentState(), path); });
    QObject::connect(window.thunderDownloadButton, &QPushButton::clicked, &window,
                     [&window] { sendToThunder(&window, window.thunderEdit); });
    QObject::connect(window.flashGetDownloadButton, &QPushButton::clicked, &window,
                     [&window] { sendToFlashGet(&window, window.flashGetEdit); });
}

} // namespace zentrap::gui
