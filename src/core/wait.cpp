#include "core/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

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

// Holds back, while a PaintOnly wait lasts, what would run a handler of the program and is not
// user input already held back by the event loop: the program's timers and socket notifiers,
// and drag and drop, which X11 delivers as client messages past that exclusion. Qt's own timers
// (a cursor's blink, an item view's delayed layout, the embedded browser's message pump) go
// on; so does the wait's own time limit. What it held is given back when it goes.
class HeldBack : public QObject {
public:
    explicit HeldBack(const QObject* ownTimer) : m_ownTimer(ownTimer) { QCoreApplication::instance()->installEventFilter(this); }

    ~HeldBack() override
    {
        for (const QPointer<QSocketNotifier>& notifier : m_notifiers) {
            // Level-triggered: a socket that is still ready fires again at once.
            if (notifier)
                notifier->setEnabled(true);
        }
        for (const HeldTimer& held : m_timers) {
            if (!held.timer)
                continue;
            if (held.restart) {
                static_cast<QTimer*>(held.timer.data())->start();
            } else if (held.singleShot) {
                // It came due during the wait and fires now, once: a timer event to a timer that
                // has gone or been restarted meanwhile is ignored by the timer itself.
                QCoreApplication::postEvent(held.timer, new QTimerEvent(held.id));
            }
            // A repeating timer's missed ticks are not made up; its next one comes on time.
        }
    }

    HeldBack(const HeldBack&) = delete;
    HeldBack& operator=(const HeldBack&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
            return holdTimer(watched, static_cast<QTimerEvent*>(event)->timerId());
        case QEvent::SockAct:
            if (auto* notifier = qobject_cast<QSocketNotifier*>(watched)) {
                // Disabled, not just swallowed: a ready socket would wake the loop on every pass.
                notifier->setEnabled(false);
                m_notifiers.emplace_back(notifier);
                return true;
            }
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore(); // the drag source learns that nothing here takes it
            return true;
        default:
            return false;
        }
    }

private:
    struct HeldTimer {
        QPointer<QObject> timer;
        int id = 0;
        bool restart = false;    // stopped here, started again afterwards
        bool singleShot = false; // fires once afterwards
    };

    bool holdTimer(QObject* watched, int id)
    {
        if (watched == m_ownTimer)
            return false;
        const bool alreadyHeld = std::any_of(m_timers.begin(), m_timers.end(),
                                             [watched](const HeldTimer& held) { return held.timer == watched; });
        if (auto* timer = qobject_cast<QTimer*>(watched)) {
            if (!alreadyHeld) {
                // A timer without interval comes due on every pass: stopped, it cannot keep the
                // wait busy; started again, it fires at the first pass after it.
                const bool restart = timer->interval() == 0;
                if (restart)
                    timer->stop();
                m_timers.push_back({timer, id, restart, timer->isSingleShot()});
            }
            return true;
        }
        // QTimer::singleShot with a time makes an object of this class; it never has a zero
        // interval (those go out as queued calls instead).
        if (qstrcmp(watched->metaObject()->className(), "QSingleShotTimer") == 0) {
            if (!alreadyHeld)
                m_timers.push_back({watched, id, false, true});
            return true;
        }
        return false;
    }

    const QObject* m_ownTimer;
    std::vector<QPointer<QSocketNotifier>> m_notifiers;
    std::vector<HeldTimer> m_timers;
};

} // namespace

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Deadline Deadline::in(qint64 milliseconds)
{
    // The clock reads whole milliseconds, so "now" may be up to one behind the true time; one
    // more keeps a deadline from passing before the whole span has.
    const qint64 now = monotonicMs();
    const qint64 span = std::max<qint64>(milliseconds, 0);
    return Deadline(span >= kNever - now - 1 ? kNever - 1 : now + span + (span > 0 ? 1 : 0));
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
    QCoreApplication* const application = QCoreApplication::instance();
    const bool hasLoop = application && QThread::currentThread()->eventDispatcher();
    const bool paintOnly =
        mode == WhileWaiting::PaintOnly && hasLoop && QThread::currentThread() == application->thread();
    const bool dispatch = (mode == WhileWaiting::DispatchEvents && hasLoop) || paintOnly;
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
    if (paintOnly) {
        // User input stays queued in the platform's event queue until a pass that takes it.
        const HeldBack held(&limit);
        loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    } else {
        loop.exec();
    }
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

bool waitFor(Job& job, Deadline deadline, WhileWaiting mode, std::stop_token stop)
{
    // Wakes the sleep; the stop is seen on the next look.
    const std::stop_callback onStop(stop, [&job] { job.finished().notify(); });
    for (;;) {
        const quint64 seen = job.finished().generation();
        if (deadline.hasPassed() || stop.stop_requested())
            return false;
        if (job.isDone())
            return true;
        job.finished().sleep(seen, deadline, mode);
        if (t_loopsEnding)
            return job.isDone();
    }
}

bool eventLoopsEnding()
{
    return t_loopsEnding;
}

void passPendingEvents(WhileWaiting mode)
{
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application || mode == WhileWaiting::BlockEvents)
        return;
    if (mode == WhileWaiting::PaintOnly) {
        // Only the application's thread has windows to paint.
        if (QThread::currentThread() != application->thread())
            return;
        const HeldBack held(nullptr);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace zentrap
