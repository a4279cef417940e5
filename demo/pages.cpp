#include "pages.h"

#include "core/encodings.h"
#include "core/text.h"

#include <QCryptographicHash>

#include <algorithm>

namespace zentrap::demo {
namespace {

// Text for HTML, as UTF-8.
QByteArray esc(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray u8(const char* utf8)
{
    return QByteArray(utf8);
}

constexpr char kStyle[] =
    "<style>body{font-family:sans-serif;margin:1.5em;color:#222}"
    "table.hit{border-bottom:1px solid #ddd;margin:.4em 0}.user{color:#06c}"
    ".player{background:#111;color:#eee;padding:2em;margin:1em 0;font-size:1.2em;word-break:break-all}"
    "a{color:#06c}</style>";

QByteArray htmlPage(const QString& title, const QByteArray& body)
{
    return "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>" + esc(title) + "</title>" + kStyle
        + "</head>\r\n<body>\r\n" + body + "</body></html>\r\n";
}

QByteArray userLine(const QString& account)
{
    if (account.isEmpty())
        return u8("<p class=\"user\" id=\"user\">未登录</p>\r\n");
    return "<p class=\"user\" id=\"user\">当前用户：" + esc(account) + "</p>\r\n";
}

QByteArray searchForm(const QString& keyword)
{
    return "<form action=\"/s.php\" method=\"get\"><input type=\"text\" name=\"w\" value=\"" + esc(keyword)
        + "\" size=\"40\"><input type=\"hidden\" name=\"order\" value=\"0\"><input type=\"hidden\" name=\"page\" "
          "value=\"0\"> <input type=\"submit\" value=\"搜索\"></form>\r\n";
}

QByteArray pageLink(const QString& keyword, qint64 page, const char* caption)
{
    return "<a href=\"/s.php?w=" + keyword.toUtf8().toPercentEncoding() + "&amp;order=0&amp;page="
        + QByteArray::number(page) + "\">" + caption + "</a>";
}

// The hit block the program's result pattern cuts out: CR LF between its lines, the name
// anchor in single quotes, and the stray "</a>" the real site writes after it.
QByteArray hitBlock(const CatalogueEntry& entry, const DemoAddresses& addresses)
{
    return "<table class=\"hit\"><tr><td><a href='" + detailAddress(entry, addresses) + "' target='_blank'>"
        + esc(entry.name) + "</a>\r\n</a>\r\n<br>\r\n\r\n文件大小：" + esc(sizeText(entry.totalSize()))
        + "</td>\r\n</tr>\r\n</table>\r\n";
}

QByteArray offlineNotice()
{
    return u8("<p>请在 Zentrap 的菜单“离线高速 → 迅雷登录”中用会员账号登录，再刷新本页。</p>\r\n");
}

} // namespace

// --- resource-index site

QString keywordOfQuery(const QString& w)
{
    return w.startsWith(u' ') ? w.mid(1) : w;
}

QByteArray resultPage(const QString& keyword, qint64 requestedPage, const DemoAddresses& addresses)
{
    const QList<const CatalogueEntry*> found = findEntries(keyword);
    const qint64 pages = (found.size() + kHitsPerPage - 1) / kHitsPerPage;
    // Every page before the first reads as the one just before it, every page after the last as
    // the one just after it, so the arithmetic below stays far from the ends of the number range.
    const qint64 page = std::clamp<qint64>(requestedPage, -1, pages + 1);
    QByteArray body = searchForm(keyword);
    QByteArray hits;
    if (page >= 0 && page < pages) {
        const qsizetype first = qsizetype(page) * kHitsPerPage;
        for (qsizetype i = first; i < found.size() && i < first + kHitsPerPage; ++i)
            hits += hitBlock(*found[i], addresses);
        body += "<p class=\"summary\">找到 " + QByteArray::number(found.size()) + " 个资源，第 "
            + QByteArray::number(page + 1) + " 页，共 " + QByteArray::number(pages) + " 页</p>\r\n";
    } else {
        body += u8("<p class=\"summary\">没有找到相关资源</p>\r\n");
    }
    body += hits;
    body += "<p class=\"pages\">";
    if (page > 0 && page <= pages)
        body += pageLink(keyword, page - 1, "上一页") + ' ';
    if (page >= 0 && page + 1 < pages)
        body += pageLink(keyword, page + 1, "下一页");
    body += "</p>\r\n";
    return htmlPage(keyword + QStringLiteral(" - 资源搜索"), body);
}

QByteArray detailAddress(const CatalogueEntry& entry, const DemoAddresses& addresses)
{
    const QByteArray path = "/file/" + QByteArray::number(entry.id) + ".html";
    return entry.id % 3 == 0 ? addresses.site + path : path;
}

QByteArray ed2kLink(const CatalogueFile& file)
{
    return "ed2k://|file|" + file.name.toUtf8().toPercentEncoding() + '|' + QByteArray::number(file.size) + '|'
        + file.hash + "|/";
}

QByteArray detailPage(const CatalogueEntry& entry)
{
    QByteArray body = "<h1>" + esc(entry.name) + "</h1>\r\n<p>文件数：" + QByteArray::number(entry.files.size())
        + "，总大小：" + esc(sizeText(entry.totalSize())) + "</p>\r\n<div class=\"links\">\r\n";
    // Each eMule anchor starts its own line, ahead of anything else on it.
    for (const CatalogueFile& file : entry.files)
        body += "<a href=\"" + ed2kLink(file) + "\">eMule下载</a> " + esc(file.name) + " ("
            + esc(sizeText(file.size)) + ")<br>\r\n";
    body += "</div>\r\n<p><a href=\"/\">返回首页</a></p>\r\n";
    return htmlPage(entry.name + QStringLiteral(" - 资源详情"), body);
}

QByteArray siteHomePage()
{
    return htmlPage(QStringLiteral("资源搜索 - Zentrap 演示站"),
                    "<h1>资源搜索</h1>\r\n" + searchForm(QString())
                        + "<p>演示站收录 " + QByteArray::number(catalogue().size())
                        + " 个可自由分享的资源：开放电影、公版图书与音乐、自由软件、公开课和操作系统镜像。</p>\r\n");
}

// --- update web host

QString versionProblem(const QString& version)
{
    if (version.isEmpty())
        return QStringLiteral("the version is empty");
    for (const QChar c : version) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("the version holds a control character");
        // The signature names the version as one word of its trusted comment.
        if (c.isSpace())
            return QStringLiteral("the version holds a blank, which the signature's zentrap-version: word cannot");
    }
    const Text bytes = gbk(version.toStdString());
    if (QString::fromUtf8(gbkToUtf8(bytes)) != version)
        return QStringLiteral("the version holds a character that GBK lacks");
    if (bytes.size() > 64)
        return QStringLiteral("the version is longer than 64 bytes");
    // The update check ends the block at the first "ZZ" and the body at "</test>".
    if (bytes.contains("ZZ") || bytes.contains("</test>") || bytes.endsWith('Z'))
        return QStringLiteral("the version would cut the version block short");
    return {};
}

QByteArray updatePage(const QString& version, const QByteArray& signature)
{
    const Text block = gbk("发布：Corvel工作室\r\n账号：") + gbk(version.toStdString())
        + gbk("\r\n说明：Zentrap 演示服务发布的版本\r\n</test>");
    const QByteArray payload = "thunder://" + QByteArray("AA" + block + "ZZ").toBase64();
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\"><title>"
        + gbk("Zentrap更新") + "</title></head>\r\n" + payload + "<p align=\"center\">"
        + gbk("Zentrap 最新版本：") + gbk(version.toHtmlEscaped().toStdString()) + "</p>\r\n"
        + (signature.isEmpty() ? QByteArray() : "<pre id=\"minisig\">" + signature + "</pre>\r\n") + "</html>\r\n";
}

QByteArray releaseArchive(const QString& version)
{
    QByteArray archive = "Zentrap demo release " + version.toUtf8() + "\r\n";
    archive.reserve(kReleaseArchiveSize);
    for (qint64 block = 0; archive.size() < kReleaseArchiveSize; ++block)
        archive += QCryptographicHash::hash(QByteArray("Zentrap.rar|" + version.toUtf8() + '|' + QByteArray::number(block)),
                                            QCryptographicHash::Sha256);
    archive.truncate(kReleaseArchiveSize);
    return archive;
}

const QList<PublisherPage>& publisherPages()
{
    static const QList<PublisherPage> pages{
        {"/corvel/resource-pack.html", "Corvel工作室资料包"},
        {"/corvel/blog/zentrap.html", "Zentrap 发布说明与手动下载"},
        {"/corvel/netdisk.html", "Corvel工作室网盘主页"},
        {"/corvel/disk119.html", "妖妖九网盘 Corvel工作室空间"},
        {"/corvel/disk119/file.html", "妖妖九网盘 迅雷高速下载"},
        {"/corvel/yunfile.html", "云盘 Corvel工作室文件夹"},
        {"/corvel/vdisk.html", "威盘 Corvel工作室"},
        {"/corvel/ctdisk.html", "城通网盘 Corvel工作室"},
        {"/corvel/author.html", "作者主页"},
    };
    return pages;
}

std::optional<QByteArray> publisherPage(const QByteArray& path, const DemoAddresses& addresses,
                                        const QString& version)
{
    const QByteArray archive = addresses.ftp + "/Zentrap.rar";
    if (path == "/") {
        QByteArray body = "<h1>Corvel工作室</h1>\r\n<ul>\r\n";
        for (const PublisherPage& page : publisherPages())
            body += "<li><a href=\"" + QByteArray(page.path) + "\">" + page.title + "</a></li>\r\n";
        body += "</ul>\r\n";
        return htmlPage(QStringLiteral("Corvel工作室"), body);
    }
    for (const PublisherPage& page : publisherPages()) {
        if (path != page.path)
            continue;
        const QString title = QString::fromUtf8(page.title);
        QByteArray body = "<h1>" + esc(title) + "</h1>\r\n";
        if (path == "/corvel/blog/zentrap.html") {
            body += "<p>Zentrap 当前发布的版本：" + esc(version) + "</p>\r\n"
                "<h2>手动下载</h2>\r\n<p>程序无法自动更新时，可用任何 FTP 客户端匿名下载：<a href=\"" + archive + "\">"
                + archive + "</a></p>\r\n";
        } else {
            body += u8("<p>这是 Zentrap 演示服务里的出版者页面，代替真实的网盘或主页。</p>\r\n");
        }
        body += u8("<p><a href=\"/\">Corvel工作室</a></p>\r\n");
        return htmlPage(title, body);
    }
    return std::nullopt;
}

// --- member service, cloud play, offline download

QByteArray memberHomePage(const QString& account)
{
    return htmlPage(QStringLiteral("迅雷会员 - 演示服务"),
                    "<h1>迅雷会员（演示）</h1>\r\n" + userLine(account)
                        + "<p>登录接口：/check?u=账号 与 /sec2login/。</p>\r\n");
}

QByteArray playHomePage(const QString& account, const DemoAddresses& addresses)
{
    // Six links ahead of the play link make it the seventh, and its id says 7 as well, so
    // either reading of the play command's link rule picks it.
    const QByteArray body = "<p class=\"nav\">\r\n<a href=\"/home.html\">首页</a>\r\n"
                            "<a href=\"/help.html\">帮助</a>\r\n"
                            "<a href=\"/help.html#formats\">支持格式</a>\r\n"
                            "<a href=\"" + addresses.offline + "/task.html\">离线下载</a>\r\n"
                            "<a href=\"" + addresses.member + "/\">会员中心</a>\r\n"
                            "<a href=\"" + addresses.site + "/\">资源搜索</a>\r\n</p>\r\n"
        + userLine(account)
        + "<form id=\"playForm\" action=\"/play.html\" method=\"get\">\r\n"
          "播放地址：<input type=\"text\" name=\"playAddr\" id=\"playAddr\" size=\"80\">\r\n"
          "<a id=\"7\" href=\"/play.html\" onclick=\"document.getElementById('playForm').submit(); return false;\">播放</a>\r\n"
          "</form>\r\n";
    return htmlPage(QStringLiteral("迅雷云点播"), body);
}

QByteArray playPage(const QString& address, const QString& account)
{
    QByteArray body = userLine(account);
    if (address.isEmpty()) {
        body += u8("<p id=\"playing\">没有收到播放地址。</p>\r\n");
    } else {
        body += "<p>正在播放：</p>\r\n<div class=\"player\" id=\"playing\">" + esc(address) + "</div>\r\n";
    }
    body += u8("<p><a href=\"/home.html\">返回云点播</a></p>\r\n");
    return htmlPage(QStringLiteral("迅雷云点播 - 播放"), body);
}

QByteArray playHelpPage()
{
    return htmlPage(QStringLiteral("迅雷云点播 - 帮助"),
                    u8("<h1>帮助</h1>\r\n<p>在播放地址栏填入 http、ftp、ed2k、magnet 或迅雷链接，点“播放”。</p>\r\n"
                       "<h2 id=\"formats\">支持格式</h2>\r\n<p>rmvb、mkv、mp4、avi 等常见视频格式。</p>\r\n"));
}

QByteArray offlineLoginPage(const QString& account)
{
    QByteArray body = "<h1>迅雷离线下载</h1>\r\n" + userLine(account);
    if (account.isEmpty())
        body += offlineNotice();
    else
        body += u8("<p><a href=\"/task.html\">进入离线任务列表</a></p>\r\n");
    return htmlPage(QStringLiteral("迅雷离线下载 - 登录"), body);
}

QByteArray offlineTaskPage(const QString& account)
{
    QByteArray body = "<h1>离线任务</h1>\r\n" + userLine(account);
    if (account.isEmpty()) {
        body += offlineNotice() + u8("<p><a href=\"/lixian_login.html\">离线下载登录</a></p>\r\n");
        return htmlPage(QStringLiteral("迅雷离线下载 - 任务"), body);
    }
    body += u8("<table border=\"1\" cellpadding=\"4\"><tr><th>文件名</th><th>大小</th><th>进度</th></tr>\r\n");
    const QList<CatalogueEntry>& entries = catalogue();
    for (qsizetype i = 0; i < 5 && i < entries.size(); ++i) {
        const CatalogueFile& file = entries[i].files.first();
        body += "<tr><td>" + esc(file.name) + "</td><td>" + esc(sizeText(file.size)) + "</td><td>"
            + QByteArray::number(100 - 20 * i) + "%</td></tr>\r\n";
    }
    body += "</table>\r\n";
    return htmlPage(QStringLiteral("迅雷离线下载 - 任务"), body);
}

QByteArray notFoundPage()
{
    return htmlPage(QStringLiteral("404"), u8("<h1>404 未找到</h1>\r\n"));
}

} // namespace zentrap::demo
