#pragma once
// The process-wide cookie store that every request engine shares, standing in for the one a
// Windows program gets from WinInet. It lives on our side behind a mutex because libcurl does
// not support sharing its own cookie engine between threads that run exchanges at once: each
// exchange loads the store's cookies into its own handle and hands back what the response
// changed. The store lasts for the run only; nothing is written to disk.
//
// Windows that show pages of the same services (the account windows) read the entries and
// follow `changed` to keep an embedded browser in step.
//
// Sites decide how many cookies they set, so the store is capped the way browsers cap theirs:
// past 180 cookies of one domain or 3,000 in all, the oldest ones go first.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace zentrap::http {

struct Cookie {
    QByteArray name;
    QByteArray value;
    // Host name without a leading dot. With hostOnly the cookie goes to exactly this host;
    // otherwise to the host and every host below it (the response named a Domain).
    QByteArray domain;
    bool hostOnly = true;
    QByteArray path = "/";
    // Invalid for a session cookie, which lives until the process ends.
    QDateTime expiry;
    bool secure = false;
    bool httpOnly = false;

    // Cookies with the same key replace one another.
    bool sameKey(const Cookie& other) const
    {
        return name == other.name && domain == other.domain && path == other.path && hostOnly == other.hostOnly;
    }
    bool operator==(const Cookie& other) const = default;
};

class CookieStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxCookiesPerDomain = 180;
    static constexpr int kMaxCookies = 3000;

    // Every live cookie, oldest first. A cookie that replaced one of the same name, domain and
    // path keeps the age of the one it replaced.
    QList<Cookie> cookies() const;
    // The live cookies a request to `host` may carry: host-only cookies of exactly that host and
    // domain cookies of the host or a domain above it. Oldest first.
    QList<Cookie> cookiesFor(const QByteArray& host) const;
    void clear();

    // The store as Netscape cookie-file lines, the form libcurl loads into a handle.
    QList<QByteArray> netscapeLines() const;
    // The lines of cookiesFor(host).
    QList<QByteArray> netscapeLinesFor(const QByteArray& host) const;
    // Brings in what one exchange did: cookies that are in `after` but not identical in
    // `loaded` were set by the response; cookies of `loaded` missing from `after` were
    // deleted or expired by it. Entries another exchange changed meanwhile are left alone.
    void merge(const QList<Cookie>& loaded, const QList<Cookie>& after);

    static Cookie fromNetscapeLine(const QByteArray& line, bool* ok = nullptr);
    static QByteArray toNetscapeLine(const Cookie& cookie);

signals:
    // Emitted after every change, from whichever thread made it.
    void changed();

private:
    friend CookieStore& cookieStore();
    CookieStore();

    struct Key {
        QByteArray name;
        QByteArray domain;
        QByteArray path;
        bool hostOnly = true;
        explicit Key(const Cookie& cookie)
            : name(cookie.name), domain(cookie.domain), path(cookie.path), hostOnly(cookie.hostOnly)
        {
        }
        bool operator==(const Key& other) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.name, key.domain, key.path, key.hostOnly);
        }
    };
    using Age = quint64;

    // All under m_mutex.
    void insertLocked(const Cookie& cookie, Age age);
    void removeLocked(Age age);
    void enforceCapsLocked(const QSet<QByteArray>& domainsAdded);
    QList<Cookie> liveLocked(const std::vector<Age>& ages) const;

    mutable std::mutex m_mutex;
    std::map<Age, Cookie> m_byAge;            // every cookie, oldest first
    QHash<Key, Age> m_byKey;                  // the one cookie of a name, domain and path
    QHash<QByteArray, std::set<Age>> m_byDomain; // lower-case domain -> its cookies
    Age m_nextAge = 0;
};

// The one store of the process.
CookieStore& cookieStore();

} // namespace zentrap::http
