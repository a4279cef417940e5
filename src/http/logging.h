#pragma once
// Failures the user is not shown are still told to developers here, silent by default:
// QT_LOGGING_RULES="zentrap.http.debug=true" shows the wire story of every exchange.
// Credentials and cookie values are never logged.

#include <QLoggingCategory>

namespace zentrap::http {
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
} // namespace zentrap::http
