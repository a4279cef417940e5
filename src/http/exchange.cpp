/*
 * Runs an HTTP request as a chain of hops on the calling thread, with a fresh libcurl handle for
 * each hop. performExchange() prepares libcurl and times the whole; exchange() owns the loop, the
 * common deadline and the redirect rules; runHop() sends one request and reports a final response
 * or a redirect target. libcurl's callbacks fill the Hop inside the HopResult and can end the
 * transfer through their return value. In shared mode cookies go from the store into the handle
 * and back within one hop, so what a redirect sets is there for the next. Threads share that
 * store, the caller's cancel flag and the CA path behind trustMutex.
 */
#include "http/exchange.h"

#include "core/wait.h"
#include "http/cookiestore.h"
#include "http/logging.h"
#include "http/tlstrust.h"

#include <QElapsedTimer>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zentrap::http {
namespace {

// Counts redirects followed, not requests: the twentieth is still followed, so up to 21 requests
// can go out before the next redirect is refused.
constexpr int kMaxRedirects = 20;

// Guards trustedCa, which one thread may replace while another is setting up a hop.
std::mutex trustMutex;
QByteArray trustedCa;

void initialiseCurlOnce()
{
    // Threads that arrive while the first is still initialising wait in call_once, so none creates
    // a handle before the global set-up is finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCloser {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListCloser {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyCloser>;
using ListPtr = std::unique_ptr<curl_slist, ListCloser>;

QByteArray headerName(const QByteArray& line)
{
    // "Content-Type: text/html" gives "content-type". A line without a colon, such as a status
    // line, gives an empty name and so matches no header looked for.
    const qsizetype colon = line.indexOf(':');
    return (colon < 0 ? QByteArray() : line.left(colon)).trimmed().toLower();
}

bool hasHeader(const QList<QByteArray>& lines, const QByteArray& lowerName)
{
    // headerName() lower-cases its result, so lowerName must be lower-case already or nothing
    // matches.
    return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) { return headerName(line) == lowerName; });
}

// State of one hop, reached from libcurl's callbacks on the exchange's own thread.
struct Hop {
    QByteArray body;
    QByteArray rawHeaders;
    // Set by the blank line that ends a header block and cleared by the next status line;
    // exchange() hands out the headers of a failed hop only when it is set.
    bool headersComplete = false;
    const std::atomic<bool>* cancel = nullptr;
    int stallTimeoutMs = 0;
    QElapsedTimer sinceActivity;
    // The upload count last seen by onProgress(); a different count means bytes went out.
    curl_off_t uploaded = 0;
    qint64 maxBodyBytes = 0;
    bool bodyTooLarge = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    // libcurl calls this once per header line, status line and closing blank line included, and
    // takes a return value other than the length as an error. After "HTTP/1.1 100 Continue", a
    // blank line and "HTTP/1.1 200 OK", just the second block is left in rawHeaders.
    auto* hop = static_cast<Hop*>(user);
    const size_t length = size * count;
    hop->sinceActivity.restart();
    QByteArray line(data, qsizetype(length));
    // A new status line starts a new block: interim 1xx answers are not the response.
    if (line.startsWith("HTTP/")) {
        hop->rawHeaders.clear();
        hop->headersComplete = false;
    } else if (hop->headersComplete) {
        return length; // trailers after a chunked body are not part of the header block
    }
    // Stripping the line end first lets a bare LF be stored as CR LF too, and leaves the blank
    // separator line empty for the test below.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        hop->headersComplete = true;
    else
        hop->rawHeaders += line + "\r\n";
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* hop = static_cast<Hop*>(user);
    hop->sinceActivity.restart();
    const qsizetype length = qsizetype(size * count);
    // Checked before anything is appended, so the body stays within the limit. With a limit of 10
    // and 8 bytes held, a piece of 2 is taken and a piece of 3 ends the transfer.
    if (hop->maxBodyBytes > 0 && hop->body.size() + length > hop->maxBodyBytes) {
        hop->bodyTooLarge = true;
        return 0; // libcurl ends the transfer with a write error
    }
    // Grow geometrically ourselves: left to QByteArray, appends of a multi-megabyte page
    // cost ten times the transfer.
    if (hop->body.capacity() < hop->body.size() + length) {
        // With 256 KB full and 16 KB arriving this asks for 512 KB, not 272. Capping at the limit
        // cannot make the buffer too small, because the check above has already shown that the
        // piece fits.
        qsizetype grown = std::max(hop->body.size() + length, 2 * hop->body.capacity());
        if (hop->maxBodyBytes > 0)
            grown = std::min<qsizetype>(grown, hop->maxBodyBytes);
        hop->body.reserve(grown);
    }
    hop->body.append(data, length);
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    // A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK. libcurl
    // also calls this while no data moves, about once a second, which is what lets a cancel or a
    // stall be noticed on a silent connection.
    auto* hop = static_cast<Hop*>(user);
    if (hop->cancel && hop->cancel->load(std::memory_order_relaxed))
        return 1;
    // Only uploads need watching here: onHeader() and onBody() restart the clock for what comes
    // in.
    if (uploaded != hop->uploaded) {
        hop->uploaded = uploaded;
        hop->sinceActivity.restart();
    }
    if (hop->stallTimeoutMs > 0 && hop->sinceActivity.elapsed() >= hop->stallTimeoutMs)
        return 1;
    return 0;
}

QByteArray proxyUrl(const QByteArray& proxy)
{
    const QByteArray trimmed = proxy.trimmed();
    if (trimmed.isEmpty())
        return {};
    // WinInet reads "host" alone as port 80; libcurl would pick 1080.
    const QUrl parsed = QUrl::fromEncoded(trimmed.contains("://") ? trimmed : "http://" + trimmed);
    if (parsed.host().isEmpty())
        return {};
    return "http://" + QUrl::toAce(parsed.host()) + ':' + QByteArray::number(parsed.port(80));
}

QList<Cookie> cookiesOf(CURL* handle)
{
    QList<Cookie> cookies;
    // libcurl allocates this list for the caller, hence the free at the end. It holds the cookies
    // loaded before the transfer as well as those the response set, which is the "after" state
    // merge() compares with.
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return cookies;
    for (curl_slist* entry = list; entry; entry = entry->next) {
        bool ok = false;
        const Cookie cookie = CookieStore::fromNetscapeLine(entry->data, &ok);
        if (ok)
            cookies.append(cookie);
    }
    curl_slist_free_all(list);
    return cookies;
}

struct HopRequest {
    QByteArray url; // normalized
    QByteArray method;
    QByteArray body;
};

struct HopResult {
    // Starts as a failure so that a hop whose handle could not be created is not taken for a
    // completed one.
    CURLcode code = CURLE_FAILED_INIT;
    QByteArray error;
    long status = 0;
    QByteArray redirectTo;
    Hop hop;
};

// `timeoutMs` > 0: what is left of the exchange's total limit.
HopResult runHop(const ExchangeSpec& spec, const HopRequest& request, qint64 timeoutMs)
{
    HopResult result;
    EasyPtr handle(curl_easy_init());
    if (!handle)
        return result;
    CURL* curl = handle.get();

    // The callbacks get a pointer to this object, so it must stay in place until
    // curl_easy_perform() returns.
    Hop& hop = result.hop;
    hop.cancel = spec.cancel;
    hop.stallTimeoutMs = spec.stallTimeoutMs;
    hop.maxBodyBytes = spec.maxBodyBytes;
    // Started before the connection is made, so time spent connecting without any traffic counts
    // towards the stall limit.
    hop.sinceActivity.start();

    const bool isPost = request.method == "POST";
    const bool plainHttp = request.url.startsWith("http:");

    // Our lines first, in the caller's order; then empty "Name:" entries, which tell libcurl
    // not to add a header of its own that a WinInet client would not send.
    QList<QByteArray> lines = spec.headerLines;
    // request.method is this hop's method and spec.method the caller's; they differ once
    // exchange() has switched to GET. Header lines describing the dropped body must go with it.
    if (!isPost && spec.method == "POST") // a redirect turned the POST into a GET without body
        lines.removeIf([](const QByteArray& line) {
            const QByteArray name = headerName(line);
            return name == "content-type" || name == "content-length";
        });
    ListPtr headers;
    // curl_slist_append() returns the head of the list, so ownership leaves the pointer for the
    // call and comes back with the result. libcurl does not copy the list, so `headers` has to
    // live through the transfer.
    auto add = [&](const QByteArray& line) { headers.reset(curl_slist_append(headers.release(), line.constData())); };
    for (const QByteArray& line : lines)
        add(line);
    if (!hasHeader(lines, "accept"))
        add("Accept:");
    // Without this, libcurl may announce a larger POST body with "Expect: 100-continue" and wait
    // for the server's go-ahead before sending it.
    add("Expect:");
    // For a POST without a body libcurl would add a form content type and "Content-Length: 0";
    // both are held back unless the caller supplied them.
    if (isPost && request.body.isEmpty()) {
        if (!hasHeader(lines, "content-type"))
            add("Content-Type:");
        if (!hasHeader(lines, "content-length"))
            add("Content-Length:");
    }

    curl_easy_setopt(curl, CURLOPT_URL, request.url.constData());
    // Keeps libcurl from using signals for its time-outs, which a program running transfers on
    // several threads cannot have.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // exchange() follows redirects itself; this hop just reports where one leads.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty proxy also keeps libcurl from reading proxy settings from the environment.
    const QByteArray proxy = plainHttp ? proxyUrl(spec.proxy) : QByteArray();
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, ""); // and from bypassing the given proxy because of no_proxy
    if (!spec.agent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, spec.agent.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (isPost) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. libcurl reads the body from
        // request.body without copying it, so that must not change during the transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
    // Progress reporting is off by default, and without it onProgress() would not run, leaving the
    // cancel flag and the stall limit without effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024); // fewer, larger appends for big pages
    if (spec.connectTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(spec.connectTimeoutMs));
    if (timeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    // Read anew for each hop, so a changed path applies from the next hop on. An empty path leaves
    // libcurl's default certificates in use.
    const QByteArray caFile = trustedCaFile();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());

    // Cookies: an empty cookie file switches libcurl's engine on without reading anything.
    // Only the cookies this host may get are loaded: the store can hold thousands.
    if (spec.cookies != CookieUse::None)
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    // What the handle started with, for merge() to tell deletions by. It stays empty for
    // FinalResponseOnly, so that mode can add or replace cookies in the store but deletes none.
    QList<Cookie> loaded;
    if (spec.cookies == CookieUse::Shared) {
        // Taken from this hop's URL: a redirect to another host loads that host's cookies instead.
        const QByteArray host = QUrl::fromEncoded(request.url).host(QUrl::FullyEncoded).toLatin1();
        for (const QByteArray& line : cookieStore().netscapeLinesFor(host)) {
            loaded.append(CookieStore::fromNetscapeLine(line));
            curl_easy_setopt(curl, CURLOPT_COOKIELIST, line.constData());
        }
    }

    // Zeroed so that an empty first byte means libcurl wrote no details; the general text for the
    // code is used then.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    result.code = curl_easy_perform(curl);
    if (result.code != CURLE_OK)
        result.error = errorBuffer[0] ? QByteArray(errorBuffer) : QByteArray(curl_easy_strerror(result.code));
    // Read after a failure too, so a response cut off in its body still reports its status. It
    // stays 0 when no status line arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // With following switched off, libcurl gives the target here as an absolute URL, relative
    // Location values already resolved. The string belongs to the handle, so it is copied before
    // the handle closes.
    char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        result.redirectTo = location;

    const bool redirects = spec.followRedirects && result.code == CURLE_OK && !result.redirectTo.isEmpty()
        && (result.status == 301 || result.status == 302 || result.status == 303 || result.status == 307
            || result.status == 308);
    // An empty redirectTo is how exchange() recognises the final response. A 304, or any redirect
    // while followRedirects is off, ends up here and is returned as it is.
    if (!redirects)
        result.redirectTo.clear();
    // Must run while the handle is open, since the cookies are read from it. A failed hop does not
    // count as a redirect, so its cookies are merged in both modes.
    if (spec.cookies == CookieUse::Shared || (spec.cookies == CookieUse::FinalResponseOnly && !redirects))
        cookieStore().merge(loaded, cookiesOf(curl));
    return result;
}

} // namespace

void setTrustedCaFile(const QByteArray& path)
{
    std::lock_guard lock(trustMutex);
    trustedCa = path;
}

QByteArray trustedCaFile()
{
    // Returns a copy, so the lock is not held while libcurl works with the path.
    std::lock_guard lock(trustMutex);
    return trustedCa;
}

QByteArray normalizedUrl(const QByteArray& url)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray escaped;
    escaped.reserve(url.size());
    for (const char c : url.trimmed()) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' is not in the set, so escapes already present are not escaped twice. "/a b" becomes
        // "/a%20b", and the two UTF-8 bytes of "é" become "%C3%A9".
        if (byte <= 0x20 || byte >= 0x7F || QByteArrayView("\"<>\\^`{|}").contains(c)) {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    // The parser judges validity and supplies scheme and authority. It lower-cases the scheme,
    // which the "http:" and "https:" prefix tests in runHop() and exchange() depend on.
    const QUrl parsed = QUrl::fromEncoded(escaped, QUrl::TolerantMode);
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    // The parser would decode escapes of letters and digits ("%61" to "a"), and a server may
    // tell them apart: path and query go out exactly as escaped above.
    const qsizetype authority = escaped.indexOf("://") + 3;
    qsizetype rest = authority;
    while (rest < escaped.size() && !QByteArrayView("/?#").contains(escaped[rest]))
        ++rest;
    QByteArray pathAndQuery = escaped.mid(rest);
    // A fragment is meant for the client and is not sent to a server.
    if (const qsizetype fragment = pathAndQuery.indexOf('#'); fragment >= 0)
        pathAndQuery.truncate(fragment);
    return parsed.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded() + pathAndQuery;
}

QList<QByteArray> headerLinesOf(const QByteArray& headerText)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // Without a closing CR LF the last line runs to the end of the text, and start then passes the
    // size and ends the loop. "A: 1", an empty line and "B: 2" give two lines.
    while (start <= headerText.size()) {
        qsizetype end = headerText.indexOf("\r\n", start);
        if (end < 0)
            end = headerText.size();
        const QByteArray line = headerText.mid(start, end - start);
        if (!line.trimmed().isEmpty())
            lines.append(line);
        start = end + 2;
    }
    return lines;
}

QByteArray loggableUrl(const QByteArray& url)
{
    return QUrl::fromEncoded(url, QUrl::TolerantMode).adjusted(QUrl::RemoveUserInfo).toEncoded();
}

namespace {

ExchangeResult exchange(const ExchangeSpec& spec, QElapsedTimer& clock)
{
    ExchangeResult result;
    HopRequest request{normalizedUrl(spec.url), spec.method, spec.method == "POST" ? spec.body : QByteArray()};
    if (request.url.isEmpty()) {
        result.error = "not an http or https address";
        return result;
    }

    // One deadline covers all hops: with a limit of 10,000 ms and 4,000 spent on the first hop,
    // the second gets about 6,000.
    const Deadline deadline = spec.totalTimeoutMs > 0 ? Deadline::in(spec.totalTimeoutMs) : Deadline::never();
    for (int hops = 0;; ++hops) {
        if (deadline.hasPassed()) {
            result.timedOut = true;
            result.curlCode = int(CURLE_OPERATION_TIMEDOUT);
            result.error = "time limit of " + QByteArray::number(spec.totalTimeoutMs) + " ms reached";
            return result;
        }
        // At least 1 ms, because runHop() takes 0 as "no limit" and a deadline that runs out just
        // now would otherwise lift it.
        HopResult hop = runHop(spec, request, deadline.isNever() ? 0 : std::max<qint64>(deadline.remainingMs(), 1));
        qCDebug(lcHttp).noquote() << request.method << loggableUrl(request.url) << "->" << hop.status
                                  << hop.hop.body.size() << "bytes" << clock.elapsed() << "ms";
        result.status = int(hop.status);
        if (hop.code != CURLE_OK) {
            // What arrived before the failure is kept, as a read loop would have kept it;
            // a body past the limit is no page the program could use.
            const bool tooLarge = hop.hop.bodyTooLarge;
            if (!tooLarge)
                result.body = hop.hop.body;
            if (hop.hop.headersComplete)
                result.rawHeaders = hop.hop.rawHeaders;
            result.curlCode = int(hop.code);
            // A stall or a cancel ends with a different code, from onProgress(), and so leaves
            // timedOut false.
            result.timedOut = hop.code == CURLE_OPERATION_TIMEDOUT;
            result.error = tooLarge ? "response body larger than " + QByteArray::number(spec.maxBodyBytes) + " bytes"
                                    : hop.error;
            return result;
        }
        if (hop.redirectTo.isEmpty()) {
            result.body = std::move(hop.hop.body);
            result.rawHeaders = std::move(hop.hop.rawHeaders);
            return result;
        }
        // Empty for a target with another scheme or without a host, which the test below refuses.
        const QByteArray next = normalizedUrl(hop.redirectTo);
        // Only web addresses are followed, and never from https down to plain http.
        const bool downgrade = request.url.startsWith("https:") && next.startsWith("http:");
        // A refused redirect leaves curlCode at 0, so failed() depends on the error text being set
        // here. The result carries the redirect's status but neither its body nor its headers.
        if (next.isEmpty() || downgrade || hops + 1 > kMaxRedirects) {
            result.error = next.isEmpty() ? "redirect to a place that is not a web address"
                : downgrade               ? "redirect from https down to http refused"
                                          : "too many redirects";
            return result;
        }
        // 301, 302 and 303 turn a POST into a GET, as browsers do; 307 and 308 ask for the same
        // method and body again.
        if (request.method == "POST" && hop.status != 307 && hop.status != 308) {
            request.method = "GET";
            request.body.clear();
        }
        request.url = next;
    }
}

} // namespace

ExchangeResult performExchange(const ExchangeSpec& spec)
{
    // Has to come before the first curl_easy_init(), which runHop() calls.
    initialiseCurlOnce();
    QElapsedTimer clock;
    clock.start();
    ExchangeResult result = exchange(spec, clock);
    result.elapsedMs = clock.elapsed();
    if (result.failed()) {
        // Affects just the wording of the log line. The flag is read after the exchange has ended,
        // so a failure of another kind is also logged as abandoned if the flag was set by then.
        const bool cancelled = spec.cancel && spec.cancel->load(std::memory_order_relaxed);
        qCWarning(lcHttp).noquote() << spec.method << loggableUrl(spec.url)
                                    << (cancelled ? "abandoned:" : "failed:") << result.curlCode << result.error
                                    << "after" << result.elapsedMs << "ms";
    }
    return result;
}

} // namespace zentrap::http
