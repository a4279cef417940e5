// fetchPage on a 5 MB page from a loopback server, against the two limits any fetch meets:
// the curl command fetching the same page many times in one process (its start-up spread
// over the fetches), and a bare libcurl loop in this process (the engine's own limit). Then
// the window thread's CPU time while fetchPage waits for a server that never answers.
// Goals: fetchPage at most 1.2 times curl's per-fetch time and 1.5 times the bare loop's; the
// wait costs under 2% of a core.

#include "benchreport.h"
#include "http/fetchpage.h"
#include "httptestserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <curl/curl.h>
#include <sys/resource.h>

#include <cstdio>
#include <vector>

using namespace zentrap;
using namespace zentrap::http;
using namespace zentrap::test;

namespace {

constexpr int kRounds = 9;
constexpr int kFetchesPerRound = 10;

double threadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) * 1000.0 + double(usage.ru_utime.tv_usec) / 1000.0
        + double(usage.ru_stime.tv_sec) * 1000.0 + double(usage.ru_stime.tv_usec) / 1000.0;
}

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray page(5 * 1024 * 1024, 'p');

    HttpTestServer server;
    server.setReply("/big", ScriptedReply::ok(page));
    server.setReply("/silent", ScriptedReply::silence());
    const Text url = server.url("/big");

    // Milliseconds per fetch over one round of kFetchesPerRound fetches; -1 on failure.
    auto fetchPageRound = [&]() -> double {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kFetchesPerRound; ++i) {
            Text target = url;
            const FetchResult fetched = fetchPage(target);
            if (!fetched || fetched->size() != page.size())
                return -1;
        }
        return double(clock.nsecsElapsed()) / 1e6 / kFetchesPerRound;
    };
    auto curlCommandRound = [&]() -> double {
        QStringList arguments{QStringLiteral("-s"), QStringLiteral("--fail")};
        for (int i = 0; i < kFetchesPerRound; ++i)
            arguments << QStringLiteral("-o") << QStringLiteral("/dev/null") << QString::fromLatin1(url);
        QElapsedTimer clock;
        clock.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        const bool ok = curl.waitForFinished(120000) && curl.exitCode() == 0;
        return ok ? double(clock.nsecsElapsed()) / 1e6 / kFetchesPerRound : -1;
    };
    auto bareLibcurlRound = [&]() -> double {
        QElapsedTimer clock;
        clock.start();
        CURL* handle = curl_easy_init();
        bool ok = handle != nullptr;
        for (int i = 0; ok && i < kFetchesPerRound; ++i) {
            QByteArray body;
            body.reserve(page.size());
            curl_easy_setopt(handle, CURLOPT_URL, url.constData());
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
            ok = curl_easy_perform(handle) == CURLE_OK && body.size() == page.size();
        }
        if (handle)
            curl_easy_cleanup(handle);
        return ok ? double(clock.nsecsElapsed()) / 1e6 / kFetchesPerRound : -1;
    };

    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Warm-up: first use of the library, the server and the page cache.
    fetchPageRound();
    curlCommandRound();
    bareLibcurlRound();
    std::vector<double> fetchMs, curlMs, bareMs;
    for (int round = 0; round < kRounds; ++round) {
        // Rotate who goes first, so that none always follows another.
        for (int turn = 0; turn < 3; ++turn) {
            const int who = (round + turn) % 3;
            const double ms = who == 0 ? fetchPageRound() : who == 1 ? curlCommandRound() : bareLibcurlRound();
            if (ms < 0) {
                std::fprintf(stderr, "a download failed\n");
                return 1;
            }
            (who == 0 ? fetchMs : who == 1 ? curlMs : bareMs).push_back(ms);
        }
    }
    const bench::Stats fetch = bench::statsOf(fetchMs), viaCurl = bench::statsOf(curlMs), bare = bench::statsOf(bareMs);
    std::printf("5 MB page, ms per fetch over %d rounds of %d (min / median):\n", kRounds, kFetchesPerRound);
    std::printf("  fetchPage               %8.2f / %8.2f\n", fetch.min, fetch.median);
    std::printf("  curl, one process       %8.2f / %8.2f   ratio %.2f / %.2f (goal <= 1.20)\n", viaCurl.min,
                viaCurl.median, fetch.min / viaCurl.min, fetch.median / viaCurl.median);
    std::printf("  bare libcurl loop       %8.2f / %8.2f   ratio %.2f / %.2f (goal <= 1.50)\n", bare.min, bare.median,
                fetch.min / bare.min, fetch.median / bare.median);
    bench::reportRatio("fetchPage, 5 MB page", "ms/fetch", bench::Better::Lower, fetch,
                       "curl, many fetches in one process", viaCurl, 1.2);
    bench::reportRatio("fetchPage, 5 MB page", "ms/fetch", bench::Better::Lower, fetch, "bare libcurl loop", bare, 1.5);

    std::vector<double> shares;
    for (int round = 0; round < 3; ++round) {
        Text silent = server.url("/silent");
        const double cpuBefore = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        const FetchResult fetched = fetchPage(silent, {.timeoutSeconds = 2});
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        if (fetched || fetched.error() != FetchFailure::TimedOut) {
            std::fprintf(stderr, "the silent server did not time out\n");
            return 1;
        }
        shares.push_back(100.0 * (threadCpuMs() - cpuBefore) / wallMs);
    }
    const bench::Stats share = bench::statsOf(shares);
    std::printf("silent server, 2 s time-out: window thread used %.3f%% / %.3f%% of a core (goal < 2%%)\n", share.min,
                share.median);
    bench::reportValue("window thread CPU while a fetch waits", "% of a core", bench::Better::Lower, share, 2.0);
    return 0;
}
