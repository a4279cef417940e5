#pragma once
// The platform's plain HTTP GET: the body of one page as bytes. Blocks the calling thread
// until the page has arrived or the time limit has passed.

#include <QByteArray>

#include <chrono>

namespace zentrap::platform {

// The response body of a GET of `url` (http or https, redirects followed); empty bytes on any
// failure: unreachable host, an HTTP status of 400 or more, or the time limit reached.
QByteArray httpGetBody(const QByteArray& url, std::chrono::milliseconds timeLimit);

} // namespace zentrap::platform
