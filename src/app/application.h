#pragma once

namespace zentrap::app {

// Runs the program from start-up to shutdown and returns the process exit code.
int run(int& argc, char** argv);

} // namespace zentrap::app
