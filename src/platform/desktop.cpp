#include "platform/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>

namespace zentrap::platform {
namespace {

class LinuxDesktop final : public Desktop {
public:
    void messageBox(QWidget* parent, const QString& text, const QString& title, MessageIcon icon) override
    {
        QMessageBox box(toolkitIcon(icon), title, text, QMessageBox::Ok, parent);
        box.exec();
    }

    void setClipboardText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }

    QString clipboardText() override { return QGuiApplication::clipboard()->text(); }

    void openUrl(const QString& url) override
    {
        // One argument, no shell: the address cannot turn into a command.
        QProcess::startDetached(QStringLiteral("xdg-open"), {url});
    }

    QString openFileName(QWidget* parent, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), toolkitFilter(filter));
    }

    void processEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }

private:
    static QMessageBox::Icon toolkitIcon(MessageIcon icon)
    {
        switch (icon) {
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::None: break;
        }
        return QMessageBox::NoIcon;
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

QString toolkitFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return entries.join(QStringLiteral(";;"));
}

} // namespace zentrap::platform
