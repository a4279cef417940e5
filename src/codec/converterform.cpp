#include "codec/converterform.h"

#include "platform/desktop.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace zentrap {
namespace {

bool isGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Length in bytes of the blank character at `at`, or 0 when none starts there.
qsizetype blankLength(const Text& text, qsizetype at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n')
        return 1;
    if (byte == 0xA1 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA1)
        return 2; // GBK full-width space
    return 0;
}

} // namespace

Text stripBlanks(const Text& text)
{
    qsizetype first = -1; // start of the first character that is not blank
    qsizetype end = 0;    // end of the last character that is not blank
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype length = blankLength(text, at);
        const bool blank = length > 0;
        if (!blank)
            length = isGbkLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
        if (!blank) {
            if (first < 0)
                first = at;
            end = at + length;
        }
        at += length;
    }
    return first < 0 ? Text() : text.mid(first, end - first);
}

std::optional<LinkKind> recogniseLink(const Text& text)
{
    if (text.startsWith("thunder://"))
        return LinkKind::Thunder;
    if (text.startsWith("Flashget://"))
        return LinkKind::FlashGet;
    if (text.startsWith("qqdl://"))
        return LinkKind::Qqdl;
    return std::nullopt;
}

ConverterForm::ConverterForm(const ConverterControls& controls)
    : controls_(controls)
{
}

void ConverterForm::convertAddress()
{
    const Text input = fromWidget(controls_.地址编辑框->text());
    if (input.isEmpty()) {
        platform::desktop().messageBox(controls_.window, toWidget(gbk("请在输入需要转换的地址")), toWidget(gbk("地址栏为空")),
                                       platform::MessageIcon::Warning);
        return;
    }
    const Text address = stripBlanks(input);
    controls_.地址编辑框->setText(toWidget(address));
    const std::optional<LinkKind> kind = recogniseLink(address);
    controls_.原始地址编辑框->setText(toWidget(kind ? decodeLink(*kind, address) : address));
    fillConvertedLinks();
}

void ConverterForm::fillConvertedLinks()
{
    const Text original = fromWidget(controls_.原始地址编辑框->text());
    controls_.迅雷地址编辑框->setText(toWidget(encodeThunder(original)));
    controls_.flashget编辑框->setText(toWidget(encodeFlashGet(original)));
    controls_.旋风地址编辑框->setText(toWidget(encodeQqdl(original)));
}

void ConverterForm::clearAddresses()
{
    controls_.原始地址编辑框->clear();
    controls_.迅雷地址编辑框->clear();
    controls_.flashget编辑框->clear();
    controls_.旋风地址编辑框->clear();
    controls_.地址编辑框->clear();
}

void ConverterForm::copyPlayListItem()
{
    QTreeWidget* playList = controls_.超级列表框3;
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

} // namespace zentrap
