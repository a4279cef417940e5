/*
 * Joins the main window to its search form in two steps: one function gathers the window's
 * controls and callbacks into a struct, the other connects clicks, double-clicks and menu actions
 * to the form's methods. The callbacks hold references to the window and the form, not copies, so
 * both must outlive the calls. The regular-expression helper comes from the process objects.
 */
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
    // Refers to the owning pointer itself, so a helper made below is kept in the process objects
    // and exitCleanup releases it.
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
    controls.keywordEdit = window.keywordEdit;
    controls.searchButton = window.searchButton;
    controls.previousPageButton = window.previousPageButton;
    controls.nextPageButton = window.nextPageButton;
    controls.resultsList = window.resultsList;
    controls.playList = window.playList;
    controls.addressEdit = window.addressEdit;
    controls.resultActions = {window.copyThunderAddressAction, window.playResultAction};
    // Stores the function, not its result: the helper is looked up when the function is called.
    controls.regex = regexHelper;
    controls.convertAddress = [&window] { window.convertAddress(); };
    controls.showVodWindow = [&window] { window.showVodWindow(); };
    return controls;
}

// The window must already own its form and controls, since both are used here. It is also the
// context object, so Qt drops these connections with it.
void wireSearch(MainWindow& window)
{
    SearchForm& search = window.search();
    QObject::connect(window.searchButton, &QPushButton::clicked, &window, [&search] { search.startSearch(); });
    QObject::connect(window.previousPageButton, &QPushButton::clicked, &window, [&search] { search.previousPage(); });
    QObject::connect(window.nextPageButton, &QPushButton::clicked, &window, [&search] { search.nextPage(); });
    QObject::connect(window.resultsList, &QTreeWidget::itemDoubleClicked, &window, [&search] { search.openResult(); });
    QObject::connect(window.copyThunderAddressAction, &QAction::triggered, &window, [&search] { search.openResult(); });
    QObject::connect(window.playResultAction, &QAction::triggered, &window, [&search] { search.playResult(); });
    QObject::connect(window.playList, &QTreeWidget::itemDoubleClicked, &window, [&search] { search.playListItem(); });
    QObject::connect(&window, &MainWindow::closed, &window, [&search] { search.abandonLoad(); });
}

} // namespace zentrap::gui
