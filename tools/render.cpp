// Draws the main window as it looks right after start, the about window and the login window
// into PNG files so that anyone can look at the layout without running the program on a display.

#include "gui/account/loginwindow.h"
#include "gui/shell/aboutwindow.h"
#include "gui/shell/mainwindow.h"
#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTextStream>

namespace {

bool save(QWidget& window, const QDir& directory, const QString& fileName)
{
    window.show();
    QCoreApplication::processEvents();
    const QString path = directory.filePath(fileName);
    const bool saved = window.grab().save(path, "PNG");
    QTextStream(saved ? stdout : stderr) << (saved ? "wrote " : "cannot write ") << path << Qt::endl;
    window.hide();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QDir directory(arguments.size() > 1 ? arguments[1] : QStringLiteral("screenshots"));
    if (!QDir().mkpath(directory.path()))
        return 1;

    zentrap::gui::MainWindow mainWindow;
    // The program's own look (its skin), without asking the update host anything.
    zentrap::app::StartupServices services = zentrap::app::productionStartupServices();
    services.checkForUpdate = [] { return zentrap::Text(); };
    zentrap::app::onMainWindowCreated(mainWindow, services);
    zentrap::gui::AboutWindow about;
    zentrap::gui::LoginWindow login(&mainWindow);
    const bool ok = save(mainWindow, directory, QStringLiteral("main.png")) && save(about, directory, QStringLiteral("about.png"))
        && save(login, directory, QStringLiteral("login.png"));
    return ok ? 0 : 1;
}
