#include "http/xmlhttprequest.h"

#include "http/cookiestore.h"
#include "http/exchange.h"
#include "http/logging.h"
#include "http/pool.h"

#include <memory>

namespace zentrap::http {

Text xmlHttpRequest(const Text& url, const XmlHttpOptions& options, const XmlHttpTimeouts& timeouts)
{
    const bool post = options.method.value_or(Text()).toUpper() == "POST";
    const Text body = post ? options.body.value_or(Text()) : Text();

    ExchangeSpec spec;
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
    spec.cookies = CookieUse::Shared;
    spec.connectTimeoutMs = timeouts.connectMs;
    spec.stallTimeoutMs = timeouts.stallMs;
    spec.totalTimeoutMs = timeouts.totalMs;

    auto result = std::make_shared<Text>();
    cookieStore(); // made on this thread, so its signal belongs to the window thread
    // The exchange ends itself at its total limit; the wait gives up then as well, whatever
    // keeps the exchange's thread.
    const int callerLimit = options.timeLimitMs.value_or(0);
    const int limit = callerLimit > 0 && (timeouts.totalMs <= 0 || callerLimit < timeouts.totalMs) ? callerLimit
                                                                                                  : timeouts.totalMs;
    const bool done = runAndWait(
        [spec, result](const Job& job) {
            ExchangeSpec withCancel = spec;
            withCancel.cancel = &job.cancelFlag();
            const ExchangeResult exchange = performExchange(withCancel);
            // Cut off at the limit, a page is no page, whichever of the exchange and the wait
            // gives up first.
            if (!exchange.timedOut)
                *result = textOf(exchange.body);
        },
        limit > 0 ? Deadline::in(limit) : Deadline::never(), WhileWaiting::PaintOnly);
    if (!done) {
        qCWarning(lcHttp).noquote() << "XMLHTTP request of" << loggableUrl(url) << "passed its limit of" << limit << "ms";
        return {};
    }
    return *result;
}

} // namespace zentrap::http
