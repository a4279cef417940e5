#include "gui/shell/processobjects.h"

#include <cstdlib>

namespace zentrap::gui {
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
    objects.regex = std::make_unique<search::RegexHelper>();    // 1.
    objects.torrent = std::make_unique<codec::TorrentState>(); // 2. an empty torrent
    objects.pageAutomation = std::make_unique<account::PageAutomation>(); // 3.
    objects.codec = std::make_unique<codec::Codec>();           // 4.
}

ProcessObjects& processObjects() { return instance(); }

void registerExitCleanup()
{
    [[maybe_unused]] static const bool registered = std::atexit(exitCleanup) == 0;
}

void exitCleanup()
{
    ProcessObjects& objects = instance();
    objects.regex.reset();   // 1.
    objects.torrent.reset(); // 2.
    objects.pageAutomation.reset(); // 3.
    objects.codec.reset();   // 4.
}

} // namespace zentrap::gui
