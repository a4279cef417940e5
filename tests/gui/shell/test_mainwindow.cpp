/*
 * Checks the main window as it stands after construction: geometry, captions, fonts, columns,
 * menus, accessible names, and what its menu items, closing, file dropping and file dialog do on
 * the desktop. Each test gets a new RecordingDesktop and a new MainWindow, which stays hidden
 * until the test shows it. Controls are looked up by object name and compared with tables, so
 * those names are part of what is checked. Pages that would open in a browser are read back from
 * the desktop's list of opened addresses.
 */
#include "gui/shell/aboutwindow.h"
#include "gui/shell/mainwindow.h"
#include "app/startup.h"
#include "gui/common/commondialog.h"
#include "gui/common/droptarget.h"
#include "gui/common/linklabel.h"
#include "recordingdesktop.h"

#include <zentrap/settings.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::gui;
using gui::MainWindow;

namespace {

QString page(const char* setting) { return QString::fromUtf8(setting); }

// The caption or text a control shows.
QString captionOf(const QWidget* control)
{
    // The casts also match derived classes, so a LinkLabel is read as a QLabel.
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    // Lists have no caption. The empty string equals the {} that their rows in the layout table
    // give.
    return QString();
}

// Separators are written out as a marker instead of being skipped, so one that turns up in a menu
// makes the comparison fail.
QStringList menuTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("<separator>") : action->text());
    return texts;
}

// The list takes ownership of the items. The strings of a row fill its columns from the left.
void addRows(QTreeWidget* list, const QList<QStringList>& rows)
{
    for (const QStringList& row : rows)
        list->addTopLevelItem(new QTreeWidgetItem(row));
}

} // namespace

// The slots share the two pointers at the end of the class. The members there are private but not
// slots, so QtTest does not run them as tests.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The desktop recorder is in place before the window is built and is dropped after it, so
        // nothing the window does falls outside the recording.
        desktop = std::make_unique<test::RecordingDesktop>();
        window = std::make_unique<MainWindow>();
    }
    void cleanup()
    {
        window.reset();
        desktop.reset();
    }

    void windowHasCaptionAndSize()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Zentrap"));
        // The size is compared before the window is ever shown, so it is the one the constructor
        // sets.
        QCOMPARE(window->size(), QSize(754, 590));
    }

    void clientAreaStartsBelowMenuBar()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QWidget* client = window->centralWidget();
        QVERIFY(client);
        QCOMPARE(client->x(), 0);
        // bottom() is the last row of pixels inside the rectangle, so the client area begins one
        // below it.
        QCOMPARE(client->y(), window->menuBar()->geometry().bottom() + 1);
        // The minimum comes from the play list in the layout table: its right edge is at 3 + 741 =
        // 744 and its lower edge at 475 + 61 = 536. A smaller client area would cut it off.
        QVERIFY(client->width() >= 3 + 741);
        QVERIFY(client->height() >= 475 + 61);
    }

    // The row name does double duty as data tag and object name. "window" as parent stands for the
    // central widget, not for the MainWindow itself.
    void layout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("visible");

        const QString window = QStringLiteral("window");
        const QString group = QStringLiteral("分组框1");
        const QString copy = QStringLiteral("复制地址");
        // visible comes last and defaults to true, so just the two hidden edit boxes have to spell
        // it out.
        struct Row {
            const char* name;
            const char* kind;
            QString parent;
            QRect geometry;
            QString caption;
            bool visible = true;
        };
        // Geometry is relative to the parent. 按钮7 and 按钮8 lie over the group box but belong to the
        // window, so their y counts from the client area: 334 is 80 below the group's top edge at
        // 254. Moving them into the group would mean new coordinates.
        const Row rows[] = {
            {"透明标签1", "zentrap::gui::LinkLabel", window, {10, 2, 56, 24}, QStringLiteral("关键字")},
            {"编辑框1", "QLineEdit", window, {80, 6, 352, 24}, {}},
            {"按钮1", "QPushButton", window, {448, 2, 80, 32}, QStringLiteral("搜索")},
            {"按钮2", "QPushButton", window, {560, 2, 80, 32}, QStringLiteral("上一页")},
            {"按钮3", "QPushButton", window, {656, 2, 80, 32}, QStringLiteral("下一页")},
            {"超级列表框2", "QTreeWidget", window, {3, 38, 741, 168}, {}},
            {"标签5", "QLabel", window, {11, 212, 83, 18}, QStringLiteral("需要转换的地址")},
            {"地址编辑框", "QLineEdit", window, {107, 209, 540, 24}, {}},
            {"地址转换1", "QPushButton", window, {655, 209, 80, 24}, QStringLiteral("地址转换")},
            {"编辑框3", "QLineEdit", window, {8, 232, 48, 20}, {}, false},
            {"编辑框4", "QLineEdit", window, {62, 232, 48, 20}, QString::fromUtf8(settings::version), false},
            {"标签6", "QLabel", window, {130, 234, 488, 18},
             QStringLiteral("支持主流下载格式，拖拽Torrent文件，自动识别迅雷，flashget，QQ旋风 ，磁力地址等转换")},
            {"分组框1", "QGroupBox", window, {3, 254, 741, 144}, {}},
            {"标签1", "QLabel", group, {24, 13, 70, 24}, QStringLiteral("原始地址")},
            {"原始地址编辑框", "QLineEdit", group, {104, 13, 540, 24}, {}},
            {"按钮9", "QPushButton", group, {652, 13, 80, 24}, copy},
            {"标签2", "QLabel", group, {24, 45, 70, 24}, QStringLiteral("迅雷地址")},
            {"迅雷地址编辑框", "QLineEdit", group, {104, 45, 540, 24}, {}},
            {"按钮6", "QPushButton", group, {652, 45, 80, 24}, copy},
            {"标签3", "QLabel", group, {24, 77, 70, 24}, QStringLiteral("flashget地址")},
            {"flashget编辑框", "QLineEdit", group, {104, 77, 540, 24}, {}},
            {"按钮7", "QPushButton", window, {656, 334, 80, 24}, copy},
            {"标签4", "QLabel", group, {24, 109, 70, 24}, QStringLiteral("QQ旋风地址")},
            {"旋风地址编辑框", "QLineEdit", group, {104, 109, 540, 24}, {}},
            {"按钮8", "QPushButton", window, {656, 364, 80, 24}, copy},
            {"地址转换2", "QPushButton", window, {107, 405, 80, 24}, QStringLiteral("地址转换")},
            {"清空地址", "QPushButton", window, {252, 405, 104, 24}, QStringLiteral("清空地址")},
            {"迅雷下载", "QPushButton", window, {397, 405, 104, 24}, QStringLiteral("迅雷下载")},
            {"快车下载", "QPushButton", window, {544, 405, 104, 24}, QStringLiteral("快车下载")},
            {"标签7", "QLabel", window, {7, 445, 96, 16}, QStringLiteral("转换后的磁力链：")},
            {"编辑框2", "QLineEdit", window, {109, 443, 444, 24}, QStringLiteral("鼠标拖拽Torrent文件到本窗体")},
            {"按钮4", "QPushButton", window, {568, 437, 80, 32}, QStringLiteral("打开种子文件")},
            {"按钮5", "QPushButton", window, {656, 436, 80, 32}, copy},
            {"超级列表框3", "QTreeWidget", window, {3, 475, 741, 61}, {}},
        };
        for (const Row& row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.kind) << row.parent << row.geometry << row.caption << row.visible;
    }
    void layout()
    {
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, visible);

        // A child reports isVisible() as false until its window is shown, so the visible column
        // can be checked only after this.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        const auto found = window->findChildren<QWidget*>(name);
        // One match exactly: a missing control and a name used twice both fail here.
        QCOMPARE(found.size(), 1);
        QWidget* control = found.first();
        // className() names the object's actual class, which tells a LinkLabel from a plain QLabel
        // where a cast would accept both.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        // A parent text other than "window" is taken as the conversion group, the one container in
        // the table.
        QWidget* expectedParent = parent == QStringLiteral("window") ? window->centralWidget() : window->conversionGroup;
        QCOMPARE(control->parentWidget(), expectedParent);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(captionOf(control), caption);
        QCOMPARE(control->isVisible(), visible);
        QVERIFY(control->isEnabled());
    }

    // These two have no place in the client area, so they are absent from the layout table. They
    // are children of the main window itself, not of its central widget, and go away with it.
    void controlsWithoutPresenceBelongToWindow()
    {
        auto* dialog = window->findChild<gui::CommonDialog*>(QStringLiteral("通用对话框1"));
        auto* drop = window->findChild<gui::DropTarget*>(QStringLiteral("拖放对象1"));
        QVERIFY(dialog);
        QVERIFY(drop);
        QCOMPARE(dialog->parent(), window.get());
        QCOMPARE(drop->parent(), window.get());
        QCOMPARE(dialog, window->fileDialog);
        QCOMPARE(drop, window->dropTarget);
    }

    void fonts()
    {
        QFont keyword = window->keywordLabel->font();
        QVERIFY(keyword.bold());
        // Sizes are in pixels, not points, so the text fits the fixed geometry whatever the screen
        // resolution.
        QCOMPARE(keyword.pixelSize(), 16);
        QCOMPARE(window->magnetEdit->font().pixelSize(), 14);
        for (QTreeWidget* list : {window->resultsList, window->playList}) {
            const QFont font = list->font();
            // families() gives what was asked for, not the font the system found. value(0) yields
            // an empty string if the list is empty, so the comparison fails without reading out of
            // range.
            QCOMPARE(font.families().value(0), QStringLiteral("宋体"));
            QCOMPARE(font.pixelSize(), 12);
            QCOMPARE(font.weight(), QFont::Normal);
            // Whatever font stands in for 宋体 draws Chinese.
            QVERIFY(QFontMetrics(font).inFont(QChar(u'播')));
        }
    }

    void listColumns_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("alignments");
        // Stored as int because the column holds QList<int>; the header's value is masked and
        // converted the same way before the comparison.
        const int left = Qt::AlignLeft, right = Qt::AlignRight;
        QTest::newRow("results") << QStringLiteral("超级列表框2")
                                 << QStringList{QStringLiteral("地址"), QStringLiteral("ID"), QStringLiteral("文件名"), QStringLiteral("大小")}
                                 << QList<int>{0, 30, 640, 70} << QList<int>{left, right, left, right};
        QTest::newRow("play list") << QStringLiteral("超级列表框3") << QStringList{QStringLiteral("播放地址(双击地址即可播放)")}
                                   << QList<int>{700} << QList<int>{left};
    }
    void listColumns()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, headers);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, alignments);
        auto* view = window->findChild<QTreeWidget*>(list);
        QVERIFY(view);
        // Without root decoration there is no indent for an expand arrow, so the tree widget looks
        // like a flat list.
        QVERIFY(!view->rootIsDecorated());
        QVERIFY(!view->isHeaderHidden());
        QCOMPARE(view->columnCount(), headers.size());
        for (int column = 0; column < headers.size(); ++column) {
            QCOMPARE(view->headerItem()->text(column), headers[column]);
            QCOMPARE(view->header()->sectionSize(column), widths[column]);
            // The mask leaves the horizontal part only, so a vertical flag on the header item does
            // not matter.
            QCOMPARE(int(view->headerItem()->textAlignment(column) & Qt::AlignHorizontal_Mask), alignments[column]);
        }
    }

    void hiddenAddressColumnKeepsItsText()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        addRows(window->resultsList, {{QStringLiteral("ed2k://|file|a.avi|1|A|/"), QStringLiteral("1"), QStringLiteral("a.avi"), QStringLiteral("1 MB")}});
        QTreeWidgetItem* row = window->resultsList->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("ed2k://|file|a.avi|1|A|/"));
        QCOMPARE(window->resultsList->columnWidth(0), 0);
        // The column is squeezed to width 0 and not hidden as a section. Both keep the text in the
        // item, but the test fixes the first way.
        QVERIFY(!window->resultsList->header()->isSectionHidden(0));
    }

    // The window has five menus; "管理" and "地址" are pop-up menus for the lists and must not appear
    // in the bar.
    void menuBarShowsExactlyThreeMenus()
    {
        QCOMPARE(menuTexts(window->menuBar()->actions()),
                 (QStringList{QStringLiteral("极品资源"), QStringLiteral("离线高速"), QStringLiteral("关于")}));
    }

    // inBar separates the menus of the menu bar from the two that open only on a right-click in a
    // list.
    void menuItems_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("inBar");
        QTest::newRow("管理") << QStringLiteral("管理") << QStringList{QStringLiteral("复制地址"), QStringLiteral("点击播放")} << false;
        QTest::newRow("地址") << QStringLiteral("地址")
                            << QStringList{QStringLiteral("复制迅雷下载地址"), QStringLiteral("点击播放本文件")} << false;
        QTest::newRow("极品资源") << QStringLiteral("极品资源")
                              << QStringList{QStringLiteral("Corvel工作室资料包"), QStringLiteral("妖妖九网盘下载"), QStringLiteral("云盘地址下载"),
                                             QStringLiteral("威盘地址下载"), QStringLiteral("城通地址下载")}
                              << true;
        QTest::newRow("离线高速") << QStringLiteral("离线高速")
                              << QStringList{QStringLiteral("迅雷登录"), QStringLiteral("离线下载"), QStringLiteral("迅雷高速"), QStringLiteral("在线点播")}
                              << true;
        QTest::newRow("关于") << QStringLiteral("关于")
                            << QStringList{QStringLiteral("关于程序"), QStringLiteral("更新地址"), QStringLiteral("网盘更新"), QStringLiteral("作者博客")}
                            << true;
    }
    void menuItems()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        QFETCH(bool, inBar);
        auto* found = window->findChild<QMenu*>(menu);
        QVERIFY(found);
        QCOMPARE(found->title(), menu);
        QCOMPARE(menuTexts(found->actions()), items);
        // Every item is a plain command: not checkable, enabled, without shortcut or submenu. An
        // item that needs one of these has to be exempted here.
        for (const QAction* action : found->actions()) {
            QVERIFY(!action->isCheckable());
            QVERIFY(action->isEnabled());
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(!action->menu());
        }
        // A menu sits in the bar through its menuAction(), so that action is looked for; comparing
        // titles could match a different entry.
        QCOMPARE(window->menuBar()->actions().contains(found->menuAction()), inBar);
    }

    void itemRightClickPopsUpListMenu_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("menu");
        QTest::newRow("play list") << QStringLiteral("超级列表框3") << QStringLiteral("管理");
        QTest::newRow("results list") << QStringLiteral("超级列表框2") << QStringLiteral("地址");
    }
    void itemRightClickPopsUpListMenu()
    {
        QFETCH(QString, list);
        QFETCH(QString, menu);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* view = window->findChild<QTreeWidget*>(list);
        auto* popUp = window->findChild<QMenu*>(menu);
        // One filler cell per column, so the same code serves the list with four columns and the
        // one with a single column.
        QStringList cells(view->columnCount(), QStringLiteral("x"));
        addRows(view, {cells});

        // Below the last row: no item, no menu.
        emit view->customContextMenuRequested(QPoint(5, view->viewport()->height() - 2));
        QVERIFY(!popUp->isVisible());

        const QPoint onItem = view->visualItemRect(view->topLevelItem(0)).center();
        emit view->customContextMenuRequested(onItem);
        // Polls while events run, so the test passes whether the menu appears at once or a little
        // later.
        QTRY_VERIFY(popUp->isVisible());
        // The expected menu is closed first, so the loop can ask the same of every menu: one still
        // visible was opened by mistake.
        popUp->hide();
        for (QMenu* other : window->findChildren<QMenu*>())
            QVERIFY(!other->isVisible());
    }

    // The tag is the item's visible text, the first column the object name of its action. Both are
    // checked, so swapping the texts of two items fails even if the addresses stay right.
    void menuItemsOpenPages_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("url");
        QTest::newRow("Corvel工作室资料包") << QStringLiteral("resourcePackAction") << page(settings::resourcePackPage);
        QTest::newRow("妖妖九网盘下载") << QStringLiteral("disk119SpaceAction") << page(settings::disk119SpacePage);
        QTest::newRow("云盘地址下载") << QStringLiteral("yunfileFolderAction") << page(settings::yunfileFolderPage);
        QTest::newRow("威盘地址下载") << QStringLiteral("vdiskAction") << page(settings::vdiskPage);
        QTest::newRow("城通地址下载") << QStringLiteral("ctdiskAction") << page(settings::ctdiskPage);
        QTest::newRow("迅雷高速") << QStringLiteral("thunderHighSpeedAction") << page(settings::disk119FilePage);
        QTest::newRow("更新地址") << QStringLiteral("updateAddressAction") << page(settings::blogPostPage);
        QTest::newRow("网盘更新") << QStringLiteral("netDiskUpdateAction") << page(settings::netDiskHomePage);
        QTest::newRow("作者博客") << QStringLiteral("authorBlogAction") << page(settings::authorSpacePage);
    }
    void menuItemsOpenPages()
    {
        QFETCH(QString, action);
        QFETCH(QString, url);
        auto* item = window->findChild<QAction*>(action);
        QVERIFY(item);
        QCOMPARE(item->text(), QString::fromUtf8(QTest::currentDataTag()));
        item->trigger();
        // The whole list is compared, so the item must open its page once and nothing else.
        QCOMPARE(desktop->openedUrls, QStringList{url});
    }

    void everyCloseOpensTheTwoPagesInOrder()
    {
        // The order matters: the resource pack page first, then the blog post page.
        const QStringList pages{page(settings::resourcePackPage), page(settings::blogPostPage)};
        QSignalSpy closed(window.get(), &MainWindow::closed);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->close());
        QCOMPARE(desktop->openedUrls, pages);
        QCOMPARE(closed.size(), 1);
        // The window has to survive being closed, because it is held by a unique_ptr and shown
        // again here. The second close adds the same two pages, which makes four addresses in the
        // list.
        window->show();
        QVERIFY(window->close());
        QCOMPARE(desktop->openedUrls, pages + pages);
    }

    void aboutWindowIsModal()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        bool aboutWasModal = false;
        bool mainWindowBlocked = false;
        // Triggering the action blocks until the about window is closed, so this is queued first
        // and runs in that window's own event loop.
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // The cast gives null for another window or for none at all, and the title is then not
            // read.
            aboutWasModal = qobject_cast<gui::AboutWindow*>(modal) && modal->windowTitle() == QStringLiteral("关于");
            mainWindowBlocked = mainWindowRefusesInput();
            // Closing the modal window lets trigger() return; without it the test would hang.
            if (modal)
                modal->close();
        });
        window->aboutProgramAction->trigger();
        // Back here only after the about window has been closed.
        QVERIFY(aboutWasModal);
        QVERIFY(mainWindowBlocked);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void aboutWindowContent()
    {
        gui::AboutWindow about;
        QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
        QCOMPARE(about.size(), QSize(380, 176));
        QCOMPARE(about.noticeLabel->geometry(), QRect(8, 0, 360, 224));
        QCOMPARE(about.siteLink->geometry(), QRect(120, 80, 216, 16));
        // The link shows no text of its own. It is a clickable area lying within the rectangle of
        // the notice label, over text that the label draws.
        QVERIFY(about.siteLink->text().isEmpty());
        const QString notice = about.noticeLabel->text();
        for (const char* line : {settings::aboutSiteLine, settings::aboutGroupsLine, settings::aboutContactLine})
            QVERIFY(notice.contains(QString::fromUtf8(line)));

        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // The right button goes first, so the list must still be empty before the left click adds
        // its one address.
        QTest::mouseClick(about.siteLink, Qt::RightButton);
        QVERIFY(desktop->openedUrls.isEmpty());
        QTest::mouseClick(about.siteLink, Qt::LeftButton);
        QCOMPARE(desktop->openedUrls, QStringList{page(settings::netDiskHomePage)});
    }

    void linkLabelIsALinkForAssistiveTechnology()
    {
        gui::AboutWindow about;
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(about.siteLink);
        QVERIFY(link);
        QCOMPARE(link->role(), QAccessible::Link);
        // The label's visible text is empty, so a screen reader would have nothing to announce
        // unless a name is given separately.
        QVERIFY(!link->text(QAccessible::Name).isEmpty());
        QAccessibleActionInterface* actions = link->actionInterface();
        QVERIFY(actions);
        // Presses the link through the accessibility interface, with no mouse and without showing
        // the window. It must open the same page as a left click.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(desktop->openedUrls, QStringList{page(settings::netDiskHomePage)});

        // The main window's keyword label opens nothing, so it is plain text.
        QAccessibleInterface* keyword = QAccessible::queryAccessibleInterface(window->keywordLabel);
        QCOMPARE(keyword->role(), QAccessible::StaticText);
        QCOMPARE(keyword->text(QAccessible::Name), QStringLiteral("关键字"));
    }

    void everyControlHasAnAccessibleName()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The search is recursive by default, so controls inside the group box are included.
        const QList<QWidget*> controls = window->centralWidget()->findChildren<QWidget*>();
        int named = 0;
        for (QWidget* control : controls) {
            if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_")))
                continue; // the toolkit's own parts of a control (viewport, scroll bars)
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(accessible, qPrintable(control->objectName()));
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
            ++named;
        }
        // Equal to the number of rows in the layout table, hidden boxes included. A new named
        // control needs a row there and a higher count here.
        QCOMPARE(named, 34);
        // Edit boxes have no caption, so these two are expected to carry the text of the label
        // that describes them.
        QCOMPARE(QAccessible::queryAccessibleInterface(window->addressEdit)->text(QAccessible::Name), QStringLiteral("需要转换的地址"));
        QCOMPARE(QAccessible::queryAccessibleInterface(window->keywordEdit)->text(QAccessible::Name), QStringLiteral("关键字"));
    }

    void listViewsExposeRowsAndColumns()
    {
        addRows(window->resultsList, {{QStringLiteral("ed2k://a"), QStringLiteral("1"), QStringLiteral("甲.avi"), QStringLiteral("1 MB")},
                                      {QStringLiteral("ed2k://b"), QStringLiteral("2"), QStringLiteral("乙.avi"), QStringLiteral("2 MB")}});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->resultsList);
        QVERIFY(list);
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->rowCount(), 2);
        // Rows and columns count from 0, so this is the file name in the second row. rowCount() is
        // 2, so the header is not one of the table's rows.
        QAccessibleInterface* cell = table->cellAt(1, 2);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("乙.avi"));
    }

    void dropTargetReportsEveryLocalFileInOrderOnceEnabled()
    {
        QSignalSpy dropped(window->dropTarget, &gui::DropTarget::fileDropped);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Plays a drag entering and being dropped, and returns whether the drop was accepted. The
        // events only point to the data, which is fine because sendEvent returns after they have
        // been handled.
        const auto drop = [](QWidget* on) {
            QMimeData data;
            // The web address between the two files must be left out without disturbing the order
            // of the others.
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/一.torrent")), QUrl(QStringLiteral("http://127.0.0.1/x.torrent")),
                          QUrl::fromLocalFile(QStringLiteral("/tmp/two.torrent"))});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(on, &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(on, &drop);
            return drop.isAccepted();
        };
        // Registering and switching on are separate steps, and a drop between them must report
        // nothing.
        window->dropTarget->registerOn(window.get());
        drop(window.get());
        QCOMPARE(dropped.size(), 0); // registered, not yet switched on

        window->dropTarget->setEnabled(true);
        QVERIFY(window->acceptDrops());
        QVERIFY(drop(window.get()));
        QVERIFY(drop(window->addressEdit)); // also over a control that takes text drops
        // Two drops with two local files each make 4 signals. expected[i % 2] checks that both
        // drops gave the files in the same order.
        QCOMPARE(dropped.size(), 4);
        const QStringList expected{QStringLiteral("/tmp/一.torrent"), QStringLiteral("/tmp/two.torrent")};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(dropped[i].value(0).toString(), expected[i % 2]);
        // The file's address is never inserted as text; addressEdit holds only what the torrent
        // handler published from the magnet box.
        QCOMPARE(window->addressEdit->text(), window->magnetEdit->text());
        QVERIFY(!window->addressEdit->text().contains(QStringLiteral("/tmp/")));
    }

    void commonDialogAsksTheDesktop()
    {
        // A single answer is queued, so the first call gets it and the second finds none left and
        // returns an empty string, as after a cancelled dialog.
        desktop->nextFileNames = {QStringLiteral("/tmp/a.torrent")};
        QCOMPARE(window->fileDialog->openFile(QStringLiteral("种子文件(*.torrent)|*.torrent")), QStringLiteral("/tmp/a.torrent"));
        QCOMPARE(window->fileDialog->fileName(), QStringLiteral("/tmp/a.torrent"));
        QCOMPARE(window->fileDialog->openFile(), QString());
        // The second call passed no filter, yet the same one was recorded twice: the dialog keeps
        // its last filter.
        QCOMPARE(desktop->fileDialogFilters, (QStringList(2, QStringLiteral("种子文件(*.torrent)|*.torrent"))));
    }

private:
    // True when the main window would refuse input now.
    bool mainWindowRefusesInput() const
    {
        // Judged from the application's active modal widget: the main window is blocked if there
        // is one and it is another window.
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != window.get() && modal->isModal();
    }

    // Declared before the window, so it would also be destroyed after it if cleanup had not
    // already dropped both.
    std::unique_ptr<test::RecordingDesktop> desktop;
    std::unique_ptr<MainWindow> window;
};

// Creates the QApplication that widgets need and runs the slots. The moc output follows because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
