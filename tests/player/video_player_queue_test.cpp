// The decoded-frame queue: arrival order, the limit of ten with the oldest
// dropped, and a closed queue that keeps nothing.
#include "media/player/video_player_queue.h"

#include <gtest/gtest.h>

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

TEST(PlayerFrameQueue, EleventhFrameFreesTheOldest)
{
    PlayerFrameQueue queue;
    ASSERT_TRUE(queue.open());
    for (int i = 0; i < 11; i++)
        queue.push(frame_with_pts(i));
    EXPECT_EQ(PlayerFrameQueue::MAX_FRAMES, queue.size());
    for (int want = 1; want <= 10; want++) {
        AVFrame* f = queue.pop();
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(want, f->pts);
        av_frame_free(&f);
    }
    EXPECT_EQ(nullptr, queue.pop());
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
