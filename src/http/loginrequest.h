#pragma once
// The login request engine used by the member login for its two exchanges (the check GET and
// the form POST). It always takes part in the shared cookie store, because the service's
// check answer reaches the login request only that way, and returns the raw header block,
// whose Set-Cookie lines carry the service's answers. The window keeps handling events while
// it runs (the login window's own buttons included); connect, send and receive time-outs and
// a total time limit keep it from running for ever, and its caller can end it at once.

#include "core/text.h"

#include <zentrap/settings.h>

#include <optional>
#include <stop_token>

namespace zentrap::http {

inline constexpr char kLoginAgentString[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Arguments after the URL, in order; unset means omitted.
struct LoginOptions {
    // In/out. "POST" in any letter case selects POST; anything else selects GET and the
    // variable is set to "GET". Omitted: GET.
    Text* method = nullptr;
    // Given: plain-http requests go through this "host[:port]" proxy; omitted: direct.
    std::optional<Text> proxy{};
    // Caller's header lines, each ending CR LF; defaults are appended unless named in it.
    std::optional<Text> headerText{};
    // Form body, sent with POST.
    std::optional<Text> body{};
    // Receives the final response's raw header block (empty when none arrived).
    Text* rawHeaders = nullptr;
};

// Not part of the call as the program makes it: tests shorten them.
struct LoginTimeouts {
    int connectMs = 18000;
    int sendMs = 18000;    // no byte could be sent for this long
    int receiveMs = 18000; // no byte arrived for this long
    // The whole exchange, however steadily the service trickles its answer.
    int totalMs = settings::loginTotalTimeoutSeconds * 1000;
};

// Returns the response body whatever its status; empty on failure. Accepts http and https
// URLs; one without a scheme is taken as http. A stop requested through `stop` (the login
// window closing, from a handler that runs inside the call) ends the exchange at once, as a
// failure.
Bytes loginRequest(const Text& url, const LoginOptions& options = {}, const LoginTimeouts& timeouts = {},
                   std::stop_token stop = {});

// The caller's header text followed by the engine's defaults, in the order they are sent.
Text loginHeaderText(const Text& url, const Text& method, const Text& headerText, const Bytes& body);

} // namespace zentrap::http
