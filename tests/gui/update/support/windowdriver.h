#pragma once
// Helpers that drive the update window in tests.

#include "gui/update/updatewindow.h"
#include "sessiondriver.h"

#include <QByteArray>
#include <QListWidget>
#include <QStringList>
#include <QTest>

namespace zentrap::test {

// Archives are taken unchecked unless a test gives a key pair and signature of its own.
inline gui::UpdateWindowOptions windowOptions(const Text& address, const QString& directory,
                                              update::FtpLimits limits = shortLimits(),
                                              update::ArchiveTrust trust = uncheckedTrust())
{
    gui::UpdateWindowOptions options;
    options.address = address;
    options.programDirectory = directory;
    options.limits = limits;
    options.activePort = 0;
    options.trust = std::move(trust);
    return options;
}

// A log line as the update window shows it.
inline QString client(const char* utf8) { return QStringLiteral("客户端：  ") + QString::fromUtf8(utf8); }
inline QString server(const char* utf8) { return QStringLiteral("服务器：  ") + QString::fromUtf8(utf8); }

inline QStringList logOf(const gui::UpdateWindow& window)
{
    QStringList lines;
    for (int i = 0; i < window.logList->count(); ++i)
        lines << window.logList->item(i)->text();
    return lines;
}

inline bool logHas(const gui::UpdateWindow& window, const QString& line)
{
    return logOf(window).contains(line);
}

// Ends whatever the window still does and waits until no procedure of its session is on the
// stack, so that it can be destroyed.
inline bool settle(gui::UpdateWindow& window)
{
    if (window.isBusy())
        window.stopDownload();
    return QTest::qWaitFor([&] { return !window.isBusy(); }, 10000);
}

} // namespace zentrap::test
