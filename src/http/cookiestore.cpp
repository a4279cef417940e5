#include "http/cookiestore.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace zentrap::http {
namespace {

const QByteArray kHttpOnlyPrefix = "#HttpOnly_";

bool isExpired(const Cookie& cookie, const QDateTime& now = QDateTime::currentDateTimeUtc())
{
    return cookie.expiry.isValid() && cookie.expiry <= now;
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

QList<Cookie> CookieStore::liveLocked(const std::vector<Age>& ages) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Cookie> live;
    live.reserve(qsizetype(ages.size()));
    for (const Age age : ages) {
        const Cookie& cookie = m_byAge.at(age);
        if (!isExpired(cookie, now))
            live.append(cookie);
    }
    return live;
}

QList<Cookie> CookieStore::cookies() const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::lock_guard lock(m_mutex);
    QList<Cookie> live;
    for (const auto& [age, cookie] : m_byAge)
        if (!isExpired(cookie, now))
            live.append(cookie);
    return live;
}

QList<Cookie> CookieStore::cookiesFor(const QByteArray& host) const
{
    const QByteArray lowerHost = host.toLower();
    std::lock_guard lock(m_mutex);
    std::vector<Age> ages;
    // The host itself, then every domain above it: a.b.test, b.test, test.
    for (qsizetype from = 0; from >= 0 && from < lowerHost.size();) {
        const QByteArray domain = lowerHost.mid(from);
        const auto found = m_byDomain.constFind(domain);
        if (found != m_byDomain.cend()) {
            for (const Age age : *found) {
                if (from == 0 || !m_byAge.at(age).hostOnly)
                    ages.push_back(age);
            }
        }
        const qsizetype dot = lowerHost.indexOf('.', from);
        from = dot < 0 ? -1 : dot + 1;
    }
    std::sort(ages.begin(), ages.end());
    return liveLocked(ages);
}

void CookieStore::clear()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_byAge.empty())
            return;
        m_byAge.clear();
        m_byKey.clear();
        m_byDomain.clear();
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

QList<QByteArray> CookieStore::netscapeLinesFor(const QByteArray& host) const
{
    QList<QByteArray> lines;
    for (const Cookie& cookie : cookiesFor(host))
        lines.append(toNetscapeLine(cookie));
    return lines;
}

void CookieStore::insertLocked(const Cookie& cookie, Age age)
{
    m_byAge[age] = cookie;
    m_byKey.insert(Key(cookie), age);
    m_byDomain[cookie.domain.toLower()].insert(age);
}

void CookieStore::removeLocked(Age age)
{
    const auto it = m_byAge.find(age);
    if (it == m_byAge.end())
        return;
    const Cookie& cookie = it->second;
    m_byKey.remove(Key(cookie));
    const QByteArray domain = cookie.domain.toLower();
    auto domainIt = m_byDomain.find(domain);
    if (domainIt != m_byDomain.end()) {
        domainIt->erase(age);
        if (domainIt->empty())
            m_byDomain.erase(domainIt);
    }
    m_byAge.erase(it);
}

void CookieStore::enforceCapsLocked(const QSet<QByteArray>& domainsAdded)
{
    for (const QByteArray& domain : domainsAdded) {
        for (;;) {
            const auto it = m_byDomain.constFind(domain);
            if (it == m_byDomain.cend() || it->size() <= std::size_t(kMaxCookiesPerDomain))
                break;
            removeLocked(*it->begin()); // the domain's oldest
        }
    }
    while (m_byAge.size() > std::size_t(kMaxCookies))
        removeLocked(m_byAge.begin()->first);
}

void CookieStore::merge(const QList<Cookie>& loaded, const QList<Cookie>& after)
{
    bool changedAny = false;
    {
        QHash<Key, const Cookie*> loadedByKey;
        loadedByKey.reserve(loaded.size());
        for (const Cookie& cookie : loaded)
            loadedByKey.insert(Key(cookie), &cookie);
        QSet<Key> afterKeys;
        afterKeys.reserve(after.size());
        QSet<QByteArray> domainsAdded;

        std::lock_guard lock(m_mutex);
        for (const Cookie& cookie : after) {
            const Key key(cookie);
            afterKeys.insert(key);
            const Cookie* before = loadedByKey.value(key);
            if (before && *before == cookie)
                continue; // untouched by this exchange: another may have newer news
            const auto stored = m_byKey.constFind(key);
            if (stored == m_byKey.cend()) {
                insertLocked(cookie, m_nextAge++);
                domainsAdded.insert(cookie.domain.toLower());
            } else if (Cookie& current = m_byAge.at(*stored); current != cookie) {
                current = cookie; // same key, so the same domain and age
            } else {
                continue;
            }
            changedAny = true;
        }
        for (const Cookie& gone : loaded) {
            const Key key(gone);
            if (afterKeys.contains(key))
                continue;
            // Only remove what this exchange saw; a value stored meanwhile stays.
            const auto stored = m_byKey.constFind(key);
            if (stored != m_byKey.cend() && m_byAge.at(*stored) == gone) {
                removeLocked(*stored);
                changedAny = true;
            }
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        std::vector<Age> expired;
        for (const auto& [age, cookie] : m_byAge)
            if (isExpired(cookie, now))
                expired.push_back(age);
        for (const Age age : expired)
            removeLocked(age);
        changedAny |= !expired.empty();
        const std::size_t before = m_byAge.size();
        enforceCapsLocked(domainsAdded);
        changedAny |= m_byAge.size() != before;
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
    // The leading dot only marks a domain cookie; a name never begins with one, and keeping a
    // second dot would lose one on every round through the line form.
    cookie.domain = fields[0];
    while (cookie.domain.startsWith('.'))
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
