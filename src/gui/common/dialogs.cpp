#include "gui/common/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace zentrap::gui {
namespace {

class ToolkitDialogs final : public Dialogs {
public:
    void messageBox(QWidget* parent, const QString& text, const QString& title, MessageIcon icon) override
    {
        QMessageBox box(toolkitIcon(icon), title, text, QMessageBox::Ok, parent);
        box.exec();
    }

    QString openFileName(QWidget* parent, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), toolkitFilter(filter));
    }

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

Dialogs* installed = nullptr;

} // namespace

Dialogs& dialogs()
{
    static ToolkitDialogs real;
    return installed ? *installed : real;
}

void setDialogs(Dialogs* replacement) { installed = replacement; }

QString toolkitFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return entries.join(QStringLiteral(";;"));
}

} // namespace zentrap::gui
