#pragma once
// The link converter of the main window: the input box, the box of the original address and
// the three boxes of the download-manager links, with their copy buttons. The window owns the
// controls and wires their signals; this class only works on them.

#include "core/text.h"

#include <QString>

class QLineEdit;
class QTreeWidget;
class QWidget;

namespace zentrap::gui {

struct ConverterControls {
    QWidget* window = nullptr; // owner of the converter's message box
    QLineEdit* addressEdit = nullptr;
    QLineEdit* originalEdit = nullptr;
    QLineEdit* thunderEdit = nullptr;
    QLineEdit* flashGetEdit = nullptr;
    QLineEdit* qqdlEdit = nullptr;
    QTreeWidget* playList = nullptr; // the play list
};

class ConverterForm {
public:
    explicit ConverterForm(const ConverterControls& controls);

    // Reads addressEdit, writes it back without surrounding blanks, and fills the original
    // address and its three links. An empty box only shows a warning.
    void convertAddress();
    // Encodes the text of originalEdit into the three link boxes. While the box shows what a
    // link decoded to, the links wrap those bytes themselves, whatever character set they
    // were read in.
    void fillConvertedLinks();
    // Empties the four output boxes and the input box; the magnet box and the lists stay.
    void clearAddresses();
    // Puts the text of the play list's selected row (first column) on the clipboard.
    void copyPlayListItem();

    // Puts the box's text on the clipboard, focuses the box and selects all of its text.
    static void copyBoxToClipboard(QLineEdit* box);

private:
    void showOriginal(const Text& original, const QString& shown);

    ConverterControls m_controls;
    // The bytes behind the text originalEdit was last given, and that text.
    Text m_original;
    QString m_originalShown;
};

} // namespace zentrap::gui
