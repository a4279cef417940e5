#pragma once
// The main window: the keyword search with its results list, the link converter, the torrent
// box with the play list, the menu bar and the two pop-up menus of the lists.
//
// Every control is a public member whose object name is the member name, so the subsystems
// reach them as `window.地址编辑框` and tests as findChild<QLineEdit*>("地址编辑框").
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

    // The hint that 编辑框2 holds until a magnet link replaces it.
    static QString magnetBoxHint();

    // --- controls, top to bottom
    LinkLabel* 透明标签1;
    QLineEdit* 编辑框1;
    QPushButton* 按钮1;
    QPushButton* 按钮2;
    QPushButton* 按钮3;
    QTreeWidget* 超级列表框2; // the results list
    QLabel* 标签5;
    QLineEdit* 地址编辑框;
    QPushButton* 地址转换1;
    QLineEdit* 编辑框3; // hidden: the published version text
    QLineEdit* 编辑框4; // hidden: the local version text
    QLabel* 标签6;
    QGroupBox* 分组框1;
    QLabel* 标签1;
    QLineEdit* 原始地址编辑框;
    QPushButton* 按钮9;
    QLabel* 标签2;
    QLineEdit* 迅雷地址编辑框;
    QPushButton* 按钮6;
    QLabel* 标签3;
    QLineEdit* flashget编辑框;
    QPushButton* 按钮7;
    QLabel* 标签4;
    QLineEdit* 旋风地址编辑框;
    QPushButton* 按钮8;
    QPushButton* 地址转换2;
    QPushButton* 清空地址;
    QPushButton* 迅雷下载;
    QPushButton* 快车下载;
    QLabel* 标签7;
    QLineEdit* 编辑框2; // the magnet link box
    QPushButton* 按钮4;
    QPushButton* 按钮5;
    QTreeWidget* 超级列表框3; // the play list
    CommonDialog* 通用对话框1;
    DropTarget* 拖放对象1;

    // --- menus: the two pop-up menus (not in the bar) and the three menus of the bar
    QMenu* 管理; // pop-up of the play list
    QAction* copyPlayAddressAction; // "复制地址"
    QAction* playPlayListItemAction; // "点击播放"
    QMenu* 地址; // pop-up of the results list
    QAction* copyThunderAddressAction; // "复制迅雷下载地址"
    QAction* playResultAction; // "点击播放本文件"
    QMenu* 极品资源;
    QAction* resourcePackAction; // "Corvel工作室资料包"
    QAction* disk119SpaceAction; // "妖妖九网盘下载"
    QAction* yunfileFolderAction; // "云盘地址下载"
    QAction* vdiskAction; // "威盘地址下载"
    QAction* ctdiskAction; // "城通地址下载"
    QMenu* 离线高速;
    QAction* thunderLoginAction; // "迅雷登录"
    QAction* offlineDownloadAction; // "离线下载"
    QAction* thunderHighSpeedAction; // "迅雷高速"
    QAction* onlineVodAction; // "在线点播"
    QMenu* 关于;
    QAction* aboutProgramAction; // "关于程序"
    QAction* updateAddressAction; // "更新地址"
    QAction* netDiskUpdateAction; // "网盘更新"
    QAction* authorBlogAction; // "作者博客"

    ConverterForm& converter() { return *m_converter; }
    // The login, VOD and offline-task windows this window opens.
    AccountWindows& accountWindows() { return *m_accountWindows; }
    SearchForm& search() { return *m_search; }

public slots:
    // Converts what 地址编辑框 holds; the torrent and result features call it after writing
    // a link into 地址编辑框.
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
