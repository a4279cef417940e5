#pragma once
// A plain HTTP GET for the start-up update check: the body of one page as bytes. Blocks the
// calling thread, dispatching nothing, until the page has arrived or the time limit has
// passed. It leaves the shared cookie store alone.

#include "core/text.h"
#include "core/wait.h"

#include <QByteArray>

#include <chrono>
#include <memory>

namespace zentrap::http {

// The update page's version block is under a kilobyte; a body past this is no update page,
// and reading stops there.
inline constexpr qint64 kHttpGetMaxBodyBytes = 1024 * 1024;

// The response body of a GET of `url` (http or https, redirects followed); empty bytes on any
// failure: unreachable host, an HTTP status of 400 or more, a body larger than
// kHttpGetMaxBodyBytes, or the time limit reached.
Bytes httpGetBody(const Text& url, std::chrono::milliseconds timeLimit);

// The same GET in two steps: sent on a pool thread when made, its body read later, so the
// caller can do other work while the page travels.
class PendingGet {
public:
    // The time limit counts from now.
    PendingGet(const Text& url, std::chrono::milliseconds timeLimit);
    // Cancels the exchange when its body was never read.
    ~PendingGet();
    PendingGet(const PendingGet&) = delete;
    PendingGet& operator=(const PendingGet&) = delete;

    // What httpGetBody returns; sleeps, dispatching nothing, until the page has arrived or the
    // time limit has passed. Call it once.
    Bytes body();

private:
    struct Shared;
    Text m_url;
    std::chrono::milliseconds m_timeLimit;
    Deadline m_deadline;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Job> m_job;
};

} // namespace zentrap::http
