#pragma once
// Tests do not run from the program's folder: they load the program's modules from the build.

namespace zentrap::test {

// Points the module search (core/modules.h) at the modules of this build.
void useBuiltModules();

} // namespace zentrap::test
