// The least a Qt program does to show a web page: one QWebEngineView with the default profile,
// loading the page given as the argument. The cloud-play benchmark measures the program's
// cloud-play window against it: it prints the time from making the view until the page has
// finished loading, then stays, so that the benchmark can read its memory.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_bare_webview URL\n");
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const QUrl page = QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]));
    QElapsedTimer clock;
    QWebEngineView* view = nullptr;
    bool told = false;
    QTimer::singleShot(0, [&] {
        clock.start();
        view = new QWebEngineView;
        view->resize(800, 600);
        QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) {
            if (told)
                return;
            told = true;
            std::printf("loaded %.1f %s\n", double(clock.nsecsElapsed()) / 1e6, ok ? "ok" : "failed");
            std::fflush(stdout);
        });
        view->show();
        view->load(page);
    });
    const int status = QApplication::exec();
    delete view;
    return status;
}
