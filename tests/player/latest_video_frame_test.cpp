// Analysis tap: pacing, busy mutex, unusable frames, replacement and switching.
#include "media/player/latest_video_frame.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <atomic>
#include <chrono>
#include <thread>

using namespace VextoraAnalytics;

namespace {

// A small frame with its own reference-counted picture.
AVFrame* make_frame(int width = 16, int height = 8)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // On failure av_frame_free also sets the local pointer to null, so the helper returns null and
    // a caller can test the result.
    if (av_frame_get_buffer(frame, 0) < 0)
        av_frame_free(&frame);
    return frame;
}

// Test frames end through FreeFrame, the same function that the ownership test below calls on a
// released frame.
struct FrameDeleter {
    void operator()(AVFrame* f) const { FreeFrame(f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

} // namespace

TEST(LatestVideoFrame, PacesByTheMinimumInterval)
{
    LatestVideoFrame tap(100000);
    ASSERT_TRUE(tap.setEnabled(true));
    FramePtr frame(make_frame());
    ASSERT_TRUE(frame);

    EXPECT_EQ(tap.offer(*frame, 1000000), LATEST_FRAME_STORED);
    // Only 50000 after the accepted frame, half the interval. The next offer is exactly 100000
    // after it and passes, so the limit is inclusive.
    EXPECT_EQ(tap.offer(*frame, 1050000), LATEST_FRAME_TOO_SOON);
    EXPECT_EQ(tap.offer(*frame, 1100000), LATEST_FRAME_REPLACED);
    ASSERT_TRUE(tap.lastAcceptedUs.has_value());
    // The refused offer left this time alone. Had 1050000 been recorded, 1100000 would have come
    // only 50000 later and been refused too.
    EXPECT_EQ(*tap.lastAcceptedUs, 1100000u);

    VideoSample sample = tap.take();
    ASSERT_FALSE(sample.empty());
    EXPECT_EQ(sample.timestampUs, 1100000u);
    // A clone by reference: the same picture buffer, no copy.
    EXPECT_EQ(sample.frame->data[0], frame->data[0]);
    EXPECT_TRUE(tap.take().empty());
    // The take above emptied the slot, so this offer counts as stored and not as a replacement.
    EXPECT_EQ(tap.offer(*frame, 1200000), LATEST_FRAME_STORED);
}

TEST(LatestVideoFrame, RefusesTimesNotLaterThanTheLastAccepted)
{
    LatestVideoFrame tap(0);
    tap.setEnabled(true);
    FramePtr frame(make_frame());
    EXPECT_EQ(tap.offer(*frame, 500), LATEST_FRAME_STORED);
    // Equal time with a zero interval, and a clock that went backwards.
    EXPECT_EQ(tap.offer(*frame, 500), LATEST_FRAME_TOO_SOON);
    // An unsigned 100 - 500 wraps to a huge gap that would satisfy a minimum interval, so the
    // order of the two times has to count, not just their difference.
    EXPECT_EQ(tap.offer(*frame, 100), LATEST_FRAME_TOO_SOON);
    EXPECT_EQ(tap.offer(*frame, 501), LATEST_FRAME_REPLACED);
}

TEST(LatestVideoFrame, DisabledTapNeverTouchesItsMutex)
{
    // Nothing enables this tap: a new one starts disabled.
    LatestVideoFrame tap(0);
    FramePtr frame(make_frame());
    tap.mutex.lock(); // a disabled offer must not even try it
    EXPECT_EQ(tap.offer(*frame, 10), LATEST_FRAME_DISABLED);
    tap.mutex.unlock();
    EXPECT_TRUE(tap.pending.empty());
}

TEST(LatestVideoFrame, BusyMutexSkipsTheFrameWithoutWaiting)
{
    LatestVideoFrame tap(0);
    tap.setEnabled(true);
    FramePtr frame(make_frame());
    int result = -1;
    {
        std::lock_guard<std::mutex> consumer(tap.mutex);
        // The offer needs a thread of its own, because trying a std::mutex that the calling thread
        // already holds is undefined behaviour.
        std::thread producer([&] { result = tap.offer(*frame, 10); });
        producer.join(); // would hang if offer waited
    }
    EXPECT_EQ(result, LATEST_FRAME_BUSY);
    EXPECT_TRUE(tap.pending.empty());
    // A skipped frame must not count for pacing, or the next one would be measured against a frame
    // that was never stored.
    EXPECT_FALSE(tap.lastAcceptedUs.has_value());
}

TEST(LatestVideoFrame, UnusableFramesAreNeverStored)
{
    LatestVideoFrame tap(0);
    tap.setEnabled(true);

    // Picture pointers without a reference-counted buffer.
    FramePtr borrowed(av_frame_alloc());
    // Format, size, plane pointer and line size are all valid, which leaves the absent buffer
    // reference as the reason for refusal.
    static uint8_t pixels[16 * 8];
    borrowed->format = AV_PIX_FMT_GRAY8;
    borrowed->width = 16;
    borrowed->height = 8;
    borrowed->data[0] = pixels;
    borrowed->linesize[0] = 16;
    EXPECT_EQ(tap.offer(*borrowed, 10), LATEST_FRAME_UNUSABLE);

    // This frame does own its buffers, so only the altered dimension can make it unusable. With
    // rising times and a zero interval, pacing is no reason to refuse it.
    FramePtr sized(make_frame());
    sized->width = 0;
    EXPECT_EQ(tap.offer(*sized, 20), LATEST_FRAME_UNUSABLE);
    sized->width = 16;
    sized->height = -1;
    EXPECT_EQ(tap.offer(*sized, 30), LATEST_FRAME_UNUSABLE);

    EXPECT_TRUE(tap.pending.empty());
    EXPECT_FALSE(tap.lastAcceptedUs.has_value());
}

TEST(LatestVideoFrame, SwitchingDropsThePendingSampleAndForgetsTheTime)
{
    LatestVideoFrame tap(1000000);
    FramePtr frame(make_frame());
    EXPECT_FALSE(tap.setEnabled(false)); // unchanged: nothing happens
    EXPECT_TRUE(tap.setEnabled(true));
    EXPECT_EQ(tap.offer(*frame, 5000000), LATEST_FRAME_STORED);
    EXPECT_FALSE(tap.setEnabled(true));
    EXPECT_FALSE(tap.pending.empty()); // unchanged value keeps the sample

    EXPECT_TRUE(tap.setEnabled(false));
    EXPECT_TRUE(tap.pending.empty());
    EXPECT_FALSE(tap.lastAcceptedUs.has_value());
    EXPECT_EQ(tap.offer(*frame, 5000001), LATEST_FRAME_DISABLED);

    // Enabled again, the very next frame is taken despite the long interval.
    EXPECT_TRUE(tap.setEnabled(true));
    // Only 2 microseconds after the first stored frame: with a remembered time the interval of
    // 1000000 would refuse it.
    EXPECT_EQ(tap.offer(*frame, 5000002), LATEST_FRAME_STORED);
}

TEST(VideoSample, MovingTransfersOwnership)
{
    VideoSample a(make_frame(), 42);
    AVFrame* raw = a.frame;
    VideoSample b(std::move(a));
    // The source has to give up its pointer, or both destructors would free the same frame.
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.timestampUs, 0u);
    EXPECT_EQ(b.frame, raw);
    EXPECT_EQ(b.timestampUs, 42u);

    VideoSample c(make_frame(), 7);
    c = std::move(b); // frees c's own frame (ASan would catch a leak)
    EXPECT_EQ(c.frame, raw);
    EXPECT_TRUE(b.empty());

    // After release the caller owns the frame and has to free it.
    AVFrame* released = c.release();
    EXPECT_EQ(released, raw);
    EXPECT_TRUE(c.empty());
    FreeFrame(released);
    FreeFrame(nullptr);
}

TEST(LatestVideoFrame, ConsumerTakesNewerSamplesWhileTheProducerRuns)
{
    LatestVideoFrame tap(0);
    tap.setEnabled(true);
    FramePtr frame(make_frame());
    std::atomic<bool> done{false};
    int stored = 0;
    int busy = 0;
    std::thread producer([&] {
        // Times start at 1 and rise by one, so with a zero interval no offer is too soon, and the
        // first sample already exceeds the consumer's initial 0.
        for (uint64_t t = 1; t <= 2000; t++) {
            int r = tap.offer(*frame, t);
            if (r == LATEST_FRAME_STORED || r == LATEST_FRAME_REPLACED)
                stored++;
            else if (r == LATEST_FRAME_BUSY)
                busy++;
            else
                ADD_FAILURE() << "result " << r;
        }
        done = true;
    });
    uint64_t last = 0;
    int taken = 0;
    bool increasing = true;
    // pending is read without the mutex, but only once done is true. The producer has then made
    // its last offer, and the loop goes on to drain a sample still waiting.
    while (!done || !tap.pending.empty()) {
        VideoSample s = tap.take();
        if (s.empty()) {
            // A consumer that never lets go would make every offer busy.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            continue;
        }
        taken++;
        if (s.timestampUs <= last)
            increasing = false;
        last = s.timestampUs;
        EXPECT_EQ(s.frame->width, 16);
    }
    producer.join();
    EXPECT_TRUE(increasing);
    EXPECT_GE(taken, 1);
    // Stored counts replacements as well, and a replaced sample never reaches the consumer, so
    // taken may be smaller.
    EXPECT_LE(taken, stored);
    EXPECT_EQ(stored + busy, 2000);
}
