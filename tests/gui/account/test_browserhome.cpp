// The embedded browser writes nothing into the user's home: the cloud-play and offline windows,
// got as the program gets them (the browser module loaded at run time), on a private X display
// where the toolkit draws them with OpenGL as on a desktop, with a home and XDG folders of
// their own that must still be empty afterwards.

#include "builtmodules.h"
#include "gui/account/accountwindows.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"
#include "memberservice.h"
#include "recordingdesktop.h"
#include "x11display.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace zentrap;
using namespace zentrap::gui;

namespace {

const char* const kHomeVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << entries.next();
    return files;
}

bool loadedIn(QWidget* window)
{
    QWidget* browser = window ? window->findChild<QWidget*>(QStringLiteral("超文本浏览框1")) : nullptr;
    if (!browser)
        return false;
    QSignalSpy loaded(browser, SIGNAL(loadFinished(bool)));
    return loaded.wait(60000) && loaded.last().value(0).toBool();
}

} // namespace

class TestBrowserHome : public QObject {
    Q_OBJECT
public:
    explicit TestBrowserHome(QString home) : m_home(std::move(home)) {}

private slots:
    void serviceWindowsLeaveTheHomeEmpty()
    {
        QVERIFY2(filesUnder(m_home).isEmpty(), "the home is not empty before the browser starts");
        test::MemberService service;
        QVERIFY(service.isRunning());
        test::RecordingDesktop desktop;
        test::useBuiltModules();
        createProcessObjects();
        {
            MainWindow main;
            AccountServices services = AccountServices::fromSettings();
            services.cloudPlayHost = services.offlineHost = QString::fromLatin1(service.url());
            main.accountWindows().setServices(services);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));

            main.onlineVodAction->trigger();
            QWidget* vod = main.accountWindows().vodWindow();
            QVERIFY(vod);
            QVERIFY(loadedIn(vod));
            QVERIFY(QTest::qWaitForWindowExposed(vod));
            main.offlineDownloadAction->trigger();
            QVERIFY(loadedIn(main.accountWindows().offlineWindow()));
            // Drawn and put on the screen now, as the toolkit composes a window that holds a browser.
            vod->repaint();
            main.accountWindows().offlineWindow()->repaint();
        }
        exitCleanup();
        const QStringList written = filesUnder(m_home);
        QVERIFY2(written.isEmpty(), qPrintable(written.join(u'\n')));
    }

private:
    QString m_home;
};

int main(int argc, char** argv)
{
    // An empty home of the test's own, before anything of the toolkit reads where the home is.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char* variable : kHomeVariables)
        qputenv(variable, QFile::encodeName(home.path()));
    test::X11Display display;
    if (!display.useForThisProcess()) {
        std::fprintf(stderr, "no private X display (Xvfb)\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestBrowserHome test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "test_browserhome.moc"
