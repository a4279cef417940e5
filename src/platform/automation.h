#pragma once
// Late-bound automation objects: created by ProgID, methods called by name with string
// arguments. Subsystem logic reaches them only through automation(); tests install another
// factory with setAutomation().
//
// On Linux the download managers' ProgIDs stand for the desktop's handlers of their link
// schemes (see xdghandler.h):
//   "ThunderAgent.Agent"   exists when x-scheme-handler/thunder has a default application;
//                          "AddTask"(link) collects a link, "CommitTasks"() starts the
//                          application with the collected links.
//   "FG2CatchUrl.Netscape" exists when x-scheme-handler/flashget has a default application;
//                          "AddUrl"(link, referrer, link) starts the application with the link.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace zentrap::platform {

class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // Calls the member by name; the result is empty for members without one or unknown members.
    virtual QVariant call(const QString& member, const QStringList& arguments) = 0;
};

class Automation {
public:
    virtual ~Automation() = default;
    // A new object of the class registered as `progId`, or null when there is none.
    virtual std::unique_ptr<AutomationObject> create(const QString& progId) = 0;
};

// The installed factory; the real one unless a test installed another.
Automation& automation();
// Installs `replacement` (not owned); nullptr restores the real factory.
void setAutomation(Automation* replacement);

} // namespace zentrap::platform
