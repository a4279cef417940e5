#include "gui/codec/converterform.h"

#include "codec/linkschemes.h"
#include "core/text.h"
#include "gui/common/dialogs.h"
#include "platform/desktop.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace zentrap::gui {

ConverterForm::ConverterForm(const ConverterControls& controls)
    : m_controls(controls)
{
}

void ConverterForm::convertAddress()
{
    const Text input = fromWidget(m_controls.地址编辑框->text());
    if (input.isEmpty()) {
        dialogs().messageBox(m_controls.window, uiText("请在输入需要转换的地址"), uiText("地址栏为空"), MessageIcon::Warning);
        return;
    }
    const Text address = codec::stripBlanks(input);
    m_controls.地址编辑框->setText(toWidget(address));
    const std::optional<codec::LinkKind> kind = codec::recogniseLink(address);
    m_controls.原始地址编辑框->setText(toWidget(kind ? codec::decodeLink(*kind, address) : address));
    fillConvertedLinks();
}

void ConverterForm::fillConvertedLinks()
{
    const Text original = fromWidget(m_controls.原始地址编辑框->text());
    m_controls.迅雷地址编辑框->setText(toWidget(codec::encodeThunder(original)));
    m_controls.flashget编辑框->setText(toWidget(codec::encodeFlashGet(original)));
    m_controls.旋风地址编辑框->setText(toWidget(codec::encodeQqdl(original)));
}

void ConverterForm::clearAddresses()
{
    m_controls.原始地址编辑框->clear();
    m_controls.迅雷地址编辑框->clear();
    m_controls.flashget编辑框->clear();
    m_controls.旋风地址编辑框->clear();
    m_controls.地址编辑框->clear();
}

void ConverterForm::copyPlayListItem()
{
    QTreeWidget* playList = m_controls.超级列表框3;
    const QList<QTreeWidgetItem*> selected = playList->selectedItems();
    const Text address = selected.isEmpty() ? Text() : fromWidget(selected.first()->text(0));
    platform::desktop().setClipboardText(toWidget(address));
}

void ConverterForm::copyBoxToClipboard(QLineEdit* box)
{
    platform::desktop().setClipboardText(box->text());
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

} // namespace zentrap::gui
