// What a user does in the program, in one process: the real main window as start-up builds it,
// driven through its controls and menus against the demo services on free loopback ports.
// The search pages through a keyword's hits and opens one; the member login signs in and the
// cloud-play page, in the real embedded browser, plays the address on the clipboard.

#include "builtmodules.h"
#include "app/startup.h"
#include "codec/linkschemes.h"
#include "core/text.h"
#include "core/wait.h"
#include "demoprocess.h"
#include "gui/account/accountwindows.h"
#include "gui/search/searchform.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"
#include "memberservice.h"
#include "recordingdesktop.h"
#include "treewidgetdriver.h"
#include "update/versioncheck.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace zentrap;
using namespace zentrap::test;

namespace {

// Mixed Chinese and lower-case Latin: the demo names hold "双CD", so the keyword is matched
// without regard to case, and it has more hits than one page holds.
const QString kKeyword = QStringLiteral("双cd");

// Generous: a loaded machine may take long to start the browser engine or answer a script.
constexpr int kBrowserWaitMs = 120000;
constexpr int kScriptAnswerMs = 20000;

// The rows a page of the demo's hits must give: hidden address, running number, name and size
// as the page writes them (HTML-escaped, shown as captured).
QStringList expectedRows(const QList<const demo::CatalogueEntry*>& hits, qsizetype first,
                         const demo::DemoAddresses& addresses)
{
    QStringList rows;
    int number = 0;
    for (qsizetype i = first; i < hits.size() && i < first + demo::kHitsPerPage; ++i) {
        const demo::CatalogueEntry& entry = *hits[i];
        rows << QStringList{QString::fromUtf8(demo::detailAddress(entry, addresses)), QString::number(++number),
                            entry.name.toHtmlEscaped(), demo::sizeText(entry.totalSize()).toHtmlEscaped()}
                    .join(u'|');
    }
    return rows;
}

// Typed as a user types: Latin letters as key presses, the rest committed by an input method.
void typeText(QWidget* widget, const QString& text)
{
    widget->setFocus();
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(widget, character.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(character));
            QCoreApplication::sendEvent(widget, &commit);
        }
    }
}

// The item of a window's menu bar, found by the captions a user reads.
QAction* menuItem(QMainWindow* window, const QString& menuTitle, const QString& itemText)
{
    for (QAction* entry : window->menuBar()->actions()) {
        if (!entry->menu() || entry->text() != menuTitle)
            continue;
        for (QAction* item : entry->menu()->actions())
            if (item->text() == itemText)
                return item;
    }
    return nullptr;
}

// The visible top-level window of that object name, whichever class it is.
template <typename Kind = QWidget>
Kind* openWindow(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == objectName && widget->isVisible())
            if (auto* window = qobject_cast<Kind*>(widget))
                return window;
    return nullptr;
}

// What `script` evaluates to in the page's main world; nothing when the page does not answer
// within `limitMs` (it is loading another document, or busy).
std::optional<QVariant> evaluate(QWebEnginePage* page, const QString& script, int limitMs = kScriptAnswerMs)
{
    struct Answer {
        WakeSignal arrived;
        std::optional<QVariant> value;
    };
    // Shared with the callback, which may come after this wait has given up.
    auto answer = std::make_shared<Answer>();
    const Deadline deadline = Deadline::in(limitMs);
    page->runJavaScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->arrived.notify();
    });
    while (!deadline.hasPassed()) {
        const quint64 seen = answer->arrived.generation();
        if (answer->value)
            break;
        answer->arrived.sleep(seen, deadline, WhileWaiting::DispatchEvents);
    }
    return answer->value;
}

QString pageText(QWebEnginePage* page, const QString& script)
{
    const std::optional<QVariant> value = evaluate(page, script);
    return value ? value->toString() : QStringLiteral("<no answer>");
}

const QString kUserLine = QStringLiteral("(document.getElementById('user') || {}).textContent || ''");

} // namespace

class TestFlows : public QObject {
    Q_OBJECT
public:
    static void initMain()
    {
        // The skin file goes where the program writes it, into a folder of this run's own.
        static QTemporaryDir temporary;
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchPagesOpensAHitAndPlaysIt();
    void signedInAccountPlaysTheClipboardInTheCloudPage();

private:
    // Waits for the cloud-play window the flow opened and plays the clipboard's address in it.
    // `userLine` is what the page must say about who is signed in; empty: not looked at.
    void playInVodWindow(const QString& address, const QString& userLine = QString());

    std::unique_ptr<DemoProcess> m_demo;
    std::unique_ptr<RecordingDesktop> m_desktop;
    std::unique_ptr<gui::MainWindow> m_window;
};

void TestFlows::playInVodWindow(const QString& address, const QString& userLine)
{
    QMainWindow* vodWindow = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((vodWindow = openWindow<QMainWindow>(QStringLiteral("点播窗口"))) != nullptr, 30000);
    auto* browser = vodWindow->findChild<QWebEngineView*>(QStringLiteral("超文本浏览框1"));
    QVERIFY(browser);

    // The cloud-play page with its play field, showing who is signed in.
    QTRY_COMPARE_WITH_TIMEOUT(
        pageText(browser->page(), QStringLiteral("location.pathname + '|' + document.readyState + '|' + "
                                                 "!!document.getElementById('playAddr')")),
        QStringLiteral("/home.html|complete|true"), kBrowserWaitMs);
    if (!userLine.isEmpty())
        QCOMPARE(pageText(browser->page(), kUserLine), userLine);

    // "点我播放" → "播放": the page receives the address and shows it, with the same session.
    QAction* play = menuItem(vodWindow, uiText("点我播放"), uiText("播放"));
    QVERIFY(play);
    play->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(
        pageText(browser->page(), QStringLiteral("location.pathname + '|' + document.readyState + '|' + "
                                                 "((document.getElementById('playing') || {}).textContent || '')")),
        QStringLiteral("/play.html|complete|") + address, kBrowserWaitMs);
    if (!userLine.isEmpty())
        QCOMPARE(pageText(browser->page(), kUserLine), userLine);
}

void TestFlows::initTestCase()
{
    // The service windows are loaded as the program loads them, from this build's module.
    test::useBuiltModules();
    m_demo = std::make_unique<DemoProcess>();
    QVERIFY2(m_demo->isReady(), m_demo->errorOutput().constData());
}

void TestFlows::init()
{
    m_desktop = std::make_unique<RecordingDesktop>();
    // As start-up builds the window: the process-wide objects first, the update check against
    // the demo's page (which publishes this version), the skin.
    gui::createProcessObjects();
    // The page automation gives the page the program's one second per answer; the browser of a
    // loaded machine may need longer, and the flows are not about that limit.
    gui::processObjects().pageAutomation->setAnswerLimitMs(kScriptAnswerMs);
    app::StartupServices services = app::productionStartupServices();
    const Text updatePage = m_demo->address(QStringLiteral("update")) + "/p2pUpdate.htm";
    services.checkForUpdate = [updatePage] {
        return update::checkForUpdate(updatePage, std::chrono::seconds(30), *gui::processObjects().codec);
    };
    services.writeSkinLibrary();
    m_window = std::make_unique<gui::MainWindow>();

    m_window->search().setEndpoints({m_demo->address(QStringLiteral("site"))});
    gui::AccountServices account = gui::AccountServices::fromSettings();
    account.login.endpoint = m_demo->address(QStringLiteral("member"));
    account.cloudPlayHost = QString::fromLatin1(m_demo->address(QStringLiteral("play")));
    account.offlineHost = QString::fromLatin1(m_demo->address(QStringLiteral("offline")));
    m_window->accountWindows().setServices(account);

    QCOMPARE(app::onMainWindowCreated(*m_window, services), app::StartupPath::Normal);
    QCOMPARE(m_window->publishedVersionEdit->text(), QString::fromUtf8(settings::version));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFlows::cleanup()
{
    if (m_window)
        m_window->close();
    m_window.reset();
    gui::exitCleanup();
    m_desktop.reset();
}

void TestFlows::searchPagesOpensAHitAndPlaysIt()
{
    const demo::DemoAddresses addresses = m_demo->addresses();
    const QList<const demo::CatalogueEntry*> hits = demo::findEntries(kKeyword);
    QVERIFY2(hits.size() > demo::kHitsPerPage, "the keyword must have a second page of hits");

    auto* keyword = m_window->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    auto* searchButton = m_window->findChild<QPushButton*>(QStringLiteral("按钮1"));
    auto* previousButton = m_window->findChild<QPushButton*>(QStringLiteral("按钮2"));
    auto* nextButton = m_window->findChild<QPushButton*>(QStringLiteral("按钮3"));
    auto* results = m_window->findChild<QTreeWidget*>(QStringLiteral("超级列表框2"));
    auto* playList = m_window->findChild<QTreeWidget*>(QStringLiteral("超级列表框3"));
    QVERIFY(keyword && searchButton && previousButton && nextButton && results && playList);
    QCOMPARE(searchButton->text(), uiText("搜索"));
    QCOMPARE(nextButton->text(), uiText("下一页"));

    // The first page.
    typeText(keyword, kKeyword);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(searchButton->isEnabled() && results->topLevelItemCount() > 0, 60000);
    const QStringList firstPage = expectedRows(hits, 0, addresses);
    QCOMPARE(firstPage.size(), demo::kHitsPerPage);
    QCOMPARE(rowsOf(results), firstPage);
    QVERIFY(!previousButton->isEnabled());

    // The second: the next hits of the same keyword, numbered from 1 again.
    QTest::mouseClick(nextButton, Qt::LeftButton);
    const QStringList secondPage = expectedRows(hits, demo::kHitsPerPage, addresses);
    QTRY_VERIFY_WITH_TIMEOUT(nextButton->isEnabled() && rowsOf(results) != firstPage, 60000);
    QCOMPARE(rowsOf(results), secondPage);
    QVERIFY(previousButton->isEnabled());
    QCOMPARE(keyword->text(), kKeyword);

    // Back to the first page and forward again.
    QTest::mouseClick(previousButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(nextButton->isEnabled() && rowsOf(results) == firstPage, 60000);
    QVERIFY(!previousButton->isEnabled());
    QTest::mouseClick(nextButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(nextButton->isEnabled() && rowsOf(results) == secondPage, 60000);

    // Open the hit of page 2 with the most files: every link joins the play list, the last one
    // is converted.
    int chosen = 0;
    for (int row = 1; row < results->topLevelItemCount(); ++row)
        if (hits[demo::kHitsPerPage + row]->files.size() > hits[demo::kHitsPerPage + chosen]->files.size())
            chosen = row;
    const demo::CatalogueEntry& entry = *hits[demo::kHitsPerPage + chosen];
    QStringList links;
    for (const demo::CatalogueFile& file : entry.files)
        links << QString::fromUtf8(demo::ed2kLink(file));

    doubleClickRow(results, chosen);
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(playList), links, 60000);

    const QString captured = playList->topLevelItem(playList->topLevelItemCount() - 1)->text(0);
    const Text link = fromWidget(captured);
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("地址编辑框"))->text(), captured);
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("原始地址编辑框"))->text(), captured);
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("迅雷地址编辑框"))->text(),
             toWidget(codec::encodeThunder(link)));
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("flashget编辑框"))->text(),
             toWidget(codec::encodeFlashGet(link)));
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("旋风地址编辑框"))->text(),
             toWidget(codec::encodeQqdl(link)));
    QCOMPARE(m_desktop->clipboard, captured);
    QVERIFY(m_desktop->messages.isEmpty());

    // A double-click on the play list's first link hands it to the cloud-play window through
    // the clipboard.
    doubleClickRow(playList, 0);
    QCOMPARE(m_desktop->clipboard, links.first());
    playInVodWindow(links.first());
}

void TestFlows::signedInAccountPlaysTheClipboardInTheCloudPage()
{
    // Sign in through the menu.
    QAction* login = menuItem(m_window.get(), uiText("离线高速"), uiText("迅雷登录"));
    QVERIFY(login);
    login->trigger();
    QWidget* loginWindow = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((loginWindow = openWindow(QStringLiteral("登录窗口"))) != nullptr, 30000);
    QCOMPARE(loginWindow->windowTitle(), uiText("迅雷会员登陆"));
    auto* name = loginWindow->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    auto* password = loginWindow->findChild<QLineEdit*>(QStringLiteral("编辑框2"));
    auto* logIn = loginWindow->findChild<QLabel*>(QStringLiteral("透明标签2"));
    QVERIFY(name && password && logIn);
    QCOMPARE(logIn->text(), uiText("登陆"));
    auto* status = loginWindow->findChild<QLabel*>(QStringLiteral("透明标签3"));
    QVERIFY(status);
    // A mistyped password first: the service refuses it, the window stays.
    QTest::keyClicks(name, QString::fromLatin1(demo::kDemoAccount));
    QTest::keyClicks(password, QStringLiteral("wrong"));
    QTest::mouseClick(logIn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), uiText("密码或用户名错！"), 60000);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Zentrap"));
    QVERIFY(openWindow(QStringLiteral("登录窗口")) == loginWindow);

    password->clear();
    QTest::keyClicks(password, QString::fromLatin1(demo::kDemoPassword));
    QTest::mouseClick(logIn, Qt::LeftButton);

    const QString caption = QStringLiteral("Zentrap") + QString(10, u' ') + uiText("当前用户")
        + QString::fromLatin1(demo::kDemoAccount) + uiText("登录成功！");
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), caption, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(openWindow(QStringLiteral("登录窗口")) == nullptr, 30000);
    QVERIFY(m_desktop->messages.isEmpty());

    // An address on the clipboard, then the cloud-play window through the menu.
    const QString address = QString::fromUtf8(demo::ed2kLink(demo::catalogue().first().files.first()));
    m_desktop->setClipboardText(address);
    QAction* vod = menuItem(m_window.get(), uiText("离线高速"), uiText("在线点播"));
    QVERIFY(vod);
    vod->trigger();
    const QString signedIn = uiText("当前用户：") + QString::fromLatin1(demo::kDemoAccount);
    playInVodWindow(address, signedIn);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_desktop->messages.isEmpty());

    // The offline-task pages see the same session.
    QAction* offline = menuItem(m_window.get(), uiText("离线高速"), uiText("离线下载"));
    QVERIFY(offline);
    offline->trigger();
    QWidget* offlineWindow = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((offlineWindow = openWindow(QStringLiteral("离线任务窗口"))) != nullptr, 30000);
    auto* offlineBrowser = offlineWindow->findChild<QWebEngineView*>(QStringLiteral("超文本浏览框1"));
    QVERIFY(offlineBrowser);
    QTRY_COMPARE_WITH_TIMEOUT(
        pageText(offlineBrowser->page(), QStringLiteral("location.pathname + '|' + document.readyState + '|' + ") + kUserLine),
        QStringLiteral("/lixian_login.html|complete|") + uiText("当前用户：") + QString::fromLatin1(demo::kDemoAccount),
        kBrowserWaitMs);
}

QTEST_MAIN(TestFlows)
#include "test_flows.moc"
