// The member login's answers and the cookie hand-over to the embedded browser. The input is a
// header block, a zero byte and a line of the HTTP cookie store (Netscape form).
// The verification code is what follows the first "check_result=0:" up to ";" or the line end,
// and a code the service sets reads back as it was; the login verdict follows the
// "blogresult=" values present. A cookie handed to the browser and reported back by it is the
// cookie it was (name, value, domain, host-only, path, expiry to the second, secure,
// HttpOnly) and, reported back, is no news for the HTTP store.

#include "account/cookiehandover.h"
#include "account/memberlogin.h"
#include "fuzzcheck.h"

using namespace zentrap;
using namespace zentrap::fuzz;

namespace {

void checkCode(const Text& block)
{
    const Text code = account::verificationCode(block);
    FUZZ_CHECK(!code.contains(';') && !code.contains('\r') && !code.contains('\n'));
    const qsizetype marker = block.indexOf(account::kVerificationMarker);
    if (marker < 0) {
        FUZZ_CHECK(code.isEmpty());
        return;
    }
    const qsizetype start = marker + qsizetype(sizeof account::kVerificationMarker) - 1;
    if (!code.isEmpty()) {
        FUZZ_CHECK(block.mid(start, code.size()) == code);
        const char end = block.at(start + code.size());
        FUZZ_CHECK(end == ';' || end == '\r' || end == '\n');
    }

    // The input as the code of a check answer the service writes.
    Text written;
    for (const char c : block)
        if (c != ';' && c != '\r' && c != '\n' && c != ' ')
            written += c;
    if (written.contains(account::kVerificationMarker))
        return;
    const Text answer = "HTTP/1.1 200 OK\r\nSet-Cookie: check_result=0:" + written + "; path=/\r\nSet-Cookie: x=1;\r\n";
    FUZZ_CHECK(account::verificationCode(answer) == written);
    FUZZ_CHECK(account::verificationCode("Set-Cookie: check_result=0:" + written + "\r\n") == written);
}

void checkVerdict(const Text& block)
{
    const account::LoginVerdict verdict = account::evaluateLoginAnswer(block);
    FUZZ_CHECK(verdict.succeeded == block.contains("blogresult=0"));
    if (block.contains("blogresult=1"))
        FUZZ_CHECK(verdict.status == account::statusWrongCode());
    else if (block.contains("blogresult=2") || block.contains("blogresult=4"))
        FUZZ_CHECK(verdict.status == account::statusWrongAccountOrPassword());
    else if (verdict.succeeded)
        FUZZ_CHECK(verdict.status == account::statusSucceeded());
    else
        FUZZ_CHECK(verdict.status.isEmpty());
}

// A host name as DNS writes it: dot-separated labels of lower-case letters, digits and inner
// hyphens.
bool isPlainHost(const QByteArray& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QByteArray& label : host.split('.')) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-'))
            return false;
        for (const char c : label)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                return false;
    }
    return true;
}

void checkHandOver(const QByteArray& line)
{
    bool ok = false;
    http::Cookie cookie = http::CookieStore::fromNetscapeLine(line, &ok);
    if (!ok)
        return;
    const std::optional<account::BrowserCookie> browser = account::toBrowserCookie(cookie);
    if (!browser) {
        // A path is absolute on the wire (cookie engines make any other the default path); the
        // origin cannot carry one that is not.
        const bool absolutePath = cookie.path.isEmpty() || cookie.path.startsWith('/');
        FUZZ_CHECK(cookie.name.isEmpty() || !isPlainHost(cookie.domain) || !absolutePath);
        return;
    }
    FUZZ_CHECK(!cookie.name.isEmpty() && !cookie.domain.isEmpty());
    FUZZ_CHECK(browser->cookie.domain().isEmpty() == cookie.hostOnly);
    FUZZ_CHECK(browser->origin.scheme() == (cookie.secure ? QLatin1String("https") : QLatin1String("http")));

    // What the browser reports after taking it: a host-only cookie with its bare host.
    QNetworkCookie reported = browser->cookie;
    if (reported.domain().isEmpty())
        reported.setDomain(browser->origin.host());
    const std::optional<http::Cookie> back = account::fromBrowserCookie(reported);
    FUZZ_CHECK(back);
    FUZZ_CHECK(back->name == cookie.name && back->value == cookie.value);
    FUZZ_CHECK(back->hostOnly == cookie.hostOnly);
    FUZZ_CHECK(back->secure == cookie.secure && back->httpOnly == cookie.httpOnly);
    FUZZ_CHECK(back->expiry == cookie.expiry);
    // Beyond that, the browser writes hosts in its own form (lower case, IPv4 in full) and
    // paths as characters, so the cookie comes back unchanged when they are written so.
    const bool hostKept = !cookie.hostOnly || browser->origin.host().toUtf8() == cookie.domain;
    const bool asCharacters = QString::fromUtf8(cookie.domain).toUtf8() == cookie.domain
        && QString::fromUtf8(cookie.path).toUtf8() == cookie.path;
    if (!hostKept || !asCharacters)
        return;
    if (cookie.path.isEmpty())
        cookie.path = "/";
    FUZZ_CHECK(*back == cookie);

    // Handed over and reported back: an echo, not news. (An expiry near the present would make
    // the outcome depend on the clock.)
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (cookie.expiry.isValid() && qAbs(cookie.expiry.secsTo(now)) < 86400)
        return;
    account::CookieHandOver handOver;
    const account::CookieHandOver::BrowserChanges changes = handOver.httpStoreChanged({cookie});
    const bool live = !cookie.expiry.isValid() || cookie.expiry > now;
    FUZZ_CHECK(changes.set.size() == (live ? 1 : 0) && changes.remove.isEmpty());
    FUZZ_CHECK(!handOver.browserAdded(reported));
    FUZZ_CHECK(handOver.httpStoreChanged({cookie}).isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 2);
    checkCode(Text(parts[0]));
    checkVerdict(Text(parts[0]));
    checkHandOver(parts[1]);
    return 0;
}
