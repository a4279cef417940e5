#pragma once
// The desktop services that windows and subsystem logic reach through one adapter: message
// boxes, the clipboard, opening a page in the default browser, the file-open dialog and the
// event pump. The default implementation is the real Linux desktop; tests install a
// recording one (tests/support) so that nothing ever blocks on a modal dialog.

#include <QString>

class QWidget;

namespace zentrap::platform {

// Message-box icons, valued as the platform's MB_ICON* flags.
enum class MessageIcon { None = 0x00, Error = 0x10, Warning = 0x30, Information = 0x40 };

class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal box with one OK button; returns when the user has closed it.
    virtual void messageBox(QWidget* parent, const QString& text, const QString& title, MessageIcon icon) = 0;

    virtual void setClipboardText(const QString& text) = 0;
    virtual QString clipboardText() = 0;

    // Asks the desktop to open the address in its default browser. Failures are not reported.
    virtual void openUrl(const QString& url) = 0;

    // The modal file-open dialog. `filter` is "description|pattern" (e.g. "种子文件(*.torrent)|*.torrent");
    // returns the chosen path, empty when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& filter) = 0;

    // Processes all pending events of the window thread, then returns.
    virtual void processEvents() = 0;
};

// The installed desktop; the real one unless a test installed another.
Desktop& desktop();
// Installs `replacement` (not owned) for the rest of the run; nullptr restores the real desktop.
void setDesktop(Desktop* replacement);

// Turns a "description|pattern|description|pattern" filter into the toolkit's form.
QString toolkitFilter(const QString& filter);

} // namespace zentrap::platform
