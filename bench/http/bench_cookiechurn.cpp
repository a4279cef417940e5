// Page requests against a site that sets 200 new cookies on every hop of a 20-hop redirect
// chain, fetch after fetch, as a hostile or careless site may. Prints the time of each fetch
// and the size of the shared cookie store. Goal: the time stays flat and the store stays at its
// cap, where an uncapped store with a quadratic merge made the 12th fetch take over a minute.
//
//   bench_cookiechurn [fetches]      (default 30)

#include "benchreport.h"
#include "http/cookiestore.h"
#include "http/pagerequest.h"
#include "httptestserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zentrap;
using namespace zentrap::http;
using namespace zentrap::test;

namespace {

constexpr int kHops = 20;
constexpr int kCookiesPerHop = 200;

QByteArray hopPath(int fetch, int hop) { return "/f" + QByteArray::number(fetch) + "/h" + QByteArray::number(hop); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int fetches = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    HttpTestServer server;
    for (int fetch = 0; fetch < fetches; ++fetch) {
        for (int hop = 0; hop < kHops; ++hop) {
            QList<QByteArray> lines;
            for (int i = 0; i < kCookiesPerHop; ++i)
                lines.append("Set-Cookie: c" + QByteArray::number(fetch) + "_" + QByteArray::number(hop) + "_"
                             + QByteArray::number(i) + "=value; Path=/");
            server.setReply(hopPath(fetch, hop), hop + 1 < kHops
                                                     ? ScriptedReply::redirect(302, server.url(hopPath(fetch, hop + 1)), lines)
                                                     : ScriptedReply::ok("page", lines));
        }
    }

    std::printf("%6s %12s %14s %16s\n", "fetch", "time (ms)", "store size", "cookies sent");
    double worst = 0;
    std::vector<double> times;
    for (int fetch = 0; fetch < fetches; ++fetch) {
        PageRequest request;
        request.url = server.url(hopPath(fetch, 0));
        QElapsedTimer timer;
        timer.start();
        const PageResponse response = runPageRequest(request);
        const double millis = double(timer.nsecsElapsed()) / 1e6;
        worst = std::max(worst, millis);
        times.push_back(millis);
        const qsizetype sent = server.lastRequest().header("Cookie").count(';') + 1;
        std::printf("%6d %12.1f %14lld %16lld%s\n", fetch + 1, millis, qlonglong(cookieStore().cookies().size()),
                    qlonglong(sent), response.body == "page" ? "" : "  (no page!)");
    }
    std::printf("\nslowest fetch: %.1f ms (store caps: %d per domain, %d in all)\n", worst,
                CookieStore::kMaxCookiesPerDomain, CookieStore::kMaxCookies);
    // Flat: once the store is full, a fetch costs what the first ones did.
    const auto firstFew = std::min<std::size_t>(5, times.size());
    const std::vector<double> first(times.begin(), times.begin() + std::ptrdiff_t(firstFew));
    const std::vector<double> later(times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
    zentrap::bench::reportRatio("page fetch, cookie store full (200 new/hop)", "ms", zentrap::bench::Better::Lower,
                                zentrap::bench::statsOf(later), "the first fetches", zentrap::bench::statsOf(first), 2.0);
    return 0;
}
