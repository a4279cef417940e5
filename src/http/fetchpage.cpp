#include "http/fetchpage.h"

#include "core/encodings.h"
#include "http/cookiestore.h"
#include "http/exchange.h"
#include "http/logging.h"
#include "http/pagerequest.h"
#include "http/pool.h"

#include <memory>

namespace zentrap::http {

FetchResult fetchPage(Text& url, const FetchOptions& options)
{
    if (url.trimmed().isEmpty())
        return Bytes();
    if (!url.startsWith("http://") && !url.startsWith("https://"))
        url.prepend("http://");

    auto request = std::make_shared<PageRequest>();
    request->url = url;
    request->method = options.method.value_or(FetchMethod::Get) == FetchMethod::Post ? "POST" : "GET";
    request->proxy = options.proxy.value_or(Text());
    request->headerText = options.headerText.value_or(Text());
    request->body = options.body.value_or(Bytes());
    request->cookieText = options.cookieText.value_or(Text());
    request->followRedirects = options.followRedirects.value_or(true);
    auto response = std::make_shared<PageResponse>();

    cookieStore(); // made on this thread, so its signal belongs to the window thread
    // A negative time-out has passed as surely as 0 has.
    const qint64 timeoutMs =
        std::max<qint64>(0, qint64(options.timeoutSeconds.value_or(kFetchDefaultTimeoutSeconds)) * 1000);
    const bool inTime = runAndWait(
        [request, response](const Job& job) { *response = runPageRequest(*request, &job.cancelFlag()); },
        Deadline::in(timeoutMs), WhileWaiting::DispatchEvents);
    if (!inTime) {
        qCWarning(lcHttp).noquote() << "page fetch of" << loggableUrl(url) << "timed out after" << timeoutMs << "ms";
        return unexpected(FetchFailure::TimedOut);
    }

    if (options.rawHeaders)
        *options.rawHeaders = response->rawHeaders;
    if (options.receivedCookies)
        *options.receivedCookies = response->receivedCookies;
    switch (options.pageConversion.value_or(PageConversion::None)) {
    case PageConversion::Utf8ToGbk: return utf8ToGbk(textOf(response->body));
    case PageConversion::Big5ToSimplifiedGbk: return big5ToSimplifiedGbk(textOf(response->body));
    case PageConversion::None: break;
    }
    return response->body;
}

} // namespace zentrap::http
