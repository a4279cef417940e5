#include "http/fetchpage.h"

#include "http/cookiestore.h"
#include "http/encodings.h"
#include "http/pagerequest.h"
#include "http/worker.h"

namespace zentrap {

Text fetchTimeoutText()
{
    return gbk("超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。");
}

Bytes fetchPage(Text& url, const FetchOptions& options)
{
    if (url.trimmed().isEmpty())
        return {};
    if (!url.startsWith("http://") && !url.startsWith("https://"))
        url.prepend("http://");

    auto request = std::make_shared<PageRequest>();
    request->url = url;
    request->method = options.method.value_or(0) == 1 ? "POST" : "GET";
    request->proxy = options.proxy.value_or(Text());
    request->headerText = options.headerText.value_or(Text());
    request->body = options.body.value_or(Bytes());
    request->cookieText = options.cookieText.value_or(Text());
    request->followRedirects = options.followRedirects.value_or(true);
    auto response = std::make_shared<PageResponse>();

    http::cookieStore(); // made on this thread, so its signal belongs to the window thread
    http::ExchangeWorker worker([request, response](const std::atomic<bool>& cancel) {
        *response = runPageRequest(*request, &cancel);
    });
    if (!worker.started())
        return {};
    // A negative time-out has passed as surely as 0 has.
    const qint64 timeoutMs = std::max<qint64>(0, qint64(options.timeoutSeconds.value_or(kFetchDefaultTimeoutSeconds)) * 1000);
    if (!worker.waitDispatchingEvents(timeoutMs))
        return fetchTimeoutText();

    if (options.rawHeaders)
        *options.rawHeaders = response->rawHeaders;
    if (options.receivedCookies)
        *options.receivedCookies = response->receivedCookies;
    switch (options.pageConversion.value_or(0)) {
    case 1: return utf8ToGbk(textOf(response->body));
    case 2: return big5ToSimplifiedGbk(textOf(response->body));
    default: return response->body;
    }
}

} // namespace zentrap
