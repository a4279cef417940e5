#pragma once
// Hands the converter's Thunder or FlashGet link to the installed download manager through
// its automation object. Each click creates its own object and releases it.

class QLineEdit;
class QWidget;

namespace zentrap::gui {

// "AddTask"(link) then "CommitTasks"() on "ThunderAgent.Agent"; the link is thunderEdit's.
void sendToThunder(QWidget* window, const QLineEdit* thunderEdit);
// "AddUrl"(link, "", link) on "FG2CatchUrl.Netscape"; the link is flashGetEdit's.
void sendToFlashGet(QWidget* window, const QLineEdit* flashGetEdit);

} // namespace zentrap::gui
