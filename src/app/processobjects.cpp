#include "app/processobjects.h"

#include <cstdlib>

namespace zentrap::app {
namespace {

ProcessObjects& instance()
{
    // Never destroyed by static destruction: exitCleanup releases what it holds, at a time
    // that does not depend on the order of static destructors.
    static auto* objects = new ProcessObjects;
    return *objects;
}

} // namespace

void createProcessObjects()
{
    exitCleanup();
    ProcessObjects& objects = instance();
    // 1. regular-expression object: created here.
    // 2. current torrent: created here, empty.
    // 3. page-automation object: created here.
    objects.codec = std::make_unique<Codec>(); // 4.
}

ProcessObjects& processObjects() { return instance(); }

void registerExitCleanup()
{
    [[maybe_unused]] static const bool registered = std::atexit(exitCleanup) == 0;
}

void exitCleanup()
{
    ProcessObjects& objects = instance();
    // 1. regular-expression object: released here.
    // 2. current torrent: released here.
    // 3. page-automation object: released here.
    objects.codec.reset(); // 4.
}

} // namespace zentrap::app
