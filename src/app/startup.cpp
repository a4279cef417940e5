#include "app/startup.h"

#include "gui/common/droptarget.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

// Resources of a static library are registered by name, outside any namespace.
static void registerIconResources() { Q_INIT_RESOURCE(zentrap_icon); }

namespace zentrap::app {

StartupPath onMainWindowCreated(gui::MainWindow& window, const StartupServices& services)
{
    const Text published = services.checkForUpdate();
    window.publishedVersionEdit->setText(toWidget(published));
    const Text local = fromWidget(window.localVersionEdit->text());
    if (isNewerVersion(published, local)) {
        services.withdrawStyleAhead();
        services.runUpdateWindow();
        return StartupPath::Update;
    }
    services.attachSkin();
    window.dropTarget->registerOn(&window);
    window.dropTarget->setEnabled(true);
    window.magnetEdit->selectAll();
    return StartupPath::Normal;
}

int runProgram(const StartupServices& services)
{
    gui::createProcessObjects();
    gui::registerExitCleanup();
    services.writeSkinLibrary();
    // The update page is asked for now and read in the created handler: it travels while the
    // main window is built.
    services.startUpdateCheck();
    services.styleAhead();

    // Other windows (login, cloud play) may still be open: the loop ends with the main window.
    QApplication::setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<gui::MainWindow>();
    if (onMainWindowCreated(*window, services) == StartupPath::Update)
        return 0;
    QObject::connect(window.get(), &gui::MainWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window->show();
    QApplication::exec();
    return 0;
}

namespace {

// Runs a function once the first window of the program has been drawn, after that frame has
// gone to the screen: for work the user need not wait for to see the window.
class AfterFirstFrame : public QObject {
public:
    explicit AfterFirstFrame(std::function<void()> then)
        : m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window's own paint event comes first in the pass that draws it; the pass then puts
        // the frame on the screen before the posted call runs.
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(qApp, std::move(m_then), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

void setProgramIcon()
{
    registerIconResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icon/zentrap-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
#ifdef __GLIBC__
    // The images' decoding buffers, freed now, would otherwise stay with the process: the
    // window's own memory was laid out before them.
    malloc_trim(0);
#endif
}

} // namespace

int run(int& argc, char** argv)
{
    // Nothing of the browser engine here: it comes with its module and the first service window.
    QApplication application(argc, argv);
    // The icon's five images are decoded as they are added; the window manager shows the icon a
    // moment after the first frame instead.
    new AfterFirstFrame(setProgramIcon);
    return runProgram(productionStartupServices());
}

} // namespace zentrap::app
