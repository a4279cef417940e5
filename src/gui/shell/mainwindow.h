#pragma once
// The main window: the keyword search with its results list, the link converter, the torrent
// box with the play list, the menu bar and the two pop-up menus of the lists.
//
// Every control is a public member named by its role; its object name is the one the window
// has always used (the table below), so the subsystems reach a control as `window.addressEdit`
// and tests and assistive technology as findChild<QLineEdit*>("地址编辑框").
// Positions are fixed pixels in the client area below the menu bar; nothing is laid out again
// when the window changes size.

#include "gui/codec/converterform.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace zentrap::gui {

class AccountWindows;
class CommonDialog;
class DropTarget;
class LinkLabel;
class SearchForm;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The hint that magnetEdit holds until a magnet link replaces it.
    static QString magnetBoxHint();

    // --- controls, top to bottom. Each keeps the object name the window has always given it
    // (second column): tests, accessibility and the skin find controls by that name.
    //                                    object name      role
    LinkLabel* keywordLabel;           // 透明标签1        "关键字", the label of the keyword box
    QLineEdit* keywordEdit;            // 编辑框1          the search keyword
    QPushButton* searchButton;         // 按钮1            "搜索"
    QPushButton* previousPageButton;   // 按钮2            "上一页"
    QPushButton* nextPageButton;       // 按钮3            "下一页"
    QTreeWidget* resultsList;          // 超级列表框2      the search results
    QLabel* addressLabel;              // 标签5            "需要转换的地址"
    QLineEdit* addressEdit;            // 地址编辑框       the converter's input
    QPushButton* convertButton;        // 地址转换1        "地址转换" beside the input
    QLineEdit* publishedVersionEdit;   // 编辑框3          hidden: the published version text
    QLineEdit* localVersionEdit;       // 编辑框4          hidden: the local version text
    QLabel* formatsHintLabel;          // 标签6            the line of supported formats
    QGroupBox* conversionGroup;        // 分组框1          the four converted addresses
    QLabel* originalLabel;             // 标签1            "原始地址"
    QLineEdit* originalEdit;           // 原始地址编辑框   the original address
    QPushButton* copyOriginalButton;   // 按钮9            copies the original address
    QLabel* thunderLabel;              // 标签2            "迅雷地址"
    QLineEdit* thunderEdit;            // 迅雷地址编辑框   the Thunder link
    QPushButton* copyThunderButton;    // 按钮6            copies the Thunder link
    QLabel* flashGetLabel;             // 标签3            "flashget地址"
    QLineEdit* flashGetEdit;           // flashget编辑框   the FlashGet link
    QPushButton* copyFlashGetButton;   // 按钮7            copies the FlashGet link
    QLabel* qqdlLabel;                 // 标签4            "QQ旋风地址"
    QLineEdit* qqdlEdit;               // 旋风地址编辑框   the QQ Whirlwind link
    QPushButton* copyQqdlButton;       // 按钮8            copies the QQ Whirlwind link
    QPushButton* convertBelowButton;   // 地址转换2        "地址转换" below the group
    QPushButton* clearAddressesButton; // 清空地址         "清空地址"
    QPushButton* thunderDownloadButton;  // 迅雷下载       hands the Thunder link to Thunder
    QPushButton* flashGetDownloadButton; // 快车下载       hands the FlashGet link to FlashGet
    QLabel* magnetLabel;               // 标签7            "转换后的磁力链："
    QLineEdit* magnetEdit;             // 编辑框2          the magnet link of the last torrent
    QPushButton* openTorrentButton;    // 按钮4            "打开种子文件"
    QPushButton* copyMagnetButton;     // 按钮5            copies the magnet link
    QTreeWidget* playList;             // 超级列表框3      the links of the opened hit or torrent
    CommonDialog* fileDialog;          // 通用对话框1      the file-open dialog
    DropTarget* dropTarget;            // 拖放对象1        takes torrent files dropped on the window

    // --- menus: the two pop-up menus (not in the bar) and the three menus of the bar; their
    // object names are their titles
    QMenu* playListMenu; // 管理: pop-up of the play list
    QAction* copyPlayAddressAction; // "复制地址"
    QAction* playPlayListItemAction; // "点击播放"
    QMenu* resultsMenu; // 地址: pop-up of the results list
    QAction* copyThunderAddressAction; // "复制迅雷下载地址"
    QAction* playResultAction; // "点击播放本文件"
    QMenu* resourcesMenu; // 极品资源
    QAction* resourcePackAction; // "Corvel工作室资料包"
    QAction* disk119SpaceAction; // "妖妖九网盘下载"
    QAction* yunfileFolderAction; // "云盘地址下载"
    QAction* vdiskAction; // "威盘地址下载"
    QAction* ctdiskAction; // "城通地址下载"
    QMenu* offlineMenu; // 离线高速
    QAction* thunderLoginAction; // "迅雷登录"
    QAction* offlineDownloadAction; // "离线下载"
    QAction* thunderHighSpeedAction; // "迅雷高速"
    QAction* onlineVodAction; // "在线点播"
    QMenu* aboutMenu; // 关于
    QAction* aboutProgramAction; // "关于程序"
    QAction* updateAddressAction; // "更新地址"
    QAction* netDiskUpdateAction; // "网盘更新"
    QAction* authorBlogAction; // "作者博客"

    ConverterForm& converter() { return *m_converter; }
    // The login, VOD and offline-task windows this window opens.
    AccountWindows& accountWindows() { return *m_accountWindows; }
    SearchForm& search() { return *m_search; }

public slots:
    // Converts what addressEdit holds; the torrent and result features call it after writing
    // a link into addressEdit.
    void convertAddress();
    // The about window, modally: returns when it has been closed.
    void showAboutWindow();
    // The account windows, non-modally beside this one; one already open comes to the front.
    void showLoginWindow();
    void showVodWindow();
    void showOfflineWindow();

signals:
    // The user closed the window; onMainWindowDestroying has run.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void describeForAssistiveTechnology();
    void wireEvents();

    std::unique_ptr<ConverterForm> m_converter;
    std::unique_ptr<AccountWindows> m_accountWindows;
    std::unique_ptr<SearchForm> m_search;
};

// Runs on every close of the main window: opens the resource-pack page, then the blog post.
void onMainWindowDestroying();

} // namespace zentrap::gui
