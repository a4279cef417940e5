#pragma once
// The objects that live as long as the process. They are created at start-up in a fixed order
// and released, in the same order, by exitCleanup when the process ends.
//
// Order of creation (and of release):
//   1. the regular-expression object     (joins with the resource search)
//   2. the current torrent, empty         (joins with torrent to magnet)
//   3. the page-automation object         (joins with the cloud-download account)
//   4. the codec object                   (zentrap::Codec)
// A subsystem that brings one of the first three adds its member here, in its place, and
// creates and releases it in processobjects.cpp at the marked lines.

#include "codec/base64.h"

#include <memory>

namespace zentrap::app {

struct ProcessObjects {
    // 1. regular-expression object: member added here.
    // 2. current torrent: member added here.
    // 3. page-automation object: member added here.
    std::unique_ptr<Codec> codec; // 4.
};

// Creates the objects in their order; objects left from an earlier creation are released first.
void createProcessObjects();

// The process-wide objects; valid between createProcessObjects and exitCleanup.
ProcessObjects& processObjects();

// Registers exitCleanup to run when the process ends, however it ends; only the first call registers.
void registerExitCleanup();

// Releases the process-wide objects in their order. Safe to run more than once.
void exitCleanup();

} // namespace zentrap::app
