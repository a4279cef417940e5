#include "search/resultpages.h"
#include "search/regexhelper.h"
#include "core/text.h"

#include <QtTest>

using namespace zentrap;
using namespace zentrap::search;

namespace {

// One hit block in the layout of the site's result pages (UTF-8, CR LF inside the block).
QByteArray hitBlock(const QByteArray& address, const QByteArray& name, const QByteArray& size,
                    const QByteArray& lineEnd = "\r\n")
{
    return "<table><tr><td><a href='" + address + "' target='_blank'>" + name + "</a>" + lineEnd + "</a>" + lineEnd
        + "<br>" + lineEnd + lineEnd + "文件大小：" + size + "</td>" + lineEnd + "</tr>" + lineEnd + "</table>\r\n";
}

QByteArray emuleAnchor(const QByteArray& link) { return "<a href=\"" + link + "\">eMule下载</a>"; }

} // namespace

class TestResultPages : public QObject {
    Q_OBJECT
private slots:
    void resultPageUrl_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("中, first page") << u"中"_qs << 0 << QByteArray("http://site/s.php?w= %E4%B8%AD&order=0&page=0");
        QTest::newRow("ab, page 2: letters escaped too") << u"ab"_qs << 2 << QByteArray("http://site/s.php?w= %61%62&order=0&page=2");
        QTest::newRow("empty keyword") << QString() << 0 << QByteArray("http://site/s.php?w= &order=0&page=0");
        QTest::newRow("blank and ampersand") << u"a &"_qs << 11 << QByteArray("http://site/s.php?w= %61%20%26&order=0&page=11");
    }
    void resultPageUrl()
    {
        QFETCH(QString, keyword);
        QFETCH(int, page);
        QFETCH(QByteArray, url);
        QCOMPARE(search::resultPageUrl("http://site", fromWidget(keyword), page), url);
    }

    void patterns()
    {
        const Text result = resultPattern();
        QCOMPARE(result, gbk("<a href='(.*?)' target='_blank'>(.*?)</a>\r\n</a>\r\n<br>\r\n\r\n文件大小：(.*?)</td>\r\n</tr>\r\n</table>"));
        QVERIFY(result.contains("\xA3\xBA")); // the full-width colon in GBK
        QCOMPARE(result.count("\r\n"), 6);
        const Text emule = emuleLinkPattern();
        QCOMPARE(emule.size(), 29);
        QCOMPARE(emule, Text("<a href=\"(.*?)\">eMule\xCF\xC2\xD4\xD8</a>"));
    }

    void resultHits_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("hits"); // address|name|size
        const QByteArray three = "<html>" + hitBlock("/detail/1.html", "甲.avi", "700 MB") + "<p>ad</p>"
            + hitBlock("http://x/2", "乙 &amp; 丙", "1.2 GB") + hitBlock("3.html", "<b>丁</b>", " 3 KB ") + "</html>";
        QTest::newRow("three hits, exactly as captured") << three
            << QStringList{u"/detail/1.html|甲.avi|700 MB"_qs, u"http://x/2|乙 &amp; 丙|1.2 GB"_qs, u"3.html|<b>丁</b>| 3 KB "_qs};
        QByteArray capitals = hitBlock("/1", "a", "1");
        capitals.replace("<a href=", "<A HREF=").replace("target=", "TARGET=").replace("</td>", "</TD>");
        QTest::newRow("capitals") << capitals << QStringList{u"/1|a|1"_qs};
        QTest::newRow("LF alone inside a block") << hitBlock("/1", "a", "1", "\n") + hitBlock("/2", "b", "2")
                                                 << QStringList{u"/2|b|2"_qs};
        QByteArray lfBeforeBr = hitBlock("/1", "a", "1");
        lfBeforeBr.replace("</a>\r\n<br>", "</a>\n<br>");
        QTest::newRow("LF alone between </a> and <br>") << lfBeforeBr << QStringList();
        QTest::newRow("double-quoted anchor") << QByteArray(hitBlock("/1", "a", "1")).replace("'", "\"") << QStringList();
        QTest::newRow("page ends at a zero byte") << hitBlock("/1", "a", "1") + QByteArray(1, '\0') + hitBlock("/2", "b", "2")
                                                  << QStringList{u"/1|a|1"_qs};
        QTest::newRow("no page") << QByteArray() << QStringList();
    }
    void resultHits()
    {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, hits);
        RegexHelper regex;
        QStringList found;
        for (const ResultHit& hit : findResultHits(regex, page))
            found << toWidget(hit.address) + u'|' + toWidget(hit.fileName) + u'|' + toWidget(hit.size);
        QCOMPARE(found, hits);
    }

    void emuleLinks_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("none") << QByteArray("<p>nothing</p>") << QStringList();
        QTest::newRow("two, in page order") << "<p>" + emuleAnchor("ed2k://|file|甲.avi|1|A|/") + "<br>" + emuleAnchor("ed2k://|file|b|2|B|/")
                                            << QStringList{u"ed2k://|file|甲.avi|1|A|/"_qs, u"ed2k://|file|b|2|B|/"_qs};
        QTest::newRow("single quotes and other texts ignored")
            << "<a href='ed2k://1'>eMule下载</a>\r\n<a href=\"ed2k://2\">eMule 下载</a>\r\n<a href=\"ed2k://3\">下载</a>\r\n"
                   + emuleAnchor("ed2k://4")
            << QStringList{u"ed2k://4"_qs};
        // Within one line the lazy address runs on to the next anchor that fits.
        QTest::newRow("one line") << "<a href=\"ed2k://3\">下载</a>" + emuleAnchor("ed2k://4")
                                  << QStringList{u"ed2k://3\">下载</a><a href=\"ed2k://4"_qs};
        QTest::newRow("capitals") << QByteArray("<A HREF=\"ed2k://5\">EMULE下载</A>") << QStringList{u"ed2k://5"_qs};
    }
    void emuleLinks()
    {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, links);
        RegexHelper regex;
        QStringList found;
        for (const Text& link : findEmuleLinks(regex, Text(page)))
            found << toWidget(link);
        QCOMPARE(found, links);
    }

    void detailPageAddress_data()
    {
        QTest::addColumn<QByteArray>("captured");
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("root-relative") << QByteArray("/detail/1.html") << QByteArray("http://h:81") << QByteArray("http://h:81/detail/1.html");
        QTest::newRow("relative") << QByteArray("detail/1.html") << QByteArray("http://h:81") << QByteArray("http://h:81/detail/1.html");
        QTest::newRow("site with a slash") << QByteArray("detail/1.html") << QByteArray("http://h/") << QByteArray("http://h/detail/1.html");
        QTest::newRow("scheme-relative") << QByteArray("//cdn/d/1") << QByteArray("https://h") << QByteArray("https://cdn/d/1");
        QTest::newRow("absolute") << QByteArray("http://other/d?id=1") << QByteArray("http://h") << QByteArray("http://other/d?id=1");
        QTest::newRow("absolute in capitals") << QByteArray("HTTPS://other/d") << QByteArray("http://h") << QByteArray("HTTPS://other/d");
        QTest::newRow("other scheme as it stands") << QByteArray("javascript:go(1)") << QByteArray("http://h") << QByteArray("javascript:go(1)");
        QTest::newRow("colon later in a path") << QByteArray("d/a:b") << QByteArray("http://h") << QByteArray("http://h/d/a:b");
        QTest::newRow("blanks around") << QByteArray(" /d/1 ") << QByteArray("http://h") << QByteArray("http://h/d/1");
        QTest::newRow("empty stays empty") << QByteArray() << QByteArray("http://h") << QByteArray();
    }
    void detailPageAddress()
    {
        QFETCH(QByteArray, captured);
        QFETCH(QByteArray, site);
        QFETCH(QByteArray, address);
        QCOMPARE(search::detailPageAddress(Text(captured), Text(site)), address);
    }
};

QTEST_APPLESS_MAIN(TestResultPages)
#include "test_resultpages.moc"
