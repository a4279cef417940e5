#include "app/application.h"

#include <QApplication>
#include <QMainWindow>

namespace zentrap::app {

int run(int& argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zentrap"));
    window.resize(754, 590);
    window.show();
    return application.exec();
}

} // namespace zentrap::app
