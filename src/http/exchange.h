#pragma once
// One HTTP exchange on libcurl, shared by the three request engines (page request, login,
// XMLHTTP). Each engine decides the header lines, agent and time-outs; this layer makes
// libcurl put on the wire exactly those lines and nothing a WinInet client would not send,
// follows redirects hop by hop (so the proxy and the cookie store are applied per hop, and
// only http/https targets are accepted), and keeps the shared cookie store in step.
// Not for use outside src/http.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <zentrap/settings.h>

#include <atomic>

namespace zentrap::http {

enum class CookieUse {
    // The store's cookies go out with every hop and whatever a hop sets goes back in.
    Shared,
    // The caller sent its own Cookie line: the store adds nothing, and only the final
    // response's cookies are taken into it.
    FinalResponseOnly,
    // The store is neither read nor written.
    None,
};

// The largest response body the request engines take in (pages, login answers, XMLHTTP).
inline constexpr qint64 kMaxResponseBodyBytes = qint64(settings::maxResponseBodyMegabytes) * 1024 * 1024;

struct ExchangeSpec {
    QByteArray method = "GET"; // "GET" or "POST"
    QByteArray url;            // as the caller wrote it, beginning with a scheme
    QByteArray agent;          // empty: no User-Agent line unless the header lines carry one
    QList<QByteArray> headerLines; // sent in this order, after Host, User-Agent and stored cookies
    QByteArray body;           // sent with POST only
    QByteArray proxy;          // host or host:port; used for plain-http hops only
    CookieUse cookies = CookieUse::Shared;
    bool followRedirects = true;
    int connectTimeoutMs = 0;  // 0: libcurl's own limit
    int stallTimeoutMs = 0;    // no byte moving in either direction for this long ends it; 0: never
    // The whole exchange, every redirect hop included, ends as a failure this long after it
    // started, however steadily bytes move; 0: no limit.
    int totalTimeoutMs = 0;
    // A response body growing past this many bytes ends the exchange as a failure and is
    // dropped; 0: no limit.
    qint64 maxBodyBytes = kMaxResponseBodyBytes;
    const std::atomic<bool>* cancel = nullptr; // set from another thread to end the exchange soon
};

struct ExchangeResult {
    QByteArray body;       // what arrived of the final response's body
    QByteArray rawHeaders; // the final response's status line and header lines, each ending CR LF
    int status = 0;        // the final response's status code; 0 when none arrived
    int curlCode = 0;      // libcurl's CURLcode of the failing hop; 0 when every hop completed
    QByteArray error;      // libcurl's message for curlCode, or why no request was made
    bool timedOut = false; // the connect time-out or the total time limit ended it
    qint64 elapsedMs = 0;

    bool failed() const { return curlCode != 0 || !error.isEmpty(); }
};

ExchangeResult performExchange(const ExchangeSpec& spec);

// The URL as it goes on the wire: parsed by a standard parser, with blanks and bytes that a
// URL may not carry percent-encoded; path and query otherwise as given ("%61" stays "%61").
// Empty when it is not an http or https URL with a host.
QByteArray normalizedUrl(const QByteArray& url);

// Splits header text at CR LF into the lines to send; empty lines are dropped.
QList<QByteArray> headerLinesOf(const QByteArray& headerText);

// The URL as it may be logged: without user name and password.
QByteArray loggableUrl(const QByteArray& url);

} // namespace zentrap::http
