#pragma once
// A private XDG desktop for the test process: configuration and data homes in a temporary
// folder (the system's folders are hidden), where tests register link-scheme handlers whose
// program records the arguments of every start.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zentrap::test {

class XdgDesktop {
public:
    XdgDesktop();  // points the XDG variables of this process at the temporary folder
    ~XdgDesktop(); // restores them

    // Registers a handler for x-scheme-handler/`scheme` whose Exec is the recording program
    // followed by `fieldCodes` (e.g. "%u", "%U", ""). Returns the desktop file's path.
    QString registerHandler(const QString& scheme, const QString& fieldCodes = QStringLiteral("%u"),
                            const QString& desktopId = QString());

    // The argument lists of the recording program's starts so far, oldest first.
    QList<QStringList> launches() const;
    // Waits (processing events) until at least `count` starts were recorded; false when they
    // are not there within `timeoutMs`, which only a failure reaches.
    bool waitForLaunches(int count, int timeoutMs = 60000) const;

    QString root() const { return m_dir.path(); }
    QString recorder() const { return m_dir.filePath(QStringLiteral("bin/record")); }

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
    QString m_mimeapps;
};

} // namespace zentrap::test
