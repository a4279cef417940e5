#include "gui/shell/mainwindow.h"
#include "gui/account/accountwindows.h"
#include "gui/account/servicewindows.h"
#include "gui/search/searchform.h"
#include "codec/linkschemes.h"
#include "core/text.h"
#include "recordingdesktop.h"
#include "resourcesite.h"
#include "treewidgetdriver.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace zentrap;
using namespace zentrap::gui;
using test::ResourceSite;
using test::SiteHit;
using test::doubleClickRow;
using test::rowsOf;

namespace {

// Stands in for the browser module: its VOD window records every request to show it and never
// shows, so each request comes to it anew, as it would with the real window closed between them.
class StandInServiceWindows final : public ServiceWindows {
public:
    // Called on each request to show the VOD window; may be empty. A test can replace the counting
    // function set in init to look at other state at that very moment.
    std::function<void()> vodShown;

    // The new window is a child of m_holder, so one that nobody deletes goes away together with
    // this object. Both arguments are ignored, as the tests look only at when the window is shown.
    QWidget* newVodWindow(account::PageAutomation*, const QString&) override { return new VodWindow(this, &m_holder); }
    QWidget* newOfflineWindow(const QString&) override { return new QWidget(&m_holder); }

private:
    class VodWindow final : public QWidget {
    public:
        VodWindow(StandInServiceWindows* owner, QWidget* holder) : QWidget(holder), m_owner(owner) {}
        // QWidget::show() ends up in this virtual, so overriding it catches the request. The base
        // is not called, hence the widget stays hidden and a second show() comes through here
        // again; requests to hide it pass unnoticed.
        void setVisible(bool visible) override
        {
            if (visible && m_owner->vodShown)
                m_owner->vodShown();
        }

    private:
        // Not owned. It stays valid because the window is a child of the owner's m_holder and so
        // cannot outlive the owner.
        StandInServiceWindows* m_owner;
    };

    QWidget m_holder; // owns the windows the account windows have not deleted
};

// Leaves exactly the given row selected, or none when row is negative: selectRow(list, -1) just
// clears. A row past the end is not allowed, since topLevelItem would return null.
void selectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    if (row >= 0)
        list->topLevelItem(row)->setSelected(true);
}

// The second name holds an entity, the third a tag, and the last size has blanks around it. They
// show that cells keep the page's text as it is: nothing is decoded, stripped or trimmed.
const QList<SiteHit> kThreeHits{
    {"/detail/1.html", "甲 影片.avi", "700 MB"},
    {"/detail/2.html", "乙 &amp; 丙.rmvb", "1.2 GB"},
    {"/detail/3.html", "<b>丁</b>", " 3 KB "},
};
// One string per row with the cells joined by '|': address, row number counted from 1, file name,
// size. The number is not in the hits above; the form adds it.
const QStringList kThreeRows{
    u"/detail/1.html|1|甲 影片.avi|700 MB"_qs,
    u"/detail/2.html|2|乙 &amp; 丙.rmvb|1.2 GB"_qs,
    u"/detail/3.html|3|<b>丁</b>| 3 KB "_qs,
};
const QByteArray kZhong = "%E4%B8%AD"; // 中 as the keyword goes on the wire

// The first two links have Chinese file names, so comparing them with text(link) also covers the
// way from bytes on the page to characters in the window.
const QByteArray kLink1 = "ed2k://|file|甲.avi|1048576|0123456789ABCDEF0123456789ABCDEF|/";
const QByteArray kLink2 = "ed2k://|file|乙.avi|2097152|FEDCBA9876543210FEDCBA9876543210|/";
const QByteArray kLink3 = "ed2k://|file|c.mkv|3|00000000000000000000000000000003|/";

QString text(const QByteArray& utf8) { return QString::fromUtf8(utf8); }

// What a result action leaves behind.
struct Outcome {
    QStringList playList;
    QString addressBox;
    QString originalBox;
    QString thunderBox;
    QString clipboard;
    // Counted apart from the content, because writing the same text twice would leave the
    // clipboard looking the same as writing it once.
    int clipboardWrites = 0;
    QStringList messages;
    QList<QByteArray> requests;
    int vodShown = 0;
    // Compares member by member, so a field added above takes part by itself, whereas the message
    // built in toString below lists its fields by hand.
    bool operator==(const Outcome&) const = default;
};

} // namespace

namespace QTest {
// QCOMPARE finds this specialisation when two outcomes differ and prints both sides with it. It
// has to live in namespace QTest and be declared before the first comparison of outcomes.
template <>
char* toString(const Outcome& outcome)
{
    // QtTest releases the returned text with delete[], which matches the allocation qstrdup makes.
    // The temporary UTF-8 buffer lives until the end of the full expression, so the copy is taken
    // in time.
    return qstrdup(QStringLiteral("play list %1; box %2; original %3; clipboard %4 (%5 writes); messages %6; requests %7; VOD %8")
                       .arg(outcome.playList.join(u", "), outcome.addressBox, outcome.originalBox, outcome.clipboard)
                       .arg(outcome.clipboardWrites)
                       .arg(outcome.messages.join(u", "))
                       .arg(QString::fromLatin1(outcome.requests.join(", ")))
                       .arg(outcome.vodShown)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// The private helpers above the slots are not run as tests, because QtTest runs private slots
// only. One object serves all tests and data rows, so state that must not carry over is rebuilt or
// reset in init.
class TestSearchForm : public QObject {
    Q_OBJECT

    std::unique_ptr<test::RecordingDesktop> desktop;
    std::unique_ptr<ResourceSite> site;
    // The account services hold a function that returns this raw pointer, so it has to outlive the
    // window that asks for it.
    std::unique_ptr<StandInServiceWindows> serviceWindows;
    std::unique_ptr<MainWindow> window;
    int vodShown = 0;

    // Belongs to the window, so the reference is good only between init and cleanup.
    SearchForm& search() { return window->search(); }

    // The page time-out is in seconds, the transfer limits in milliseconds. With the defaults a
    // page has 30 s, a connection 5 s and a stalled transfer 10 s; totalMs keeps its own default.
    // Tests that need a limit to strike pass smaller values.
    void useSite(const Text& address, std::optional<int> fetchTimeoutSeconds = 30)
    {
        search().setEndpoints({address, fetchTimeoutSeconds, {.connectMs = 5000, .stallMs = 10000}});
    }

    // Goes through the box and the button instead of calling the form, so a disabled button would
    // block it as it does for a user. It returns after the load has ended, since the load runs
    // inside the click.
    void searchFor(const QString& keyword)
    {
        window->keywordEdit->setText(keyword);
        QTest::mouseClick(window->searchButton, Qt::LeftButton);
    }

    // The state after any load, good or failed. "下一页" is expected to be enabled even after an
    // empty or failed page. A failing check returns from this helper only: the test is marked as
    // failed, but its next lines still run.
    void expectIdleButtons(bool previousEnabled)
    {
        QVERIFY(!search().isLoading());
        QVERIFY(window->searchButton->isEnabled());
        QCOMPARE(window->previousPageButton->isEnabled(), previousEnabled);
        QVERIFY(window->nextPageButton->isEnabled());
        QVERIFY(window->copyThunderAddressAction->isEnabled());
        QVERIFY(window->playResultAction->isEnabled());
    }

    // Checked after loads as well as at start, because filling or emptying the list must not
    // disturb the columns. Alignment belongs to the single item in a QTreeWidget, so the rows are
    // checked along with the header.
    void expectResultColumns()
    {
        QTreeWidget* list = window->resultsList;
        QCOMPARE(list->columnCount(), 4);
        const QStringList titles{u"地址"_qs, u"ID"_qs, u"文件名"_qs, u"大小"_qs};
        // Width 0 keeps the address out of sight while its text stays readable in column 0, which
        // is where the actions find the detail page.
        const int widths[] = {0, 30, 640, 70};
        const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight};
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(list->headerItem()->text(column), titles[column]);
            QCOMPARE(list->header()->sectionSize(column), widths[column]);
            // The mask drops a vertical flag: AlignRight | AlignVCenter compares as AlignRight. An
            // item with no alignment set gives 0, which is not AlignLeft, so left-aligned columns
            // need it set explicitly too.
            QCOMPARE(Qt::Alignment(list->headerItem()->textAlignment(column)) & Qt::AlignHorizontal_Mask, alignments[column]);
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                QCOMPARE(Qt::Alignment(list->topLevelItem(row)->textAlignment(column)) & Qt::AlignHorizontal_Mask,
                         alignments[column]);
        }
    }

    // A snapshot by value, so two runs of an action can be compared after the window has moved on.
    // Requests, messages and clipboard writes pile up in the recorders; a caller wanting those of
    // one action clears them before it.
    Outcome outcome() const
    {
        Outcome seen;
        for (int i = 0; i < window->playList->topLevelItemCount(); ++i)
            seen.playList << window->playList->topLevelItem(i)->text(0);
        seen.addressBox = window->addressEdit->text();
        seen.originalBox = window->originalEdit->text();
        seen.thunderBox = window->thunderEdit->text();
        seen.clipboard = desktop->clipboard;
        seen.clipboardWrites = desktop->clipboardWrites;
        for (const test::ShownMessage& message : desktop->messages)
            seen.messages << message.title + u':' + message.text;
        seen.requests = site->requestedTargets();
        seen.vodShown = vodShown;
        return seen;
    }

private slots:
    void init()
    {
        // The recorder is not handed to the window, so it has to exist before the window does
        // anything on the desktop. It is made first and dropped last.
        desktop = std::make_unique<test::RecordingDesktop>();
        site = std::make_unique<ResourceSite>();
        serviceWindows = std::make_unique<StandInServiceWindows>();
        window = std::make_unique<MainWindow>();
        vodShown = 0;
        serviceWindows->vodShown = [this] { ++vodShown; };
        // Only the source of service windows is replaced; the other account services stay as the
        // settings give them. The pointer is looked up when a window is wanted, not now.
        AccountServices services = AccountServices::fromSettings();
        services.serviceWindows = [this] { return serviceWindows.get(); };
        window->accountWindows().setServices(services);
        useSite(site->site());
        // Clicks and the event passes inside a load are meant to meet a window that is really on
        // screen, so the test waits until it is exposed.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // The window goes first, because it still refers to the service windows and the desktop.
        // The rest follows in the reverse of the order in init.
        window.reset();
        serviceWindows.reset();
        site.reset();
        desktop.reset();
    }

    // --- the results list

    void fillsOneRowPerHit_data()
    {
        QTest::addColumn<QList<SiteHit>>("hits");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("three hits, cells as captured") << kThreeHits << kThreeRows;
        QTest::newRow("anchor in capitals") << QList<SiteHit>{{"/d/9", "x", "1 MB"}} << QStringList{u"/d/9|1|x|1 MB"_qs};
        // The first block is joined by a bare LF and is not recognised. The second one then gets
        // number 1, not 2: rows are numbered as they are listed, not by their place on the page.
        QTest::newRow("LF alone in a block gives no row")
            << QList<SiteHit>{{"/d/1", "a", "1", "\n"}, {"/d/2", "b", "2"}} << QStringList{u"/d/2|1|b|2"_qs};
        QTest::newRow("no hits") << QList<SiteHit>{} << QStringList{};
    }
    void fillsOneRowPerHit()
    {
        QFETCH(QList<SiteHit>, hits);
        QFETCH(QStringList, rows);
        QByteArray page = ResourceSite::resultPage(hits);
        // The data tag decides this, so the word "capitals" in a row's name is part of the test.
        // Tag and attribute names are changed, while the captured values stay as they were.
        if (QByteArray(QTest::currentDataTag()).contains("capitals"))
            page.replace("<a href=", "<A HREF=").replace("target=", "TARGET=").replace("</a>", "</A>");
        site->server().setReply(ResourceSite::resultTarget(kZhong, 0), ResourceSite::htmlReply(page));

        searchFor(u"中"_qs);
        QCOMPARE(rowsOf(window->resultsList), rows);
        expectResultColumns();
        QCOMPARE(site->requestedTargets(), QList<QByteArray>{ResourceSite::resultTarget(kZhong, 0)});
        // Holds for the row without hits as well: an empty result is shown as an empty list, with
        // no message.
        QVERIFY(desktop->messages.isEmpty());
        expectIdleButtons(false);
    }

    // Pages are counted from 0 on the wire, so the first press of "下一页" asks for page 1. Its two
    // hits are numbered 1 and 2, not 4 and 5, and "上一页" becomes available.
    void nextPageNumbersRowsFromOneAgain()
    {
        site->serveResults(kZhong, 0, kThreeHits);
        site->serveResults(kZhong, 1, {{"/detail/4.html", "戊", "4 MB"}, {"/detail/5.html", "己", "5 MB"}});
        searchFor(u"中"_qs);
        QCOMPARE(rowsOf(window->resultsList), kThreeRows);
        QTest::mouseClick(window->nextPageButton, Qt::LeftButton);
        QCOMPARE(rowsOf(window->resultsList), (QStringList{u"/detail/4.html|1|戊|4 MB"_qs, u"/detail/5.html|2|己|5 MB"_qs}));
        expectResultColumns();
        expectIdleButtons(true);
    }

    // The value of w starts with a fixed blank, %20, and each byte of the keyword follows
    // percent-escaped, letters included: "ab" gives %20%61%62. A keyword with its own leading
    // blank therefore shows %20 twice. The page number equals the presses of "下一页" after the
    // search.
    void requestOnTheWire_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("nextPresses");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("empty keyword: nothing after w= ") << QString() << 0 << QByteArray("/s.php?w=%20&order=0&page=0");
        QTest::newRow("ab on page 2: letters escaped") << u"ab"_qs << 2 << QByteArray("/s.php?w=%20%61%62&order=0&page=2");
        QTest::newRow("中 with a blank, not trimmed") << u" 中"_qs << 1 << QByteArray("/s.php?w=%20%20%E4%B8%AD&order=0&page=1");
    }
    // No result page is scripted, because only the requests count here and paging does not depend
    // on what came back. One search plus nextPresses presses must give exactly that many requests,
    // with none repeated or dropped.
    void requestOnTheWire()
    {
        QFETCH(QString, keyword);
        QFETCH(int, nextPresses);
        QFETCH(QByteArray, target);
        searchFor(keyword);
        for (int i = 0; i < nextPresses; ++i)
            QTest::mouseClick(window->nextPageButton, Qt::LeftButton);
        QCOMPARE(site->requestedTargets().size(), nextPresses + 1);
        QCOMPARE(site->requestedTargets().last(), target);
        QCOMPARE(site->server().lastRequest().requestLine, "GET " + target + " HTTP/1.1");
    }

    void pagingUpAndDown()
    {
        window->keywordEdit->setText(u"ab"_qs);
        // Reads the number after the last '=' of the latest request: "...&order=0&page=2" gives 2.
        // It relies on page being the last parameter.
        const auto pageOf = [this] { return site->requestedTargets().last().split('=').last().toInt(); };

        // At start every button is enabled; "上一页" before any search loads the first page.
        QVERIFY(window->previousPageButton->isEnabled());
        // Called directly, not clicked, and before any search, so there is no page to go back
        // from. The request must still be for page 0, and the button is disabled from then on.
        search().previousPage();
        QCOMPARE(pageOf(), 0);
        expectIdleButtons(false);

        QTest::mouseClick(window->searchButton, Qt::LeftButton);
        QTest::mouseClick(window->nextPageButton, Qt::LeftButton);
        QTest::mouseClick(window->nextPageButton, Qt::LeftButton);
        QCOMPARE(pageOf(), 2);
        expectIdleButtons(true);
        QTest::mouseClick(window->previousPageButton, Qt::LeftButton);
        QCOMPARE(pageOf(), 1);
        expectIdleButtons(true);
        QTest::mouseClick(window->previousPageButton, Qt::LeftButton);
        QCOMPARE(pageOf(), 0);
        expectIdleButtons(false);
        // Disabled now; a press that still arrives asks for the first page again, never page -1.
        search().previousPage();
        QCOMPARE(pageOf(), 0);
        QCOMPARE(search().currentPage(), 0);

        // A new search after paging forward starts again at page 0 with "上一页" disabled.
        QTest::mouseClick(window->nextPageButton, Qt::LeftButton);
        QCOMPARE(pageOf(), 1);
        QTest::mouseClick(window->searchButton, Qt::LeftButton);
        QCOMPARE(pageOf(), 0);
        expectIdleButtons(false);
        // Looks through the whole history, since pageOf sees just the latest request and a
        // negative page in between would go unnoticed.
        for (const QByteArray& target : site->requestedTargets())
            QVERIFY2(!target.contains("page=-"), target.constData());
    }

    // The strings select a branch in the test below. What is neither "silent" nor "refused" runs
    // as the server error, so a new kind of failure needs a branch of its own.
    void failedLoadEndsWithEmptyList_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("time-out") << u"silent"_qs;
        QTest::newRow("unreachable site") << u"refused"_qs;
        QTest::newRow("server error") << u"500"_qs;
    }
    void failedLoadEndsWithEmptyList()
    {
        QFETCH(QString, failure);
        site->serveResults(kZhong, 0, kThreeHits);
        searchFor(u"中"_qs);
        // Three rows must be there first; otherwise an empty list after the failure would prove
        // nothing.
        QCOMPARE(window->resultsList->topLevelItemCount(), 3);

        // Page 0 alone has a scripted reply, so the default reply set here answers the request for
        // page 1. The limit drops to 1 s to keep the test short, as silence ends by time-out
        // alone.
        if (failure == u"silent") {
            site->server().setDefaultReply(test::ScriptedReply::silence());
            useSite(site->site(), 1);
        } else if (failure == u"refused") {
            // Nothing listens on the port, so the connection is refused at once and the usual 30 s
            // limit does not matter.
            useSite("http://127.0.0.1:" + Text::number(test::unusedLoopbackPort()));
        } else {
            site->server().setDefaultReply(test::ScriptedReply::ok("<h1>Internal Server Error</h1>", {}, "500 Internal Server Error"));
        }
        QTest::mouseClick(window->nextPageButton, Qt::LeftButton);
        QCOMPARE(window->resultsList->topLevelItemCount(), 0);
        expectResultColumns();
        QVERIFY(desktop->messages.isEmpty());
        // "上一页" is enabled, so the page number has moved to 1 although page 1 failed to load.
        expectIdleButtons(true);
    }

    // The search reads a fixed text in place of a result page that did not come in time.
    void timedOutPageReadsAsTheFixedText()
    {
        // Compared as GBK bytes, full-width quotation marks included. The text contains no hit, so
        // reading it as a page leaves the list empty, as the time-out case above expects.
        QCOMPARE(pageFetchTimeoutText(),
                 gbk("超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。"));
    }

    // A press while the page is still on its way: the controls are disabled, and whatever
    // arrives anyway (a queued click, a double-click on an old row) does nothing.
    void pressesDuringALoadDoNothing()
    {
        site->serveResults(kZhong, 0, kThreeHits);
        // The reply is held until releaseHeld, so the load cannot finish before the checks in the
        // timer function have run.
        site->server().setReply(ResourceSite::resultTarget(kZhong, 1),
                                test::ScriptedReply::heldBack(ResourceSite::htmlReply(ResourceSite::resultPage({{"/detail/9.html", "庚", "9 MB"}}))));
        searchFor(u"中"_qs);
        // With a row selected, the copy and play actions would have something to work on if they
        // were let through.
        selectRow(window->resultsList, 0);

        bool ranInsideTheLoad = false;
        // Queued before the click, it is run by the event processing inside the load. Posted after
        // the click, it would come too late, because the click returns when the load is over.
        QTimer::singleShot(0, this, [&] {
            ranInsideTheLoad = true;
            QVERIFY(search().isLoading());
            for (QPushButton* button : {window->searchButton, window->previousPageButton, window->nextPageButton}) {
                QVERIFY(!button->isEnabled());
                QTest::mouseClick(button, Qt::LeftButton);
            }
            QVERIFY(!window->copyThunderAddressAction->isEnabled());
            QVERIFY(!window->playResultAction->isEnabled());
            // trigger() does nothing on a disabled action, and a disabled button drops clicks. The
            // direct calls that follow get past the controls and meet the form's own check for a
            // running load.
            window->copyThunderAddressAction->trigger();
            window->playResultAction->trigger();
            search().startSearch();
            search().nextPage();
            search().previousPage();
            search().loadResultPage();
            search().openResult();
            search().playResult();
            search().playListItem();
            doubleClickRow(window->resultsList, 1);
            // The page number has already advanced while the list still shows the three rows of
            // page 0.
            QCOMPARE(search().currentPage(), 1);
            QCOMPARE(rowsOf(window->resultsList), kThreeRows);
            // Has to come last. If a check above fails, the function returns before it, and the
            // load then ends only at its time limit.
            site->server().releaseHeld();
        });
        QTest::mouseClick(window->nextPageButton, Qt::LeftButton);

        QVERIFY(ranInsideTheLoad);
        // One request for the search and one for the next page; none of the presses in between
        // added a third.
        QCOMPARE(site->requestedTargets(), (QList<QByteArray>{ResourceSite::resultTarget(kZhong, 0), ResourceSite::resultTarget(kZhong, 1)}));
        QCOMPARE(rowsOf(window->resultsList), QStringList{u"/detail/9.html|1|庚|9 MB"_qs});
        QCOMPARE(search().currentPage(), 1);
        QCOMPARE(desktop->clipboardWrites, 0);
        QCOMPARE(vodShown, 0);
        QCOMPARE(window->playList->topLevelItemCount(), 0);
        expectIdleButtons(true);
    }

    // The same while the rows are being appended: the event pass after a row runs the press.
    void pressesDuringTheFillDoNothing()
    {
        site->serveResults(kZhong, 0, kThreeHits);
        // -1 means no row has been seen yet. Only the first insertion queues the presses; later
        // ones return early.
        int rowsWhenPressed = -1;
        connect(window->resultsList->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (rowsWhenPressed >= 0)
                return;
            rowsWhenPressed = window->resultsList->topLevelItemCount();
            // Queued, not called on the spot, because the signal arrives while the model is still
            // in the middle of its insertion. It runs in the next event pass, where a user's click
            // would arrive as well.
            QTimer::singleShot(0, this, [&] {
                QVERIFY(search().isLoading());
                QVERIFY(!window->searchButton->isEnabled());
                search().startSearch();
                search().nextPage();
                doubleClickRow(window->resultsList, 0);
            });
        });
        searchFor(u"中"_qs);
        // 1 shows that the first row was inserted by itself, so the presses were queued when the
        // fill had just begun.
        QCOMPARE(rowsWhenPressed, 1);
        QCOMPARE(rowsOf(window->resultsList), kThreeRows);
        QCOMPARE(site->requestedTargets(), QList<QByteArray>{ResourceSite::resultTarget(kZhong, 0)});
        QCOMPARE(search().currentPage(), 0);
        QCOMPARE(window->playList->topLevelItemCount(), 0);
        expectIdleButtons(false);
    }

    // A page of many hits: a pool thread cuts them out while the window answers, and every hit
    // is listed, numbered in page order.
    void hitsAreCutOutWhileTheWindowAnswers()
    {
        constexpr int kHits = 50000;
        QList<SiteHit> hits;
        hits.reserve(kHits);
        for (int i = 0; i < kHits; ++i)
            hits.append({"/d/" + QByteArray::number(i), "name " + QByteArray::number(i), "1 MB"});
        site->serveResults(kZhong, 0, hits);
        QStringList order;
        QAbstractItemModel* model = window->resultsList->model();
        const QObject scope; // the connections below end with this test
        // The list is emptied again once the page is in, before its hits are looked for.
        connect(model, &QAbstractItemModel::modelReset, &scope, [&] {
            // The list is also emptied when the search starts, before anything has been requested.
            // Testing for a request skips that reset and logs the one after the page has arrived.
            if (order.isEmpty() && !site->requestedTargets().isEmpty()) {
                order << QStringLiteral("page in");
                // A queued call needs a pass of the event loop. If the hits were cut out on the
                // window's own thread without such a pass, "first row" would be logged ahead of
                // it.
                QMetaObject::invokeMethod(this, [&order] { order << QStringLiteral("window answered"); }, Qt::QueuedConnection);
            }
        });
        connect(model, &QAbstractItemModel::rowsInserted, &scope, [&] {
            if (!order.contains(u"first row"_qs))
                order << QStringLiteral("first row");
        });
        searchFor(u"中"_qs);
        QCOMPARE(order, (QStringList{u"page in"_qs, u"window answered"_qs, u"first row"_qs}));
        QTreeWidget* list = window->resultsList;
        QCOMPARE(list->topLevelItemCount(), kHits);
        // Samples the start, the middle and the end. Row 25000 must read "/d/25000|25001|name
        // 25000|1 MB": addresses count from 0, numbers from 1.
        for (const int row : {0, 1, kHits / 2, kHits - 1})
            QCOMPARE(rowsOf(list).at(row), QStringLiteral("/d/%1|%2|name %1|1 MB").arg(row).arg(row + 1));
        expectIdleButtons(false);
    }

    // --- the result actions

    // However many links, the end is the one a link at a time reaches: every link a row in page
    // order, the last in the address box, converted, and on the clipboard. The play list takes
    // them in one go.
    void manyLinksEndAsOneAtATimeWould()
    {
        constexpr int kLinks = 10000;
        QList<QByteArray> links;
        // The index, padded to 32 digits, serves as the hash, so no two links are alike: link 42
        // ends in thirty zeros and 42. Checking the first, middle and last row then also checks
        // their order.
        for (int i = 0; i < kLinks; ++i)
            links << "ed2k://|file|" + QByteArray::number(i) + ".rar|1|" + QByteArray::number(i).rightJustified(32, '0') + "|/";
        site->serveResults(kZhong, 0, kThreeHits);
        site->serveDetail("/detail/1.html", links);
        searchFor(u"中"_qs);
        int insertions = 0;
        const QObject scope;
        // The model emits this once per insertion, not once per row, so 10000 links added in one
        // go count as 1.
        connect(window->playList->model(), &QAbstractItemModel::rowsInserted, &scope, [&insertions] { ++insertions; });
        doubleClickRow(window->resultsList, 0);

        const QStringList rows = rowsOf(window->playList);
        QCOMPARE(rows.size(), kLinks);
        QCOMPARE(rows.first(), text(links.first()));
        QCOMPARE(rows.at(kLinks / 2), text(links.at(kLinks / 2)));
        QCOMPARE(rows.last(), text(links.last()));
        QCOMPARE(insertions, 1);
        QCOMPARE(window->addressEdit->text(), text(links.last()));
        QCOMPARE(window->originalEdit->text(), text(links.last()));
        QCOMPARE(window->thunderEdit->text(), toWidget(codec::encodeThunder(Text(links.last()))));
        QCOMPARE(desktop->clipboard, text(links.last()));
        QCOMPARE(desktop->clipboardWrites, 1);
    }


    // "more" is raw HTML added to the detail page beside the regular links. "boxBefore" is what
    // the address box holds beforehand, which matters when the page has no link: the converter
    // still runs, on that old content.
    void openResultBothWays_data()
    {
        QTest::addColumn<QList<QByteArray>>("links");
        QTest::addColumn<QByteArray>("more");
        QTest::addColumn<QString>("boxBefore");
        QTest::addColumn<QStringList>("playList");
        QTest::addColumn<QString>("converted"); // what addressEdit and the original-address box end with
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("two links: the second is converted") << QList<QByteArray>{kLink1, kLink2} << QByteArray() << QString()
                                                            << QStringList{text(kLink1), text(kLink2)} << text(kLink2) << QStringList();
        QTest::newRow("three links") << QList<QByteArray>{kLink1, kLink2, kLink3} << QByteArray() << u"old"_qs
                                     << QStringList{text(kLink1), text(kLink2), text(kLink3)} << text(kLink3) << QStringList();
        QTest::newRow("no link, empty box: the converter's message")
            << QList<QByteArray>{} << QByteArray() << QString() << QStringList() << QString()
            << QStringList{u"地址栏为空:请在输入需要转换的地址"_qs};
        QTest::newRow("no link: the box's old content is converted")
            << QList<QByteArray>{} << QByteArray() << u"http://h/old.rar"_qs << QStringList() << u"http://h/old.rar"_qs << QStringList();
        QTest::newRow("single quotes, other texts ignored; capitals taken")
            << QList<QByteArray>{kLink1}
            << QByteArray("<a href='ed2k://single'>eMule下载</a>\r\n<a href=\"ed2k://other\">下载</a>\r\n<A HREF=\"ed2k://caps\">EMULE下载</A>")
            << QString() << QStringList{text(kLink1), u"ed2k://caps"_qs} << u"ed2k://caps"_qs << QStringList();
    }
    // Runs the action twice in the same window, by double-click and from the menu. Both must leave
    // equal outcomes, so the expected values need checking against the first one only.
    void openResultBothWays()
    {
        QFETCH(QList<QByteArray>, links);
        QFETCH(QByteArray, more);
        QFETCH(QString, boxBefore);
        QFETCH(QStringList, playList);
        QFETCH(QString, converted);
        QFETCH(QStringList, messages);
        site->serveResults(kZhong, 0, kThreeHits);
        site->serveDetail("/detail/2.html", links, more);
        searchFor(u"中"_qs);

        QList<Outcome> outcomes;
        for (const bool byMenu : {false, true}) {
            desktop->clipboard.clear();
            desktop->clipboardWrites = 0;
            desktop->messages.clear();
            site->server().clearRequests();
            window->addressEdit->setText(boxBefore);
            window->originalEdit->clear();
            window->thunderEdit->clear();
            // The constructor appends the item to the list, which then owns it. It must be gone
            // afterwards: opening a hit empties the play list even if the page has no links.
            auto* stale = new QTreeWidgetItem(window->playList);
            stale->setText(0, u"stale"_qs);
            if (byMenu) {
                selectRow(window->resultsList, 1);
                window->copyThunderAddressAction->trigger();
            } else {
                doubleClickRow(window->resultsList, 1);
            }
            outcomes << outcome();
        }
        QCOMPARE(outcomes[1], outcomes[0]);
        const Outcome& seen = outcomes[0];
        QCOMPARE(seen.requests, QList<QByteArray>{"/detail/2.html"});
        QCOMPARE(seen.playList, playList);
        QCOMPARE(seen.addressBox, converted);
        QCOMPARE(seen.messages, messages);
        // The clipboard ends with the last link, put there once however many there are.
        QCOMPARE(seen.clipboardWrites, playList.isEmpty() ? 0 : 1);
        QCOMPARE(seen.clipboard, playList.isEmpty() ? QString() : playList.last());
        // With nothing to convert, the converted boxes have no expected value here. That both ways
        // left them alike has been checked by comparing the outcomes.
        if (!converted.isEmpty()) {
            QCOMPARE(seen.originalBox, converted);
            QCOMPARE(seen.thunderBox, toWidget(codec::encodeThunder(fromWidget(converted))));
        }
        QCOMPARE(seen.vodShown, 0);
    }

    void detailAddressesRelativeAndAbsolute()
    {
        // The three forms are a path from the root, a path without a leading slash and a full
        // address. "detail/2.html" must be fetched as /detail/2.html on the same site.
        site->serveResults(kZhong, 0,
                           {{"/detail/1.html", "a", "1"}, {"detail/2.html", "b", "2"}, {site->site() + "/elsewhere/3", "c", "3"}});
        site->serveDetail("/detail/1.html", {kLink1});
        site->serveDetail("/detail/2.html", {kLink2});
        site->serveDetail("/elsewhere/3", {kLink3});
        searchFor(u"中"_qs);
        // The hidden column keeps the address exactly as captured.
        QCOMPARE(window->resultsList->topLevelItem(1)->text(0), u"detail/2.html"_qs);
        const QList<QByteArray> links{kLink1, kLink2, kLink3};
        const QList<QByteArray> targets{"/detail/1.html", "/detail/2.html", "/elsewhere/3"};
        for (int row = 0; row < 3; ++row) {
            site->server().clearRequests();
            doubleClickRow(window->resultsList, row);
            QCOMPARE(site->requestedTargets(), QList<QByteArray>{targets[row]});
            QCOMPARE(window->addressEdit->text(), text(links[row]));
        }
    }

    // A detail server that sends a byte now and then, for ever: the request ends at its total
    // limit, and the hit lists nothing, as for an unreachable page.
    void trickledDetailPageEndsAtItsLimit()
    {
        site->serveResults(kZhong, 0, kThreeHits);
        test::ScriptedReply trickle = ResourceSite::htmlReply(ResourceSite::detailPage({kLink1}));
        trickle.dribbleIntervalMs = 20;
        site->server().setReply("/detail/1.html", trickle);
        searchFor(u"中"_qs);
        // Set after the search, which keeps the usual limits. Connecting and stalling are allowed
        // ten minutes each, so the 300 ms total is the limit that strikes, long before bytes sent
        // 20 ms apart make up a page.
        search().setEndpoints({site->site(), 30, {.connectMs = 600000, .stallMs = 600000, .totalMs = 300}});
        window->addressEdit->setText(u"http://h/kept.rar"_qs);
        auto* stale = new QTreeWidgetItem(window->playList);
        stale->setText(0, u"stale"_qs);
        doubleClickRow(window->resultsList, 0);
        QCOMPARE(window->playList->topLevelItemCount(), 0);
        // The old address was converted although the detail page gave nothing, just as for a page
        // without links.
        QCOMPARE(window->originalEdit->text(), u"http://h/kept.rar"_qs);
        QCOMPARE(desktop->clipboardWrites, 0);
        QVERIFY(desktop->messages.isEmpty());
    }

    void openResultWithoutSelection()
    {
        auto* stale = new QTreeWidgetItem(window->playList);
        stale->setText(0, u"stale"_qs);
        window->addressEdit->setText(u"http://h/kept.rar"_qs);
        // Without a selected row no page is requested, but the rest still happens: the play list
        // is emptied and the address box is converted as it stands.
        search().openResult();
        QVERIFY(site->requestedTargets().isEmpty());
        QCOMPARE(window->playList->topLevelItemCount(), 0);
        QCOMPARE(window->originalEdit->text(), u"http://h/kept.rar"_qs);
        QVERIFY(desktop->messages.isEmpty());
    }

    void playResultHandsEveryLinkToTheVodWindow()
    {
        site->serveResults(kZhong, 0, kThreeHits);
        site->serveDetail("/detail/3.html", {kLink1, kLink2, kLink3});
        searchFor(u"中"_qs);
        window->addressEdit->setText(u"untouched"_qs);
        QStringList clipboardWhenShown;
        // Takes the place of the function from init, so it has to keep counting itself. It records
        // the clipboard at the moment of showing, which proves that the link is written before the
        // window is asked to appear.
        serviceWindows->vodShown = [&] {
            ++vodShown;
            clipboardWhenShown << desktop->clipboard;
        };
        selectRow(window->resultsList, 2);
        window->playResultAction->trigger();
        const QStringList links{text(kLink1), text(kLink2), text(kLink3)};
        QCOMPARE(outcome().playList, links);
        // The one VOD window is shown with the last link on the clipboard, as after showing it
        // for each link in turn.
        QCOMPARE(clipboardWhenShown, QStringList{text(kLink3)});
        QCOMPARE(desktop->clipboard, text(kLink3));
        // Playing differs from opening here: it fills the play list and the clipboard, but leaves
        // the address box alone and does not convert.
        QCOMPARE(window->addressEdit->text(), u"untouched"_qs);
        QVERIFY(window->originalEdit->text().isEmpty());

        // No link: nothing to play.
        site->serveDetail("/detail/3.html", {});
        // Row 2 is still selected, so triggering again fetches the same page, now without links.
        // The play list is emptied and the window is not shown a second time.
        window->playResultAction->trigger();
        QCOMPARE(vodShown, 1);
        QCOMPARE(window->playList->topLevelItemCount(), 0);
    }

    void playListRowGoesToTheVodWindow()
    {
        for (const QString& link : {u"ed2k://1"_qs, u"ed2k://2"_qs}) {
            auto* row = new QTreeWidgetItem(window->playList);
            row->setText(0, link);
        }
        doubleClickRow(window->playList, 1);
        QCOMPARE(desktop->clipboard, u"ed2k://2"_qs);
        QCOMPARE(vodShown, 1);

        // No row selected: the empty text, and the window all the same.
        selectRow(window->playList, -1);
        // Called directly because there is no row to double-click. The empty text counts as a
        // clipboard write, which brings the total to 2.
        search().playListItem();
        QCOMPARE(desktop->clipboard, QString());
        QCOMPARE(desktop->clipboardWrites, 2);
        QCOMPARE(vodShown, 2);

        // "管理" → "点击播放" only shows the window.
        window->playPlayListItemAction->trigger();
        QCOMPARE(vodShown, 3);
        QCOMPARE(desktop->clipboardWrites, 2);
    }
};

// QTEST_MAIN creates the application object that widgets need. The moc output has to be included
// below because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSearchForm)
#include "test_searchform.moc"
