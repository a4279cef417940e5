#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/startup.h"
#include "platform/commondialog.h"
#include "platform/desktop.h"
#include "platform/droptarget.h"
#include "platform/linklabel.h"

#include <zentrap/settings.h>

#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

#include <string_view>
#include <type_traits>

// Creates the control `member` of the given kind on `parent` at a fixed client position; its
// object name is the member's name.
#define ZENTRAP_CONTROL(member, Kind, parent, x, y, width, height) \
    member = place<Kind>((parent), QStringLiteral(#member), QRect((x), (y), (width), (height)))

namespace zentrap::app {
namespace {

// Edit boxes take long pastes whole (the toolkit's default cuts them at 32767 characters).
constexpr int kEditBoxMaxLength = 16 * 1024 * 1024;

template <typename Kind>
Kind* place(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* control = new Kind(parent);
    control->setObjectName(name);
    control->setGeometry(geometry);
    if constexpr (std::is_base_of_v<QLineEdit, Kind>)
        control->setMaxLength(kEditBoxMaxLength);
    return control;
}

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

QFont listViewFont()
{
    QFont font;
    // 宋体 where it is installed, otherwise a CJK font that is.
    font.setFamilies({text("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")});
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

struct Column {
    std::string_view header;
    int width;
    Qt::Alignment alignment;
};

void setUpReportView(QTreeWidget* list, std::initializer_list<Column> columns)
{
    list->setFont(listViewFont());
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionsMovable(false);
    list->setColumnCount(int(columns.size()));
    int index = 0;
    for (const Column& column : columns) {
        list->headerItem()->setText(index, text(column.header));
        list->headerItem()->setTextAlignment(index, column.alignment | Qt::AlignVCenter);
        header->resizeSection(index, column.width);
        ++index;
    }
}

QAction* addItem(QMenu* menu, std::string_view caption, const char* name)
{
    QAction* action = menu->addAction(text(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void openPageOn(QAction* action, const char* page)
{
    const QString url = QString::fromUtf8(page);
    QObject::connect(action, &QAction::triggered, action, [url] { openPage(url); });
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("Zentrap"));
    resize(754, 590);
    // The fixed layout is measured for 12-pixel text; larger default fonts would cut captions.
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);
    buildControls();
    buildMenus();
    describeForAssistiveTechnology();
    converter_ = std::make_unique<ConverterForm>(ConverterControls{
        this, 地址编辑框, 原始地址编辑框, 迅雷地址编辑框, flashget编辑框, 旋风地址编辑框, 超级列表框3});
    wireEvents();
}

MainWindow::~MainWindow() = default;

QString MainWindow::magnetBoxHint() { return text("鼠标拖拽Torrent文件到本窗体"); }

void MainWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("客户区"));
    setCentralWidget(client);

    ZENTRAP_CONTROL(透明标签1, platform::LinkLabel, client, 10, 2, 56, 24);
    透明标签1->setText(text("关键字"));
    QFont keywordFont = 透明标签1->font();
    keywordFont.setPixelSize(16);
    keywordFont.setBold(true);
    透明标签1->setFont(keywordFont);
    ZENTRAP_CONTROL(编辑框1, QLineEdit, client, 80, 6, 352, 24);
    ZENTRAP_CONTROL(按钮1, QPushButton, client, 448, 2, 80, 32);
    按钮1->setText(text("搜索"));
    ZENTRAP_CONTROL(按钮2, QPushButton, client, 560, 2, 80, 32);
    按钮2->setText(text("上一页"));
    ZENTRAP_CONTROL(按钮3, QPushButton, client, 656, 2, 80, 32);
    按钮3->setText(text("下一页"));

    ZENTRAP_CONTROL(超级列表框2, QTreeWidget, client, 3, 38, 741, 168);
    setUpReportView(超级列表框2, {{"地址", 0, Qt::AlignLeft},
                                  {"ID", 30, Qt::AlignRight},
                                  {"文件名", 640, Qt::AlignLeft},
                                  {"大小", 70, Qt::AlignRight}});

    ZENTRAP_CONTROL(标签5, QLabel, client, 11, 212, 83, 18);
    标签5->setText(text("需要转换的地址"));
    ZENTRAP_CONTROL(地址编辑框, QLineEdit, client, 107, 209, 540, 24);
    ZENTRAP_CONTROL(地址转换1, QPushButton, client, 655, 209, 80, 24);
    地址转换1->setText(text("地址转换"));
    ZENTRAP_CONTROL(编辑框3, QLineEdit, client, 8, 232, 48, 20);
    编辑框3->hide();
    ZENTRAP_CONTROL(编辑框4, QLineEdit, client, 62, 232, 48, 20);
    编辑框4->setText(QStringLiteral("1"));
    编辑框4->hide();
    ZENTRAP_CONTROL(标签6, QLabel, client, 130, 234, 488, 18);
    标签6->setText(text("支持主流下载格式，拖拽Torrent文件，自动识别迅雷，flashget，QQ旋风 ，磁力地址等转换"));

    ZENTRAP_CONTROL(分组框1, QGroupBox, client, 3, 254, 741, 144);
    ZENTRAP_CONTROL(标签1, QLabel, 分组框1, 24, 13, 70, 24);
    标签1->setText(text("原始地址"));
    ZENTRAP_CONTROL(原始地址编辑框, QLineEdit, 分组框1, 104, 13, 540, 24);
    ZENTRAP_CONTROL(按钮9, QPushButton, 分组框1, 652, 13, 80, 24);
    ZENTRAP_CONTROL(标签2, QLabel, 分组框1, 24, 45, 70, 24);
    标签2->setText(text("迅雷地址"));
    ZENTRAP_CONTROL(迅雷地址编辑框, QLineEdit, 分组框1, 104, 45, 540, 24);
    ZENTRAP_CONTROL(按钮6, QPushButton, 分组框1, 652, 45, 80, 24);
    ZENTRAP_CONTROL(标签3, QLabel, 分组框1, 24, 77, 70, 24);
    标签3->setText(text("flashget地址"));
    ZENTRAP_CONTROL(flashget编辑框, QLineEdit, 分组框1, 104, 77, 540, 24);
    ZENTRAP_CONTROL(标签4, QLabel, 分组框1, 24, 109, 70, 24);
    标签4->setText(text("QQ旋风地址"));
    ZENTRAP_CONTROL(旋风地址编辑框, QLineEdit, 分组框1, 104, 109, 540, 24);
    // These two copy buttons belong to the window, not to the group box.
    ZENTRAP_CONTROL(按钮7, QPushButton, client, 656, 334, 80, 24);
    ZENTRAP_CONTROL(按钮8, QPushButton, client, 656, 364, 80, 24);

    ZENTRAP_CONTROL(地址转换2, QPushButton, client, 107, 405, 80, 24);
    地址转换2->setText(text("地址转换"));
    ZENTRAP_CONTROL(清空地址, QPushButton, client, 252, 405, 104, 24);
    清空地址->setText(text("清空地址"));
    ZENTRAP_CONTROL(迅雷下载, QPushButton, client, 397, 405, 104, 24);
    迅雷下载->setText(text("迅雷下载"));
    ZENTRAP_CONTROL(快车下载, QPushButton, client, 544, 405, 104, 24);
    快车下载->setText(text("快车下载"));

    ZENTRAP_CONTROL(标签7, QLabel, client, 7, 445, 96, 16);
    标签7->setText(text("转换后的磁力链："));
    ZENTRAP_CONTROL(编辑框2, QLineEdit, client, 109, 443, 444, 24);
    编辑框2->setText(magnetBoxHint());
    QFont magnetFont = 编辑框2->font();
    magnetFont.setPixelSize(14);
    编辑框2->setFont(magnetFont);
    ZENTRAP_CONTROL(按钮4, QPushButton, client, 568, 437, 80, 32);
    按钮4->setText(text("打开种子文件"));
    ZENTRAP_CONTROL(按钮5, QPushButton, client, 656, 436, 80, 32);

    for (QPushButton* copyButton : {按钮9, 按钮6, 按钮7, 按钮8, 按钮5})
        copyButton->setText(text("复制地址"));

    ZENTRAP_CONTROL(超级列表框3, QTreeWidget, client, 3, 475, 741, 61);
    setUpReportView(超级列表框3, {{"播放地址(双击地址即可播放)", 700, Qt::AlignLeft}});

    通用对话框1 = new platform::CommonDialog(this);
    通用对话框1->setObjectName(QStringLiteral("通用对话框1"));
    拖放对象1 = new platform::DropTarget(this);
    拖放对象1->setObjectName(QStringLiteral("拖放对象1"));
}

void MainWindow::buildMenus()
{
    // Pop-up menus: top-level menus of the window that the bar does not show.
    管理 = new QMenu(text("管理"), this);
    管理->setObjectName(QStringLiteral("管理"));
    copyPlayAddressAction = addItem(管理, "复制地址", "copyPlayAddressAction");
    playPlayListItemAction = addItem(管理, "点击播放", "playPlayListItemAction");

    地址 = new QMenu(text("地址"), this);
    地址->setObjectName(QStringLiteral("地址"));
    copyThunderAddressAction = addItem(地址, "复制迅雷下载地址", "copyThunderAddressAction");
    playResultAction = addItem(地址, "点击播放本文件", "playResultAction");

    QMenuBar* bar = menuBar();
    极品资源 = bar->addMenu(text("极品资源"));
    极品资源->setObjectName(QStringLiteral("极品资源"));
    resourcePackAction = addItem(极品资源, "Corvel工作室资料包", "resourcePackAction");
    disk119SpaceAction = addItem(极品资源, "妖妖九网盘下载", "disk119SpaceAction");
    yunfileFolderAction = addItem(极品资源, "云盘地址下载", "yunfileFolderAction");
    vdiskAction = addItem(极品资源, "威盘地址下载", "vdiskAction");
    ctdiskAction = addItem(极品资源, "城通地址下载", "ctdiskAction");

    离线高速 = bar->addMenu(text("离线高速"));
    离线高速->setObjectName(QStringLiteral("离线高速"));
    thunderLoginAction = addItem(离线高速, "迅雷登录", "thunderLoginAction");
    offlineDownloadAction = addItem(离线高速, "离线下载", "offlineDownloadAction");
    thunderHighSpeedAction = addItem(离线高速, "迅雷高速", "thunderHighSpeedAction");
    onlineVodAction = addItem(离线高速, "在线点播", "onlineVodAction");

    关于 = bar->addMenu(text("关于"));
    关于->setObjectName(QStringLiteral("关于"));
    aboutProgramAction = addItem(关于, "关于程序", "aboutProgramAction");
    updateAddressAction = addItem(关于, "更新地址", "updateAddressAction");
    netDiskUpdateAction = addItem(关于, "网盘更新", "netDiskUpdateAction");
    authorBlogAction = addItem(关于, "作者博客", "authorBlogAction");
}

void MainWindow::describeForAssistiveTechnology()
{
    // Edit boxes are named by the label beside them, as a screen reader announces them.
    透明标签1->setBuddy(编辑框1);
    标签5->setBuddy(地址编辑框);
    标签1->setBuddy(原始地址编辑框);
    标签2->setBuddy(迅雷地址编辑框);
    标签3->setBuddy(flashget编辑框);
    标签4->setBuddy(旋风地址编辑框);
    标签7->setBuddy(编辑框2);
    编辑框3->setAccessibleName(text("发布版本"));
    编辑框4->setAccessibleName(text("本地版本"));
    超级列表框2->setAccessibleName(text("搜索结果"));
    超级列表框3->setAccessibleName(text("播放列表"));
    分组框1->setAccessibleName(text("转换结果"));
    // Five buttons share one caption; the description tells which box each one copies.
    按钮9->setAccessibleDescription(text("复制原始地址"));
    按钮6->setAccessibleDescription(text("复制迅雷地址"));
    按钮7->setAccessibleDescription(text("复制flashget地址"));
    按钮8->setAccessibleDescription(text("复制QQ旋风地址"));
    按钮5->setAccessibleDescription(text("复制磁力链"));
}

void MainWindow::wireEvents()
{
    connect(地址转换1, &QPushButton::clicked, this, &MainWindow::convertAddress);
    connect(地址转换2, &QPushButton::clicked, this, &MainWindow::convertAddress);
    connect(清空地址, &QPushButton::clicked, this, [this] { converter_->clearAddresses(); });
    const std::pair<QPushButton*, QLineEdit*> copies[] = {
        {按钮9, 原始地址编辑框}, {按钮6, 迅雷地址编辑框}, {按钮7, flashget编辑框}, {按钮8, 旋风地址编辑框}, {按钮5, 编辑框2}};
    for (const auto& [button, box] : copies)
        connect(button, &QPushButton::clicked, box, [box] { ConverterForm::copyBoxToClipboard(box); });
    connect(copyPlayAddressAction, &QAction::triggered, this, [this] { converter_->copyPlayListItem(); });

    // An item right-click pops up the list's hidden menu where the mouse is.
    const std::pair<QTreeWidget*, QMenu*> popUps[] = {{超级列表框3, 管理}, {超级列表框2, 地址}};
    for (const auto& [list, menu] : popUps) {
        connect(list, &QWidget::customContextMenuRequested, menu, [list, menu](const QPoint& at) {
            if (list->itemAt(at))
                menu->popup(QCursor::pos());
        });
    }

    openPageOn(resourcePackAction, settings::resourcePackPage);
    openPageOn(disk119SpaceAction, settings::disk119SpacePage);
    openPageOn(yunfileFolderAction, settings::yunfileFolderPage);
    openPageOn(vdiskAction, settings::vdiskPage);
    openPageOn(ctdiskAction, settings::ctdiskPage);
    openPageOn(thunderHighSpeedAction, settings::disk119FilePage);
    connect(aboutProgramAction, &QAction::triggered, this, &MainWindow::showAboutWindow);
    openPageOn(updateAddressAction, settings::blogPostPage);
    openPageOn(netDiskUpdateAction, settings::netDiskHomePage);
    openPageOn(authorBlogAction, settings::authorSpacePage);
}

void MainWindow::convertAddress() { converter_->convertAddress(); }

void MainWindow::showAboutWindow()
{
    AboutWindow about(this);
    about.exec();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    onMainWindowDestroying();
    emit closed();
}

} // namespace zentrap::app
