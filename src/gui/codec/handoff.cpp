#include "gui/codec/handoff.h"

#include "core/text.h"
#include "gui/common/dialogs.h"
#include "platform/automation.h"

#include <QLineEdit>

namespace zentrap::gui {
namespace {

void tellNotInstalled(QWidget* window, const char* utf8Message)
{
    dialogs().messageBox(window, uiText(utf8Message), uiText("提示"), MessageIcon::Information);
}

} // namespace

void sendToThunder(QWidget* window, const QLineEdit* thunderEdit)
{
    const QString link = thunderEdit->text();
    if (link.isEmpty())
        return;
    std::unique_ptr<platform::AutomationObject> agent = platform::automation().create(QStringLiteral("ThunderAgent.Agent"));
    if (!agent) {
        tellNotInstalled(window, "您还没有安装迅雷");
        return;
    }
    agent->call(QStringLiteral("AddTask"), {link});
    agent->call(QStringLiteral("CommitTasks"), {}); // its number is of no use here
}

void sendToFlashGet(QWidget* window, const QLineEdit* flashGetEdit)
{
    const QString link = flashGetEdit->text();
    if (link.isEmpty())
        return;
    std::unique_ptr<platform::AutomationObject> catcher = platform::automation().create(QStringLiteral("FG2CatchUrl.Netscape"));
    if (!catcher) {
        tellNotInstalled(window, "您还没有安装网际快车");
        return;
    }
    catcher->call(QStringLiteral("AddUrl"), {link, QString(), link});
}

} // namespace zentrap::gui
