/*
 * Provides the clipboard and browser access of the real desktop, behind a pointer that a test can
 * set. desktop() reads that pointer on each call, so a replacement takes effect at once.
 */
#include "platform/desktop.h"

#include "platform/logging.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

namespace zentrap::platform {
namespace {

class LinuxDesktop final : public Desktop {
public:
    void setClipboardText(const QString& text) override
    {
        // Without a GUI application there is no clipboard, and the text is dropped.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    }

    QString clipboardText() override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text() : QString();
    }

    // Success here means only that xdg-open started, not that a page opened.
    void openUrl(const QString& url) override
    {
        // One argument, no shell: the address cannot turn into a command.
        if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url}))
            qCWarning(lcPlatform) << "xdg-open could not be started for" << url;
    }
};

Desktop* installed = nullptr;

} // namespace

Desktop& desktop()
{
    static LinuxDesktop real;
    return installed ? *installed : real;
}

void setDesktop(Desktop* replacement) { installed = replacement; }

} // namespace zentrap::platform
