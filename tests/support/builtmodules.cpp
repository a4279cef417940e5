#include "builtmodules.h"

#include "core/modules.h"

namespace zentrap::test {

void useBuiltModules() { setModuleDirectory(QStringLiteral(ZENTRAP_BUILT_MODULE_DIR)); }

} // namespace zentrap::test
