#include "http/pagerequest.h"

#include "http/exchange.h"
#include "http/headers.h"

namespace zentrap::http {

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
    Text text = withDefaultHeaders(request.headerText, request.url, request.method, request.body, HeaderDefaults{});
    if (!request.cookieText.isEmpty())
        text += "Cookie: " + request.cookieText + "\r\n\r\n";
    return text;
}

Text receivedCookiesOf(const Text& rawHeaders)
{
    Text cookies;
    for (const QByteArray& rawLine : rawHeaders.split('\n')) {
        // A header's name starts its line; "set-cookie:" inside another header's value (or a
        // "Set-Cookie2:" line) is no cookie. Blanks may stand around the name.
        const QByteArray line = rawLine.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "set-cookie")
            continue;
        const QByteArray cookieLine = line.mid(colon + 1).trimmed();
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

    ExchangeSpec spec;
    spec.method = request.method;
    spec.url = request.url;
    spec.agent = pageAgentString(request.headerText);
    spec.headerLines = headerLinesOf(pageHeaderText(request));
    spec.body = request.body;
    spec.proxy = request.proxy;
    spec.cookies = request.cookieText.trimmed().isEmpty() ? CookieUse::Shared : CookieUse::FinalResponseOnly;
    spec.followRedirects = request.followRedirects;
    spec.cancel = cancel;

    ExchangeResult result = performExchange(spec);
    response.body = std::move(result.body);
    response.rawHeaders = Text(std::move(result.rawHeaders));
    response.receivedCookies = receivedCookiesOf(response.rawHeaders);
    return response;
}

} // namespace zentrap::http
