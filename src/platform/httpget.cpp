/*
 * Fetches one page with libcurl, collecting the body in a byte array through a write callback.
 * Each call has its own handle, freed on every return.
 */
#include "platform/httpget.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zentrap::platform {
namespace {

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    // libcurl aborts the transfer if the callback returns any other count than it was given.
    return size * count;
}

} // namespace

QByteArray httpGetBody(const QByteArray& url, std::chrono::milliseconds timeLimit)
{
    static std::once_flag initialised;
    // Global setup must precede the first handle; call_once makes simultaneous first callers wait
    // for it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, EasyHandleDeleter> easy(curl_easy_init());
    if (!easy)
        return {};
    QByteArray body;
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    // Only web addresses: a page address can never make this read a local file or speak another protocol.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    // Without this the body of an error page would be returned as the page.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLimit.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // A body cut off halfway, for instance by the time limit, is discarded.
    if (curl_easy_perform(handle) != CURLE_OK)
        return {};
    return body;
}

} // namespace zentrap::platform
