#include "account/browser/browsersession.h"
#include "account/pageautomation.h"
#include "gui/account/accountwindows.h"
#include "gui/account/loginwindow.h"
#include "gui/browser/browsercontrol.h"
#include "gui/browser/browserwindows.h"
#include "gui/browser/offlinewindow.h"
#include "gui/browser/vodwindow.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"
#include "http/cookiestore.h"
#include "memberservice.h"
#include "recordingdesktop.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::gui;
using test::MemberService;

namespace {

bool waitForLoad(BrowserControl* browser)
{
    QSignalSpy finished(browser->page(), &QWebEnginePage::loadFinished);
    return finished.wait(30000);
}

template <typename Window>
int openWindowsOf()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<Window*>(widget) && widget->isVisible())
            ++count;
    return count;
}

} // namespace

class TestServiceWindows : public QObject {
    Q_OBJECT
public:
    static void initMain() { account::prepareBrowserEngine(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // First: nothing has started the browser yet.
    void mainWindowStartsNoBrowser();
    void vodWindowHasCaptionMenuAndBrowser();
    void vodBrowserFollowsTheWindowSize();
    void playPutsTheClipboardIntoThePageAndPlays_data();
    void playPutsTheClipboardIntoThePageAndPlays();
    void playOnAPageThatNeverFinishesReturns();
    void windowClosedWhilePlayWaitsGoesAfterwards();
    void offlineWindowShowsTheOfflineLoginPage();
    void menusOpenOneWindowEach();

private:
    std::unique_ptr<MemberService> m_service;
    std::unique_ptr<test::RecordingDesktop> m_desktop;
    account::PageAutomation m_automation;
};

void TestServiceWindows::initTestCase()
{
    m_service = std::make_unique<MemberService>();
    QVERIFY(m_service->isRunning());
}

void TestServiceWindows::init()
{
    m_desktop = std::make_unique<test::RecordingDesktop>();
    m_automation.setAnswerLimitMs(account::PageAutomation::kAnswerLimitMs);
}

void TestServiceWindows::cleanup()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<VodWindow*>(widget) || qobject_cast<OfflineWindow*>(widget) || qobject_cast<LoginWindow*>(widget))
            delete widget;
    m_desktop.reset();
}

void TestServiceWindows::cleanupTestCase() { m_service.reset(); }

void TestServiceWindows::mainWindowStartsNoBrowser()
{
    createProcessObjects();
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!account::BrowserSession::isStarted());
    exitCleanup();
}

void TestServiceWindows::vodWindowHasCaptionMenuAndBrowser()
{
    VodWindow window(&m_automation, QString::fromLatin1(m_service->url()));
    QCOMPARE(window.windowTitle(), uiText("迅雷云点播") + QString(31, u' ') + uiText("Corvel工作室"));
    QCOMPARE(window.size(), QSize(800, 600));
    const QList<QAction*> bar = window.menuBar()->actions();
    QCOMPARE(bar.size(), 1);
    QCOMPARE(bar[0]->text(), uiText("点我播放"));
    QCOMPARE(window.playMenu->actions().size(), 1);
    QCOMPARE(window.playMenu->actions()[0]->text(), uiText("播放"));
    QCOMPARE(window.findChild<BrowserControl*>(QStringLiteral("超文本浏览框1")), window.browser);
    QCOMPARE(window.browser->geometry(), QRect(8, 0, 780, 580));
    QCOMPARE(window.browser->initialAddress(), QUrl::fromEncoded(m_service->url("/home.html")));

    window.show();
    QVERIFY(waitForLoad(window.browser));
    QCOMPARE(window.browser->url(), QUrl::fromEncoded(m_service->url("/home.html")));
}

void TestServiceWindows::vodBrowserFollowsTheWindowSize()
{
    VodWindow window(&m_automation, QString::fromLatin1(m_service->url()));
    window.show();
    window.resize(900, 700);
    QCOMPARE(window.browser->geometry(), QRect(8, 0, 900, 700));
    window.resize(640, 480);
    QCOMPARE(window.browser->geometry(), QRect(8, 0, 640, 480));
}

void TestServiceWindows::playPutsTheClipboardIntoThePageAndPlays_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("ed2k link") << QString::fromUtf8("ed2k://|file|电影 a&b.mkv|1024|0123456789ABCDEF0123456789ABCDEF|/");
    QTest::newRow("quotes") << R"(thunder://"x'y\z)";
    QTest::newRow("empty clipboard") << "";
}

void TestServiceWindows::playPutsTheClipboardIntoThePageAndPlays()
{
    QFETCH(QString, clipboard);
    m_desktop->clipboard = clipboard;
    VodWindow window(&m_automation, QString::fromLatin1(m_service->url()));
    window.show();
    QVERIFY(waitForLoad(window.browser));
    const qsizetype before = m_service->requestsTo("/play").size();

    window.playAction->trigger();
    // The page's play link (its seventh) sends what its play field holds.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsTo("/play").size(), before + 1, 20000);
    const QByteArray target = m_service->requestsTo("/play").last().target;
    QCOMPARE(QUrl::fromPercentEncoding(target.mid(target.indexOf("addr=") + 5)), clipboard);
    QCOMPARE(m_desktop->messages.size(), 0);
}

void TestServiceWindows::playOnAPageThatNeverFinishesReturns()
{
    m_desktop->clipboard = QStringLiteral("ed2k://|file|a|1|A|/");
    m_automation.setAnswerLimitMs(200);
    VodWindow window(&m_automation, QString::fromLatin1(m_service->url("/never")));
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->requestsTo("/never/home.html").isEmpty(), 20000);
    window.playAction->trigger();
    QVERIFY(window.isVisible());
    window.playAction->trigger(); // and again: nothing was left waiting
    m_service->release();
}

void TestServiceWindows::windowClosedWhilePlayWaitsGoesAfterwards()
{
    m_automation.setAnswerLimitMs(200);
    auto* window = new VodWindow(&m_automation, QString::fromLatin1(m_service->url("/busy")));
    QPointer<VodWindow> guard(window);
    window->show();
    // The page's thread is held: the play command waits for it, and the user closes the window.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsTo("/started").size(), qsizetype(1), 30000);
    QTimer::singleShot(0, window, &QWidget::close);
    window->playAction->trigger();
    QVERIFY(!guard.isNull());
    QVERIFY(!window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    m_service->release();
}

void TestServiceWindows::offlineWindowShowsTheOfflineLoginPage()
{
    auto* window = new OfflineWindow(QString::fromLatin1(m_service->url()));
    QPointer<OfflineWindow> guard(window);
    QVERIFY(window->windowTitle().isEmpty());
    QCOMPARE(window->size(), QSize(800, 600));
    QCOMPARE(window->browser->initialAddress(), QUrl::fromEncoded(m_service->url("/task.html")));
    window->show();
    QVERIFY(waitForLoad(window->browser));
    QCOMPARE(window->browser->url(), QUrl::fromEncoded(m_service->url("/lixian_login.html")));
    QCOMPARE(window->browser->title(), QStringLiteral("offline login"));
    QCOMPARE(window->browser->pos(), QPoint(0, 0));
    window->resize(900, 700);
    QCOMPARE(window->browser->geometry(), QRect(0, 0, 900, 700));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

void TestServiceWindows::menusOpenOneWindowEach()
{
    createProcessObjects();
    {
        MainWindow main;
        AccountServices services = AccountServices::fromSettings();
        services.cloudPlayHost = services.offlineHost = QString::fromLatin1(m_service->url());
        BrowserWindows linked;
        services.serviceWindows = [&linked] { return &linked; };
        main.accountWindows().setServices(services);
        main.show();

        main.thunderLoginAction->trigger();
        LoginWindow* login = main.accountWindows().loginWindow();
        QVERIFY(login && login->isVisible());
        main.thunderLoginAction->trigger();
        QCOMPARE(main.accountWindows().loginWindow(), login);
        QCOMPARE(openWindowsOf<LoginWindow>(), 1);

        main.onlineVodAction->trigger();
        auto* vod = qobject_cast<VodWindow*>(main.accountWindows().vodWindow());
        QVERIFY(vod && vod->isVisible());
        main.playPlayListItemAction->trigger(); // the play list's "点击播放": the same window
        main.showVodWindow();                   // the way other features show it
        QCOMPARE(main.accountWindows().vodWindow(), vod);
        QCOMPARE(openWindowsOf<VodWindow>(), 1);

        main.offlineDownloadAction->trigger();
        auto* offline = qobject_cast<OfflineWindow*>(main.accountWindows().offlineWindow());
        QVERIFY(offline && offline->isVisible());
        main.offlineDownloadAction->trigger();
        QCOMPARE(openWindowsOf<OfflineWindow>(), 1);

        // A closed window is opened afresh.
        QPointer<VodWindow> closed(vod);
        vod->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(closed.isNull());
        main.onlineVodAction->trigger();
        QVERIFY(main.accountWindows().vodWindow());
        QCOMPARE(openWindowsOf<VodWindow>(), 1);

        // The play command reaches the page through the process-wide page automation.
        vod = qobject_cast<VodWindow*>(main.accountWindows().vodWindow());
        QVERIFY(vod);
        QVERIFY(waitForLoad(vod->browser));
        m_desktop->clipboard = QStringLiteral("magnet:?xt=urn:btih:0123");
        const qsizetype before = m_service->requestsTo("/play").size();
        vod->playAction->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsTo("/play").size(), before + 1, 20000);
    }
    // The windows went with the main window.
    QCOMPARE(openWindowsOf<VodWindow>() + openWindowsOf<OfflineWindow>() + openWindowsOf<LoginWindow>(), 0);
    exitCleanup();
}

QTEST_MAIN(TestServiceWindows)
#include "test_servicewindows.moc"
