// The decoded-frame queue: arrival order, the limit (ten for audio, a few for
// live video) with the oldest dropped, a waiting pop woken by a push, and a
// closed queue that keeps nothing, the frame in the consumer's hands, and a wake
// that ends a waiting pop.
#include "media/player/video_player_queue.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

AVFrame* frame_with_pts(int64_t pts)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_GRAY8;
    f->width = 4;
    f->height = 4;
    av_frame_get_buffer(f, 0);
    f->pts = pts;
    return f;
}

} // namespace

TEST(PlayerFrameQueue, FrameBeyondTheLimitFreesTheOldest)
{
    for (int capacity : {PlayerFrameQueue::MAX_FRAMES, PlayerFrameQueue::LIVE_VIDEO_FRAMES}) {
        SCOPED_TRACE(capacity);
        PlayerFrameQueue queue(capacity);
        ASSERT_TRUE(queue.open());
        for (int i = 0; i <= capacity; i++)
            queue.push(frame_with_pts(i));
        EXPECT_EQ(capacity, queue.size());
        for (int want = 1; want <= capacity; want++) {
            AVFrame* f = queue.pop();
            ASSERT_NE(nullptr, f);
            EXPECT_EQ(want, f->pts);
            av_frame_free(&f);
        }
        EXPECT_EQ(nullptr, queue.pop());
    }
    EXPECT_EQ(10, PlayerFrameQueue().capacity());
}

TEST(PlayerFrameQueue, WaitingPopTakesAFramePushedMeanwhile)
{
    PlayerFrameQueue queue;
    ASSERT_TRUE(queue.open());
    EXPECT_EQ(nullptr, queue.popWait(1000)); // nothing comes: null after the wait
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.push(frame_with_pts(42));
    });
    AVFrame* f = queue.popWait(60LL * 1000 * 1000); // a frame pushed during the wait is taken
    producer.join();
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(42, f->pts);
    av_frame_free(&f);
}

TEST(PlayerFrameQueue, ClosedQueueTakesNothing)
{
    PlayerFrameQueue queue;
    queue.push(frame_with_pts(1)); // never opened: freed at once (ASan sees a leak otherwise)
    EXPECT_EQ(0, queue.size());
    EXPECT_EQ(nullptr, queue.pop());
    ASSERT_TRUE(queue.open());
    queue.push(frame_with_pts(2));
    queue.push(nullptr);
    EXPECT_EQ(1, queue.size());
    queue.close(); // frees what is queued
    EXPECT_FALSE(queue.isOpen());
    EXPECT_EQ(nullptr, queue.pop());
    ASSERT_TRUE(queue.open());
    EXPECT_EQ(0, queue.size());
}

// The producer may handle a frame itself only when the consumer holds none: a
// frame taken by popWait is the consumer's until done(), a frame dropped by pop()
// is no one's.
TEST(PlayerFrameQueue, IdleOnlyWhenNothingIsQueuedOrInHand)
{
    PlayerFrameQueue queue(PlayerFrameQueue::LIVE_VIDEO_FRAMES);
    ASSERT_TRUE(queue.open());
    EXPECT_TRUE(queue.idle());
    queue.push(frame_with_pts(1));
    EXPECT_FALSE(queue.idle()); // queued
    AVFrame* f = queue.popWait(0);
    ASSERT_NE(nullptr, f);
    EXPECT_FALSE(queue.idle()); // in the consumer's hands
    av_frame_free(&f);
    queue.done();
    EXPECT_TRUE(queue.idle());

    queue.push(frame_with_pts(2));
    f = queue.pop(); // dropped unseen
    ASSERT_NE(nullptr, f);
    av_frame_free(&f);
    EXPECT_TRUE(queue.idle());

    queue.push(frame_with_pts(3));
    f = queue.popWait(0);
    av_frame_free(&f);
    queue.close(); // a closed queue holds nothing, in hand or not
    EXPECT_TRUE(queue.idle());
}

// A consumer waiting for a frame looks at its state again when woken: the wait
// ends with nothing, however long it was asked to last.
TEST(PlayerFrameQueue, WakeEndsAWaitingPop)
{
    PlayerFrameQueue queue;
    ASSERT_TRUE(queue.open());
    std::atomic<bool> returned{false};
    AVFrame* got = nullptr;
    std::thread consumer([&] {
        got = queue.popWait(3600LL * 1000 * 1000);
        returned.store(true);
    });
    // A wake before the wait starts is no wake of that wait: wake until it ends
    // (without wake() this loop does not end and the test times out).
    while (!returned.load()) {
        queue.wake();
        std::this_thread::yield();
    }
    consumer.join();
    EXPECT_EQ(nullptr, got);
    // A wake leaves queued frames alone: the next wait takes one at once.
    queue.push(frame_with_pts(7));
    queue.wake();
    AVFrame* f = queue.popWait(3600LL * 1000 * 1000);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(7, f->pts);
    av_frame_free(&f);
}
