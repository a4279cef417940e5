#include "http/pagerequest.h"

#include "http/exchange.h"

namespace zentrap {
namespace {

constexpr char kPageAccept[] =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

bool containsNoCase(const Text& text, const char* word)
{
    return text.toLower().contains(QByteArray(word).toLower());
}

} // namespace

Text pageAgentString(const Text& headerText)
{
    const qsizetype at = headerText.toLower().indexOf("user-agent:");
    if (at < 0)
        return kPageAgentString;
    const qsizetype start = at + qsizetype(sizeof("User-Agent:") - 1);
    const qsizetype end = headerText.indexOf("\r\n", start);
    if (end < 0)
        return {};
    return headerText.mid(start, end - start).trimmed();
}

Text pageHeaderText(const PageRequest& request)
{
    Text text = request.headerText;
    if (!containsNoCase(text, "Accept"))
        text += kPageAccept;
    if (!containsNoCase(text, "Referer"))
        text += "Referer: " + request.url + "\r\n";
    if (!containsNoCase(text, "Accept-Language"))
        text += "Accept-Language: zh-cn\r\n";
    if (request.method == "POST" && !request.body.isEmpty()) {
        if (!containsNoCase(text, "Content-Type"))
            text += "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!containsNoCase(text, "Content-Length"))
            text += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    }
    if (!request.cookieText.isEmpty())
        text += "Cookie: " + request.cookieText + "\r\n\r\n";
    return text;
}

Text receivedCookiesOf(const Text& rawHeaders)
{
    Text cookies;
    for (const QByteArray& line : rawHeaders.split('\n')) {
        if (!line.toLower().contains("set-cookie: "))
            continue;
        QByteArray cookieLine = line.mid(12);
        if (cookieLine.endsWith('\r'))
            cookieLine.chop(1);
        const qsizetype semicolon = cookieLine.indexOf(';');
        cookies += (semicolon < 0 ? cookieLine : cookieLine.left(semicolon)) + ';';
    }
    return cookies;
}

PageResponse runPageRequest(const PageRequest& request, const std::atomic<bool>* cancel)
{
    PageResponse response;
    if (request.method != "GET" && request.method != "POST")
        return response;

    http::ExchangeSpec spec;
    spec.method = request.method;
    spec.url = request.url;
    spec.agent = pageAgentString(request.headerText);
    spec.headerLines = http::headerLinesOf(pageHeaderText(request));
    spec.body = request.body;
    spec.proxy = request.proxy;
    spec.cookies = request.cookieText.trimmed().isEmpty() ? http::CookieUse::Shared
                                                          : http::CookieUse::FinalResponseOnly;
    spec.followRedirects = request.followRedirects;
    spec.cancel = cancel;

    http::ExchangeResult result = http::performExchange(spec);
    response.body = std::move(result.body);
    response.rawHeaders = std::move(result.rawHeaders);
    response.receivedCookies = receivedCookiesOf(response.rawHeaders);
    return response;
}

Text textBetween(const Text& text, const Text& first, const Text& second)
{
    const qsizetype at = text.indexOf(first);
    if (at < 0)
        return {};
    const qsizetype start = at + first.size();
    const qsizetype end = text.indexOf(second, start);
    if (end < 0)
        return {};
    return text.mid(start, end - start);
}

} // namespace zentrap
