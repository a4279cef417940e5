#include "http/loginrequest.h"

#include "http/cookiestore.h"
#include "http/exchange.h"
#include "http/headers.h"
#include "http/pool.h"

#include <memory>

namespace zentrap::http {

Text loginHeaderText(const Text& url, const Text& method, const Text& headerText, const Bytes& body)
{
    // The tests here include the colon and the blank, unlike the page engine's, and the
    // content lines of a POST are added whatever the caller wrote.
    HeaderDefaults rules;
    rules.nameTest = HeaderDefaults::NameTest::WordColonBlank;
    rules.acceptListsBmp = false;
    rules.contentHeadersUnlessNamed = false;
    return withDefaultHeaders(headerText, url, method, body, rules);
}

Bytes loginRequest(const Text& url, const LoginOptions& options, const LoginTimeouts& timeouts, std::stop_token stop)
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
    if (normalizedUrl(fullUrl).isEmpty())
        return {}; // nothing could be opened: the header output stays as it was

    ExchangeSpec spec;
    spec.method = method;
    spec.url = fullUrl;
    spec.agent = kLoginAgentString;
    spec.body = method == "POST" ? options.body.value_or(Text()) : Text();
    spec.headerLines = headerLinesOf(loginHeaderText(fullUrl, method, options.headerText.value_or(Text()), spec.body));
    spec.proxy = options.proxy.value_or(Text());
    spec.cookies = CookieUse::Shared;
    spec.connectTimeoutMs = timeouts.connectMs;
    spec.stallTimeoutMs = std::max(timeouts.sendMs, timeouts.receiveMs);
    spec.totalTimeoutMs = timeouts.totalMs;

    auto result = std::make_shared<ExchangeResult>();
    cookieStore(); // made on this thread, so its signal belongs to the window thread
    const bool done = runAndWait(
        [spec, result](const Job& job) {
            ExchangeSpec withCancel = spec;
            withCancel.cancel = &job.cancelFlag();
            *result = performExchange(withCancel);
        },
        timeouts.totalMs > 0 ? Deadline::in(timeouts.totalMs) : Deadline::never(), WhileWaiting::DispatchEvents,
        std::move(stop));
    // Ended at its limit, by the exchange or by the wait, whichever came first: no answer.
    if (!done || result->timedOut) {
        if (options.rawHeaders)
            options.rawHeaders->clear();
        return {};
    }
    if (options.rawHeaders)
        *options.rawHeaders = Text(result->rawHeaders);
    return result->body;
}

} // namespace zentrap::http
