#pragma once
// What the search keeps from the user (a pattern the engine rejected, a run that stopped at
// one of its limits), for developers; silent by default
// (QT_LOGGING_RULES="zentrap.search=true"). Page contents are never logged.

#include <QLoggingCategory>

namespace zentrap::search {
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
} // namespace zentrap::search
