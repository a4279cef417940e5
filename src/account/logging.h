#pragma once
// Failures of the member login and the service pages that the user is not shown, silent by
// default: QT_LOGGING_RULES="zentrap.account.debug=true". Never the password, a digest, the
// verification code or a cookie value.

#include <QLoggingCategory>

namespace zentrap::account {
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
} // namespace zentrap::account
