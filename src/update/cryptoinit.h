#pragma once
// libsodium wants sodium_init() before its first use; it picks the fastest code for this
// processor. Safe to call from any thread, any number of times.

namespace zentrap::update {

// False only when libsodium cannot start (no source of randomness): nothing may be verified then.
bool cryptoReady();

} // namespace zentrap::update
