/*
 * Tests a thread that owns a worker object and runs posted calls on it, one after another. Its
 * owner can finish with it in several ways: destroy it and wait, end it and drop the waiting
 * calls, or let it go with or without running them first. The tests hold a call in flight with
 * semaphores, so that the order of events does not depend on timing, and learn from the worker's
 * destructor when and where it was deleted.
 */
#include "base/WorkerThread.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Tells where and when it is deleted.
class Worker : public QObject {
    Q_OBJECT
public:
    // The pointer is shared because the tests read it after the worker is gone.
    explicit Worker(std::shared_ptr<std::atomic<QThread*>> deletedOn) : deletedOn_(std::move(deletedOn)) { }
    ~Worker() override { *deletedOn_ = QThread::currentThread(); }

signals:
    void answered(int call);

private:
    std::shared_ptr<std::atomic<QThread*>> deletedOn_;
};

}  // namespace

class TestWorkerThread : public QObject {
    Q_OBJECT
private slots:
    void callsRunInOrderOnTheWorkersThread();
    void endingLetsTheCallInFlightReturnAndDropsTheRest();
    void aThreadLetGoEndsByItself();
    void aThreadLetGoAfterItsCallsRunsThemFirst();
};

void TestWorkerThread::callsRunInOrderOnTheWorkersThread()
{
    auto deletedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    auto* worker = new Worker(deletedOn);
    QList<int> answers;
    QList<QThread*> ranOn;
    QStringList threadNames;
    {
        // The block destroys the thread at its end, so the checks after it see a finished thread
        // and a deleted worker.
        WorkerThread thread(worker, QStringLiteral("testWorker"));
        // The receiver lives on the test's thread, so the answers are queued to it and the list is
        // touched there alone. They arrive while QTRY_COMPARE runs the event loop.
        connect(worker, &Worker::answered, this, [&](int call) { answers << call; });
        // The number is captured by value, since the loop moves on before the call runs.
        for (int call = 1; call <= 3; ++call)
            thread.post([worker, call, &ranOn, &threadNames] {
                ranOn << QThread::currentThread();
                threadNames << QThread::currentThread()->objectName();
                emit worker->answered(call);
            });
        QTRY_COMPARE(answers.size(), 3);
        QVERIFY(thread.isRunning());
    }
    QCOMPARE(answers, QList<int>({1, 2, 3}));
    QVERIFY(ranOn[0] != QThread::currentThread());
    // All three calls ran on the thread of the first.
    QCOMPARE(ranOn, QList<QThread*>(3, ranOn[0]));
    QCOMPARE(threadNames[0], QStringLiteral("testWorker"));
    QCOMPARE(deletedOn->load(), ranOn[0]);
}

void TestWorkerThread::endingLetsTheCallInFlightReturnAndDropsTheRest()
{
    auto deletedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    QSemaphore started, release;
    std::atomic_int calls = 0;
    {
        WorkerThread thread(new Worker(deletedOn), QStringLiteral("testWorker"));
        for (int i = 0; i < 3; ++i)
            thread.post([&] {
                ++calls;
                started.release();
                // The time limit keeps a failing test from hanging for good.
                release.tryAcquire(1, 20'000);
            });
        // Waits until the first call is really running. Otherwise end() could come before it, and
        // the count would be 0 instead of 1.
        QVERIFY(started.tryAcquire(1, 10'000));
        thread.end();
        QVERIFY(!thread.wait(QDeadlineTimer(50)));  // the call in flight holds it
        // One permit would do for the call in flight; the spare ones let a call that was wrongly
        // kept run through at once and show up in the count.
        release.release(3);
    }  // the destructor waits for the thread
    QCOMPARE(calls.load(), 1);
    QVERIFY(deletedOn->load() != nullptr);
}

// The owner does not wait: it is gone while the call runs, and the thread
// ends and deletes its worker once the call returns.
void TestWorkerThread::aThreadLetGoEndsByItself()
{
    auto deletedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    // Shared with the call, which goes on using it after the thread object is gone.
    auto release = std::make_shared<QSemaphore>();
    QSemaphore started;
    auto* worker = new Worker(deletedOn);
    int answers = 0;
    {
        WorkerThread thread(worker, QStringLiteral("testWorker"));
        // With the thread object as receiver, the connection ends when that object does, so the
        // late answer has nowhere to go.
        connect(worker, &Worker::answered, &thread, [&] { ++answers; });
        thread.post([worker, release, &started] {
            started.release();
            release->tryAcquire(1, 20'000);
            emit worker->answered(1);
        });
        QVERIFY(started.tryAcquire(1, 10'000));
        thread.letGo();
        // Already reported as not running, although the call still waits for its permit.
        QVERIFY(!thread.isRunning());
    }
    // The worker is still alive after the block, which shows that the destructor did not wait for
    // the call.
    QVERIFY(!deletedOn->load());
    release->release();
    QTRY_VERIFY(deletedOn->load() != nullptr);
    // Gives an answer that was wrongly queued time to arrive before the count is checked.
    QTest::qWait(50);
    QCOMPARE(answers, 0);
}

// Let go once its calls have run: every call posted before runs, on the
// worker's thread, none posted after; then it ends by itself.
void TestWorkerThread::aThreadLetGoAfterItsCallsRunsThemFirst()
{
    auto deletedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    auto release = std::make_shared<QSemaphore>();
    auto calls = std::make_shared<std::atomic_int>(0);
    QSemaphore started;
    {
        WorkerThread thread(new Worker(deletedOn), QStringLiteral("testWorker"));
        thread.post([release, calls, &started] {
            started.release();
            release->tryAcquire(1, 20'000);
            ++*calls;
        });
        // These two are still waiting behind the blocked call when the thread is let go.
        for (int i = 0; i < 2; ++i)
            thread.post([calls] { ++*calls; });
        QVERIFY(started.tryAcquire(1, 10'000));
        thread.letGoAfterPosted();
        // Posted too late, so it must be dropped; had it run, the total would be 103.
        thread.post([calls] { *calls += 100; });
        QVERIFY(!thread.isRunning());
    }
    release->release();
    QTRY_VERIFY(deletedOn->load() != nullptr);
    // One from the blocked call and two from those queued behind it.
    QCOMPARE(calls->load(), 3);
}

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_workerthread.moc"
