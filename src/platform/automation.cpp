/*
 * Stands in for two download managers' automation classes by starting the desktop's default
 * application for their link schemes. create() looks the application up once and the object keeps
 * it, so a later change of the default reaches only new objects.
 */
#include "platform/automation.h"

#include "platform/xdghandler.h"

namespace zentrap::platform {
namespace {

// A download manager reached through the desktop's handler of its link scheme.
class SchemeHandlerObject final : public AutomationObject {
public:
    explicit SchemeHandlerObject(DesktopEntry handler) : m_handler(std::move(handler)) {}

    QVariant call(const QString& member, const QStringList& arguments) override
    {
        if (member == u"AddTask" && !arguments.isEmpty()) {
            // Nothing starts until "CommitTasks" is called.
            m_tasks << arguments.first();
            return {};
        }
        if (member == u"CommitTasks") {
            // The list is emptied before the launch, so tasks are not offered again after a failed
            // start, and a second commit in a row returns 0.
            const QStringList tasks = std::exchange(m_tasks, {});
            if (tasks.isEmpty())
                return 0;
            // Returns 1 only when every command could be started.
            return launch(commandLines(m_handler, tasks)) ? 1 : 0;
        }
        // Further arguments, such as the referrer, are ignored.
        if (member == u"AddUrl" && !arguments.isEmpty()) {
            launch(commandLines(m_handler, {arguments.first()}));
            return {};
        }
        return {};
    }

private:
    DesktopEntry m_handler;
    QStringList m_tasks;
};

class LinuxAutomation final : public Automation {
public:
    std::unique_ptr<AutomationObject> create(const QString& progId) override
    {
        QString scheme;
        if (progId == u"ThunderAgent.Agent")
            scheme = QStringLiteral("thunder");
        else if (progId == u"FG2CatchUrl.Netscape")
            scheme = QStringLiteral("flashget");
        else
            return nullptr;
        std::optional<DesktopEntry> handler = defaultApplication(QStringLiteral("x-scheme-handler/") + scheme);
        if (!handler)
            return nullptr;
        return std::make_unique<SchemeHandlerObject>(std::move(*handler));
    }
};

Automation* installed = nullptr;

} // namespace

Automation& automation()
{
    static LinuxAutomation real;
    return installed ? *installed : real;
}

void setAutomation(Automation* replacement) { installed = replacement; }

} // namespace zentrap::platform
