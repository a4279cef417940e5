/*
 * Finds the application the desktop uses for a MIME type, then builds and starts its command
 * lines. defaultApplication() tries the mimeapps.list files, then the older lists and caches, then
 * the desktop entries themselves, and stops at the first usable application. IDs from the lists go
 * through findDesktopEntry() to readDesktopEntry(), which refuses hidden entries and those whose
 * program is missing, so a stale default gives way to the next candidate. The entry and the links
 * then go to commandLines(), and its result to launch(). Nothing is cached: each lookup reads the
 * environment and the files again.
 */
#include "platform/xdghandler.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zentrap::platform {
namespace {

QStringList envDirs(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    // An empty variable counts as unset. cleanPath() below drops trailing slashes, so
    // "/usr/share/" becomes "/usr/share".
    QStringList dirs = (value.isEmpty() ? fallback : value).split(u':', Qt::SkipEmptyParts);
    for (QString& dir : dirs)
        dir = QDir::cleanPath(dir);
    return dirs;
}

QString configHome()
{
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    return value.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : value;
}

QString dataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    return value.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : value;
}

// XDG_DATA_HOME first, then XDG_DATA_DIRS, each with its "applications" folder.
QStringList applicationDirs()
{
    // The order is precedence: an entry in the user's folder hides one with the same ID in the
    // system folders.
    QStringList dirs{dataHome()};
    dirs += envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share/:/usr/share/"));
    for (QString& dir : dirs)
        dir = QDir::cleanPath(dir) + QStringLiteral("/applications");
    return dirs;
}

// Lines of a small text file; configuration files are tiny, so anything huge is ignored.
QStringList readLines(const QString& path)
{
    QFile file(path);
    // A missing file gives no lines, so callers find no keys in it and need not test whether it
    // exists.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// The value of `key` in `group` of a key file, or nothing.
std::optional<QString> keyFileValue(const QStringList& lines, const QString& group, const QString& key)
{
    bool inGroup = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Any other header ends the group, so an Exec line under a later group is not taken
            // for the main one.
            inGroup = line == u'[' + group + u']';
            continue;
        }
        if (!inGroup || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The whole name must match, so "Name[de]" is not taken for "Name". Only the first "="
        // divides the line and the value may contain more; the first matching line wins.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

// The string escapes of key-file values: \s \n \t \r \\ (others are kept as written).
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        switch (n.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // Both characters stay, so that sequences such as \" and \$ reach splitExec(), which gives
        // them their meaning.
        default: out += c; out += n; break;
        }
    }
    return out;
}

bool programExists(const QString& program)
{
    // A program given with a path is tested as it stands; a bare name is searched for in PATH.
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

std::optional<DesktopEntry> readDesktopEntry(const QString& path)
{
    const QStringList lines = readLines(path);
    const QString group = QStringLiteral("Desktop Entry");
    if (keyFileValue(lines, group, QStringLiteral("Hidden")).value_or(QString()) == u"true")
        return std::nullopt;
    const std::optional<QString> exec = keyFileValue(lines, group, QStringLiteral("Exec"));
    if (!exec)
        return std::nullopt;
    // Two layers are undone in this order: key-file escapes, then Exec quoting. Within quotes,
    // four backslashes in the file become two and then one.
    std::optional<QStringList> arguments = splitExec(unescapeValue(*exec));
    if (!arguments || arguments->isEmpty() || !programExists(arguments->first()))
        return std::nullopt;
    DesktopEntry entry;
    entry.path = path;
    entry.name = unescapeValue(keyFileValue(lines, group, QStringLiteral("Name")).value_or(QString()));
    entry.icon = unescapeValue(keyFileValue(lines, group, QStringLiteral("Icon")).value_or(QString()));
    entry.exec = std::move(*arguments);
    return entry;
}

// A desktop-file ID names applications/<id>, where a "-" may also stand for a subfolder.
std::optional<DesktopEntry> findDesktopEntry(const QString& id)
{
    // A slash would let an ID from a list point outside the applications folders.
    if (id.isEmpty() || id.contains(u'/') || !id.endsWith(QStringLiteral(".desktop")))
        return std::nullopt;
    for (const QString& dir : applicationDirs()) {
        const QString direct = dir + u'/' + id;
        // A file found here settles the search even if readDesktopEntry() refuses it. That is how
        // a Hidden entry in the user's folder switches off the system's entry of the same ID.
        if (QFileInfo(direct).isFile())
            return readDesktopEntry(direct);
        if (!id.contains(u'-'))
            continue;
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The file kde/viewer.desktop answers to the ID "kde-viewer.desktop".
            if (QDir(dir).relativeFilePath(file).replace(u'/', u'-') == id)
                return readDesktopEntry(file);
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> firstInstalled(const QString& list)
{
    for (const QString& id : list.split(u';', Qt::SkipEmptyParts)) {
        if (auto entry = findDesktopEntry(id.trimmed()))
            return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> fromMimeappsLists(const QString& mimeType)
{
    QStringList prefixes;
    // "GNOME:KDE" gives "gnome-" and "kde-", and the empty prefix added below stands for the plain
    // mimeapps.list, read last in each folder.
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        prefixes << desktop.toLower() + u'-';
    prefixes << QString();

    QStringList dirs{configHome()};
    dirs += envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    dirs += applicationDirs();
    // Folders are the outer loop, so a plain list in the user's folder comes before a
    // desktop-specific one in a system folder.
    for (const QString& dir : dirs) {
        for (const QString& prefix : prefixes) {
            const QStringList lines = readLines(dir + u'/' + prefix + QStringLiteral("mimeapps.list"));
            const auto value = keyFileValue(lines, QStringLiteral("Default Applications"), mimeType);
            if (!value)
                continue;
            if (auto entry = firstInstalled(*value))
                return entry;
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> fromCaches(const QString& mimeType)
{
    const QString prefix = qEnvironmentVariable("XDG_MENU_PREFIX");
    // With the "=" included, a longer type that merely begins with this one does not match.
    const QString key = mimeType + u'=';
    for (const QString& dir : applicationDirs()) {
        // With "gnome-" as the prefix, gnome-defaults.list and gnome-mimeinfo.cache are tried
        // before the files without it.
        for (const QString& menuPrefix : {prefix, QString()}) {
            for (const char* name : {"defaults.list", "mimeinfo.cache"}) {
                for (const QString& line : readLines(dir + u'/' + menuPrefix + QLatin1StringView(name))) {
                    if (!line.startsWith(key))
                        continue;
                    if (auto entry = firstInstalled(line.mid(key.size())))
                        return entry;
                    // Only the first line for the type counts in a file; if nothing on it is
                    // installed, the next file is tried.
                    break;
                }
            }
        }
    }
    return std::nullopt;
}

// Any application declaring the type, the one with the highest InitialPreference first.
std::optional<DesktopEntry> fromDeclarations(const QString& mimeType)
{
    std::optional<DesktopEntry> best;
    // Below zero, so that an entry without InitialPreference, which reads as 0, can still be
    // chosen.
    int bestPreference = -1;
    for (const QString& dir : applicationDirs()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QStringList lines = readLines(file);
            const QString group = QStringLiteral("Desktop Entry");
            const QStringList types = keyFileValue(lines, group, QStringLiteral("MimeType")).value_or(QString()).split(u';');
            if (!types.contains(mimeType))
                continue;
            const int preference = keyFileValue(lines, group, QStringLiteral("InitialPreference")).value_or(QString()).toInt();
            // On a tie the earlier entry stays, which favours the user's folder. The test comes
            // before readDesktopEntry() to spare the search for the program, and the best
            // preference rises only once an entry proves usable.
            if (preference <= bestPreference)
                continue;
            if (auto entry = readDesktopEntry(file)) {
                best = std::move(entry);
                bestPreference = preference;
            }
        }
    }
    return best;
}

} // namespace

std::optional<DesktopEntry> defaultApplication(const QString& mimeType)
{
    if (auto entry = fromMimeappsLists(mimeType))
        return entry;
    if (auto entry = fromCaches(mimeType))
        return entry;
    return fromDeclarations(mimeType);
}

std::optional<QStringList> splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    // Kept apart from `current` so that a quoted empty string still counts as an argument. The
    // value app "a b"c "" splits into three: app, a bc, and an empty one.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size()
                       && QStringView(u"\"`$\\").contains(exec[i + 1])) {
                // Within quotes a backslash is dropped only before a quote, backtick, dollar sign
                // or backslash; elsewhere it is an ordinary character.
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments << std::exchange(current, QString());
            inArgument = false;
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // An unclosed quote makes the whole value invalid, and readDesktopEntry() then refuses the
    // entry.
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments << current;
    return arguments;
}

namespace {

// Whether `argument` holds a %u or %f field code; "%%" is a percent sign, so "%%u" holds none.
bool namesOneLink(const QString& argument)
{
    for (qsizetype i = 0; i + 1 < argument.size(); ++i) {
        if (argument[i] != u'%')
            continue;
        const QChar code = argument[++i];
        if (code == u'u' || code == u'f')
            return true;
    }
    return false;
}

} // namespace

QList<QStringList> commandLines(const DesktopEntry& entry, const QStringList& links)
{
    bool takesList = false;
    bool takesOne = false;
    for (const QString& argument : entry.exec) {
        if (argument == u"%U" || argument == u"%F")
            takesList = true;
        takesOne = takesOne || namesOneLink(argument);
    }

    // One template argument expanded; inserted text is never scanned again for codes.
    const auto expand = [&entry](const QString& argument, const QStringList& these, QStringList& out) {
        // A list code expands only as a whole argument. Inside a longer one it falls to the
        // default case below, so "--open=%U" becomes "--open=".
        if (argument == u"%U" || argument == u"%F") {
            out += these;
            return;
        }
        if (argument == u"%i") {
            if (!entry.icon.isEmpty())
                out << QStringLiteral("--icon") << entry.icon;
            return;
        }
        QString result;
        bool dropped = false;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] != u'%' || i + 1 == argument.size()) {
                result += argument[i];
                continue;
            }
            switch (argument[++i].unicode()) {
            case '%': result += u'%'; break;
            case 'u':
            case 'f':
                // Without a link the whole argument goes, so "--url=%u" does not leave a bare
                // "--url=" behind.
                if (these.isEmpty())
                    dropped = true;
                else
                    result += these.first();
                break;
            case 'c': result += entry.name; break;
            case 'k': result += entry.path; break;
            default: break; // deprecated and unknown codes expand to nothing
            }
        }
        // An argument whose codes expand to nothing is left out, while one that is empty in the
        // template is kept.
        if (!dropped && !(result.isEmpty() && !argument.isEmpty()))
            out << result;
    };

    QList<QStringList> commands;
    const auto build = [&](const QStringList& these) {
        QStringList command;
        for (const QString& argument : entry.exec)
            expand(argument, these, command);
        // An entry without any link code still gets the links, at the end of its command.
        if (!takesList && !takesOne)
            command += these;
        commands << command;
    };
    // For three links, "app %u" gives three commands and "app %U" gives one with all three. An
    // entry with both codes also gives one command, where %u takes the first link. With no links
    // one command is still built.
    if (takesOne && !takesList && links.size() > 1) {
        for (const QString& link : links)
            build({link});
    } else {
        build(links);
    }
    return commands;
}

bool launch(const QList<QStringList>& commands)
{
    // A failed start does not keep the later commands from being tried, but it makes the result
    // false. An empty list gives true.
    bool started = true;
    for (const QStringList& command : commands) {
        if (command.isEmpty())
            continue;
        // A program and its argument vector; no shell ever sees the links.
        started = QProcess::startDetached(command.first(), command.mid(1)) && started;
    }
    return started;
}

} // namespace zentrap::platform
