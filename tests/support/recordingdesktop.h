#pragma once
// A desktop that records what the program asked of it instead of showing dialogs or starting
// a browser: installed, as the desktop and as the toolkit's dialogs, for the lifetime of the
// object.

#include "gui/common/dialogs.h"
#include "platform/desktop.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zentrap::test {

struct ShownMessage {
    QString text;
    QString title;
    gui::MessageIcon icon;
};

class RecordingDesktop final : public platform::Desktop, public gui::Dialogs {
public:
    RecordingDesktop();
    ~RecordingDesktop() override;

    void messageBox(QWidget* parent, const QString& text, const QString& title, gui::MessageIcon icon) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() override;
    void openUrl(const QString& url) override;
    QString openFileName(QWidget* parent, const QString& filter) override;

    QList<ShownMessage> messages;
    QStringList openedUrls;
    QStringList fileDialogFilters;
    // Answers of the next file dialogs, first first; an empty list answers "cancelled".
    QStringList nextFileNames;
    QString clipboard;
    int clipboardWrites = 0;
};

} // namespace zentrap::test
