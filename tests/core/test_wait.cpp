#include "core/wait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <thread>

using namespace zentrap;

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
        QElapsedTimer clock;
        clock.start();
        const bool done = waitFor(job, Deadline::in(10000),
                                  dispatch ? WhileWaiting::DispatchEvents : WhileWaiting::BlockEvents);
        worker.join();
        QVERIFY(done);
        QVERIFY2(clock.elapsed() < 5000, "the wait outlasted the work by far");
    }

    void deadlineIsLookedAtFirst()
    {
        Job job;
        job.finish();
        // A deadline that has passed wins even over work that is already done.
        QVERIFY(!waitFor(job, Deadline::in(0), WhileWaiting::DispatchEvents));
        QVERIFY(waitFor(job, Deadline::in(1000), WhileWaiting::DispatchEvents));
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
        QElapsedTimer clock;
        clock.start();
        QVERIFY(signal.sleep(seen, Deadline::in(5000), WhileWaiting::DispatchEvents));
        QVERIFY(signal.sleep(seen, Deadline::in(5000), WhileWaiting::BlockEvents));
        QVERIFY(clock.elapsed() < 1000);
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

    void neverMeansNoLimit()
    {
        QVERIFY(!Deadline::never().hasPassed());
        QVERIFY(Deadline::never().remainingMs() > qint64(1) << 40);
        QVERIFY(Deadline::in(-5).hasPassed());
    }
};

QTEST_MAIN(TestWait)
#include "test_wait.moc"
