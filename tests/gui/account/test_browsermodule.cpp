// The service windows as the program gets them: this test links like the program (no browser
// engine, its own symbols exported) and loads the browser module from the build at run time.

#include "app/startup.h"
#include "builtmodules.h"
#include "core/modules.h"
#include "gui/account/accountwindows.h"
#include "gui/account/browsermodule.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"
#include "http/cookiestore.h"
#include "memberservice.h"
#include "recordingdesktop.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::gui;
using test::MemberService;

namespace {

// The mappings of this process whose path contains `part`, one per mapped file.
QStringList mappedFiles(const QString& part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map yields one placeholder entry, not an empty list, so the isEmpty() checks
    // below fail instead of passing without evidence.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path is the last column and starts at the line's first slash: "7f00-7f10 r-xp 0
        // 08:01 42 /usr/lib/libx.so" gives "/usr/lib/libx.so". Anonymous mappings have no slash
        // and become an empty string, which matches no non-empty part.
        const qsizetype slash = line.indexOf('/');
        const QString file = slash < 0 ? QString() : QString::fromUtf8(line.mid(slash));
        // A library is usually mapped in several segments, one line each; dropping repeats makes
        // the list's size a count of files.
        if (file.contains(part) && !files.contains(file))
            files << file;
    }
    return files;
}

// Matches on name and value alone; a cookie's domain is not compared.
bool storeHolds(const QByteArray& name, const QByteArray& value)
{
    for (const http::Cookie& cookie : http::cookieStore().cookies())
        if (cookie.name == name && cookie.value == value)
            return true;
    return false;
}

// Found by object name and handled as a plain QWidget, since this test has no engine types to cast
// to. A null window gives null.
QWidget* browserOf(QWidget* window) { return window ? window->findChild<QWidget*>(QStringLiteral("超文本浏览框1")) : nullptr; }

} // namespace

class TestBrowserModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Started here because a failed check in initTestCase() keeps QtTest from running the test
        // functions.
        m_service = std::make_unique<MemberService>();
        QVERIFY(m_service->isRunning());
        m_desktop = std::make_unique<test::RecordingDesktop>();
    }
    void cleanupTestCase()
    {
        m_desktop.reset();
        m_service.reset();
    }

    // First: nothing has loaded the module yet.
    void startUpCarriesNoBrowser();
    void theInstalledProgramFindsTheModule();
    void aMissingModuleIsReportedAndOpensNothing_data();
    void aMissingModuleIsReportedAndOpensNothing();
    // Has to stay last: QtTest runs the slots in declaration order, and the tests before it
    // require that no engine library is mapped in this process.
    void serviceWindowsComeFromTheModuleLoadedOnce();

private:
    std::unique_ptr<MemberService> m_service;
    // Shared by all the tests, so its records pile up; a test that counts messages clears them
    // first.
    std::unique_ptr<test::RecordingDesktop> m_desktop;
};

void TestBrowserModule::startUpCarriesNoBrowser()
{
    QVERIFY2(mappedFiles(QStringLiteral("WebEngine")).isEmpty(), qPrintable(mappedFiles(QStringLiteral("WebEngine")).join(u' ')));

    // Filled in by the timer while the program runs and checked after it returns; a QVERIFY inside
    // the lambda would leave only the lambda.
    bool shown = false;
    QStringList engineLibraries;
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, this, [&] {
        // The main window is created inside runProgram(), so it can be reached only through the
        // application's list of windows.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<MainWindow*>(widget)) {
                shown = window->isVisible();
                engineLibraries = mappedFiles(QStringLiteral("WebEngine")) + mappedFiles(QStringLiteral("zentrap_browser"));
                window->close();
                return;
            }
        // Without a main window nothing would be closed; exit code 1 makes the comparison below
        // fail instead of letting the loop run on.
        QCoreApplication::exit(1);
    });
    // Armed before the call because runProgram() blocks; the timeout is delivered once the program
    // processes events.
    closer.start(0);
    QCOMPARE(app::runProgram(app::StartupServices{}), 0);

    QVERIFY(shown);
    QVERIFY2(engineLibraries.isEmpty(), qPrintable(engineLibraries.join(u' ')));
    QCOMPARE(browserModuleLoads(), 0);
    QVERIFY(!browserModuleIsLoaded());
    // Both OpenGL settings must still be off after start-up; the last test finds them on once the
    // module is loaded.
    QVERIFY(!QOpenGLContext::globalShareContext());
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    m_desktop->openedUrls.clear();
}

void TestBrowserModule::theInstalledProgramFindsTheModule()
{
    const QString prefix = QStringLiteral("/opt/zentrap");
    const QString module = QLatin1String(kBrowserModule);
    const QStringList candidates = moduleCandidates(module, prefix + QStringLiteral("/" ZENTRAP_INSTALLED_PROGRAM_DIR));
    // The order is part of the check: the program's own folder comes before the installed place.
    // value() gives an empty string for a short list, so a missing candidate fails the comparison.
    QCOMPARE(candidates.value(0), prefix + QStringLiteral("/" ZENTRAP_INSTALLED_PROGRAM_DIR "/" ZENTRAP_MODULE_FILE_NAME));
    QCOMPARE(candidates.value(1), prefix + QStringLiteral("/" ZENTRAP_INSTALLED_MODULE));
    // The build tree: next to the program.
    QCOMPARE(moduleCandidates(module, QStringLiteral("/b/src")).value(0), QStringLiteral("/b/src/" ZENTRAP_MODULE_FILE_NAME));
}

void TestBrowserModule::aMissingModuleIsReportedAndOpensNothing_data()
{
    // The two ways a load can fail, an absent file and one that is no library, must look the same
    // to the user.
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("no file") << false;
    QTest::newRow("not a module") << true;
}

void TestBrowserModule::aMissingModuleIsReportedAndOpensNothing()
{
    QFETCH(bool, fileExists);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral(ZENTRAP_MODULE_FILE_NAME));
    if (fileExists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a module");
    }
    // This stays set after the temporary folder is gone, so a later test must choose its module
    // directory again.
    setModuleDirectory(folder.path());
    m_desktop->messages.clear();

    createProcessObjects();
    {
        // The inner block destroys the window before exitCleanup() runs.
        MainWindow main;
        main.show();
        // Opening the menu tries the load ahead; the choice still finds it failed.
        main.offlineMenu->popup(QPoint());
        main.offlineMenu->hide();
        main.onlineVodAction->trigger();
        main.offlineDownloadAction->trigger();
        QVERIFY(!main.accountWindows().vodWindow());
        QVERIFY(!main.accountWindows().offlineWindow());
        // Once for each window asked for, with the reason.
        QCOMPARE(m_desktop->messages.size(), 2);
        QCOMPARE(m_desktop->messages[0].icon, MessageIcon::Error);
        // The message must name the full path that was tried.
        QVERIFY2(m_desktop->messages[0].text.contains(path), qPrintable(m_desktop->messages[0].text));
        QVERIFY(!browserModuleIsLoaded());
        QVERIFY(mappedFiles(QStringLiteral("WebEngine")).isEmpty());
    }
    exitCleanup();
    m_desktop->openedUrls.clear();
}

void TestBrowserModule::serviceWindowsComeFromTheModuleLoadedOnce()
{
    test::useBuiltModules();
    m_desktop->messages.clear();
    // The cookie store outlives single tests; emptying it keeps the cookie checks below to what
    // this test puts there.
    http::cookieStore().clear();
    // The program's own request leaves the member service's cookies in the program's store.
    http::Cookie session;
    session.name = "sessionid";
    session.value = "from-the-program";
    session.domain = "127.0.0.1";
    session.hostOnly = true;
    http::cookieStore().merge({}, {session});

    createProcessObjects();
    {
        MainWindow main;
        AccountServices services = AccountServices::fromSettings();
        // Both windows are pointed at the local service before either is opened, so their pages
        // come from it.
        services.cloudPlayHost = services.offlineHost = QString::fromLatin1(m_service->url());
        main.accountWindows().setServices(services);
        main.show();

        // The engine loads while the user points at the item in the opened menu.
        main.offlineMenu->popup(QPoint());
        // Polled, because the mapping appears some time after the menu opens.
        QTRY_COMPARE_WITH_TIMEOUT(mappedFiles(QStringLiteral("zentrap_browser")).size(), qsizetype(1), 30000);
        // Loading ahead only brings the library into the process; the module counts as loaded once
        // a window is asked for.
        QVERIFY(!browserModuleIsLoaded());
        main.offlineMenu->hide();

        main.onlineVodAction->trigger();
        QWidget* vod = main.accountWindows().vodWindow();
        QVERIFY2(vod, qPrintable(browserModuleError()));
        QCOMPARE(browserModuleLoads(), 1);
        QCOMPARE(mappedFiles(QStringLiteral("zentrap_browser")).size(), 1);
        QVERIFY(QOpenGLContext::globalShareContext());
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        QWidget* vodBrowser = browserOf(vod);
        QVERIFY(vodBrowser);
        // The signal is named as a string for want of the engine's headers. The spy is attached
        // before control returns to the event loop, where the page's loading is reported.
        QSignalSpy loaded(vodBrowser, SIGNAL(loadFinished(bool)));
        QVERIFY(loaded.wait(30000));
        // loadFinished is also emitted for a failed load, with false.
        QVERIFY(loaded.last().value(0).toBool());

        // The page went out with the program's cookies.
        const QByteArray sent = m_service->requestsTo("/home.html").last().header("Cookie");
        QVERIFY2(sent.contains("sessionid=from-the-program"), sent.constData());

        // "播放" reads the program's clipboard (the recording desktop) and plays through the
        // program's page automation.
        m_desktop->clipboard = QString::fromUtf8("ed2k://|file|电影.mkv|1024|0123456789ABCDEF0123456789ABCDEF|/");
        auto* play = vod->findChild<QAction*>(QStringLiteral("playAction"));
        QVERIFY(play);
        play->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsTo("/play").size(), qsizetype(1), 20000);
        const QByteArray target = m_service->requestsTo("/play").last().target;
        // Takes everything after "addr=": in "/play?addr=ed2k%3A" the marker is at 6, so the value
        // starts at 11. Decoding restores the link, including its non-ASCII file name.
        QCOMPARE(QUrl::fromPercentEncoding(target.mid(target.indexOf("addr=") + 5)), m_desktop->clipboard);

        // The other window and the same one again: the module stays the one loaded.
        main.offlineDownloadAction->trigger();
        QWidget* offline = main.accountWindows().offlineWindow();
        QVERIFY(offline);
        main.playPlayListItemAction->trigger();
        // A second way into cloud play must reuse the open window, hence the same pointer.
        QCOMPARE(main.accountWindows().vodWindow(), vod);
        QCOMPARE(browserModuleLoads(), 1);
        QCOMPARE(mappedFiles(QStringLiteral("zentrap_browser")).size(), 1);

        // Cookies a page sets reach the program's store.
        QWidget* offlineBrowser = browserOf(offline);
        QVERIFY(offlineBrowser);
        QSignalSpy offlineLoaded(offlineBrowser, SIGNAL(loadFinished(bool)));
        QVERIFY(offlineLoaded.wait(30000));
        // setProperty() returns true only for a property the class declares, so this also fails if
        // the widget found has no "url".
        QVERIFY(offlineBrowser->setProperty("url", QUrl::fromEncoded(m_service->url("/setcookie"))));
        QTRY_VERIFY_WITH_TIMEOUT(storeHolds("headercookie", "fromheader") && storeHolds("scriptcookie", "fromscript"), 20000);
        // The failure test gets one message per window; a working module gives none.
        QCOMPARE(m_desktop->messages.size(), 0);
    }
    exitCleanup();
}

QTEST_MAIN(TestBrowserModule)
#include "test_browsermodule.moc"
