// zentrap-link: the link converter and torrent-to-magnet of Zentrap, for scripts and batches.

#include "linktool/tool.h"

#include "core/modules.h"

#include <QFileInfo>
#include <QString>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The torrent module, which reads torrents that name their torrent by a magnet link, lies
    // where it lies for the program: beside this file in the build tree, in lib/zentrap once
    // installed.
    const QString programDirectory = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    for (const QString& candidate : zentrap::moduleCandidates(QStringLiteral("zentrap_torrent"), programDirectory)) {
        if (QFileInfo(candidate).isFile()) {
            zentrap::setModuleDirectory(QFileInfo(candidate).absolutePath());
            break;
        }
    }
    return zentrap::linktool::runTool(argc, argv, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
}
