#pragma once
// The process-wide cookie store that every request engine shares, standing in for the one a
// Windows program gets from WinInet. It lives on our side behind a mutex because libcurl does
// not support sharing its own cookie engine between threads that run exchanges at once: each
// exchange loads the store's cookies into its own handle and hands back what the response
// changed. The store lasts for the run only; nothing is written to disk.
//
// Windows that show pages of the same services (the account windows) read the entries and
// follow `changed` to keep an embedded browser in step.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <mutex>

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
    QList<Cookie> cookies() const;
    void clear();

    // The store as Netscape cookie-file lines, the form libcurl loads into a handle.
    QList<QByteArray> netscapeLines() const;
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

    mutable std::mutex m_mutex;
    QList<Cookie> m_cookies;
};

// The one store of the process.
CookieStore& cookieStore();

} // namespace zentrap::http
