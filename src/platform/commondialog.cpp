/*
 * Asks the installed desktop for a file name, passing owner and filter, and keeps the answer.
 */
#include "platform/commondialog.h"

#include "platform/desktop.h"

#include <QWidget>

namespace zentrap::platform {

CommonDialog::CommonDialog(QWidget* owner)
    : QObject(owner)
    , owner_(owner)
{
}

QString CommonDialog::openFile()
{
    fileName_ = desktop().openFileName(owner_, filter_);
    return fileName_;
}

} // namespace zentrap::platform
