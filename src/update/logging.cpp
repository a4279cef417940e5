/*
 * Defines both logging categories, quiet below critical unless logging rules enable more.
 */
#include "update/logging.h"

namespace zentrap::update {
Q_LOGGING_CATEGORY(lcFtp, "zentrap.ftp", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcUpdate, "zentrap.update", QtCriticalMsg)
} // namespace zentrap::update
