#include "codec/torrentmagnet.h"

#include "platform/desktop.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace zentrap {
namespace {

// Loads `path` as the current torrent; the previous object is destroyed before the new one
// is made, so exactly one torrent object is alive at any time.
const platform::TorrentFile& replaceCurrent(TorrentState& state, const QString& path)
{
    state.current.reset();
    state.current = platform::TorrentFile::load(path);
    return *state.current;
}

void showNotATorrent(const MagnetForm& form)
{
    platform::desktop().messageBox(form.window,
                                   toWidget(gbk("这不是一个有效的 torrent种子文件，或该文件不完整或已损坏！")),
                                   toWidget(gbk("错误！")), platform::MessageIcon::Error);
}

// The common middle of both handlers: load, then either the link or the error message.
void loadIntoMagnetBox(const MagnetForm& form, TorrentState& state, const QString& path, bool upperCase)
{
    const Text link = magnetLink(replaceCurrent(state, path), upperCase);
    if (link.isEmpty())
        showNotATorrent(form);
    else
        form.编辑框2->setText(toWidget(link));
}

} // namespace

Text magnetLink(const platform::TorrentFile& torrent, bool upperCase)
{
    Text prefix;
    QString hash = torrent.infoHash();
    if (!hash.isEmpty()) {
        prefix = kMagnetPrefix;
    } else {
        hash = torrent.infoHashV2();
        if (hash.isEmpty())
            return {};
        prefix = kMagnetV2Prefix;
    }
    return prefix + (upperCase ? hash.toUpper() : hash).toLatin1();
}

void openTorrentFile(const MagnetForm& form, TorrentState& state)
{
    const QString path = form.chooseFile(toWidget(gbk(kTorrentFilter)));
    state.lastTorrentPath = path;
    if (path.isEmpty())
        form.编辑框2->setText(QString());
    else
        loadIntoMagnetBox(form, state, path, false);
    publishMagnet(form);
}

void onTorrentDropped(const MagnetForm& form, TorrentState& state, const QString& path)
{
    state.lastTorrentPath = path;
    if (path.isEmpty())
        form.编辑框2->setText(QString());
    else
        loadIntoMagnetBox(form, state, path, true);
    publishMagnet(form);
}

void publishMagnet(const MagnetForm& form)
{
    const QString magnet = form.编辑框2->text();
    form.地址编辑框->setText(magnet);
    auto* row = new QTreeWidgetItem(form.超级列表框3);
    row->setText(0, magnet);
    form.convertAddress();
}

} // namespace zentrap
