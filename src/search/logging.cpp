/*
 * Defines the category so that its warnings stay off until a logging rule enables them.
 */
#include "search/logging.h"

namespace zentrap::search {
Q_LOGGING_CATEGORY(lcSearch, "zentrap.search", QtCriticalMsg)
} // namespace zentrap::search
