#include "http/loginrequest.h"

#include "http/cookiestore.h"
#include "http/exchange.h"
#include "http/worker.h"

namespace zentrap {
namespace {

constexpr char kLoginAccept[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

// The tests here include the colon and the blank, unlike the page engine's.
bool containsNoCase(const Text& text, const char* word)
{
    return text.toLower().contains(QByteArray(word).toLower());
}

} // namespace

Text loginHeaderText(const Text& url, const Text& method, const Text& headerText, const Text& body)
{
    Text text = headerText;
    if (!containsNoCase(text, "Accept: "))
        text += kLoginAccept;
    if (!containsNoCase(text, "Referer: "))
        text += "Referer: " + url + "\r\n";
    if (!containsNoCase(text, "Accept-Language: "))
        text += "Accept-Language: zh-cn\r\n";
    if (method == "POST" && !body.isEmpty()) {
        text += "Content-Type: application/x-www-form-urlencoded\r\n";
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    return text;
}

Bytes loginRequest(const Text& url, const LoginOptions& options, const LoginTimeouts& timeouts)
{
    Text method = options.method ? *options.method : Text("GET");
    if (method.toUpper() != "POST") {
        method = "GET";
        if (options.method)
            *options.method = method;
    } else {
        method = "POST"; // method names are case-sensitive on the wire
    }

    const Text lowerUrl = url.toLower();
    const Text fullUrl = lowerUrl.startsWith("http://") || lowerUrl.startsWith("https://") ? url : "http://" + url;
    if (http::normalizedUrl(fullUrl).isEmpty())
        return {}; // nothing could be opened: the header output stays as it was

    http::ExchangeSpec spec;
    spec.method = method;
    spec.url = fullUrl;
    spec.agent = kLoginAgentString;
    spec.body = method == "POST" ? options.body.value_or(Text()) : Text();
    spec.headerLines = http::headerLinesOf(loginHeaderText(fullUrl, method, options.headerText.value_or(Text()), spec.body));
    spec.proxy = options.proxy.value_or(Text());
    spec.cookies = http::CookieUse::Shared;
    spec.connectTimeoutMs = timeouts.connectMs;
    spec.stallTimeoutMs = std::max(timeouts.sendMs, timeouts.receiveMs);

    auto result = std::make_shared<http::ExchangeResult>();
    http::cookieStore();
    http::ExchangeWorker worker([spec, result](const std::atomic<bool>& cancel) {
        http::ExchangeSpec withCancel = spec;
        withCancel.cancel = &cancel;
        *result = http::performExchange(withCancel);
    });
    if (!worker.started() || !worker.waitDispatchingEvents(-1))
        return {};
    if (options.rawHeaders)
        *options.rawHeaders = result->rawHeaders;
    return result->body;
}

} // namespace zentrap
