#include "core/wait.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace zentrap;

namespace {

// A timer of Qt's own kind (not a QTimer), which a PaintOnly wait lets through: it stands for
// the machinery that keeps windows drawn, and ends the waits below.
class BasicTimer : public QObject {
public:
    BasicTimer(int intervalMs, std::function<void()> onTimeout) : m_onTimeout(std::move(onTimeout))
    {
        m_id = startTimer(intervalMs, Qt::PreciseTimer);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_id)
            return;
        killTimer(m_id);
        m_onTimeout();
    }

private:
    std::function<void()> m_onTimeout;
    int m_id = 0;
};

// Records the events that reach it.
class Recorder : public QObject {
public:
    QList<QEvent::Type> seen;

protected:
    bool event(QEvent* event) override
    {
        seen << event->type();
        return QObject::event(event);
    }
};

} // namespace

class TestWait : public QObject {
    Q_OBJECT
private slots:
    void notifiedFromAnotherThreadWakesBothKinds_data()
    {
        QTest::addColumn<bool>("dispatch");
        QTest::newRow("dispatching events") << true;
        QTest::newRow("blocking") << false;
    }
    void notifiedFromAnotherThreadWakesBothKinds()
    {
        QFETCH(bool, dispatch);
        Job job;
        std::thread worker([&job] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            job.finish();
        });
        // A wait that slept through to its deadline would give up there: done means woken.
        const bool done = waitFor(job, Deadline::in(60000),
                                  dispatch ? WhileWaiting::DispatchEvents : WhileWaiting::BlockEvents);
        worker.join();
        QVERIFY(done);
    }

    void deadlineIsLookedAtFirst()
    {
        Job job;
        job.finish();
        // A deadline that has passed wins even over work that is already done.
        QVERIFY(!waitFor(job, Deadline::in(0), WhileWaiting::DispatchEvents));
        QVERIFY(waitFor(job, Deadline::in(1000), WhileWaiting::DispatchEvents));
    }

    void aWaitNeverEndsBeforeItsWholeSpan_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<bool>("dispatch");
        for (const int span : {1, 3, 20})
            for (const bool dispatch : {true, false})
                QTest::addRow("%d ms, %s", span, dispatch ? "dispatching" : "blocking") << span << dispatch;
    }
    void aWaitNeverEndsBeforeItsWholeSpan()
    {
        QFETCH(int, span);
        QFETCH(bool, dispatch);
        // Callers promise "at least this long" (a total limit of 300 ms must not give up at 299.4);
        // many tries, since the clock's whole milliseconds only sometimes round the wrong way.
        for (int round = 0; round < 50; ++round) {
            Job job;
            const auto start = std::chrono::steady_clock::now();
            QVERIFY(!waitFor(job, Deadline::in(span), dispatch ? WhileWaiting::DispatchEvents : WhileWaiting::BlockEvents));
            const auto waited = std::chrono::steady_clock::now() - start;
            QVERIFY2(waited >= std::chrono::milliseconds(span),
                     QByteArray::number(qint64(std::chrono::duration_cast<std::chrono::microseconds>(waited).count())));
        }
    }

    void eventsRunInsideADispatchingWaitButNotInsideABlockingOne()
    {
        Job job;
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(5);
        QVERIFY(!waitFor(job, Deadline::in(200), WhileWaiting::DispatchEvents));
        QVERIFY(ticks > 0);
        ticks = 0;
        QVERIFY(!waitFor(job, Deadline::in(100), WhileWaiting::BlockEvents));
        QCOMPARE(ticks, 0);
    }

    void nestedWaitEndsBeforeTheOuterOneResumes()
    {
        Job outer;
        Job inner;
        QStringList order;
        QTimer::singleShot(10, this, [&] {
            // A handler that waits in turn, inside the outer wait.
            outer.finish(); // the outer wait has its answer, but must not return before this handler
            QTimer::singleShot(30, this, [&inner] { inner.finish(); });
            QVERIFY(waitFor(inner, Deadline::in(5000), WhileWaiting::DispatchEvents));
            order << QStringLiteral("inner");
        });
        QVERIFY(waitFor(outer, Deadline::in(5000), WhileWaiting::DispatchEvents));
        order << QStringLiteral("outer");
        QCOMPARE(order, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));
    }

    void notificationBetweenLookAndSleepIsNotLost()
    {
        WakeSignal signal;
        const quint64 seen = signal.generation();
        signal.notify(); // after the look, before the sleep
        // True means notified; a lost notification would sleep to the deadline and say false.
        QVERIFY(signal.sleep(seen, Deadline::in(60000), WhileWaiting::DispatchEvents));
        QVERIFY(signal.sleep(seen, Deadline::in(60000), WhileWaiting::BlockEvents));
    }

    // Quitting the application while a handler waits inside the main loop: the wait gives up,
    // so the handler returns and the main loop can end. Nothing else would end this one.
    void quittingEndsADispatchingWait()
    {
        Job never;
        bool waited = false;
        bool done = true;
        QTimer::singleShot(0, this, [&] {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            done = waitFor(never, Deadline::never(), WhileWaiting::DispatchEvents);
            waited = true;
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(waited);
        QVERIFY(!done);

        // Once the main loop has returned, waits work as before.
        Job finished;
        QTimer::singleShot(10, this, [&finished] { finished.finish(); });
        QVERIFY(waitFor(finished, Deadline::in(10000), WhileWaiting::DispatchEvents));
        QVERIFY(!waitFor(never, Deadline::in(20), WhileWaiting::DispatchEvents));
    }

    // The program's timers come due during the wait but fire only after it, in order; one
    // without interval does not keep the wait busy meanwhile.
    void paintOnlyHoldsTheProgramsTimersBack()
    {
        QStringList order;
        QTimer repeating;
        connect(&repeating, &QTimer::timeout, this, [&] {
            if (!order.contains(u"repeating"))
                order << QStringLiteral("repeating");
        });
        repeating.start(1);
        QTimer singleShot;
        singleShot.setSingleShot(true);
        connect(&singleShot, &QTimer::timeout, this, [&] { order << QStringLiteral("single shot"); });
        singleShot.start(2);
        QTimer zero;
        zero.setSingleShot(true);
        connect(&zero, &QTimer::timeout, this, [&] { order << QStringLiteral("zero"); });
        zero.start(0);
        QTimer::singleShot(3, this, [&] { order << QStringLiteral("timed call"); });

        // Qt's kind of timer, due after all of them, ends the wait: theirs would have come first.
        Job job;
        const BasicTimer end(30, [&] {
            order << QStringLiteral("end");
            job.finish();
        });
        QVERIFY(waitFor(job, Deadline::in(60000), WhileWaiting::PaintOnly));
        QCOMPARE(order, QStringList{u"end"_qs});
        QTRY_COMPARE(order.size(), 5);
        QCOMPARE(order.mid(1).count(u"repeating"_qs), 1);
        QVERIFY(order.contains(u"single shot"_qs) && order.contains(u"zero"_qs) && order.contains(u"timed call"_qs));
        // Each held timer fires once, not once per tick it missed: a timer that comes due after
        // several more of their intervals finds no second call.
        bool later = false;
        QTimer::singleShot(20, this, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(order.count(u"single shot"_qs), 1);
        QCOMPARE(order.count(u"timed call"_qs), 1);
        QCOMPARE(order.count(u"zero"_qs), 1);
        QVERIFY(repeating.isActive());
    }

    // A socket with data waiting is taken up after the wait; posted calls (Qt paints through
    // them) are delivered during it; drag and drop is refused.
    void paintOnlyHoldsSocketsAndDropsButDeliversPostedEvents()
    {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        QCOMPARE(::write(fds[1], "x", 1), ssize_t(1));
        QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
        QStringList order;
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            char byte = 0;
            QCOMPARE(::read(fds[0], &byte, 1), ssize_t(1));
            order << QStringLiteral("socket");
        });
        Recorder target;
        Job job;
        bool dropAccepted = true;
        QMetaObject::invokeMethod(
            this,
            [&] {
                order << QStringLiteral("posted");
                QEvent drop(QEvent::Drop);
                QCoreApplication::sendEvent(&target, &drop);
                dropAccepted = drop.isAccepted();
            },
            Qt::QueuedConnection);
        const BasicTimer end(30, [&] {
            order << QStringLiteral("end");
            job.finish();
        });
        QVERIFY(waitFor(job, Deadline::in(60000), WhileWaiting::PaintOnly));
        QCOMPARE(order, (QStringList{u"posted"_qs, u"end"_qs}));
        QVERIFY(!dropAccepted);
        QVERIFY(!target.seen.contains(QEvent::Drop));
        QTRY_COMPARE(order.size(), 3);
        QCOMPARE(order.last(), u"socket"_qs);
        QVERIFY(notifier.isEnabled());
        ::close(fds[0]);
        ::close(fds[1]);
    }

    void paintOnlyEndsAtItsDeadlineAndWhenNotified()
    {
        Job never;
        QVERIFY(!waitFor(never, Deadline::in(30), WhileWaiting::PaintOnly));
        Job job;
        std::thread worker([&job] { job.finish(); });
        QVERIFY(waitFor(job, Deadline::never(), WhileWaiting::PaintOnly));
        worker.join();
        // Off the application's thread there are no windows: it blocks.
        bool done = false;
        std::thread other([&done] {
            Job fromAnotherThread;
            fromAnotherThread.finish();
            done = waitFor(fromAnotherThread, Deadline::in(60000), WhileWaiting::PaintOnly);
        });
        other.join();
        QVERIFY(done);
    }

    // A handler nested in the wait (the login window closing) ends it at once, though the work
    // it waits for never ends and the wait has no deadline.
    void stopRequestedInsideTheWaitEndsIt_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("requested during the wait") << false;
        QTest::newRow("requested before it") << true;
    }
    void stopRequestedInsideTheWaitEndsIt()
    {
        QFETCH(bool, before);
        std::stop_source stop;
        if (before)
            stop.request_stop();
        else
            QTimer::singleShot(0, this, [&stop] { stop.request_stop(); });
        Job never;
        QVERIFY(!waitFor(never, Deadline::never(), WhileWaiting::DispatchEvents, stop.get_token()));
        QVERIFY(stop.stop_requested());
    }

    void neverMeansNoLimit()
    {
        QVERIFY(!Deadline::never().hasPassed());
        QVERIFY(Deadline::never().remainingMs() > qint64(1) << 40);
        QVERIFY(Deadline::in(-5).hasPassed());
    }

    // What held before the deadline counts: the condition is asked before the deadline is.
    void waitUntilAsksBeforeLookingAtTheDeadline_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("dispatching") << int(WhileWaiting::DispatchEvents);
        QTest::newRow("painting only") << int(WhileWaiting::PaintOnly);
        QTest::newRow("blocking") << int(WhileWaiting::BlockEvents);
    }
    void waitUntilAsksBeforeLookingAtTheDeadline()
    {
        QFETCH(int, mode);
        const auto waitMode = WhileWaiting(mode);
        WakeSignal wake;
        int asked = 0;
        QVERIFY(waitUntil(wake, [&asked] { return ++asked > 0; }, Deadline::in(-5), waitMode));
        QCOMPARE(asked, 1);
        asked = 0;
        QVERIFY(!waitUntil(wake, [&asked] { return ++asked < 0; }, Deadline::in(20), waitMode));
        QVERIFY(asked >= 1);
    }

    // A condition that changes with each notification is looked at again after each one, and
    // the wait ends only when it holds.
    void waitUntilLooksAgainAfterEachNotification_data()
    {
        QTest::addColumn<bool>("dispatch");
        QTest::newRow("dispatching events") << true;
        QTest::newRow("blocking") << false;
    }
    void waitUntilLooksAgainAfterEachNotification()
    {
        QFETCH(bool, dispatch);
        WakeSignal wake;
        std::atomic<int> steps{0};
        std::thread worker([&] {
            for (int i = 0; i < 3; ++i) {
                ++steps;
                wake.notify();
            }
        });
        const bool held = waitUntil(wake, [&steps] { return steps.load() == 3; }, Deadline::never(),
                                    dispatch ? WhileWaiting::DispatchEvents : WhileWaiting::BlockEvents);
        worker.join();
        QVERIFY(held);
        QCOMPARE(steps.load(), 3);
    }

    // As waitFor: quitting the application ends a dispatching wait, after one last look.
    void quittingEndsADispatchingWaitUntil()
    {
        WakeSignal wake;
        int asked = 0;
        bool held = true;
        bool waited = false;
        QTimer::singleShot(0, this, [&] {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            held = waitUntil(wake, [&asked] { return ++asked < 0; }, Deadline::never(), WhileWaiting::DispatchEvents);
            waited = true;
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(waited);
        QVERIFY(!held);
        QCOMPARE(asked, 2);
    }

    // Passing the pending events once lets through what a wait of the same mode would.
    void passingPendingEventsFollowsTheMode()
    {
        Recorder target;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        passPendingEvents(WhileWaiting::BlockEvents);
        QVERIFY(target.seen.isEmpty());
        passPendingEvents(WhileWaiting::PaintOnly); // posted events are how Qt paints
        QCOMPARE(target.seen, QList<QEvent::Type>{QEvent::User});
        bool ran = false;
        QMetaObject::invokeMethod(this, [&ran] { ran = true; }, Qt::QueuedConnection);
        passPendingEvents(WhileWaiting::DispatchEvents);
        QVERIFY(ran);
    }
};

QTEST_MAIN(TestWait)
#include "test_wait.moc"
