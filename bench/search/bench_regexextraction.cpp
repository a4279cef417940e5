// The hits of a result page of 5,000 hits (about 3 MB as GBK) cut out by RegexHelper, against a
// bare PCRE2 JIT scan of the same converted page in the same run. Both read the page as
// characters, so both decode the GBK bytes first and hand back the three groups of every hit
// as GBK text; the decoding is also shown on its own. Then runs over hostile 20 MB pages.
// Goals: RegexHelper takes at most 1.5 times the bare scan; a hostile run ends within 1 s.

#include "benchreport.h"
#include "core/encodings.h"
#include "core/text.h"
#include "resourcesite.h"
#include "search/regexhelper.h"
#include "search/resultpages.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zentrap;
using namespace zentrap::search;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A result page as the site sends it, with the markup and Chinese text around each hit that
// real pages carry.
QByteArray resultPageOf(int hits)
{
    QList<test::SiteHit> list;
    for (int i = 0; i < hits; ++i) {
        list.append({"/detail/" + QByteArray::number(100000 + i) + ".html",
                     "影片名称 第" + QByteArray::number(i) + "集 高清中字版 [1080p].rmvb", QByteArray::number(i % 900 + 100) + " MB"});
    }
    QByteArray page = test::ResourceSite::resultPage(list);
    // About 620 bytes of GBK per hit: a description paragraph before each block.
    page.replace("<div class=\"ad\">推荐资源</div>",
                 "<div class=\"ad\"><span class=\"tag\">电影</span> <span>发布者：用户</span><p>这是一个很长的描述文字，用来模拟网页中"
                 "的正文内容，包含各种中文字符和一些 English words mixed in 以及标点符号。分类：影视 / 剧集 / 高清。"
                 "<a href=\"/user/1\">更多</a> <a href='/tag/2'>标签</a></p><div class=\"meta\">更新时间：2012-05-01 "
                 "下载次数：12345 评论：67 <span class=\"rating\">评分：8.6 / 10</span> <a href=\"/report\">举报</a></div></div>");
    return page;
}

struct Hit {
    Text address, name, size;
};

Text gbkOf(QStringView characters) { return fromWidget(characters.toString()); }

// What a caller of PCRE2 writes without a helper: decode, compile, JIT, one global loop.
std::vector<Hit> bareScan(const Text& gbkPage, const Text& gbkPattern)
{
    const QString subject = toWidget(gbkPage);
    const QString pattern = toWidget(gbkPattern);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                     PCRE2_UTF | PCRE2_CASELESS | PCRE2_MULTILINE, &error, &errorOffset, context);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const auto* units = reinterpret_cast<PCRE2_SPTR>(subject.utf16());
    std::vector<Hit> hits;
    PCRE2_SIZE start = 0;
    uint32_t options = 0;
    const QStringView view(subject);
    while (pcre2_jit_match(code, units, PCRE2_SIZE(subject.size()), start, options, data, nullptr) > 0) {
        const PCRE2_SIZE* o = pcre2_get_ovector_pointer(data);
        hits.push_back({gbkOf(view.sliced(qsizetype(o[2]), qsizetype(o[3] - o[2]))),
                        gbkOf(view.sliced(qsizetype(o[4]), qsizetype(o[5] - o[4]))),
                        gbkOf(view.sliced(qsizetype(o[6]), qsizetype(o[7] - o[6])))});
        start = o[1] > o[0] ? o[1] : o[1] + 1;
        options = PCRE2_NO_UTF_CHECK;
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    pcre2_compile_context_free(context);
    return hits;
}

std::vector<Hit> helperScan(RegexHelper& regex, const Text& gbkPage, const Text& gbkPattern)
{
    regex.execute(gbkPattern, gbkPage);
    std::vector<Hit> hits;
    hits.reserve(std::size_t(regex.matchCount()));
    for (int m = 1; m <= regex.matchCount(); ++m)
        hits.push_back({regex.subMatch(m, 1), regex.subMatch(m, 2), regex.subMatch(m, 3)});
    return hits;
}

template <typename Work>
double timeMs(Work&& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// About 20 MB of markup holding `anchors` anchors that open their address and never close it.
Text hostilePage(const QByteArray& opening, int anchors, bool lineBreaks)
{
    const qsizetype total = 20 * 1024 * 1024;
    const qsizetype gap = total / anchors;
    QByteArray filler;
    while (filler.size() < gap)
        filler += lineBreaks ? QByteArray("<td>x y z 1 2 3</td>\r\n") : QByteArray("<td>x y z 1 2 3</td>");
    filler.truncate(gap - opening.size());
    QByteArray page;
    page.reserve(total + gap);
    for (int i = 0; i < anchors; ++i)
        page += opening + filler;
    return Text(page);
}

} // namespace

int main()
{
    constexpr int kRounds = 11;
    const Text page = utf8ToGbk(textOf(resultPageOf(5000)));
    const Text pattern = resultPattern();
    RegexHelper regex;

    // Both must find the same 5,000 hits with the same texts.
    const std::vector<Hit> viaHelper = helperScan(regex, page, pattern);
    const std::vector<Hit> viaBare = bareScan(page, pattern);
    const bool same = viaHelper.size() == 5000 && viaBare.size() == 5000
        && std::equal(viaHelper.begin(), viaHelper.end(), viaBare.begin(), [](const Hit& a, const Hit& b) {
               return a.address == b.address && a.name == b.name && a.size == b.size;
           });
    if (!same) {
        std::fprintf(stderr, "the two scans disagree: %zu and %zu hits\n", viaHelper.size(), viaBare.size());
        return 1;
    }

    std::vector<double> helperMs, bareMs, decodeMs;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate who goes first, so that neither always follows the other.
        const auto helper = [&] { helperMs.push_back(timeMs([&] { helperScan(regex, page, pattern); })); };
        const auto bare = [&] { bareMs.push_back(timeMs([&] { bareScan(page, pattern); })); };
        if (round % 2 == 0) {
            helper();
            bare();
        } else {
            bare();
            helper();
        }
        decodeMs.push_back(timeMs([&] { [[maybe_unused]] const QString characters = toWidget(page); }));
    }
    const double helper = median(helperMs), bare = median(bareMs);
    std::printf("result page of 5,000 hits, %.2f MB as GBK, median of %d rounds:\n", double(page.size()) / (1024 * 1024), kRounds);
    std::printf("  RegexHelper %.1f ms, bare PCRE2 JIT scan %.1f ms, ratio %.2f (goal <= 1.50)\n", helper, bare, helper / bare);
    std::printf("  of which decoding the GBK page to characters takes %.1f ms in each\n", median(decodeMs));
    bench::reportRatio("hits of a 5,000-hit result page (RegexHelper)", "ms", bench::Better::Lower,
                       bench::statsOf(helperMs), "bare PCRE2 JIT scan", bench::statsOf(bareMs), 1.5);

    std::printf("hostile pages of 20 MB (goal: each run under 1000 ms, result bounded):\n");
    struct Hostile {
        const char* name;
        QByteArray opening;
        Text pattern;
        bool lineBreaks;
    };
    const Hostile hostile[] = {
        {"result pattern, <a href=' never closed, one line", "<a href='", resultPattern(), false},
        {"result pattern, <a href=' never closed, short lines", "<a href='", resultPattern(), true},
        {"eMule pattern, <a href=\" never closed, one line", "<a href=\"", emuleLinkPattern(), false},
        {"eMule pattern, <a href=\" never closed, short lines", "<a href=\"", emuleLinkPattern(), true},
    };
    bool allInTime = true;
    std::vector<double> hostileMs;
    for (const Hostile& run : hostile) {
        const Text subject = hostilePage(run.opening, 5000, run.lineBreaks);
        RegexHelper fresh;
        const double ms = timeMs([&] { fresh.execute(run.pattern, subject); });
        allInTime = allInTime && ms < 1000;
        hostileMs.push_back(ms);
        std::printf("  %-52s %7.1f ms, %d matches%s\n", run.name, ms, fresh.matchCount(),
                    fresh.stoppedAtLimit() ? ", stopped at a limit" : "");
    }
    // The slowest of the four shapes is the figure: every one must end in time.
    const double slowest = *std::max_element(hostileMs.begin(), hostileMs.end());
    bench::reportValue("one run over a hostile 20 MB page (slowest shape)", "ms", bench::Better::Lower,
                       {slowest, slowest}, 1000);
    return allInTime ? 0 : 2;
}
