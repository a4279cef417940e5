#include "gui/common/commondialog.h"

#include "gui/common/dialogs.h"

#include <QWidget>

namespace zentrap::gui {

CommonDialog::CommonDialog(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
}

QString CommonDialog::openFile()
{
    m_fileName = dialogs().openFileName(m_owner, m_filter);
    return m_fileName;
}

} // namespace zentrap::gui
