// fetchPage against the curl command line on a 5 MB page from a loopback server, and the
// window thread's CPU time while fetchPage waits for a server that never answers.
// Goals: fetchPage takes at most 1.2 times curl's time; the wait costs under 2% of a core.

#include "http/fetchpage.h"
#include "httptestserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zentrap;
using namespace zentrap::http;
using namespace zentrap::test;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double threadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0
        + usage.ru_stime.tv_usec / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kRounds = 15;
    const QByteArray page(5 * 1024 * 1024, 'p');

    HttpTestServer server;
    server.setReply("/big", ScriptedReply::ok(page));
    server.setReply("/silent", ScriptedReply::silence());
    const QByteArray url = server.url("/big");

    auto timeFetchPage = [&]() -> double {
        QElapsedTimer clock;
        clock.start();
        Text target = url;
        const Bytes body = fetchPage(target);
        const double ms = clock.nsecsElapsed() / 1e6;
        return body.size() == page.size() ? ms : -1;
    };
    auto timeCurl = [&]() -> double {
        QElapsedTimer clock;
        clock.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                            QString::fromLatin1(url)});
        const bool ok = curl.waitForFinished(60000) && curl.exitCode() == 0;
        const double ms = clock.nsecsElapsed() / 1e6;
        return ok ? ms : -1;
    };

    timeFetchPage(); // warm-up: first use of the library, the server and the page cache
    timeCurl();
    std::vector<double> fetchMs, curlMs;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate who goes first, so that neither always follows the other.
        const bool fetchFirst = round % 2 == 0;
        const double first = fetchFirst ? timeFetchPage() : timeCurl();
        const double second = fetchFirst ? timeCurl() : timeFetchPage();
        const double fetch = fetchFirst ? first : second;
        const double viaCurl = fetchFirst ? second : first;
        if (fetch < 0 || viaCurl < 0) {
            std::fprintf(stderr, "a download failed\n");
            return 1;
        }
        fetchMs.push_back(fetch);
        curlMs.push_back(viaCurl);
    }
    const double fetch = median(fetchMs), viaCurl = median(curlMs);
    std::printf("5 MB page, median of %d rounds: fetchPage %.1f ms, curl command line %.1f ms, ratio %.2f (goal <= 1.20)\n",
                kRounds, fetch, viaCurl, fetch / viaCurl);

    Text silent = server.url("/silent");
    const double cpuBefore = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    const Bytes timedOut = fetchPage(silent, {.timeoutSeconds = 3});
    const double wallMs = wall.nsecsElapsed() / 1e6;
    const double cpuMs = threadCpuMs() - cpuBefore;
    std::printf("silent server, 3 s time-out: window thread used %.2f ms CPU in %.0f ms, %.3f%% (goal < 2%%)%s\n",
                cpuMs, wallMs, 100.0 * cpuMs / wallMs, timedOut == fetchTimeoutText() ? "" : " [no time-out?]");
    return 0;
}
