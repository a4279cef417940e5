#include "recordingdesktop.h"

#include <QCoreApplication>

namespace zentrap::test {

RecordingDesktop::RecordingDesktop() { platform::setDesktop(this); }

RecordingDesktop::~RecordingDesktop() { platform::setDesktop(nullptr); }

void RecordingDesktop::messageBox(QWidget*, const QString& text, const QString& title, platform::MessageIcon icon)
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
    return nextFileNames.isEmpty() ? QString() : nextFileNames.takeFirst();
}

void RecordingDesktop::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace zentrap::test
