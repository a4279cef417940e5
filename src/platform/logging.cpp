/*
 * Defines the platform's logging category, with messages below critical off by default.
 */
#include "platform/logging.h"

namespace zentrap::platform {
Q_LOGGING_CATEGORY(lcPlatform, "zentrap.platform", QtCriticalMsg)
} // namespace zentrap::platform
