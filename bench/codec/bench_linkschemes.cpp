// Converts a batch of 100,000 mixed links: each is encoded into the three download-manager forms
// and each form decoded back. Prints links per second (median of several rounds).

#include "benchreport.h"
#include "codec/linkschemes.h"
#include "core/encodings.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace zentrap;
using namespace zentrap::codec;

static QList<Text> makeLinks(int count)
{
    const QList<Text> shapes = {
        "http://www.example.com/downloads/%1/file-%2.rar",
        "ftp://user:pass@ftp.example.org/pub/%1/%2.iso",
        "ed2k://|file|%1.%2.mkv|734003200|0123456789ABCDEF0123456789ABCDEF|/",
        "magnet:?xt=urn:btih:%1%2ABCDEF0123456789ABCDEF01234567",
        gbk("http://h/电影/%1/第%2集.rmvb"),
    };
    QRandomGenerator random(7);
    QList<Text> links;
    links.reserve(count);
    for (int i = 0; i < count; ++i) {
        Text link = shapes[i % shapes.size()];
        link.replace("%1", QByteArray::number(random.generate(), 16));
        link.replace("%2", QByteArray::number(i));
        links.append(link);
    }
    return links;
}

int main()
{
    constexpr int kLinks = 100000;
    const QList<Text> links = makeLinks(kLinks);
    std::vector<double> rates;
    qsizetype checksum = 0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (const Text& link : links) {
            checksum += decodeLink(LinkKind::Thunder, encodeThunder(link)).size();
            checksum += decodeLink(LinkKind::FlashGet, encodeFlashGet(link)).size();
            checksum += decodeLink(LinkKind::Qqdl, encodeQqdl(link)).size();
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        rates.push_back(kLinks / seconds.count());
    }
    const bench::Stats stats = bench::statsOf(rates);
    bench::reportValue("link conversion (3 encodings + 3 decodings)", "links/s", bench::Better::Higher, stats, 1'000'000);
    std::sort(rates.begin(), rates.end());
    std::printf("link conversion: %d links (3 encodings + 3 decodings each), median %.0f links/s "
                "(min %.0f, max %.0f) [checksum %lld]\n",
                kLinks, rates[rates.size() / 2], rates.front(), rates.back(), static_cast<long long>(checksum));
    return 0;
}
