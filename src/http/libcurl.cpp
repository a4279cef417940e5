#include "http/libcurl.h"

#include "http/logging.h"

#include <QLibrary>

#include <mutex>

namespace zentrap::http {
namespace {

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        qCWarning(lcHttp) << "libcurl lacks" << name;
    return function != nullptr;
}

const LibCurl* load()
{
    // The ABI that <curl/curl.h> describes, the one the distribution ships.
    // Held for the whole run, where leak checkers see it.
    static QLibrary* library = new QLibrary(QStringLiteral("curl"), 4);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load()) {
        qCWarning(lcHttp) << "libcurl cannot be loaded:" << library->errorString();
        return nullptr;
    }
    static LibCurl functions;
    decltype(&curl_global_init) globalInit = nullptr;
    if (!(resolve(*library, "curl_global_init", globalInit) && resolve(*library, "curl_easy_init", functions.easy_init)
          && resolve(*library, "curl_easy_setopt", functions.easy_setopt)
          && resolve(*library, "curl_easy_perform", functions.easy_perform)
          && resolve(*library, "curl_easy_getinfo", functions.easy_getinfo)
          && resolve(*library, "curl_easy_strerror", functions.easy_strerror)
          && resolve(*library, "curl_easy_cleanup", functions.easy_cleanup)
          && resolve(*library, "curl_slist_append", functions.slist_append)
          && resolve(*library, "curl_slist_free_all", functions.slist_free_all)))
        return nullptr;
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        qCWarning(lcHttp) << "libcurl cannot be initialised:" << functions.easy_strerror(code);
        return nullptr;
    }
    return &functions;
}

} // namespace

const LibCurl* libcurl()
{
    static std::once_flag once;
    static const LibCurl* loaded = nullptr;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace zentrap::http
