// The least a Qt Widgets program does to show a window like the main window: the same size
// and caption, one label in a CJK font. The start-up benchmark measures the program against it.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zentrap"));
    window.resize(754, 590);
    auto* label = new QLabel(QString::fromUtf8("关键字"), &window);
    label->setGeometry(10, 30, 56, 24);
    window.show();
    return QApplication::exec();
}
