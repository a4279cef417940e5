#pragma once
// The second way the program reads a page, standing in for the system's XML HTTP object: the
// window takes no input and runs no handler until the request ends, as a window blocked on
// the object did, but it keeps painting and answering the window manager meanwhile. The result
// is the body read as text up to its first zero byte, unconverted. The request always takes
// part in the shared cookie store and follows redirects. Its own connect and no-progress
// time-outs and a total time limit make it end whatever the server does.

#include "core/text.h"

#include <zentrap/settings.h>

#include <optional>

namespace zentrap::http {

inline constexpr char kXmlHttpAgentString[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

struct XmlHttpOptions {
    // "POST" in any letter case selects a form POST; anything else, or omitted, a GET.
    std::optional<Text> method{};
    // Sent with POST.
    std::optional<Text> body{};
    // How long the caller waits; omitted or 0: until the request ends by itself. When it
    // passes first the call returns empty text and the request's late result is dropped.
    std::optional<int> timeLimitMs{};
};

// Not part of the call as the program makes it: tests shorten them.
struct XmlHttpTimeouts {
    int connectMs = settings::xmlHttpConnectTimeoutSeconds * 1000;
    int stallMs = settings::xmlHttpStallTimeoutSeconds * 1000; // no byte moved for this long
    // The whole request, however steadily the server trickles; the call then returns empty text.
    int totalMs = settings::xmlHttpTotalTimeoutSeconds * 1000;
};

// `url` is used as given (no scheme is added); anything but an http or https URL gives
// empty text.
Text xmlHttpRequest(const Text& url, const XmlHttpOptions& options = {}, const XmlHttpTimeouts& timeouts = {});

} // namespace zentrap::http
