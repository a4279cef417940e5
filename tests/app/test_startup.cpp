#include "gui/shell/mainwindow.h"
#include "gui/shell/processobjects.h"
#include "app/startup.h"
#include "gui/common/droptarget.h"
#include "gui/search/searchform.h"
#include "recordingdesktop.h"
#include "resourcesite.h"

#include <zentrap/settings.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace zentrap;
using gui::MainWindow;
using app::StartupServices;

namespace {

MainWindow* mainWindowAlive()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    }
    return nullptr;
}

// What the program looked like at a moment of the run.
struct Observed {
    bool windowExists = false;
    bool windowVisible = false;
    bool dropTargetOn = false;
    QString publishedBox;
    QString magnetBoxSelection;
};

Observed observe()
{
    Observed seen;
    if (MainWindow* window = mainWindowAlive()) {
        seen.windowExists = true;
        seen.windowVisible = window->isVisible();
        seen.dropTargetOn = window->dropTarget->isEnabled() && window->dropTarget->registeredWindow() == window && window->acceptDrops();
        seen.publishedBox = window->publishedVersionEdit->text();
        seen.magnetBoxSelection = window->magnetEdit->selectedText();
    }
    return seen;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void versionComparisonIsByteWise_data()
    {
        QTest::addColumn<Text>("published");
        QTest::addColumn<Text>("local");
        QTest::addColumn<bool>("newer");
        QTest::newRow("empty") << Text() << Text("1") << false;
        QTest::newRow("same") << Text("1") << Text("1") << false;
        QTest::newRow("0.9") << Text("0.9") << Text("1") << false;
        QTest::newRow("2") << Text("2") << Text("1") << true;
        QTest::newRow("1.0 longer") << Text("1.0") << Text("1") << true;
        QTest::newRow("10") << Text("10") << Text("1") << true;
        QTest::newRow("A") << Text("A") << Text("1") << true;
        QTest::newRow("9 against 10") << Text("9") << Text("10") << true;
        QTest::newRow("high byte is unsigned") << Text("\xB0\xE6") << Text("1") << true;
        QTest::newRow("both empty") << Text() << Text() << false;
        QTest::newRow("anything against empty") << Text("0") << Text() << true;
    }
    void versionComparisonIsByteWise()
    {
        QFETCH(Text, published);
        QFETCH(Text, local);
        QFETCH(bool, newer);
        QCOMPARE(app::isNewerVersion(published, local), newer);
    }

    void publishedVersionDecidesThePath_data()
    {
        QTest::addColumn<Text>("published");
        QTest::addColumn<bool>("update");
        // Relative to the build's own version, whatever it is configured to.
        const Text ours(settings::version);
        Text higher = ours;
        higher.back() = char(higher.back() + 1);
        Text lower = ours;
        lower.back() = char(lower.back() - 1);
        QTest::newRow("empty") << Text() << false;
        QTest::newRow("ours") << ours << false;
        QTest::newRow("last byte lower") << lower << false;
        QTest::newRow("last byte higher") << higher << true;
        QTest::newRow("ours with more") << ours + ".0" << true;
        QTest::newRow("ours with a zero") << ours + "0" << true;
    }
    void publishedVersionDecidesThePath()
    {
        QFETCH(Text, published);
        QFETCH(bool, update);
        test::RecordingDesktop desktop;

        QStringList calls;
        Observed whileChecking, whileUpdating, afterStart;
        StartupServices services;
        services.writeSkinLibrary = [&] { calls << (mainWindowAlive() ? QStringLiteral("late") : QStringLiteral("writeSkinLibrary")); };
        // The request goes out before the window is built; the answer is read in its created handler.
        services.startUpdateCheck = [&] { calls << (mainWindowAlive() ? QStringLiteral("late") : QStringLiteral("startUpdateCheck")); };
        bool codecExisted = false;
        services.checkForUpdate = [&] {
            calls << QStringLiteral("checkForUpdate");
            codecExisted = gui::processObjects().codec != nullptr;
            whileChecking = observe();
            return published;
        };
        services.runUpdateWindow = [&] {
            calls << QStringLiteral("runUpdateWindow");
            whileUpdating = observe();
        };
        // The skin's sheet is on before the controls are made, so that each is styled once.
        services.styleAhead = [&] { calls << (mainWindowAlive() ? QStringLiteral("late") : QStringLiteral("styleAhead")); };
        services.withdrawStyleAhead = [&] { calls << QStringLiteral("withdrawStyleAhead"); };
        services.attachSkin = [&] { calls << QStringLiteral("attachSkin"); };

        // On the normal path the loop runs until the user closes the main window.
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, this, [&] {
            afterStart = observe();
            if (MainWindow* window = mainWindowAlive())
                window->close();
            else
                QCoreApplication::exit(1);
        });
        closer.start(0);

        QCOMPARE(app::runProgram(services), 0);
        closer.stop();

        QVERIFY(codecExisted);
        QVERIFY(whileChecking.windowExists);
        QVERIFY(!whileChecking.windowVisible);
        if (update) {
            QCOMPARE(calls, (QStringList{QStringLiteral("writeSkinLibrary"), QStringLiteral("startUpdateCheck"),
                                         QStringLiteral("styleAhead"), QStringLiteral("checkForUpdate"),
                                         QStringLiteral("withdrawStyleAhead"), QStringLiteral("runUpdateWindow")}));
            QVERIFY(!whileUpdating.windowVisible);
            QVERIFY(!whileUpdating.dropTargetOn);
            QCOMPARE(whileUpdating.publishedBox, QString::fromLatin1(published));
            QVERIFY(desktop.openedUrls.isEmpty()); // the main window was never shown, so never closed
        } else {
            QCOMPARE(calls, (QStringList{QStringLiteral("writeSkinLibrary"), QStringLiteral("startUpdateCheck"),
                                         QStringLiteral("styleAhead"), QStringLiteral("checkForUpdate"),
                                         QStringLiteral("attachSkin")}));
            QVERIFY(afterStart.windowVisible);
            QVERIFY(afterStart.dropTargetOn);
            QCOMPARE(afterStart.publishedBox, QString::fromLatin1(published));
            QCOMPARE(afterStart.magnetBoxSelection, QStringLiteral("鼠标拖拽Torrent文件到本窗体"));
            QCOMPARE(desktop.openedUrls, (QStringList{QString::fromUtf8(settings::resourcePackPage), QString::fromUtf8(settings::blogPostPage)}));
        }
        QVERIFY(!mainWindowAlive());
    }

    // Closing the main window while a result page is still on its way ends the program at once:
    // the load does not hold it until its page fetch gives up (an hour here).
    void closingDuringASearchEndsTheProgram()
    {
        test::RecordingDesktop desktop;
        test::ResourceSite site;
        site.server().setDefaultReply(test::ScriptedReply::heldBack(test::ScriptedReply::ok("late")));
        bool closedWhileLoading = false;
        QTimer starter;
        starter.setSingleShot(true);
        connect(&starter, &QTimer::timeout, this, [&] {
            MainWindow* window = mainWindowAlive();
            if (!window) {
                QCoreApplication::exit(1);
                return;
            }
            window->search().setEndpoints({site.site(), 3600, {}});
            window->keywordEdit->setText(QStringLiteral("中"));
            QTimer::singleShot(0, window, [&closedWhileLoading, window] {
                closedWhileLoading = window->search().isLoading();
                window->close();
            });
            QTest::mouseClick(window->searchButton, Qt::LeftButton);
        });
        starter.start(0);

        QCOMPARE(app::runProgram(StartupServices{}), 0);
        QVERIFY(closedWhileLoading);
        QVERIFY(!mainWindowAlive());
        QCOMPARE(desktop.openedUrls, (QStringList{QString::fromUtf8(settings::resourcePackPage), QString::fromUtf8(settings::blogPostPage)}));
    }

    void defaultServicesStartNormally()
    {
        test::RecordingDesktop desktop;
        MainWindow window;
        QCOMPARE(app::onMainWindowCreated(window, StartupServices{}), app::StartupPath::Normal);
        QVERIFY(window.publishedVersionEdit->text().isEmpty());
        QCOMPARE(window.magnetEdit->selectedText(), MainWindow::magnetBoxHint());
        QVERIFY(window.dropTarget->isEnabled());
        QVERIFY(window.publishedVersionEdit->isHidden());
        QVERIFY(window.localVersionEdit->isHidden());
    }

    void processObjectsAreReleasedByExitCleanup()
    {
        gui::createProcessObjects();
        QVERIFY(gui::processObjects().regex);
        QVERIFY(gui::processObjects().torrent);
        QVERIFY(gui::processObjects().codec);
        QVERIFY(gui::processObjects().pageAutomation);
        gui::exitCleanup();
        QVERIFY(!gui::processObjects().regex);
        QVERIFY(!gui::processObjects().torrent);
        QVERIFY(!gui::processObjects().codec);
        QVERIFY(!gui::processObjects().pageAutomation);
        gui::exitCleanup(); // a second run finds nothing left to release
        QVERIFY(!gui::processObjects().codec);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
