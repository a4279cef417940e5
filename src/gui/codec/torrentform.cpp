#include "gui/codec/torrentform.h"

#include "gui/common/dialogs.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace zentrap::gui {
namespace {

void showNotATorrent(const MagnetForm& form)
{
    dialogs().messageBox(form.window, uiText("这不是一个有效的 torrent种子文件，或该文件不完整或已损坏！"),
                         uiText("错误！"), MessageIcon::Error);
}

// The common middle of both handlers: load, then either the link or the error message.
void loadIntoMagnetBox(const MagnetForm& form, codec::TorrentState& state, const QString& path, bool upperCase)
{
    const Text link = codec::magnetLink(state.replaceCurrent(path), upperCase);
    if (link.isEmpty())
        showNotATorrent(form);
    else
        form.magnetEdit->setText(toWidget(link));
}

} // namespace

void openTorrentFile(const MagnetForm& form, codec::TorrentState& state)
{
    const QString path = form.chooseFile(uiText(kTorrentFilter));
    state.lastTorrentPath = path;
    if (path.isEmpty())
        form.magnetEdit->setText(QString());
    else
        loadIntoMagnetBox(form, state, path, false);
    publishMagnet(form);
}

void onTorrentDropped(const MagnetForm& form, codec::TorrentState& state, const QString& path)
{
    state.lastTorrentPath = path;
    if (path.isEmpty())
        form.magnetEdit->setText(QString());
    else
        loadIntoMagnetBox(form, state, path, true);
    publishMagnet(form);
}

void publishMagnet(const MagnetForm& form)
{
    const QString magnet = form.magnetEdit->text();
    form.addressEdit->setText(magnet);
    auto* row = new QTreeWidgetItem(form.playList);
    row->setText(0, magnet);
    form.convertAddress();
}

} // namespace zentrap::gui
