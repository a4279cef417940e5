#include "account/cookiehandover.h"

#include <QSet>

namespace zentrap::account {
namespace {

bool isExpired(const http::Cookie& cookie)
{
    return cookie.expiry.isValid() && cookie.expiry <= QDateTime::currentDateTimeUtc();
}

} // namespace

std::optional<BrowserCookie> toBrowserCookie(const http::Cookie& cookie)
{
    if (cookie.name.isEmpty() || cookie.domain.isEmpty())
        return std::nullopt;
    const QByteArray path = cookie.path.isEmpty() ? QByteArray("/") : cookie.path;

    BrowserCookie made{QNetworkCookie(cookie.name, cookie.value), QUrl()};
    // Without a domain of its own the browser keeps the cookie for the origin's host alone.
    if (!cookie.hostOnly)
        made.cookie.setDomain(u'.' + QString::fromUtf8(cookie.domain));
    made.cookie.setPath(QString::fromUtf8(path));
    if (cookie.expiry.isValid())
        made.cookie.setExpirationDate(cookie.expiry);
    made.cookie.setSecure(cookie.secure);
    made.cookie.setHttpOnly(cookie.httpOnly);

    // A secure cookie is only taken from a secure origin.
    made.origin.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
    made.origin.setHost(QString::fromUtf8(cookie.domain));
    made.origin.setPath(QString::fromUtf8(path));
    if (!made.origin.isValid() || made.origin.host().isEmpty())
        return std::nullopt;
    return made;
}

std::optional<http::Cookie> fromBrowserCookie(const QNetworkCookie& cookie)
{
    http::Cookie made;
    made.name = cookie.name();
    QByteArray domain = cookie.domain().toUtf8();
    made.hostOnly = !domain.startsWith('.');
    if (!made.hostOnly)
        domain.remove(0, 1);
    if (made.name.isEmpty() || domain.isEmpty())
        return std::nullopt;
    made.domain = domain;
    made.value = cookie.value();
    made.path = cookie.path().isEmpty() ? QByteArray("/") : cookie.path().toUtf8();
    if (cookie.expirationDate().isValid())
        made.expiry = QDateTime::fromSecsSinceEpoch(cookie.expirationDate().toSecsSinceEpoch(), Qt::UTC);
    made.secure = cookie.isSecure();
    made.httpOnly = cookie.isHttpOnly();
    return made;
}

CookieHandOver::BrowserChanges CookieHandOver::httpStoreChanged(const QList<http::Cookie>& live)
{
    BrowserChanges changes;
    QSet<Key> present;
    for (const http::Cookie& cookie : live) {
        if (isExpired(cookie))
            continue;
        const Key key = keyOf(cookie);
        present.insert(key);
        const auto known = m_mirror.constFind(key);
        if (known != m_mirror.constEnd() && *known == cookie)
            continue;
        m_mirror.insert(key, cookie);
        changes.set.append(cookie);
    }
    for (auto it = m_mirror.begin(); it != m_mirror.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        changes.remove.append(*it);
        it = m_mirror.erase(it);
    }
    return changes;
}

std::optional<http::Cookie> CookieHandOver::browserAdded(const QNetworkCookie& reported)
{
    const std::optional<http::Cookie> cookie = fromBrowserCookie(reported);
    if (!cookie || isExpired(*cookie))
        return std::nullopt;
    const Key key = keyOf(*cookie);
    const auto known = m_mirror.constFind(key);
    if (known != m_mirror.constEnd() && *known == *cookie)
        return std::nullopt;
    m_mirror.insert(key, *cookie);
    return cookie;
}

std::optional<http::Cookie> CookieHandOver::browserRemoved(const QNetworkCookie& reported)
{
    const std::optional<http::Cookie> cookie = fromBrowserCookie(reported);
    if (!cookie)
        return std::nullopt;
    const auto known = m_mirror.find(keyOf(*cookie));
    if (known == m_mirror.end() || *known != *cookie)
        return std::nullopt;
    m_mirror.erase(known);
    return cookie;
}

void addToHttpStore(const http::Cookie& cookie) { http::cookieStore().merge({}, {cookie}); }

void removeFromHttpStore(const http::Cookie& cookie) { http::cookieStore().merge({cookie}, {}); }

} // namespace zentrap::account
