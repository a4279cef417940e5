#pragma once
// Hands the converter's Thunder or FlashGet link to the installed download manager through
// its automation object. Each click creates its own object and releases it.

class QLineEdit;
class QWidget;

namespace zentrap::gui {

// "AddTask"(link) then "CommitTasks"() on "ThunderAgent.Agent"; the link is 迅雷地址编辑框's.
void sendToThunder(QWidget* window, const QLineEdit* 迅雷地址编辑框);
// "AddUrl"(link, "", link) on "FG2CatchUrl.Netscape"; the link is flashget编辑框's.
void sendToFlashGet(QWidget* window, const QLineEdit* flashget编辑框);

} // namespace zentrap::gui
