#include "http/httpget.h"

#include "http/exchange.h"
#include "http/logging.h"
#include "http/pool.h"

#include <memory>

namespace zentrap::http {

QByteArray httpGetBody(const QByteArray& url, std::chrono::milliseconds timeLimit)
{
    ExchangeSpec spec;
    spec.url = url;
    spec.headerLines = {"Accept: */*"};
    spec.cookies = CookieUse::None;
    spec.maxBodyBytes = kHttpGetMaxBodyBytes;

    auto result = std::make_shared<ExchangeResult>();
    const bool done = runAndWait(
        [spec, result](const Job& job) {
            ExchangeSpec withCancel = spec;
            withCancel.cancel = &job.cancelFlag();
            *result = performExchange(withCancel);
        },
        Deadline::in(timeLimit), WhileWaiting::BlockEvents);
    if (!done) {
        qCWarning(lcHttp).noquote() << "GET" << loggableUrl(url) << "passed its limit of" << timeLimit.count() << "ms";
        return {};
    }
    if (result->failed())
        return {};
    if (result->status >= 400) {
        qCWarning(lcHttp).noquote() << "GET" << loggableUrl(url) << "answered" << result->status;
        return {};
    }
    return result->body;
}

} // namespace zentrap::http
