#include "gui/codec/converterform.h"

#include "codec/charset.h"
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
    const Text input = fromWidget(m_controls.addressEdit->text());
    if (input.isEmpty()) {
        dialogs().messageBox(m_controls.window, uiText("请在输入需要转换的地址"), uiText("地址栏为空"), MessageIcon::Warning);
        return;
    }
    const Text address = codec::stripBlanks(input);
    m_controls.addressEdit->setText(toWidget(address));
    if (const std::optional<codec::LinkKind> kind = codec::recogniseLink(address)) {
        // A link does not say what its address was written in: GBK in old links, UTF-8 in
        // most links made since sites moved to it.
        const Text decoded = codec::decodeLink(*kind, address);
        showOriginal(decoded, codec::charsetOf(decoded) == codec::Charset::Utf8 ? QString::fromUtf8(decoded)
                                                                                : toWidget(decoded));
    } else {
        showOriginal(address, toWidget(address));
    }
    fillConvertedLinks();
}

void ConverterForm::showOriginal(const Text& original, const QString& shown)
{
    m_original = original;
    m_originalShown = shown;
    m_controls.originalEdit->setText(shown);
}

void ConverterForm::fillConvertedLinks()
{
    const QString shown = m_controls.originalEdit->text();
    const Text original = shown == m_originalShown ? m_original : fromWidget(shown);
    m_controls.thunderEdit->setText(toWidget(codec::encodeThunder(original)));
    m_controls.flashGetEdit->setText(toWidget(codec::encodeFlashGet(original)));
    m_controls.qqdlEdit->setText(toWidget(codec::encodeQqdl(original)));
}

void ConverterForm::clearAddresses()
{
    m_original.clear();
    m_originalShown.clear();
    m_controls.originalEdit->clear();
    m_controls.thunderEdit->clear();
    m_controls.flashGetEdit->clear();
    m_controls.qqdlEdit->clear();
    m_controls.addressEdit->clear();
}

void ConverterForm::copyPlayListItem()
{
    QTreeWidget* playList = m_controls.playList;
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
