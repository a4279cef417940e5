/*
 * Runs a piece of work on its own thread and lets the owner wait for it with or without
 * dispatching Qt events. Owner and thread meet in a shared State: the thread sets the finished
 * flag under the mutex, then wakes the waiter. An owner destroyed earlier sets the cancel flag and
 * hands the State to a static graveyard, which joins the thread later. Both waits count their
 * limit from the constructor's clock, not from their own call.
 */
#include "http/worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zentrap::http {

// `finished` and `waker` are touched only under `mutex`; `cancel` is atomic because the work reads
// it without the lock.
struct ExchangeWorker::State {
    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool finished = false;
    QEventLoop* waker = nullptr; // the loop to end when the work finishes, set while waiting
    std::atomic<bool> cancel{false};
    std::thread thread;
    QElapsedTimer clock;
};

namespace {

// Abandoned workers, joined at exit so that none still runs while the process tears down.
class Graveyard {
public:
    ~Graveyard()
    {
        std::lock_guard lock(m_mutex);
        for (auto& state : m_states)
            if (state->thread.joinable())
                state->thread.join();
    }

    void bury(std::shared_ptr<ExchangeWorker::State> state)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_states, [](const std::shared_ptr<ExchangeWorker::State>& old) {
            std::unique_lock stateLock(old->mutex);
            if (!old->finished)
                return false;
            // The thread sets the flag while holding this mutex, so little of it is left to run
            // and the join is short. Erasing the State unjoined could destroy a joinable
            // std::thread, which terminates the program.
            stateLock.unlock();
            old->thread.join();
            return true;
        });
        m_states.push_back(std::move(state));
    }

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<ExchangeWorker::State>> m_states;
};

Graveyard& graveyard()
{
    static Graveyard instance;
    return instance;
}

} // namespace

ExchangeWorker::ExchangeWorker(std::function<void(const std::atomic<bool>& cancel)> work)
    : m_state(std::make_shared<State>())
{
    graveyard(); // constructed before any worker may need it, so destroyed after them
    m_state->clock.start();
    try {
        m_state->thread = std::thread([state = m_state, work = std::move(work)] {
            work(state->cancel);
            std::lock_guard lock(state->mutex);
            state->finished = true;
            // Posted, not called: a quit() that came before exec() would be lost, while a queued
            // one waits until the loop runs.
            if (QEventLoop* loop = state->waker)
                QMetaObject::invokeMethod(loop, [loop] { loop->quit(); }, Qt::QueuedConnection);
            state->finishedSignal.notify_all();
        });
    } catch (const std::system_error&) {
        m_state->thread = {};
    }
}

ExchangeWorker::~ExchangeWorker()
{
    if (!m_state->thread.joinable())
        return;
    bool finished;
    {
        std::lock_guard lock(m_state->mutex);
        finished = m_state->finished;
        m_state->waker = nullptr;
    }
    if (finished) {
        m_state->thread.join();
        return;
    }
    // Set before burying, since the graveyard joins threads but does not cancel them.
    m_state->cancel = true;
    graveyard().bury(m_state);
}

bool ExchangeWorker::started() const { return m_state->thread.joinable(); }

bool ExchangeWorker::waitDispatchingEvents(qint64 limitMs)
{
    if (!started())
        return false;
    if (!QCoreApplication::instance())
        return waitBlocking(limitMs);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool finished = false;
    for (;;) {
        // The limit is looked at first on every wake-up, whatever woke us.
        const qint64 elapsed = m_state->clock.elapsed();
        if (limitMs >= 0 && elapsed >= limitMs)
            break;
        {
            // Reading the flag and setting the waker under one lock leaves no gap in which the
            // work could finish and wake nobody.
            std::lock_guard lock(m_state->mutex);
            finished = m_state->finished;
            m_state->waker = finished ? nullptr : &loop;
        }
        if (finished)
            break;
        // With a limit of 5000 and 1200 ms gone, the timer gets 3800. A remainder too large for
        // int is cut; the early wake-up just arms it again.
        if (limitMs >= 0)
            limit.start(int(std::min<qint64>(limitMs - elapsed, std::numeric_limits<int>::max())));
        loop.exec();
    }
    // The loop dies with this call, so the thread must not find it afterwards.
    std::lock_guard lock(m_state->mutex);
    m_state->waker = nullptr;
    return finished;
}

bool ExchangeWorker::waitBlocking(qint64 limitMs)
{
    if (!started())
        return false;
    std::unique_lock lock(m_state->mutex);
    auto finished = [this] { return m_state->finished; };
    if (limitMs < 0) {
        m_state->finishedSignal.wait(lock, finished);
        return true;
    }
    const qint64 remaining = std::max<qint64>(0, limitMs - m_state->clock.elapsed());
    return m_state->finishedSignal.wait_for(lock, std::chrono::milliseconds(remaining), finished);
}

} // namespace zentrap::http
