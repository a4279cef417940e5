#include "http/logging.h"

namespace zentrap::http {
Q_LOGGING_CATEGORY(lcHttp, "zentrap.http", QtCriticalMsg)
} // namespace zentrap::http
