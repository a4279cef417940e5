#include "http/cookiestore.h"

#include <QCoreApplication>
#include <QThread>

namespace zentrap::http {
namespace {

const QByteArray kHttpOnlyPrefix = "#HttpOnly_";

bool isExpired(const Cookie& cookie)
{
    return cookie.expiry.isValid() && cookie.expiry <= QDateTime::currentDateTimeUtc();
}

} // namespace

CookieStore::CookieStore()
{
    // The store may first be touched by a worker thread; its signal must still be delivered
    // like any window-thread object's.
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() != QThread::currentThread())
        moveToThread(app->thread());
}

CookieStore& cookieStore()
{
    static CookieStore* store = new CookieStore; // outlives every worker that may still run at exit
    return *store;
}

QList<Cookie> CookieStore::cookies() const
{
    std::lock_guard lock(m_mutex);
    QList<Cookie> live;
    for (const Cookie& cookie : m_cookies)
        if (!isExpired(cookie))
            live.append(cookie);
    return live;
}

void CookieStore::clear()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_cookies.isEmpty())
            return;
        m_cookies.clear();
    }
    emit changed();
}

QList<QByteArray> CookieStore::netscapeLines() const
{
    QList<QByteArray> lines;
    for (const Cookie& cookie : cookies())
        lines.append(toNetscapeLine(cookie));
    return lines;
}

void CookieStore::merge(const QList<Cookie>& loaded, const QList<Cookie>& after)
{
    bool changedAny = false;
    {
        std::lock_guard lock(m_mutex);
        for (const Cookie& cookie : after) {
            if (loaded.contains(cookie))
                continue; // untouched by this exchange: another may have newer news
            auto it = std::find_if(m_cookies.begin(), m_cookies.end(),
                                   [&](const Cookie& stored) { return stored.sameKey(cookie); });
            if (it == m_cookies.end())
                m_cookies.append(cookie);
            else if (*it != cookie)
                *it = cookie;
            else
                continue;
            changedAny = true;
        }
        for (const Cookie& gone : loaded) {
            const bool stillThere = std::any_of(after.begin(), after.end(),
                                                [&](const Cookie& cookie) { return cookie.sameKey(gone); });
            if (stillThere)
                continue;
            // Only remove what this exchange saw; a value stored meanwhile stays.
            changedAny |= m_cookies.removeIf([&](const Cookie& stored) { return stored == gone; }) > 0;
        }
        changedAny |= m_cookies.removeIf(isExpired) > 0;
    }
    if (changedAny)
        emit changed();
}

QByteArray CookieStore::toNetscapeLine(const Cookie& cookie)
{
    QByteArray line;
    if (cookie.httpOnly)
        line += kHttpOnlyPrefix;
    // A domain cookie is written with a leading dot and the subdomain flag; a host-only one
    // without either, so libcurl sends it to that host alone.
    line += (cookie.hostOnly ? QByteArray() : QByteArray(".")) + cookie.domain;
    line += cookie.hostOnly ? "\tFALSE\t" : "\tTRUE\t";
    line += cookie.path.isEmpty() ? QByteArray("/") : cookie.path;
    line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
    line += QByteArray::number(cookie.expiry.isValid() ? cookie.expiry.toSecsSinceEpoch() : 0);
    line += '\t' + cookie.name + '\t' + cookie.value;
    return line;
}

Cookie CookieStore::fromNetscapeLine(const QByteArray& input, bool* ok)
{
    Cookie cookie;
    QByteArray line = input;
    if (line.startsWith(kHttpOnlyPrefix)) {
        cookie.httpOnly = true;
        line = line.mid(kHttpOnlyPrefix.size());
    }
    const QList<QByteArray> fields = line.split('\t');
    const bool valid = fields.size() >= 6 && !line.startsWith('#');
    if (ok)
        *ok = valid;
    if (!valid)
        return {};
    cookie.domain = fields[0];
    if (cookie.domain.startsWith('.'))
        cookie.domain.remove(0, 1);
    cookie.hostOnly = fields[1].toUpper() != "TRUE";
    cookie.path = fields[2];
    cookie.secure = fields[3].toUpper() == "TRUE";
    const qint64 expiry = fields[4].toLongLong();
    if (expiry != 0)
        cookie.expiry = QDateTime::fromSecsSinceEpoch(expiry, Qt::UTC);
    cookie.name = fields[5];
    cookie.value = fields.size() > 6 ? fields.mid(6).join('\t') : QByteArray();
    return cookie;
}

} // namespace zentrap::http
