#include "http/curllibrary.h"

#include "http/logging.h"

#include <QByteArray>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <mutex>
#include <type_traits>

namespace zentrap::http {
namespace {

// The loader is the system's own rather than QLibrary: the first exchange may run on a pool
// thread while the program is already exiting, when QLibrary's shared state is no longer safe
// to take.
#ifdef _WIN32
using Handle = HMODULE;
Handle open(const char* name) { return LoadLibraryA(name); }
void* symbol(Handle library, const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); }
QByteArray lastError() { return QByteArray::number(quint64(GetLastError())); }
#else
using Handle = void*;
Handle open(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }
void* symbol(Handle library, const char* name) { return dlsym(library, name); }
QByteArray lastError()
{
    const char* error = dlerror();
    return error ? QByteArray(error) : QByteArray();
}
#endif

// Resolves every function or none.
bool resolve(Handle library, CurlLibrary& curl)
{
    bool complete = true;
    auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol(library, name));
        if (!function) {
            qCWarning(lcHttp) << "libcurl lacks" << name;
            complete = false;
        }
    };
    bind(curl.global_init, "curl_global_init");
    bind(curl.easy_init, "curl_easy_init");
    bind(curl.easy_setopt, "curl_easy_setopt");
    bind(curl.easy_perform, "curl_easy_perform");
    bind(curl.easy_getinfo, "curl_easy_getinfo");
    bind(curl.easy_strerror, "curl_easy_strerror");
    bind(curl.easy_cleanup, "curl_easy_cleanup");
    bind(curl.slist_append, "curl_slist_append");
    bind(curl.slist_free_all, "curl_slist_free_all");
    return complete;
}

const CurlLibrary* load()
{
    // The library the build found first, then whatever the system's loader finds by its ABI
    // name. Never unloaded, as curl_global_cleanup is never called.
    Handle library = nullptr;
    for (const char* name : {ZENTRAP_CURL_LIBRARY_PATH, ZENTRAP_CURL_LIBRARY_NAME}) {
        library = open(name);
        if (library)
            break;
        qCWarning(lcHttp) << "cannot load" << name << lastError();
    }
    static CurlLibrary curl;
    if (!library || !resolve(library, curl))
        return nullptr;
    const CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
        qCWarning(lcHttp) << "curl_global_init failed:" << curl.easy_strerror(code);
        return nullptr;
    }
    return &curl;
}

} // namespace

const CurlLibrary* curlLibrary()
{
    static std::once_flag once;
    static const CurlLibrary* loaded = nullptr;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace zentrap::http
