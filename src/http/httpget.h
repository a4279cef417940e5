#pragma once
// A plain HTTP GET for the start-up update check: the body of one page as bytes. Blocks the
// calling thread, dispatching nothing, until the page has arrived or the time limit has
// passed. It leaves the shared cookie store alone.

#include <QByteArray>

#include <chrono>

namespace zentrap::http {

// The update page's version block is under a kilobyte; a body past this is no update page,
// and reading stops there.
inline constexpr qint64 kHttpGetMaxBodyBytes = 1024 * 1024;

// The response body of a GET of `url` (http or https, redirects followed); empty bytes on any
// failure: unreachable host, an HTTP status of 400 or more, a body larger than
// kHttpGetMaxBodyBytes, or the time limit reached.
QByteArray httpGetBody(const QByteArray& url, std::chrono::milliseconds timeLimit);

} // namespace zentrap::http
