#pragma once
// The page fetch: the program's way to load a page without freezing its window. The
// exchange (pagerequest.h) runs on a pool thread while the window thread keeps dispatching
// events, so other handlers (another fetch included) can run inside the wait. At the
// time-out the call returns at once, saying so; the abandoned exchange is cancelled and nothing
// it produces later reaches the caller.

#include "core/expected.h"
#include "core/text.h"

#include <optional>

namespace zentrap::http {

inline constexpr int kFetchDefaultTimeoutSeconds = 60;

enum class FetchMethod { Get = 0, Post = 1 };

enum class PageConversion {
    None = 0,
    Utf8ToGbk = 1,           // the page is UTF-8 and comes back as GBK
    Big5ToSimplifiedGbk = 2, // it is Big5 and comes back as GBK with simplified characters
};

// The arguments after the URL, in their documented order so that designated initialisers
// read like the call they stand for: fetchPage(url, {.timeoutSeconds = 5}). An unset optional
// or a null output pointer is an omitted argument, which differs from one given as 0 or empty.
struct FetchOptions {
    std::optional<FetchMethod> method{};  // default GET
    std::optional<Text> proxy{};          // see PageRequest::proxy
    std::optional<Text> headerText{};     // see PageRequest::headerText
    std::optional<Bytes> body{};          // see PageRequest::body
    std::optional<Text> cookieText{};     // see PageRequest::cookieText
    // Overall limit counted from the call; 0 or less times out at once.
    std::optional<int> timeoutSeconds{};  // default kFetchDefaultTimeoutSeconds
    Text* rawHeaders = nullptr;           // receives PageResponse::rawHeaders
    // Converted pages end at their first zero byte; unconverted ones come back byte for byte.
    std::optional<PageConversion> pageConversion{};
    Text* receivedCookies = nullptr;      // receives PageResponse::receivedCookies
    std::optional<bool> followRedirects{}; // default true
};

// Why a fetch brought no page.
enum class FetchFailure {
    TimedOut, // the time limit passed first
};

using FetchResult = Expected<Bytes, FetchFailure>;

// Returns the page (empty for a blank URL, or when the exchange failed), or FetchFailure::TimedOut.
// A URL that starts with neither "http://" nor "https://" gets "http://" in front, and `url` is
// updated so the caller sees what was fetched. Output arguments are written only when the
// exchange completed in time.
FetchResult fetchPage(Text& url, const FetchOptions& options = {});

} // namespace zentrap::http
