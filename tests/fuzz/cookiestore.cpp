// The shared cookie store: its Netscape cookie-file lines and the merge of what exchanges did.
// Input: one operation per line, as the request engines use the store:
//   H<host>   an exchange to <host> starts: it loads the store's cookies for the host
//   S<line>   its response sets the cookie of a Netscape line (replacing one of the same key)
//   D<name>   its response deletes the cookies of that name
//   M         the exchange ends: what it did is merged (again: another exchange that loaded
//             the same cookies ends)
//   C         the store is cleared
// Parsed lines settle after one round through their line form. After every merge the store
// equals a plain model of it (a list, searched from end to end) as long as no cap applies,
// never breaks its caps, keeps one cookie per key, and hands a host only cookies it may get.

#include "fuzzcheck.h"
#include "http/cookiestore.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

using namespace zentrap;
using namespace zentrap::http;
using namespace zentrap::fuzz;

namespace {

// The store's merge as it was first written: linear searches through a list.
void modelMerge(QList<Cookie>& model, const QList<Cookie>& loaded, const QList<Cookie>& after, const QDateTime& now)
{
    for (const Cookie& cookie : after) {
        if (loaded.contains(cookie))
            continue;
        auto it = std::find_if(model.begin(), model.end(), [&](const Cookie& stored) { return stored.sameKey(cookie); });
        if (it == model.end())
            model.append(cookie);
        else
            *it = cookie;
    }
    for (const Cookie& gone : loaded) {
        const bool stillThere =
            std::any_of(after.begin(), after.end(), [&](const Cookie& cookie) { return cookie.sameKey(gone); });
        if (!stillThere)
            model.removeIf([&](const Cookie& stored) { return stored == gone; });
    }
    model.removeIf([&](const Cookie& cookie) { return cookie.expiry.isValid() && cookie.expiry <= now; });
}

bool mayGo(const Cookie& cookie, const QByteArray& host)
{
    const QByteArray domain = cookie.domain.toLower();
    const QByteArray lowerHost = host.toLower();
    return cookie.hostOnly ? domain == lowerHost : lowerHost == domain || lowerHost.endsWith(QByteArray("." + domain));
}

// A cookie as the store will hold it: one round through its line form, and an expiry kept
// clear of the present so that store and model read the clock alike.
std::optional<Cookie> settledCookie(const QByteArray& line, const QDateTime& now)
{
    bool ok = false;
    const Cookie parsed = CookieStore::fromNetscapeLine(line, &ok);
    if (!ok)
        return std::nullopt;
    const Cookie once = CookieStore::fromNetscapeLine(CookieStore::toNetscapeLine(parsed));
    const Cookie twice = CookieStore::fromNetscapeLine(CookieStore::toNetscapeLine(once));
    FUZZ_CHECK(twice == once);
    Cookie cookie = once;
    if (cookie.expiry.isValid() && qAbs(cookie.expiry.secsTo(now)) < 2 * 86400)
        cookie.expiry = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 30 * 86400, Qt::UTC);
    return cookie;
}

void checkStore(const QList<Cookie>& model, bool modelValid)
{
    const QList<Cookie> stored = cookieStore().cookies();
    if (modelValid)
        FUZZ_CHECK(stored == model);
    FUZZ_CHECK(stored.size() <= CookieStore::kMaxCookies);
    QHash<QByteArray, int> perDomain;
    QSet<QByteArray> keys;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const Cookie& cookie = stored[i];
        FUZZ_CHECK(++perDomain[cookie.domain.toLower()] <= CookieStore::kMaxCookiesPerDomain);
        const QByteArray key = QByteArray::number(cookie.name.size()) + ':' + cookie.name
            + QByteArray::number(cookie.domain.size()) + ':' + cookie.domain + cookie.path + char('0' + cookie.hostOnly);
        FUZZ_CHECK(!keys.contains(key));
        keys.insert(key);
        if (i < 16) {
            for (const Cookie& sent : cookieStore().cookiesFor(cookie.domain))
                FUZZ_CHECK(mayGo(sent, cookie.domain));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    cookieStore().clear();
    QList<Cookie> model;
    bool modelValid = true;
    QList<Cookie> loaded;
    QList<Cookie> after;

    for (const QByteArray& line : bytesOf(data, size).split('\n')) {
        if (line.isEmpty())
            continue;
        const QByteArray argument = line.mid(1);
        switch (line[0]) {
        case 'H':
            loaded.clear();
            for (const QByteArray& stored : cookieStore().netscapeLinesFor(argument))
                loaded.append(CookieStore::fromNetscapeLine(stored));
            after = loaded;
            break;
        case 'S':
            if (const std::optional<Cookie> cookie = settledCookie(argument, now)) {
                after.removeIf([&](const Cookie& other) { return other.sameKey(*cookie); });
                after.append(*cookie);
            }
            break;
        case 'D':
            after.removeIf([&](const Cookie& cookie) { return cookie.name == argument; });
            break;
        case 'M': {
            cookieStore().merge(loaded, after);
            modelMerge(model, loaded, after, now);
            QHash<QByteArray, int> perDomain;
            for (const Cookie& cookie : model)
                modelValid = modelValid && ++perDomain[cookie.domain.toLower()] <= CookieStore::kMaxCookiesPerDomain;
            modelValid = modelValid && model.size() <= CookieStore::kMaxCookies;
            checkStore(model, modelValid);
            break;
        }
        case 'C':
            cookieStore().clear();
            model.clear();
            modelValid = true;
            break;
        default:
            // Any other line is a Netscape line to read and write back.
            settledCookie(line, now);
            break;
        }
    }
    return 0;
}
