// The tiles' analytics pools: at most two counting jobs and one face job run at
// once, a frame offered to busy counting threads is refused, every pool thread
// lowers its priority, and after shutdown nothing starts.
#include "ui/tile/analytics_pools.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Jobs that hold until released, recording how many ran at once and their nice values.
struct HeldJobs {
    std::mutex mutex;
    std::condition_variable cv;
    int running = 0;
    int most = 0;
    int started = 0;
    bool released = false;
    std::vector<int> nice;

    std::function<void()> job()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            most = std::max(most, ++running);
            errno = 0;
            nice.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
            cv.notify_all();
            cv.wait(lock, [this] { return released; });
            --running;
        };
    }
    void waitStarted(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return started >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        cv.notify_all();
    }
    // The pool's waitForDone joins through Qt's own locks, which ThreadSanitizer does
    // not see: what the jobs wrote is read, and freed, under their mutex.
    ~HeldJobs() { std::lock_guard<std::mutex> lock(mutex); }
};

} // namespace

TEST(AnalyticsPools, BoundedThreadsAtLowerPriorityThenShutdownRefuses)
{
    struct Case {
        const char* name;
        bool (*start)(std::function<void()>);
        QThreadPool* (*pool)();
        int threads;
    };
    const Case cases[] = {
        {"counting", AnalyticsPools::startCounting, AnalyticsPools::countingPool, AnalyticsPools::kCountingThreads},
        {"face", AnalyticsPools::startFace, AnalyticsPools::facePool, AnalyticsPools::kFaceThreads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldJobs jobs;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(c.start(jobs.job()));
        ASSERT_NE(c.pool(), nullptr);
        jobs.waitStarted(c.threads);
        {
            std::lock_guard<std::mutex> lock(jobs.mutex);
            EXPECT_EQ(jobs.running, c.threads);
        }
        jobs.release();
        c.pool()->waitForDone();
        std::lock_guard<std::mutex> lock(jobs.mutex);
        EXPECT_EQ(jobs.started, 4);
        EXPECT_EQ(jobs.most, c.threads);
        for (int n : jobs.nice)
            EXPECT_EQ(n, AnalyticsPools::kPoolThreadNice);
    }
    EXPECT_GE(AnalyticsPools::loweredThreads(), AnalyticsPools::kCountingThreads + AnalyticsPools::kFaceThreads);

    // A frame handed over only to an idle thread: with both busy it is refused.
    {
        HeldJobs jobs;
        for (int i = 0; i < AnalyticsPools::kCountingThreads; ++i)
            ASSERT_TRUE(AnalyticsPools::tryStartCounting(jobs.job()));
        jobs.waitStarted(AnalyticsPools::kCountingThreads);
        std::atomic<bool> ran{false}; // set on a pool thread, read after a join TSan does not see
        EXPECT_FALSE(AnalyticsPools::tryStartCounting([&ran] { ran = true; }));
        jobs.release();
        AnalyticsPools::countingPool()->waitForDone();
        EXPECT_FALSE(ran);
        EXPECT_TRUE(AnalyticsPools::tryStartCounting([&ran] { ran = true; }));
        AnalyticsPools::countingPool()->waitForDone();
        EXPECT_TRUE(ran);
    }

    AnalyticsPools::shutdown();
    EXPECT_EQ(AnalyticsPools::countingPool(), nullptr);
    EXPECT_EQ(AnalyticsPools::facePool(), nullptr);
    bool ran = false;
    EXPECT_FALSE(AnalyticsPools::startCounting([&ran] { ran = true; }));
    EXPECT_FALSE(AnalyticsPools::tryStartCounting([&ran] { ran = true; }));
    EXPECT_FALSE(AnalyticsPools::startFace([&ran] { ran = true; }));
    EXPECT_FALSE(ran);
}
