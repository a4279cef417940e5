#pragma once
// libcurl, loaded with the first exchange instead of with the program. Linked, it and the
// libraries it pulls in (two TLS stacks, Kerberos, LDAP, SSH) are mapped, relocated and
// initialised before main() runs, which was a sixth of the program's start; loaded here, that
// happens on the pool thread that performs the first exchange while the window is being built.
// Not for use outside src/http.

#include <curl/curl.h>

namespace zentrap::http {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// libcurl loaded and globally initialised (once, by whichever thread asks first), or null when
// it cannot be loaded; the reason is logged.
const CurlLibrary* curlLibrary();

} // namespace zentrap::http
