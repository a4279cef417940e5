/*
 * Points the XDG variables of the process into a temporary folder and puts a shell script there
 * that stands as the program of each registered handler. Each start of the script leaves one file
 * in the records folder, and launches() reads those files back. The environment belongs to the
 * whole process, so objects that overlap must be destroyed in reverse order to restore it.
 */
#include "xdgdesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace zentrap::test {
namespace {

// Serves for saving and restoring; a variable the constructor changes must be listed here.
const char* const kVariables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                  "XDG_CURRENT_DESKTOP", "XDG_MENU_PREFIX"};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

XdgDesktop::XdgDesktop()
{
    // An unset variable is saved as a null array and one set to nothing as an empty array, which
    // the destructor tells apart.
    for (const char* name : kVariables)
        m_saved.append({name, qgetenv(name)});
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    // This folder and system-data are not created, so lookups there find nothing.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("system-config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("system-data"))));
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("XDG_MENU_PREFIX");
    QDir().mkpath(m_dir.filePath(QStringLiteral("data/applications")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("records")));

    // Each start writes its arguments, NUL-terminated, to a file of its own; the file appears
    // under its final name only when complete.
    writeFile(recorder(), "#!/bin/sh\n"
                          "out=\"$1\"; shift\n"
                          "name=\"$out/$(date +%s%N)-$$\"\n"
                          "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$name.part\"\n"
                          "mv \"$name.part\" \"$name.args\"\n");
    QFile::setPermissions(recorder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_mimeapps = m_dir.filePath(QStringLiteral("config/mimeapps.list"));
}

XdgDesktop::~XdgDesktop()
{
    for (const auto& [name, value] : m_saved) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

QString XdgDesktop::registerHandler(const QString& scheme, const QString& fieldCodes, const QString& desktopId)
{
    // For scheme "magnet" the default is zentrap-test-magnet.desktop.
    const QString id = desktopId.isEmpty() ? QStringLiteral("zentrap-test-%1.desktop").arg(scheme) : desktopId;
    const QString path = m_dir.filePath(QStringLiteral("data/applications/") + id);
    // Quoted only where a blank makes it necessary: xdg-open's own reading of Exec does not
    // understand quotes.
    const auto argument = [](const QString& value) {
        return value.contains(u' ') ? u'"' + value + u'"' : value;
    };
    // The script takes the records folder as its first argument and shifts it away, so only what
    // the field codes expand to is recorded.
    const QString exec = argument(recorder()) + u' ' + argument(m_dir.filePath(QStringLiteral("records"))) + u' ' + fieldCodes;
    writeFile(path, "[Desktop Entry]\nType=Application\nName=Recorder " + scheme.toUtf8() + "\nExec=" + exec.toUtf8()
                        + "\nMimeType=x-scheme-handler/" + scheme.toUtf8() + ";\n");

    // The list is read and written back whole with the new line at its end. Earlier schemes stay,
    // and the group header is added only when the file is missing or empty.
    QFile list(m_mimeapps);
    QByteArray content;
    if (list.open(QIODevice::ReadOnly))
        content = list.readAll();
    list.close();
    if (content.isEmpty())
        content = "[Default Applications]\n";
    content += "x-scheme-handler/" + scheme.toUtf8() + '=' + id.toUtf8() + ";\n";
    writeFile(m_mimeapps, content);
    return path;
}

QList<QStringList> XdgDesktop::launches() const
{
    QDir records(m_dir.filePath(QStringLiteral("records")));
    QList<QStringList> result;
    // Names begin with the start time in nanoseconds, so sorting by name gives the order of
    // starts. The filter skips files still being written as .part.
    for (const QString& name : records.entryList({QStringLiteral("*.args")}, QDir::Files, QDir::Name)) {
        QFile file(records.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList arguments;
        const QList<QByteArray> parts = file.readAll().split('\0');
        // Each argument ends with a NUL, so the part after the last one is dropped: "a\0b\0"
        // splits into a, b and an empty part. An empty file gives a start without arguments.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            arguments << QString::fromUtf8(parts[i]);
        result << arguments;
    }
    return result;
}

bool XdgDesktop::waitForLaunches(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Counted before the deadline is looked at, so starts already recorded succeed even with a
    // timeout of 0.
    while (launches().size() < count) {
        if (deadline.hasExpired())
            return false;
        // Keeps the test's own event handling going while it waits for the other process.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

} // namespace zentrap::test
