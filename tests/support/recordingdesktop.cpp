/*
 * Puts itself in place of the global desktop and dialogs on construction, then turns each call
 * into an entry in a public list or counter that a test reads. Destruction sets both globals to
 * null, not to whatever was installed before, so instances must not overlap.
 */
#include "recordingdesktop.h"

namespace zentrap::test {

RecordingDesktop::RecordingDesktop()
{
    platform::setDesktop(this);
    gui::setDialogs(this);
}

RecordingDesktop::~RecordingDesktop()
{
    gui::setDialogs(nullptr);
    platform::setDesktop(nullptr);
}

void RecordingDesktop::messageBox(QWidget*, const QString& text, const QString& title, gui::MessageIcon icon)
{
    messages.append({text, title, icon});
}

void RecordingDesktop::setClipboardText(const QString& text)
{
    clipboard = text;
    ++clipboardWrites;
}

QString RecordingDesktop::clipboardText() { return clipboard; }

void RecordingDesktop::openUrl(const QString& url) { openedUrls.append(url); }

QString RecordingDesktop::openFileName(QWidget*, const QString& filter)
{
    fileDialogFilters.append(filter);
    // Each call uses up one prepared answer from the front.
    return nextFileNames.isEmpty() ? QString() : nextFileNames.takeFirst();
}

} // namespace zentrap::test
