#pragma once
// The common file-open dialog of a window. It has no visible presence until shown; showing it is
// modal and goes through the desktop adapter, so tests answer it without a dialog on screen.

#include <QObject>
#include <QString>

class QWidget;

namespace zentrap::gui {

class CommonDialog : public QObject {
    Q_OBJECT
public:
    // `owner` is the window the dialog is modal to.
    explicit CommonDialog(QWidget* owner);

    // "description|pattern", e.g. "种子文件(*.torrent)|*.torrent".
    void setFilter(const QString& filter) { m_filter = filter; }
    QString filter() const { return m_filter; }

    // Shows the open-file dialog and returns the chosen path, empty when none was chosen.
    QString openFile();
    QString openFile(const QString& filter)
    {
        setFilter(filter);
        return openFile();
    }
    // The path chosen the last time the dialog was shown.
    QString fileName() const { return m_fileName; }

private:
    QWidget* m_owner;
    QString m_filter;
    QString m_fileName;
};

} // namespace zentrap::gui
