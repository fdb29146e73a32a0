// The supervisor's thread and a stop asked on it: a permanent stop that runs as one
// of its own tasks (the stop queued after a refused code) leaves the thread to be
// joined, so a stop from another thread returns only once that task has finished.
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/session/p2p_supervisor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What the task on the supervisor's thread did, shared with it: it may outlive the test's stack.
struct TaskState {
    std::mutex mutex;
    std::condition_variable wake;
    bool stoppedInside = false;
    bool released = false;
    bool finished = false;
};

TEST(P2PSupervisor, AStopFromOutsideWaitsForTheStopRunningOnTheSupervisor)
{
    // No signalling server: the session never connects, the supervisor runs all the same.
    auto peer = std::make_shared<P2PRtcPeer>("AGENT1", "123456", P2PSessionConfig {});
    peer->startSupervised();
    auto state = std::make_shared<TaskState>();
    std::weak_ptr<P2PRtcPeer> weak = peer;
    peer->supervisor()->enqueueTask([weak, state] {
        if (auto self = weak.lock())
            self->stopP2PSession();
        std::unique_lock<std::mutex> lock(state->mutex);
        state->stoppedInside = true;
        state->wake.notify_all();
        // The rest of the stop: the connection's close and what follows it. It lasts
        // until released, or a while when nobody releases it.
        state->wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return state->released; });
        state->finished = true;
    });
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        ASSERT_TRUE(state->wake.wait_for(lock, std::chrono::seconds(60), [&] { return state->stoppedInside; }));
    }

    // The tool's own stop after the refusal: it returns only once the supervisor's
    // task and thread are done, whatever it was still doing.
    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        finished = state->finished;
        state->released = true;
        state->wake.notify_all();
    }
    EXPECT_TRUE(finished) << "the stop returned while the supervisor still ran the stop queued on it";
    EXPECT_EQ(peer.use_count(), 1) << "the supervisor's thread let its reference go";
    peer.reset();
}

} // namespace
