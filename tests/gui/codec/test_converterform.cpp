#include "gui/shell/mainwindow.h"
#include "gui/codec/converterform.h"
#include "codec/linkschemes.h"
#include "core/text.h"
#include "mainwindowfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::codec;
using namespace zentrap::gui;
using gui::MainWindow;

namespace {

const QString kHttp = QStringLiteral("http://h/c.rar");
const QString kThunder = QStringLiteral("thunder://QUFodHRwOi8vaC9jLnJhclpa");
const QString kFlashGet = QStringLiteral("Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force");
const QString kQqdl = QStringLiteral("qqdl://aHR0cDovL2gvYy5yYXI=");

QString widgetText(const Text& text) { return toWidget(text); }

// The three links of an address as the window shows them.
QStringList linksOf(const QString& address)
{
    const Text text = fromWidget(address);
    return {widgetText(encodeThunder(text)), widgetText(encodeFlashGet(text)), widgetText(encodeQqdl(text))};
}

} // namespace

class TestConverterForm : public QObject, private test::MainWindowFixture {
    Q_OBJECT
private slots:
    void init() { setUpMainWindow(); }
    void cleanup() { tearDownMainWindow(); }

    // --- through the window

    void emptyInputShowsWarning_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("地址转换1") << QStringLiteral("地址转换1");
        QTest::newRow("地址转换2") << QStringLiteral("地址转换2");
    }
    void emptyInputShowsWarning()
    {
        QFETCH(QString, button);
        const QList<QLineEdit*> outputs{window->originalEdit, window->thunderEdit, window->flashGetEdit, window->qqdlEdit};
        for (QLineEdit* box : outputs)
            box->setText(QStringLiteral("kept"));
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(desktop->messages.size(), 1);
        QCOMPARE(desktop->messages[0].text, QStringLiteral("请在输入需要转换的地址"));
        QCOMPARE(desktop->messages[0].title, QStringLiteral("地址栏为空"));
        QCOMPARE(desktop->messages[0].icon, gui::MessageIcon::Warning);
        for (QLineEdit* box : outputs)
            QCOMPARE(box->text(), QStringLiteral("kept"));
        QVERIFY(window->addressEdit->text().isEmpty());
    }

    void convert_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QStringList>("links");

        const QStringList ofHttp{kThunder, kFlashGet, kQqdl};
        QTest::newRow("three spaces") << QStringLiteral("   ") << QString() << QString()
                                      << QStringList{QStringLiteral("thunder://QUFaWg=="),
                                                     QStringLiteral("Flashget://W0ZMQVNIR0VUXVtGTEFTSEdFVF0=&force"), QStringLiteral("qqdl://")};
        QTest::newRow("padded thunder") << u"  "_qs + kThunder + u"  "_qs << kThunder << kHttp << ofHttp;
        QTest::newRow("tabs, line breaks, full-width spaces") << u"\t\u3000\r\n"_qs + kFlashGet + u"\u3000\n"_qs << kFlashGet << kHttp << ofHttp;
        QTest::newRow("flashget") << kFlashGet << kFlashGet << kHttp << ofHttp;
        QTest::newRow("qqdl") << kQqdl << kQqdl << kHttp << ofHttp;
        QTest::newRow("plain address") << kHttp << kHttp << kHttp << ofHttp;
        QTest::newRow("thunder with appended slash") << kThunder + u'/' << kThunder + u'/' << kHttp << ofHttp;

        const QString capitals = QStringLiteral("THUNDER://QUFodHRwOi8vaC9jLnJhclpa");
        QTest::newRow("capitals not recognised") << capitals << capitals << capitals << linksOf(capitals);
        const QString lowerFlashGet = QStringLiteral("flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force");
        QTest::newRow("lower-case f not recognised") << lowerFlashGet << lowerFlashGet << lowerFlashGet << linksOf(lowerFlashGet);
        const QString magnet = QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=a");
        QTest::newRow("magnet") << magnet << magnet << magnet << linksOf(magnet);
        const QString ed2k = QStringLiteral("ed2k://|file|中文 影片.avi|1048576|0123456789ABCDEF0123456789ABCDEF|/");
        QTest::newRow("ed2k") << ed2k << ed2k << ed2k << linksOf(ed2k);

        // Links with a "/" inside their Base64 text and addresses holding the marker pairs.
        const QString slashy = QStringLiteral("thunder://QUFmdHA6Ly9oL3k/ej0xWlo=");
        QTest::newRow("thunder with slash inside") << slashy << slashy << QStringLiteral("ftp://h/y?z=1") << linksOf(QStringLiteral("ftp://h/y?z=1"));
        const QString pairs = QStringLiteral("http://h/AAA/ZZtop");
        const QString pairsLink = widgetText(encodeThunder(fromWidget(pairs)));
        QTest::newRow("thunder of address with AA and ZZ") << pairsLink << pairsLink << pairs << linksOf(pairs);
    }
    void convert()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        QFETCH(QString, original);
        QFETCH(QStringList, links);
        window->addressEdit->setText(input);
        QTest::mouseClick(window->convertButton, Qt::LeftButton);
        QVERIFY(desktop->messages.isEmpty());
        QCOMPARE(window->addressEdit->text(), written);
        QCOMPARE(window->originalEdit->text(), original);
        QCOMPARE((QStringList{window->thunderEdit->text(), window->flashGetEdit->text(), window->qqdlEdit->text()}), links);
    }

    void ownLinksComeBackAsTheirAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("http") << kHttp;
        QTest::newRow("chinese") << QStringLiteral("http://h/中文 资料.rar");
        QTest::newRow("ed2k") << QStringLiteral("ed2k://|file|a.avi|1|A|/");
        QTest::newRow("query") << QStringLiteral("ftp://h/y?z=1&w=2");
        QTest::newRow("marker pairs") << QStringLiteral("http://h/AAA/ZZtop/AA");
    }
    void ownLinksComeBackAsTheirAddress()
    {
        QFETCH(QString, address);
        window->addressEdit->setText(address);
        window->convertAddress();
        const QStringList links{window->thunderEdit->text(), window->flashGetEdit->text(), window->qqdlEdit->text()};
        for (const QString& link : links) {
            window->addressEdit->setText(link);
            window->convertAddress();
            QCOMPARE(window->originalEdit->text(), address);
            QCOMPARE((QStringList{window->thunderEdit->text(), window->flashGetEdit->text(), window->qqdlEdit->text()}), links);
        }
    }

    void clearLeavesMagnetBoxAndLists()
    {
        addRow(window->resultsList, 4);
        addRow(window->playList, 1);
        window->magnetEdit->setText(QStringLiteral("magnet:?xt=urn:btih:0"));
        window->addressEdit->setText(kThunder);
        window->convertAddress();
        QTest::mouseClick(window->clearAddressesButton, Qt::LeftButton);
        for (QLineEdit* box : {window->originalEdit, window->thunderEdit, window->flashGetEdit, window->qqdlEdit, window->addressEdit})
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        QCOMPARE(window->magnetEdit->text(), QStringLiteral("magnet:?xt=urn:btih:0"));
        QCOMPARE(window->resultsList->topLevelItemCount(), 1);
        QCOMPARE(window->playList->topLevelItemCount(), 1);
        QVERIFY(desktop->messages.isEmpty());
    }

    void copyButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        const QPair<const char*, const char*> pairs[] = {
            {"按钮9", "原始地址编辑框"}, {"按钮6", "迅雷地址编辑框"}, {"按钮7", "flashget编辑框"}, {"按钮8", "旋风地址编辑框"}, {"按钮5", "编辑框2"}};
        for (const auto& [button, box] : pairs) {
            QTest::addRow("%s filled", button) << QString::fromUtf8(button) << QString::fromUtf8(box) << QStringLiteral("链接 %1").arg(QString::fromUtf8(box));
            QTest::addRow("%s empty", button) << QString::fromUtf8(button) << QString::fromUtf8(box) << QString();
        }
    }
    void copyButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, text);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* edit = window->findChild<QLineEdit*>(box);
        edit->setText(text);
        desktop->clipboard = QStringLiteral("previous");
        window->keywordEdit->setFocus();
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(desktop->clipboardWrites, 1);
        QCOMPARE(desktop->clipboard, text);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->selectedText(), text);
        QCOMPARE(edit->text(), text);
    }

    void copyPlayListItem()
    {
        addRow(window->playList, 1, QStringLiteral("ed2k://|file|一.avi|1|A|/"));
        addRow(window->playList, 1, QStringLiteral("ed2k://|file|二.avi|2|B|/"));
        window->copyPlayAddressAction->trigger();
        QCOMPARE(desktop->clipboardWrites, 1);
        QCOMPARE(desktop->clipboard, QString());

        window->playList->topLevelItem(1)->setSelected(true);
        window->copyPlayAddressAction->trigger();
        QCOMPARE(desktop->clipboardWrites, 2);
        QCOMPARE(desktop->clipboard, QStringLiteral("ed2k://|file|二.avi|2|B|/"));
    }

    void badInputNeverBreaksTheConverter_data()
    {
        QTest::addColumn<QString>("input");
        QRandomGenerator random(936);
        QString garbage;
        for (int i = 0; i < 4096; ++i)
            garbage.append(QChar(char16_t(random.bounded(0x10000))));
        QTest::newRow("binary garbage") << garbage;
        QTest::newRow("garbage behind thunder prefix") << u"thunder://"_qs + garbage;
        QTest::newRow("NUL bytes") << QString::fromUtf16(u"http://h/\0a\0b", 13);
        QTest::newRow("NUL behind qqdl prefix") << QString::fromUtf16(u"qqdl://\0\0QUFB", 11);
        // Base64 of bytes that are not valid GBK: a lead byte without its second byte, 0x80, 0xFF, zero.
        QTest::newRow("decodes to invalid GBK") << u"qqdl://"_qs + QString::fromLatin1(QByteArray("\x81\x20\xFF\x80\x00zz", 7).toBase64());
        QTest::newRow("lone surrogates") << QString::fromUtf16(u"\xD800x\xDC00", 3);
        QTest::newRow("only prefix") << QStringLiteral("Flashget://");
        QTest::newRow("only ampersand") << QStringLiteral("Flashget://&&&");
        QTest::newRow("1 MB paste") << u"http://h/"_qs + QString(1024 * 1024, u'a');
        QTest::newRow("1 MB thunder link") << u"thunder://"_qs + QString(1024 * 1024, u'Q');
    }
    void badInputNeverBreaksTheConverter()
    {
        QFETCH(QString, input);
        window->addressEdit->setText(input);
        QCOMPARE(window->addressEdit->text().size(), input.size()); // not cut
        QTest::mouseClick(window->convertBelowButton, Qt::LeftButton);
        const QString original = window->originalEdit->text();
        if (input.startsWith(u"http://h/a"))
            QCOMPARE(original, input);
        // Whatever came out, the three links wrap it whole: each converts back to it.
        const QStringList links{window->thunderEdit->text(), window->flashGetEdit->text(), window->qqdlEdit->text()};
        for (const QString& link : links) {
            window->addressEdit->setText(link);
            QTest::mouseClick(window->convertBelowButton, Qt::LeftButton);
            QCOMPARE(window->originalEdit->text(), original);
        }
    }

    // Links wrap bytes without saying in what character set: the box reads UTF-8 as UTF-8
    // and anything else as GBK, its copy button copies what it shows, and the three links
    // wrap the payload's own bytes.
    void payloadsReadInTheirCharacterSet_data()
    {
        QTest::addColumn<Text>("payload");
        QTest::addColumn<QString>("shown");
        const QString utf8Address = QStringLiteral("http://dl153.80s.im:920/1711/丛林/丛林.mp4");
        QTest::newRow("utf-8") << Text(utf8Address.toUtf8()) << utf8Address;
        const QString ed2k = QStringLiteral("ed2k://|file|歌声不绝.mkv|734003200|0123456789ABCDEF0123456789ABCDEF|/");
        QTest::newRow("utf-8 ed2k") << Text(ed2k.toUtf8()) << ed2k;
        QTest::newRow("gbk") << fromWidget(ed2k) << ed2k;
        QTest::newRow("ascii") << Text("http://h/c.rar") << QStringLiteral("http://h/c.rar");
        const Text invalid("http://h/\x81\x20\xFF\x80", 13);
        QTest::newRow("neither") << invalid << toWidget(invalid);
    }
    void payloadsReadInTheirCharacterSet()
    {
        QFETCH(Text, payload);
        QFETCH(QString, shown);
        const QStringList links{toWidget(encodeThunder(payload)), toWidget(encodeFlashGet(payload)), toWidget(encodeQqdl(payload))};
        for (const QString& link : links) {
            window->addressEdit->setText(link);
            QTest::mouseClick(window->convertButton, Qt::LeftButton);
            QCOMPARE(window->originalEdit->text(), shown);
            QCOMPARE((QStringList{window->thunderEdit->text(), window->flashGetEdit->text(), window->qqdlEdit->text()}), links);
            QTest::mouseClick(window->copyOriginalButton, Qt::LeftButton);
            QCOMPARE(desktop->clipboard, shown);
        }
    }

    void linkFromAPublicPage()
    {
        window->addressEdit->setText(
            QStringLiteral("thunder://QUFodHRwOi8vZGwxNTMuODBzLmltOjkyMC8xNzExL+S4m+aely/kuJvmnpcubXA0Wlo="));
        window->convertAddress();
        QCOMPARE(window->originalEdit->text(), QStringLiteral("http://dl153.80s.im:920/1711/丛林/丛林.mp4"));
    }

    // What is typed is read as the program's own text, whatever the bytes might also be.
    void typedAddressKeepsTheGbkReading()
    {
        // GBK "陆路" is also valid UTF-8 ("½·"); typed, it stays what was typed.
        const QString typed = QStringLiteral("http://h/陆路.rar");
        window->addressEdit->setText(typed);
        window->convertAddress();
        QCOMPARE(window->originalEdit->text(), typed);
        QCOMPARE(window->thunderEdit->text(), toWidget(encodeThunder(fromWidget(typed))));
    }

private:
    static void addRow(QTreeWidget* list, int columns, const QString& first = QStringLiteral("x"))
    {
        QStringList cells(columns, QStringLiteral("x"));
        cells[0] = first;
        list->addTopLevelItem(new QTreeWidgetItem(cells));
    }
};

QTEST_MAIN(TestConverterForm)
#include "test_converterform.moc"
