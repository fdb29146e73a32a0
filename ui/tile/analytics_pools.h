// The process-wide pools of the tiles' analytics: counting frames (at most two
// threads) and face-masked snapshots (one thread). Each is made on first use and
// joined at shutdown. Every pool thread lowers its own scheduling priority once,
// so decoding and painting win on a busy machine.
#pragma once

#include <functional>

class QThreadPool;

namespace AnalyticsPools {

constexpr int kCountingThreads = 2;
constexpr int kFaceThreads = 1;
// The nice value a pool thread takes for itself.
constexpr int kPoolThreadNice = 10;

// Queues job on the pool; false (and the job dropped) once the pools are shut down.
bool startCounting(std::function<void()> job);
// Runs job now on an idle counting thread; false (and the job dropped) when every
// thread is busy, so a slow analysis drops frames instead of queueing them.
bool tryStartCounting(std::function<void()> job);
bool startFace(std::function<void()> job);
// Waits for every queued job and ends both pools; later starts are refused.
void shutdown();

// Test seams: the pools (null before first use or after shutdown), and how many
// pool threads lowered their priority.
QThreadPool* countingPool();
QThreadPool* facePool();
int loweredThreads();

} // namespace AnalyticsPools
