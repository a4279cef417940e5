#pragma once
// libcurl, reached through a table of its functions that is filled when the first exchange
// needs it. The program does not link libcurl: with it come some twenty-five libraries (TLS,
// Kerberos, LDAP, SSH, IDN...) whose loading and initialisation would hold up the start before
// the window thread can do anything; loaded by the pool thread that runs the first exchange,
// they load while the main window is built. Not for use outside src/http.

#include <curl/curl.h>

namespace zentrap::http {

struct LibCurl {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The loaded and initialised library; null when it cannot be loaded (logged once). Loads it on
// the first call, from any thread; never unloads it.
const LibCurl* libcurl();

} // namespace zentrap::http
