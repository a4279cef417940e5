#pragma once
// The page fetch: the program's way to load a page without freezing its window. The
// exchange (pagerequest.h) runs on a worker thread while the window thread keeps
// dispatching events, so other handlers (another fetch included) can run inside the wait.
// At the time-out the call returns a fixed explanatory text in place of the page at once;
// the abandoned exchange is cancelled and nothing it produces later reaches the caller.

#include "http/text.h"

#include <optional>

namespace zentrap {

inline constexpr int kFetchDefaultTimeoutSeconds = 60;

// The arguments after the URL, in their documented order so that designated initialisers
// read like the call they stand for: fetchPage(url, {.timeoutSeconds = 5}). An unset optional
// or a null output pointer is an omitted argument, which differs from one given as 0 or empty.
struct FetchOptions {
    std::optional<int> method{};          // 1: POST; any other value: GET (the default)
    std::optional<Text> proxy{};          // see PageRequest::proxy
    std::optional<Text> headerText{};     // see PageRequest::headerText
    std::optional<Bytes> body{};          // see PageRequest::body
    std::optional<Text> cookieText{};     // see PageRequest::cookieText
    // Overall limit counted from the worker's start; 0 or less times out at once.
    std::optional<int> timeoutSeconds{};  // default kFetchDefaultTimeoutSeconds
    Text* rawHeaders = nullptr;         // receives PageResponse::rawHeaders
    // 1: the page is UTF-8 and comes back as GBK; 2: it is Big5 and comes back as GBK with
    // traditional characters made simplified; otherwise the bytes come back unchanged.
    // Converted pages end at their first zero byte.
    std::optional<int> pageConversion{};
    Text* receivedCookies = nullptr;    // receives PageResponse::receivedCookies
    std::optional<bool> followRedirects{}; // default true
};

// Returns the page, the empty byte array (blank URL, or no worker could be started), or the
// time-out text. A URL that starts with neither "http://" nor "https://" gets "http://" in
// front, and `url` is updated so the caller sees what was fetched. Output arguments are
// written only when the exchange completed in time.
Bytes fetchPage(Text& url, const FetchOptions& options = {});

// What a timed-out fetch returns in place of the page (GBK).
Text fetchTimeoutText();

} // namespace zentrap
