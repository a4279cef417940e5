// Opening a hit while its detail page is slow, on a real X display as a user's desktop sees
// the window: the window keeps answering the window manager and repaints what was uncovered,
// but takes no input meanwhile. A key pressed and a close asked for during the request come
// only after it, in their order.

#include "core/wait.h"
#include "gui/search/searchform.h"
#include "gui/shell/mainwindow.h"
#include "recordingdesktop.h"
#include "resourcesite.h"
#include "treewidgetdriver.h"
#include "windowprobe.h"
#include "x11display.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace zentrap;
using namespace zentrap::gui;

namespace {

const QByteArray kLink = "ed2k://|file|a.avi|1|0123456789ABCDEF0123456789ABCDEF|/";
const QString kStale = QStringLiteral("stale");

// What the play list held when something happened: "stale" until the request is over.
class Moments : public QObject {
public:
    explicit Moments(QTreeWidget* playList) : m_playList(playList) {}

    void note(const QString& what)
    {
        QTreeWidgetItem* first = m_playList->topLevelItem(0);
        seen << what + u'@' + (first ? first->text(0) : QString());
    }
    QStringList seen;
    std::atomic<int> paintsWhileStale{0};

protected:
    // Installed on the results list's viewport, it sees its paints (a handler of the toolkit,
    // never of the program); installed on the application, the key wherever it goes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == m_viewport) {
            QTreeWidgetItem* first = m_playList->topLevelItem(0);
            if (first && first->text(0) == kStale) {
                ++paintsWhileStale;
                if (m_changed)
                    m_changed->notify();
            }
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Z && !m_keySeen) {
            m_keySeen = true;
            note(QStringLiteral("key"));
        }
        return false;
    }

public:
    QObject* m_viewport = nullptr;
    WakeSignal* m_changed = nullptr; // told of each paint counted

private:
    QTreeWidget* m_playList;
    bool m_keySeen = false;
};

} // namespace

class TestDetailRequestWindow : public QObject {
    Q_OBJECT
public:
    explicit TestDetailRequestWindow(test::X11Display& display) : m_display(display) {}

private slots:
    void windowPaintsAndAnswersButTakesNoInput()
    {
        test::RecordingDesktop desktop;
        test::ResourceSite site;
        MainWindow window;
        // Limits far beyond the test's own: the request ends when the test lets the page go.
        window.search().setEndpoints({site.site(), 60, {.connectMs = 600000, .stallMs = 600000, .totalMs = 600000}});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        site.serveResults("%61", 0, {{"/detail/1.html", "a", "1 MB"}});
        window.keywordEdit->setText(QStringLiteral("a"));
        QTest::mouseClick(window.searchButton, Qt::LeftButton);
        QCOMPARE(window.resultsList->topLevelItemCount(), 1);
        site.server().setReply("/detail/1.html", test::ScriptedReply::heldBack(test::ResourceSite::htmlReply(
                                                     test::ResourceSite::detailPage({kLink}))));
        (new QTreeWidgetItem(window.playList))->setText(0, kStale);

        Moments moments(window.playList);
        connect(&window, &MainWindow::closed, &moments, [&moments] { moments.note(QStringLiteral("close")); });
        moments.m_viewport = window.resultsList->viewport();
        moments.m_viewport->installEventFilter(&moments);
        qApp->installEventFilter(&moments);
        test::WindowProbe probe(m_display.name(), std::uint32_t(window.winId()));
        QVERIFY(probe.isConnected());
        const qsizetype requestsBefore = site.server().requests().size();

        // The desktop, while the request waits: the user types and asks the window to close,
        // another window covers the list and goes; the page is let go once the window has
        // answered the window manager several times and drawn the list again.
        // The window thread runs no handler of ours meanwhile, so this side sleeps until the
        // server, the probe or a paint of the list tells it something changed.
        WakeSignal changed;
        site.server().setRequestWake(&changed);
        probe.setAnswerWake(&changed);
        moments.m_changed = &changed;
        std::atomic<bool> answered{false};
        std::thread desktopSide([&] {
            const auto waitFor = [&changed](const std::function<bool()>& condition) {
                waitUntil(changed, condition, Deadline::in(60000), WhileWaiting::BlockEvents);
            };
            waitFor([&] { return site.server().requests().size() > requestsBefore; });
            probe.restart();
            probe.pressKey('z');
            m_display.requestClose(std::uint32_t(window.winId()));
            probe.coverAndUncover();
            waitFor([&] { return probe.answered() >= 5 && moments.paintsWhileStale > 0; });
            answered = probe.answered() >= 5;
            site.server().releaseHeld();
        });
        test::doubleClickRow(window.resultsList, 0);
        desktopSide.join();
        site.server().setRequestWake(nullptr);
        probe.setAnswerWake(nullptr);
        moments.m_changed = nullptr;

        QVERIFY2(answered, "the window did not answer the window manager during the request");
        QVERIFY2(moments.paintsWhileStale > 0, "the uncovered list was not drawn again during the request");
        QCOMPARE(test::rowsOf(window.playList), QStringList{QString::fromLatin1(kLink)});
        // The input that waited arrives afterwards, in its order.
        QTRY_COMPARE(moments.seen.size(), 2);
        QCOMPARE(moments.seen, (QStringList{u"key@"_qs + QString::fromLatin1(kLink), u"close@"_qs + QString::fromLatin1(kLink)}));
    }

private:
    test::X11Display& m_display;
};

int main(int argc, char** argv)
{
    test::X11Display display;
    if (!display.useForThisProcess()) {
        std::fprintf(stderr, "no private X display (Xvfb)\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestDetailRequestWindow test(display);
    return QTest::qExec(&test, argc, argv);
}

#include "test_detailrequestwindow.moc"
