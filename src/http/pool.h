#pragma once
// The threads that run HTTP exchanges: one pool with a fixed bound, owned by this module.
// Work that waits for a thread is queued, never refused. At exit the pool tells unfinished
// work to cancel and waits for it, so no exchange still runs while the process tears down.

#include "core/wait.h"

#include <functional>
#include <memory>

namespace zentrap::http {

// More exchanges than this at once only wait their turn.
inline constexpr int kPoolThreadLimit = 8;

// Runs `work` on a pool thread; the job is done when `work` has returned. Work whose job was
// cancelled before a thread took it does not run at all. `work` should end soon after the
// job's cancel flag is set.
std::shared_ptr<Job> runInPool(std::function<void(const Job& job)> work);

// Runs `work` in the pool and sleeps until it has returned or the deadline passes; true when
// it returned in time. Past the deadline the job is cancelled and whatever `work` writes
// later goes nowhere the caller looks (it writes into storage it shares with the caller,
// such as a captured shared_ptr). A stop requested through `stop` ends the wait at once and
// cancels the job, as the deadline does.
bool runAndWait(std::function<void(const Job& job)> work, Deadline deadline, WhileWaiting mode,
                std::stop_token stop = {});

// The most pool threads that were ever running work at the same moment.
int peakBusyThreads();

} // namespace zentrap::http
