// How long the main window goes without answering while a server does its worst: the real
// main window on a private Xvfb (the X11 platform, the real clipboard), a resource-index site
// on loopback, and a probe that sends the window the window manager's _NET_WM_PING every
// 20 ms from a connection of its own. Qt answers the ping on the window's thread whenever
// that thread handles window events, so the longest a ping waits for its answer is the
// longest the window was frozen. Measured while the program
//   (a) opens a hit whose detail server sends one byte every 10 ms (about 4 s for the page),
//   (b) opens a hit whose detail page holds 100,000 eMule links,
//   (c) searches a result page of 60 MB,
//   (d) searches a result page of 470,000 hits,
// each from the user's action until the program has finished with it. Goal: under 1 s each.
// Also shown: the heap the program keeps while the 470,000 hits are listed (as many as the
// regular-expression helper's time budget lets through and as the list takes within two
// minutes; the count is printed).
//
//   bench_windowfreeze [runs] [scenarios, e.g. "ad"] [hits of (d)]

#include "benchreport.h"
#include "gui/search/searchform.h"
#include "gui/shell/mainwindow.h"
#include "resourcesite.h"
#include "treewidgetdriver.h"
#include "windowprobe.h"
#include "x11display.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <malloc.h>
#include <functional>
#include <vector>

using namespace zentrap;

namespace {

const QByteArray kKeyword = "%61"; // "a" as the search sends it

// Heap the process holds in use, allocated blocks and mapped ones (glibc).
double heapInUseMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

QList<QByteArray> emuleLinks(int count)
{
    QList<QByteArray> links;
    links.reserve(count);
    for (int i = 0; i < count; ++i)
        links << "ed2k://|file|part" + QByteArray::number(i) + ".rar|1048576|" + QByteArray::number(i).rightJustified(32, '0')
                + "|/";
    return links;
}

// As many hits as a page under the body limit holds: each block as short as the pattern allows.
QByteArray compactResultPage(int count)
{
    QByteArray page = "<html><body>\r\n";
    page.reserve(qsizetype(count) * 110);
    for (int i = 0; i < count; ++i)
        page += "<a href='/d/" + QByteArray::number(i) + "' target='_blank'>n" + QByteArray::number(i)
            + "</a>\r\n</a>\r\n<br>\r\n\r\n文件大小：1 MB</td>\r\n</tr>\r\n</table>\r\n";
    return page + "</body></html>\r\n";
}

QList<test::SiteHit> hits(int count)
{
    QList<test::SiteHit> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append({"/detail/" + QByteArray::number(i) + ".html", "影片 " + QByteArray::number(i) + ".rmvb", "700 MB"});
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QByteArray scenarios = argc > 2 ? QByteArray(argv[2]) : QByteArray("abcd");
    const int manyHits = argc > 3 ? std::max(1, std::atoi(argv[3])) : 470000;
    test::X11Display display;
    if (!display.useForThisProcess()) {
        std::fprintf(stderr, "no private X display (Xvfb)\n");
        return 1;
    }
    QApplication app(argc, argv);

    test::ResourceSite site;
    gui::MainWindow window;
    gui::SearchEndpoints endpoints{site.site(), 300, {}};
    endpoints.detailTimeouts.connectMs = 30000;
    endpoints.detailTimeouts.stallMs = 60000;
    window.search().setEndpoints(endpoints);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    window.keywordEdit->setText(QStringLiteral("a"));
    test::WindowProbe probe(display.name(), std::uint32_t(window.winId()));
    if (!probe.isConnected()) {
        std::fprintf(stderr, "the probe cannot reach the display\n");
        return 1;
    }

    const auto search = [&window] { QTest::mouseClick(window.searchButton, Qt::LeftButton); };
    const auto openFirstHit = [&window] { test::doubleClickRow(window.resultsList, 0); };
    // One run: the action as the user starts it, then events until the probe's last ping is in.
    const auto frozenMs = [&](const std::function<void()>& action) {
        QTest::qWait(200);
        probe.restart();
        action();
        QTest::qWait(100);
        return probe.longestSilenceMs();
    };
    const auto measure = [&](char scenario, const char* what, const std::function<void()>& prepare,
                             const std::function<void()>& action, const std::function<bool()>& done) {
        if (!scenarios.contains(scenario))
            return;
        std::vector<double> figures;
        for (int run = 0; run < runs; ++run) {
            prepare();
            figures.push_back(frozenMs(action));
            if (!done()) {
                std::fprintf(stderr, "%s: the program did not end where it should\n", what);
                std::exit(1);
            }
            std::printf("%s, run %d: %.0f ms without answering\n", what, run + 1, figures.back());
            std::fflush(stdout);
        }
        bench::reportValue(what, "ms", bench::Better::Lower, bench::statsOf(figures), 1000);
    };

    // (a) A detail page of three links, one byte every 10 ms.
    const QList<QByteArray> three = emuleLinks(3);
    measure(
        'a', "window unanswered: detail server trickles",
        [&] {
            site.serveResults(kKeyword, 0, {{"/detail/slow.html", "slow", "1 MB"}});
            search();
            test::ScriptedReply slow = test::ResourceSite::htmlReply(test::ResourceSite::detailPage(three));
            slow.dribbleIntervalMs = 10;
            site.server().setReply("/detail/slow.html", slow);
        },
        openFirstHit, [&] { return window.playList->topLevelItemCount() == 3; });

    // (b) One hit, 100,000 links.
    measure(
        'b', "window unanswered: hit with 100,000 links",
        [&] {
            site.serveResults(kKeyword, 0, {{"/detail/many.html", "many", "1 GB"}});
            site.serveDetail("/detail/many.html", emuleLinks(100000));
            search();
        },
        openFirstHit, [&] { return window.playList->topLevelItemCount() == 100000; });

    // (c) 60 MB of page around three hits.
    measure(
        'c', "window unanswered: 60 MB result page",
        [&] {
            QByteArray page = test::ResourceSite::resultPage(hits(3));
            page.insert(page.indexOf("<body>") + 6, QByteArray(60 * 1000 * 1000, 'x').replace(0, 7, "<p>pad "));
            site.server().setReply(test::ResourceSite::resultTarget(kKeyword, 0), test::ResourceSite::htmlReply(page));
        },
        search, [&] { return window.resultsList->topLevelItemCount() == 3; });

    // (d) 470,000 hits.
    double heapBefore = 0;
    double keptMegabytes = 0;
    measure(
        'd', "window unanswered: 470,000 hits",
        [&] {
            // What the lists held from before goes first: the heap kept is measured from here.
            window.resultsList->clear();
            window.playList->clear();
            heapBefore = heapInUseMegabytes();
            site.server().setReply(test::ResourceSite::resultTarget(kKeyword, 0),
                                   test::ResourceSite::htmlReply(compactResultPage(manyHits)));
        },
        [&] {
            // A listing still going after two minutes is given up (the count shows how far it got).
            QTimer giveUp;
            giveUp.setSingleShot(true);
            QObject::connect(&giveUp, &QTimer::timeout, &window, [&window] { window.search().abandonLoad(); });
            giveUp.start(120000);
            search();
        },
        [&] {
            // The server's copy of the page goes too: what stays is what the program keeps.
            site.server().setReply(test::ResourceSite::resultTarget(kKeyword, 0), test::ResourceSite::htmlReply({}));
            keptMegabytes = heapInUseMegabytes() - heapBefore;
            const int listed = window.resultsList->topLevelItemCount();
            std::printf("%d hits listed, %.0f MB of heap kept\n", listed, keptMegabytes);
            return listed > 0;
        });
    if (scenarios.contains('d'))
        bench::reportFigure("heap kept while 470,000 hits are listed", "MB", bench::Better::Lower,
                            {keptMegabytes, keptMegabytes});
    return 0;
}
