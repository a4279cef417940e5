#include "http/xmlhttprequest.h"

#include "http/cookiestore.h"
#include "http/exchange.h"
#include "http/worker.h"

namespace zentrap {

Text xmlHttpRequest(const Text& url, const XmlHttpOptions& options, const XmlHttpTimeouts& timeouts)
{
    const bool post = options.method.value_or(Text()).toUpper() == "POST";
    const Text body = post ? options.body.value_or(Text()) : Text();

    http::ExchangeSpec spec;
    spec.method = post ? "POST" : "GET";
    spec.url = url;
    spec.agent = kXmlHttpAgentString;
    // The object sends its own "Accept: */*" ahead of the lines the program sets.
    spec.headerLines = {"Accept: */*"};
    if (post) {
        spec.headerLines << "Content-Type: application/x-www-form-urlencoded"
                         << "Content-Length: " + QByteArray::number(body.size());
    } else {
        spec.headerLines << "Content-Type: text/XML";
    }
    spec.headerLines << "Accept-Language: zh-cn";
    spec.body = body;
    spec.cookies = http::CookieUse::Shared;
    spec.connectTimeoutMs = timeouts.connectMs;
    spec.stallTimeoutMs = timeouts.stallMs;

    auto result = std::make_shared<Text>();
    http::cookieStore();
    http::ExchangeWorker worker([spec, result](const std::atomic<bool>& cancel) {
        http::ExchangeSpec withCancel = spec;
        withCancel.cancel = &cancel;
        *result = textOf(http::performExchange(withCancel).body);
    });
    const int limit = options.timeLimitMs.value_or(0);
    if (!worker.started() || !worker.waitBlocking(limit > 0 ? limit : -1))
        return {};
    return *result;
}

} // namespace zentrap
