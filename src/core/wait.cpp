#include "core/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace zentrap {

struct WakeSignal::State {
    std::mutex mutex;
    std::condition_variable changed;
    quint64 generation = 0;
    // Event loops of DispatchEvents sleepers, to be ended by the next notify(), each with the
    // flag that tells its sleeper who ended it.
    std::vector<std::pair<QEventLoop*, bool*>> loops;
};

namespace {

// Set by a dispatching sleep whose loop was ended neither by a notification nor by its
// deadline: QCoreApplication::exit() ends every loop of the thread, and every loop started
// after it returns at once until the main loop has returned.
thread_local bool t_loopsEnding = false;

} // namespace

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Deadline Deadline::in(qint64 milliseconds)
{
    const qint64 now = monotonicMs();
    return Deadline(milliseconds >= kNever - now ? kNever - 1 : now + std::max<qint64>(milliseconds, 0));
}

qint64 Deadline::remainingMs() const
{
    if (isNever())
        return kNever;
    return std::max<qint64>(m_atMs - monotonicMs(), 0);
}

WakeSignal::WakeSignal()
    : m_state(std::make_shared<State>())
{
}

WakeSignal::~WakeSignal() = default;

void WakeSignal::notify()
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->generation;
    // Queued, so a loop that has not entered exec() yet still ends; a loop destroyed before
    // the quit arrives takes the posted call with it.
    for (const auto& entry : m_state->loops) {
        QEventLoop* loop = entry.first;
        bool* ended = entry.second;
        QMetaObject::invokeMethod(
            loop, [loop, ended] {
                *ended = true;
                loop->quit();
            },
            Qt::QueuedConnection);
    }
    m_state->changed.notify_all();
}

quint64 WakeSignal::generation() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->generation;
}

bool WakeSignal::sleep(quint64 seen, Deadline deadline, WhileWaiting mode)
{
    State& state = *m_state;
    t_loopsEnding = false;
    const bool dispatch = mode == WhileWaiting::DispatchEvents && QCoreApplication::instance()
        && QThread::currentThread()->eventDispatcher();
    if (!dispatch) {
        std::unique_lock lock(state.mutex);
        const auto notified = [&] { return state.generation != seen; };
        if (deadline.isNever()) {
            state.changed.wait(lock, notified);
            return true;
        }
        return state.changed.wait_for(lock, std::chrono::milliseconds(deadline.remainingMs()), notified);
    }

    bool endedBySleeper = false; // outlives the loop, which takes a posted quit with it
    QEventLoop loop;
    {
        std::lock_guard lock(state.mutex);
        if (state.generation != seen)
            return true;
        state.loops.emplace_back(&loop, &endedBySleeper);
    }
    QTimer limit;
    if (!deadline.isNever()) {
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&loop, &endedBySleeper] {
            endedBySleeper = true;
            loop.quit();
        });
        limit.start(int(std::min<qint64>(deadline.remainingMs(), std::numeric_limits<int>::max())));
    }
    loop.exec();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.loops, [&loop](const auto& entry) { return entry.first == &loop; });
    const bool notified = state.generation != seen;
    t_loopsEnding = !notified && !endedBySleeper;
    return notified;
}

void Job::finish()
{
    m_done.store(true, std::memory_order_release);
    m_finished.notify();
}

bool waitFor(Job& job, Deadline deadline, WhileWaiting mode)
{
    for (;;) {
        const quint64 seen = job.finished().generation();
        if (deadline.hasPassed())
            return false;
        if (job.isDone())
            return true;
        job.finished().sleep(seen, deadline, mode);
        if (t_loopsEnding)
            return job.isDone();
    }
}

void dispatchPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace zentrap
