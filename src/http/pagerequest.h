#pragma once
// The page request engine: one complete HTTP exchange that sends what a WinInet-based
// browser of its day sent (its Accept list, a Referer, "Accept-Language: zh-cn"), because the
// sites the program talks to were written against exactly that. fetchPage (fetchpage.h) is
// the usual way in; it runs this on a pool thread with an overall time-out. Calling
// runPageRequest directly blocks the calling thread for as long as the server takes.

#include "core/text.h"

#include <atomic>

namespace zentrap::http {

struct PageRequest {
    // Begins with "http://" or "https://". Blanks and other bytes a URL may not carry are
    // percent-encoded on the wire; the Referer line carries the text as given.
    Text url;
    // "GET" or "POST"; anything else sends nothing and yields an empty response.
    Text method = "GET";
    // "host" or "host:port" (port 80 when absent). Used for plain-http addresses only, also
    // along redirects; https always connects directly. Empty: direct, and the environment's
    // proxy variables are ignored.
    Text proxy;
    // Caller's own header lines, each ending in CR LF. They go out first and unchanged; a
    // line naming Accept, Referer, Accept-Language, Content-Type or Content-Length keeps the
    // engine's default for it away, and a User-Agent line replaces the default agent.
    Text headerText;
    // Sent with POST only; an empty body is sent as no body at all (no Content-Length).
    Bytes body;
    // Exactly the Cookie value to send. When it holds more than blanks, the shared cookie
    // store adds nothing to this request, and only the final response's cookies go into it.
    Text cookieText;
    bool followRedirects = true;
};

struct PageResponse {
    // The final response's body whatever its status code (404 and 500 pages included);
    // what arrived before a failure; empty when nothing did.
    Bytes body;
    // "name=value;" for every Set-Cookie line of the final response, in header order.
    Text receivedCookies;
    // The final response's status line and header lines, each ending in CR LF, whatever its
    // size. Empty when no complete header block arrived.
    Text rawHeaders;
};

// One exchange on the calling thread; never throws and never touches a window. `cancel`,
// when given and set from another thread, ends the exchange within about a second.
PageResponse runPageRequest(const PageRequest& request, const std::atomic<bool>* cancel = nullptr);

// The pieces of the exchange that decide what goes on the wire, for callers that need to
// show or check them.
inline constexpr char kPageAgentString[] =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; "
    ".NET CLR 3.5.21022)";
// The agent named by a "User-Agent:" line of the header text (up to its CR LF, trimmed;
// empty when no CR LF follows), or the default agent.
Text pageAgentString(const Text& headerText);
// The caller's header text followed by the engine's defaults, in the order they are sent.
Text pageHeaderText(const PageRequest& request);
// "name=value;" for every Set-Cookie line of a raw header block.
Text receivedCookiesOf(const Text& rawHeaders);

} // namespace zentrap::http
