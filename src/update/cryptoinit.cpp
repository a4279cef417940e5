/*
 * Starts libsodium once per process and remembers whether that worked.
 */
#include "update/cryptoinit.h"

#include <sodium.h>

namespace zentrap::update {

bool cryptoReady()
{
    // A result of 1 means it was already started, which counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace zentrap::update
