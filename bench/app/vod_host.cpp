// The program's side of the cloud-play benchmark: the main window as the program builds it,
// and then "在线点播" chosen through its menu action, the path a click takes. It prints how
// long it took from the choice until the page in the cloud-play window finished loading, then
// stays as the user would leave it, so that the benchmark can read its memory.
//
//   bench_vod_host [menu-open-ms]
//
// With a time, the "离线高速" menu is opened first and the item chosen after that long, as a
// hand moves from the menu's title to the item; without, it is chosen at once.

#include "core/modules.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// The cloud-play window's view, found by kind: this host links no browser code of its own.
QObject* webViewOf(QWidget* window)
{
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->inherits("QWebEngineView"))
            return child;
    return nullptr;
}

// Told by the view when the page has loaded; the view's signal is reached by name.
class LoadWatch : public QObject {
    Q_OBJECT
public:
    explicit LoadWatch(const QElapsedTimer& clock) : m_clock(clock) {}
public slots:
    void finished(bool ok)
    {
        if (m_told)
            return;
        m_told = true;
        std::printf("loaded %.1f %s\n", double(m_clock.nsecsElapsed()) / 1e6, ok ? "ok" : "failed");
        std::fflush(stdout);
    }

private:
    const QElapsedTimer& m_clock;
    bool m_told = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    zentrap::setModuleDirectory(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../src")));
    zentrap::gui::createProcessObjects();
    QApplication::setQuitOnLastWindowClosed(false);
    zentrap::gui::MainWindow window;
    window.show();

    QElapsedTimer clock;
    LoadWatch watch(clock);
    auto* onlineVod = window.findChild<QAction*>(QStringLiteral("onlineVodAction"));
    if (!onlineVod) {
        std::fprintf(stderr, "the main window has no onlineVodAction\n");
        return 1;
    }
    // Chosen once the main window is up and idle, as a user would.
    auto* offlineMenu = window.findChild<QMenu*>(QStringLiteral("离线高速"));
    const int menuOpenMs = argc > 1 ? std::atoi(argv[1]) : -1;
    if (menuOpenMs >= 0 && !offlineMenu) {
        std::fprintf(stderr, "the main window has no 离线高速 menu\n");
        return 1;
    }
    const auto choose = [&] {
        if (menuOpenMs >= 0)
            offlineMenu->hide();
        clock.start();
        onlineVod->trigger();
        QWidget* vod = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window && top->isVisible() && top->objectName() == QStringLiteral("点播窗口"))
                vod = top;
        QObject* view = vod ? webViewOf(vod) : nullptr;
        if (!view) {
            std::fprintf(stderr, "no cloud-play window with a browser view opened\n");
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(view, SIGNAL(loadFinished(bool)), &watch, SLOT(finished(bool)));
    };
    // Chosen once the main window is up and idle, as a user would.
    QTimer::singleShot(0, &window, [&] {
        if (menuOpenMs < 0)
            return choose();
        offlineMenu->popup(window.mapToGlobal(QPoint(0, 0)));
        QTimer::singleShot(menuOpenMs, &window, choose);
    });
    return QApplication::exec();
}

#include "vod_host.moc"
