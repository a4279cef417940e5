#pragma once
// The one record of the update download, shared by the dialogue, the data reception and the
// progress display.

#include "core/text.h"

#include <QtGlobal>

namespace zentrap::update {

struct DownloadState {
    Text url;             // trimmed text of the address box
    Text host;            // host part, without credentials or port
    quint16 port = 21;    // control port: from the address, 21 when it names none
    Text remotePath;      // always starts with "/"
    Text userName;
    Text password;
    QString localPath;    // program directory + "/Zentrap.rar": replaced only by a complete (and trusted) download
    QString partPath;     // the side file beside it that the bytes go to until then
    bool resumeRequested = false;
    qint64 localSize = 0; // size of the side file when a resuming attempt starts
    bool running = false;
    qint64 startTick = 0; // monotonic milliseconds of the last connect of startDownload
    Text replyCode;       // first three characters of the reply the dialogue took last; emptied when a wait consumes it
    Text replyText;       // that reply, every line of it, read as text
    qint64 remoteSize = 0;        // 0 while unknown
    bool remoteSizeKnown = false; // SIZE gave a number
    qint64 received = 0;          // bytes held in the side file
    Text activeClient;    // address of the accepted active-mode data client
    qint64 lastReceived = 0;
};

} // namespace zentrap::update
