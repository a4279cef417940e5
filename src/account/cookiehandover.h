#pragma once
// The hand-over between the two cookie stores of the process, the HTTP layer's and the
// embedded browser's, without the browser: it turns cookies from one form into the other and
// decides what each side must be told so that both hold the same cookies, without echo loops.
//
// It keeps a mirror of what it believes both sides hold. A change that matches the mirror is
// an echo of the hand-over's own work and goes nowhere; anything else is news for the other
// side. Host-only cookies stay host-only (the browser writes their domain without a leading
// dot, domain cookies with one), and expired cookies are never handed over.

#include "http/cookiestore.h"

#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QUrl>

#include <optional>

namespace zentrap::account {

// A cookie as the browser's store takes it: the cookie and the address it is set for. A
// host-only cookie has no domain of its own, so the address names its host.
struct BrowserCookie {
    QNetworkCookie cookie;
    QUrl origin;
};

// The browser form of an HTTP-layer cookie; none for one without a host.
std::optional<BrowserCookie> toBrowserCookie(const http::Cookie& cookie);
// The HTTP-layer form of a cookie the browser reports; none for one without a name or host.
// Expiry is kept to the second, as the HTTP layer stores it.
std::optional<http::Cookie> fromBrowserCookie(const QNetworkCookie& cookie);

class CookieHandOver {
public:
    struct BrowserChanges {
        QList<http::Cookie> set;
        QList<http::Cookie> remove;
        bool isEmpty() const { return set.isEmpty() && remove.isEmpty(); }
    };

    // The HTTP layer's store now holds `live` (its unexpired cookies): what the browser must set
    // and delete to hold the same.
    BrowserChanges httpStoreChanged(const QList<http::Cookie>& live);

    // The browser added `cookie`. Returns the cookie the HTTP store must take in, or none when
    // it is an echo, expired or unusable.
    std::optional<http::Cookie> browserAdded(const QNetworkCookie& cookie);
    // The browser removed `cookie` (deleted, expired or overwritten). Returns the cookie the
    // HTTP store must drop, or none when the HTTP store does not hold that value as far as the
    // hand-over knows (an overwritten old value, or news the browser has not heard yet).
    std::optional<http::Cookie> browserRemoved(const QNetworkCookie& cookie);

    // What the hand-over believes both sides hold.
    QList<http::Cookie> mirror() const { return m_mirror.values(); }

private:
    struct Key {
        QByteArray name, domain, path;
        bool hostOnly;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.name, key.domain, key.path, key.hostOnly); }
    static Key keyOf(const http::Cookie& cookie) { return {cookie.name, cookie.domain, cookie.path, cookie.hostOnly}; }

    QHash<Key, http::Cookie> m_mirror;
};

// Applies what the browser reported to the HTTP layer's store.
void addToHttpStore(const http::Cookie& cookie);
void removeFromHttpStore(const http::Cookie& cookie);

} // namespace zentrap::account
