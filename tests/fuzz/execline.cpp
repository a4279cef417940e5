// The Exec line of a desktop entry and the command lines made from it. Input: the Exec value
// and up to three links, cut at zero bytes. A split line quoted back splits the same way, and
// every link reaches the program inside one of its arguments.

#include "fuzzcheck.h"
#include "platform/xdghandler.h"

using namespace zentrap;
using namespace zentrap::fuzz;

namespace {

QString quoted(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 4);
    const std::optional<QStringList> split = platform::splitExec(QString::fromUtf8(parts[0]));
    if (!split)
        return 0;
    QStringList requoted;
    for (const QString& argument : *split)
        requoted << quoted(argument);
    FUZZ_CHECK(platform::splitExec(requoted.join(u' ')) == split);

    if (split->isEmpty())
        return 0;
    platform::DesktopEntry entry;
    entry.path = QStringLiteral("/usr/share/applications/handler.desktop");
    entry.name = QStringLiteral("Handler");
    entry.icon = QStringLiteral("handler");
    entry.exec = *split;
    QStringList links;
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            links << QString::fromUtf8(parts[i]);
    const QList<QStringList> commands = platform::commandLines(entry, links);
    FUZZ_CHECK(!commands.isEmpty());
    for (const QString& link : links) {
        bool reached = false;
        for (const QStringList& command : commands)
            for (const QString& argument : command)
                reached = reached || argument.contains(link);
        FUZZ_CHECK(reached);
    }
    return 0;
}
