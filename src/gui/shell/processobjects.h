#pragma once
// The objects that live as long as the process. They are created at start-up in a fixed order
// and released, in the same order, by exitCleanup when the process ends.
//
// Order of creation (and of release):
//   1. the regular-expression object     (with the resource search)
//   2. the current torrent, empty
//   3. the page-automation object         (with the cloud-download account)
//   4. the codec object

#include "account/pageautomation.h"
#include "codec/base64.h"
#include "codec/magnet.h"
#include "search/regexhelper.h"

#include <memory>

namespace zentrap::gui {

struct ProcessObjects {
    std::unique_ptr<search::RegexHelper> regex;   // 1. the search's and the result actions' runs
    std::unique_ptr<codec::TorrentState> torrent; // 2. the current torrent and the last torrent path
    std::unique_ptr<account::PageAutomation> pageAutomation; // 3. drives the cloud-play page
    std::unique_ptr<codec::Codec> codec;          // 4.
};

// Creates the objects in their order; objects left from an earlier creation are released first.
void createProcessObjects();

// The process-wide objects; valid between createProcessObjects and exitCleanup.
ProcessObjects& processObjects();

// Registers exitCleanup to run when the process ends, however it ends; only the first call registers.
void registerExitCleanup();

// Releases the process-wide objects in their order. Safe to run more than once.
void exitCleanup();

} // namespace zentrap::gui
