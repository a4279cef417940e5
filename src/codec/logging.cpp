/*
 * Defines the shared log category, enabled by default from critical upwards.
 */
#include "codec/logging.h"

namespace zentrap::codec {
Q_LOGGING_CATEGORY(lcCodec, "zentrap.codec", QtCriticalMsg)
} // namespace zentrap::codec
