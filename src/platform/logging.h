#pragma once
// What the desktop adapters could not do, for developers; silent by default
// (QT_LOGGING_RULES="zentrap.platform.debug=true").

#include <QLoggingCategory>

namespace zentrap::platform {
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
} // namespace zentrap::platform
