#pragma once
// The desktop's default application for a MIME type (here x-scheme-handler/<scheme>), found
// the way `xdg-mime query default` finds it, and the argument vector that starts it with
// given links. Links are outside input: each becomes exactly one argument of the program,
// which is started directly, never through a shell.

#include <QString>
#include <QStringList>

#include <optional>

namespace zentrap::platform {

struct DesktopEntry {
    QString path;     // the .desktop file
    QString name;     // Name=
    QString icon;     // Icon=
    QStringList exec; // Exec= split into its arguments, field codes still in place
};

// The default application registered for `mimeType`, searched in the XDG configuration and
// data directories (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME, XDG_DATA_DIRS).
std::optional<DesktopEntry> defaultApplication(const QString& mimeType);

// Splits an Exec value into arguments (quoting and escapes of the Desktop Entry format).
// Returns nothing when the value is malformed.
std::optional<QStringList> splitExec(const QString& exec);

// The command lines that open `links` with the entry: one when the entry takes a list (%U,
// %F) or no link at all, else one per link (%u, %f), links appended when Exec names none.
QList<QStringList> commandLines(const DesktopEntry& entry, const QStringList& links);

// Starts each command line as a detached process; returns false when one could not start.
bool launch(const QList<QStringList>& commands);

} // namespace zentrap::platform
