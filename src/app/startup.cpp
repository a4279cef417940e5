#include "app/startup.h"

#include "gui/common/droptarget.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>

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

int run(int& argc, char** argv)
{
    // Nothing of the browser engine here: it comes with its module and the first service window.
    QApplication application(argc, argv);
    registerIconResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icon/zentrap-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    return runProgram(productionStartupServices());
}

} // namespace zentrap::app
