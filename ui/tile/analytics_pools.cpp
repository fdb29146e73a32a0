/*
 * Runs analytics jobs on two lazily created thread pools that share one mutex and one shutdown
 * flag. The start functions differ only in the pool, its thread count and whether a busy pool
 * refuses the job; each wraps the job so that its thread lowers its own priority before the first
 * run. shutdown sets the flag and takes the pools under the mutex, then waits for them without it.
 */
#include "ui/tile/analytics_pools.h"

#include "base/sys_log.h"

#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace AnalyticsPools {
namespace {

std::mutex g_mutex;
QThreadPool* g_counting = nullptr;
QThreadPool* g_face = nullptr;
bool g_shutDown = false;
std::atomic<int> g_lowered{0};

void lowerThisThreadOnce()
{
    // The flag is per thread, so a thread the pool starts later lowers itself as well. On Linux a
    // thread id given to setpriority changes that thread alone.
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kPoolThreadNice) != 0)
        log_ios_print(LL_DEBUG, "[Analytics] pool thread keeps its priority\n");
    g_lowered.fetch_add(1);
}

bool start(QThreadPool*& pool, int threads, const char* name, std::function<void()> job, bool onlyIfIdle = false)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_shutDown || !job)
        return false;
    if (pool == nullptr) {
        pool = new QThreadPool;
        pool->setMaxThreadCount(threads);
        pool->setObjectName(QString::fromLatin1(name));
    }
    // Qt's pool hands the job over with locks ThreadSanitizer does not see: the job
    // was made under g_mutex, and taking it once orders it before the run.
    auto run = [job = std::move(job)] {
        { std::lock_guard<std::mutex> received(g_mutex); }
        lowerThisThreadOnce();
        job();
    };
    if (onlyIfIdle)
        return pool->tryStart(std::move(run));
    pool->start(std::move(run));
    return true;
}

} // namespace

bool startCounting(std::function<void()> job)
{
    return start(g_counting, kCountingThreads, "counting", std::move(job));
}

bool tryStartCounting(std::function<void()> job)
{
    return start(g_counting, kCountingThreads, "counting", std::move(job), true);
}

bool startFace(std::function<void()> job)
{
    return start(g_face, kFaceThreads, "face", std::move(job));
}

void shutdown()
{
    QThreadPool* counting = nullptr;
    QThreadPool* face = nullptr;
    {
        // Flag and pointers change under one lock, so no start can slip in between and make a new
        // pool. The wait below must not hold the lock: each queued job takes it before running,
        // and waitForDone would never return.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_shutDown = true;
        counting = g_counting;
        face = g_face;
        g_counting = nullptr;
        g_face = nullptr;
    }
    // Outside the lock: a running job may ask to queue another, which is refused.
    for (QThreadPool* pool : {counting, face}) {
        if (pool == nullptr)
            continue;
        pool->waitForDone();
        delete pool;
    }
}

QThreadPool* countingPool()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_counting;
}

QThreadPool* facePool()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_face;
}

int loweredThreads()
{
    return g_lowered.load();
}

} // namespace AnalyticsPools
