#pragma once
// zentrap-link from its command line to its exit status, on the descriptors it is given.

namespace zentrap::linktool {

// Exit statuses.
inline constexpr int kAllConverted = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kUsageError = 2;

int runTool(int argc, char** argv, int in, int out, int err);

} // namespace zentrap::linktool
