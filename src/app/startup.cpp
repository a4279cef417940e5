#include "app/startup.h"

#include "app/mainwindow.h"
#include "app/processobjects.h"
#include "platform/desktop.h"
#include "platform/droptarget.h"

#include <zentrap/settings.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace zentrap::app {

StartupPath onMainWindowCreated(MainWindow& window, const StartupServices& services)
{
    const Text published = services.checkForUpdate();
    window.编辑框3->setText(toWidget(published));
    const Text local = fromWidget(window.编辑框4->text());
    if (isNewerVersion(published, local)) {
        services.runUpdateWindow();
        return StartupPath::Update;
    }
    services.attachSkin();
    window.拖放对象1->registerOn(&window);
    window.拖放对象1->setEnabled(true);
    window.编辑框2->selectAll();
    return StartupPath::Normal;
}

void onMainWindowDestroying()
{
    openPage(QString::fromUtf8(settings::resourcePackPage));
    openPage(QString::fromUtf8(settings::blogPostPage));
}

void openPage(const QString& url) { platform::desktop().openUrl(url); }

int runProgram(const StartupServices& services)
{
    createProcessObjects();
    registerExitCleanup();
    services.writeSkinLibrary();

    // Other windows (login, cloud play) may still be open: the loop ends with the main window.
    QApplication::setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<MainWindow>();
    if (onMainWindowCreated(*window, services) == StartupPath::Update)
        return 0;
    QObject::connect(window.get(), &MainWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window->show();
    QApplication::exec();
    return 0;
}

int run(int& argc, char** argv)
{
    QApplication application(argc, argv);
    return runProgram(productionStartupServices());
}

} // namespace zentrap::app
