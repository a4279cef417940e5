#include "http/pool.h"

#include "http/logging.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zentrap::http {
namespace {

class Pool {
public:
    Pool()
    {
        // The category must outlive the pool, whose destructor may still see work log.
        lcHttp();
    }

    ~Pool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            for (const Task& task : m_queue)
                task.job->cancel();
            for (const std::shared_ptr<Job>& job : m_running)
                job->cancel();
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    std::shared_ptr<Job> run(std::function<void(const Job&)> work)
    {
        auto job = std::make_shared<Job>();
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({job, std::move(work)});
            if (m_idle == 0 && int(m_threads.size()) < kPoolThreadLimit) {
                try {
                    m_threads.emplace_back([this] { serve(); });
                } catch (const std::system_error& error) {
                    // The threads already there take the work in turn.
                    qCWarning(lcHttp) << "no new pool thread:" << error.what();
                }
            }
        }
        m_wake.notify_one();
        return job;
    }

    int peakBusy() const
    {
        std::lock_guard lock(m_mutex);
        return m_peakBusy;
    }

private:
    struct Task {
        std::shared_ptr<Job> job;
        std::function<void(const Job&)> work;
    };

    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            if (m_queue.empty())
                return; // stopping, nothing left
            Task task = std::move(m_queue.front());
            m_queue.pop_front();
            m_running.push_back(task.job);
            m_peakBusy = std::max(m_peakBusy, int(m_running.size()));
            lock.unlock();
            if (!task.job->isCancelled())
                task.work(*task.job);
            task.work = nullptr; // what the work captured goes before the waiter is told
            task.job->finish();
            lock.lock();
            std::erase(m_running, task.job);
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    std::vector<std::shared_ptr<Job>> m_running;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    int m_peakBusy = 0;
    bool m_stopping = false;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

} // namespace

std::shared_ptr<Job> runInPool(std::function<void(const Job& job)> work) { return pool().run(std::move(work)); }

bool runAndWait(std::function<void(const Job& job)> work, Deadline deadline, WhileWaiting mode, std::stop_token stop)
{
    const std::shared_ptr<Job> job = runInPool(std::move(work));
    if (waitFor(*job, deadline, mode, std::move(stop)))
        return true;
    job->cancel();
    return false;
}

int peakBusyThreads() { return pool().peakBusy(); }

} // namespace zentrap::http
