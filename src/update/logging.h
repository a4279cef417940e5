#pragma once
// Silent by default; QT_LOGGING_RULES="zentrap.ftp.debug=true" shows every command and reply
// of the update download (a password only as "PASS ****"), "zentrap.update=true" why the
// start-up check found no version and why a downloaded archive was refused.

#include <QLoggingCategory>

namespace zentrap::update {
Q_DECLARE_LOGGING_CATEGORY(lcFtp)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
} // namespace zentrap::update
