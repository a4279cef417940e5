// The results list of the real main window filled with the 5,000 hits of one result page, row
// by row with the event pass after each, on the offscreen platform unless another is set.
// The page comes from a loopback server; the fill is timed from its first row to its last.
// Goal: the fill takes under 1 s.

#include "benchreport.h"
#include "gui/search/searchform.h"
#include "gui/shell/mainwindow.h"
#include "recordingdesktop.h"
#include "resourcesite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zentrap;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kRounds = 5;
    constexpr int kHits = 5000;

    test::RecordingDesktop desktop;
    test::ResourceSite site;
    QList<test::SiteHit> hits;
    for (int i = 0; i < kHits; ++i)
        hits.append({"/detail/" + QByteArray::number(i) + ".html", "影片 第" + QByteArray::number(i) + "集.rmvb", "700 MB"});
    site.serveResults("%61", 0, hits);

    gui::MainWindow window;
    window.search().setEndpoints({site.site(), 60, {}});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    window.keywordEdit->setText(QStringLiteral("a"));

    QElapsedTimer fill;
    QObject::connect(window.resultsList->model(), &QAbstractItemModel::rowsInserted, &window, [&fill, &window] {
        if (window.resultsList->topLevelItemCount() == 1)
            fill.start();
    });
    std::vector<double> fillMs, loadMs;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer load;
        load.start();
        QTest::mouseClick(window.searchButton, Qt::LeftButton);
        loadMs.push_back(double(load.nsecsElapsed()) / 1e6);
        fillMs.push_back(double(fill.nsecsElapsed()) / 1e6);
        if (window.resultsList->topLevelItemCount() != kHits) {
            std::fprintf(stderr, "%d rows instead of %d\n", window.resultsList->topLevelItemCount(), kHits);
            return 1;
        }
    }
    bench::reportValue("results list filled with 5,000 rows", "ms", bench::Better::Lower, bench::statsOf(fillMs), 1000);
    std::sort(fillMs.begin(), fillMs.end());
    std::sort(loadMs.begin(), loadMs.end());
    std::printf("results list, %d rows with an event pass after each, median of %d rounds:\n", kHits, kRounds);
    std::printf("  fill %.0f ms (goal < 1000 ms); whole page load from the press %.0f ms\n", fillMs[kRounds / 2],
                loadMs[kRounds / 2]);
    return 0;
}
