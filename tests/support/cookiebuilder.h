#pragma once
// A cookie of the HTTP layer's store in one call, for the tests of the store and of the
// hand-over between it and the browser.

#include "http/cookiestore.h"

#include <QByteArray>

namespace zentrap::test {

inline http::Cookie cookie(const QByteArray& name, const QByteArray& value, const QByteArray& domain = "a.test",
                           bool hostOnly = true)
{
    http::Cookie made;
    made.name = name;
    made.value = value;
    made.domain = domain;
    made.hostOnly = hostOnly;
    return made;
}

} // namespace zentrap::test
