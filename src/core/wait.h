#pragma once
// The program's one way to wait. Every call that waits (a page fetch, the login exchanges,
// the detail-page request, the update check, the FTP session's replies and pauses) sleeps in
// WakeSignal::sleep until what it waits for is announced or its deadline passes. It never
// spins. Whether the window keeps handling events meanwhile is the caller's choice, made per
// wait as its subsystem requires.

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>

namespace zentrap {

// What the waiting thread does while it sleeps.
// - DispatchEvents keeps a window responsive and lets other handlers run nested inside the
//   wait (each nested wait ends before the outer one resumes).
// - PaintOnly keeps the windows painting and answering the window manager, but no handler of
//   the program runs: user input (keys, mouse, close requests, drag and drop), the program's
//   timers (QTimer and QTimer::singleShot) and socket notifiers are held back and come after
//   the wait, in their order. Posted events are still delivered, because Qt paints and lays
//   out through them (and the wait's own wake-up is one); the program wires no handler of a
//   window event through a queued connection. Only the application's thread has windows: on
//   another thread this is BlockEvents.
// - BlockEvents dispatches nothing until the wait ends.
enum class WhileWaiting { DispatchEvents, PaintOnly, BlockEvents };

// Milliseconds on the monotonic clock.
qint64 monotonicMs();

// A point on the monotonic clock after which a wait gives up.
class Deadline {
public:
    static Deadline never() { return Deadline(kNever); }
    static Deadline in(qint64 milliseconds);
    static Deadline in(std::chrono::milliseconds span) { return in(qint64(span.count())); }
    static Deadline atMs(qint64 monotonicMilliseconds) { return Deadline(monotonicMilliseconds); }

    bool isNever() const { return m_atMs == kNever; }
    bool hasPassed() const { return !isNever() && monotonicMs() >= m_atMs; }
    // 0 once passed; a very large number for never.
    qint64 remainingMs() const;
    qint64 atMs() const { return m_atMs; }

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::max();
    explicit Deadline(qint64 atMs) : m_atMs(atMs) {}
    qint64 m_atMs;
};

// Announces that something a waiter may be waiting for has happened: work finished on another
// thread, a reply arrived, a button ended a download. Safe to use from any thread.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void notify();
    // Changes with every notify(). A waiter reads it before looking at its condition and hands
    // it to sleep(), so an announcement made in between is never missed.
    quint64 generation() const;

    // Sleeps until notify() has been called since `seen` was read, or the deadline passes.
    // Returns true when it was notified. Without an application object it always blocks.
    // A sleep that dispatches events (or only paints) also ends, returning false, when the
    // thread's event loops are told to end (the application quits): no event could be
    // dispatched any more.
    bool sleep(quint64 seen, Deadline deadline, WhileWaiting mode);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Work handed to another thread, as the thread that waits for it sees it.
class Job {
public:
    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // Tells the work to end soon; whatever it produces afterwards is of no interest.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    const std::atomic<bool>& cancelFlag() const { return m_cancel; }
    // Called once by the thread that ran the work, after its last write to the result.
    void finish();
    WakeSignal& finished() { return m_finished; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancel{false};
    WakeSignal m_finished;
};

// Sleeps until the job is done or the deadline passes; true when it was done in time. The
// deadline is looked at first on every wake-up, so events arriving meanwhile never extend it.
// A stop requested through `stop` (from a handler nested in the wait, or another thread) ends
// the wait at once, as its deadline would. A wait that dispatches events gives up as at its
// deadline when the application quits meanwhile, so that the handlers nested in it unwind to
// the main loop, which then ends.
bool waitFor(Job& job, Deadline deadline, WhileWaiting mode, std::stop_token stop = {});

// True when the last sleep of the calling thread that dispatched events was ended because the
// thread's event loops are ending (the application quits), not by a notification or deadline.
bool eventLoopsEnding();

// Sleeps on `wake` until `holds()` is true or the deadline passes; true when it held. `holds`
// is asked first, then after every notification, and may act on what it sees (take a reply,
// for instance): it is called once per look. The deadline is looked at only when `holds` says
// no, so what arrived before it passed still counts. When the application quits during a wait
// that dispatches events, `holds` is asked one last time and the wait ends, as at its deadline.
template <typename Predicate>
bool waitUntil(WakeSignal& wake, Predicate&& holds, Deadline deadline, WhileWaiting mode)
{
    for (;;) {
        const quint64 seen = wake.generation();
        if (holds())
            return true;
        if (deadline.hasPassed())
            return false;
        wake.sleep(seen, deadline, mode);
        if (eventLoopsEnding())
            return holds();
    }
}

// Lets through, once, the calling thread's pending events that a wait in `mode` would let
// through, and returns without sleeping.
void passPendingEvents(WhileWaiting mode);

} // namespace zentrap
