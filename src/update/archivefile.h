#pragma once
// The files of the update download in the program's folder: the archive "Zentrap.rar", which
// only a complete (and, with a key, verified) download replaces, and the side file beside it
// that the bytes go to until then. Whatever lies at either name (a symbolic link planted in
// the folder, say) is never written through.

#include <QFile>
#include <QString>

namespace zentrap::update {

// "<archive>.part"
QString sideFilePath(const QString& archivePath);

// Bytes held in the side file when it is a regular file; 0 when there is none, or what is
// there is something else (a link, a folder), which a download then replaces.
qint64 sideFileSize(const QString& path);

// Opens the side file for writing without following a symbolic link at its name. Kept: its
// content stays, and it must already be a regular file. Otherwise it starts empty, in place of
// whatever was at the name. False when it cannot be had.
bool openSideFile(QFile& file, const QString& path, bool keepContent);

// Starts writing the side file's bytes from `from` up to `to` to the disk, without waiting, so
// that the flush before the rename finds little left to do.
void startWriteBack(const QFile& sideFile, qint64 from, qint64 to);

// True when a renamed file can take the archive's name: nothing is there, or a file or link.
bool archiveReplaceable(const QString& archivePath);

// Flushes the side file to the disk and renames it over the archive in one step, so the folder
// holds either the old archive or the whole new one, never a part. `sideFile`, opened by
// openSideFile at `sidePath`, is closed.
bool replaceArchive(QFile& sideFile, const QString& sidePath, const QString& archivePath);

// Removes the side file (or whatever took its name), not what a link there points to.
void removeSideFile(const QString& path);

} // namespace zentrap::update
