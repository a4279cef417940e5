#pragma once
// Runs one exchange on a thread of its own so that the window thread can either keep
// dispatching events (page fetch, login) or block without them (XMLHTTP) while it waits.
// A waiter may walk away at its time limit: the work is then told to cancel, and its late
// result goes nowhere. Threads so abandoned are joined before the process ends.
// Not for use outside src/http.

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

namespace zentrap::http {

class ExchangeWorker {
public:
    // `work` runs on the new thread and should end soon after `cancel` becomes true.
    // Whatever it writes becomes readable by the owner once a wait has returned true.
    explicit ExchangeWorker(std::function<void(const std::atomic<bool>& cancel)> work);
    // Joins a finished worker; cancels and abandons one that is still running.
    ~ExchangeWorker();
    ExchangeWorker(const ExchangeWorker&) = delete;
    ExchangeWorker& operator=(const ExchangeWorker&) = delete;

    // False when no thread could be started.
    bool started() const;

    // Sleeps until the work is done, an event arrives or `limitMs` has passed (counted from
    // the worker's start; negative: no limit), dispatching the window thread's events on
    // every wake-up. Returns true when the work finished before the limit. Events never
    // extend the limit.
    bool waitDispatchingEvents(qint64 limitMs);
    // Blocks without dispatching anything.
    bool waitBlocking(qint64 limitMs);

    struct State; // shared with the thread; outlives an abandoned worker's owner

private:
    std::shared_ptr<State> m_state;
};

} // namespace zentrap::http
