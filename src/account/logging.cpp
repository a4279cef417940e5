#include "account/logging.h"

namespace zentrap::account {
Q_LOGGING_CATEGORY(lcAccount, "zentrap.account", QtCriticalMsg)
} // namespace zentrap::account
