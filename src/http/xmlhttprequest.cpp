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

    auto result = std::make_shared<Text>();
    cookieStore(); // made on this thread, so its signal belongs to the window thread
    const int limit = options.timeLimitMs.value_or(0);
    const bool done = runAndWait(
        [spec, result](const Job& job) {
            ExchangeSpec withCancel = spec;
            withCancel.cancel = &job.cancelFlag();
            *result = textOf(performExchange(withCancel).body);
        },
        limit > 0 ? Deadline::in(limit) : Deadline::never(), WhileWaiting::BlockEvents);
    if (!done) {
        qCWarning(lcHttp).noquote() << "XMLHTTP request of" << loggableUrl(url) << "passed its limit of" << limit << "ms";
        return {};
    }
    return *result;
}

} // namespace zentrap::http
