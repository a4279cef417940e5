#include "gui/shell/searchwiring.h"

#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

namespace zentrap::gui {
namespace {

search::RegexHelper& regexHelper()
{
    std::unique_ptr<search::RegexHelper>& regex = processObjects().regex;
    // Start-up creates it; a window made without start-up (tools, tests) gets one on first use.
    if (!regex)
        regex = std::make_unique<search::RegexHelper>();
    return *regex;
}

} // namespace

SearchControls searchControls(MainWindow& window)
{
    SearchControls controls;
    controls.编辑框1 = window.编辑框1;
    controls.按钮1 = window.按钮1;
    controls.按钮2 = window.按钮2;
    controls.按钮3 = window.按钮3;
    controls.超级列表框2 = window.超级列表框2;
    controls.超级列表框3 = window.超级列表框3;
    controls.地址编辑框 = window.地址编辑框;
    controls.resultActions = {window.copyThunderAddressAction, window.playResultAction};
    controls.regex = regexHelper;
    controls.convertAddress = [&window] { window.convertAddress(); };
    controls.showVodWindow = [&window] { window.showVodWindow(); };
    return controls;
}

void wireSearch(MainWindow& window)
{
    SearchForm& search = window.search();
    QObject::connect(window.按钮1, &QPushButton::clicked, &window, [&search] { search.startSearch(); });
    QObject::connect(window.按钮2, &QPushButton::clicked, &window, [&search] { search.previousPage(); });
    QObject::connect(window.按钮3, &QPushButton::clicked, &window, [&search] { search.nextPage(); });
    QObject::connect(window.超级列表框2, &QTreeWidget::itemDoubleClicked, &window, [&search] { search.openResult(); });
    QObject::connect(window.copyThunderAddressAction, &QAction::triggered, &window, [&search] { search.openResult(); });
    QObject::connect(window.playResultAction, &QAction::triggered, &window, [&search] { search.playResult(); });
    QObject::connect(window.超级列表框3, &QTreeWidget::itemDoubleClicked, &window, [&search] { search.playListItem(); });
    QObject::connect(&window, &MainWindow::closed, &window, [&search] { search.abandonLoad(); });
}

} // namespace zentrap::gui
