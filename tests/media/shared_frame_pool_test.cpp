// Pictures of decoders of one size come from one shared pool: a second decoder
// reuses the buffers the first returned instead of growing a pool of its own,
// another size gets its own pool, and the pools go with their last decoder while
// pictures still held stay intact (the decoder tests compare every picture with
// libavcodec's own decoding).
#include "media/decode/shared_frame_pool.h"

#include "media/codec/media_format.h"
#include "media/decode/video_decoder.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <vector>

using namespace vxtest;

namespace {

// Frees each picture as it comes, as a tile that has shown it does.
void drop_frame(AVFrame*, void*) {}

// Keeps a reference to each picture.
void keep_frame(AVFrame* frame, void* user)
{
    static_cast<std::vector<AVFrame*>*>(user)->push_back(av_frame_clone(frame));
}

int feed(CVideoDecoder& decoder, const EncodedVideo& video, size_t first, size_t end)
{
    int ok = 0;
    for (size_t i = first; i < end && i < video.units.size(); i++) {
        Bytes unit = video.units[i];
        ok += decoder.decode(unit.data(), static_cast<int>(unit.size()), 40000LL * static_cast<long long>(i));
    }
    return ok;
}

} // namespace

TEST(SharedFramePool, DecodersOfOneSizeShareTheirPictures)
{
    EncodedVideo video;
    VideoEncodeOptions options;
    options.count = 24;
    ASSERT_TRUE(encode_video("libx264", options, &video));
    const int pools_before = shared_frame_pool_count();
    const long long pictures_before = shared_frame_pool_pictures();

    CVideoDecoder first;
    CVideoDecoder second;
    ASSERT_EQ(1, first.init(VIDEO_CODEC_H264));
    ASSERT_EQ(1, second.init(VIDEO_CODEC_H264));
    first.setCallback(drop_frame, nullptr);
    std::vector<AVFrame*> kept;
    second.setCallback(keep_frame, &kept);

    // Both take their first picture from the one pool.
    ASSERT_EQ(1, feed(first, video, 0, 1));
    ASSERT_EQ(1, feed(second, video, 0, 1));
    EXPECT_EQ(pools_before + 1, shared_frame_pool_count());

    // The first decodes the stream and closes: its pictures go back to the pool,
    // and the second decodes the same stream from them without a new allocation.
    ASSERT_EQ(static_cast<int>(video.units.size()) - 1, feed(first, video, 1, video.units.size()));
    first.uninit();
    const long long pictures_after_first = shared_frame_pool_pictures();
    EXPECT_GT(pictures_after_first, pictures_before);
    for (AVFrame*& frame : kept)
        av_frame_free(&frame); // the second keeps no picture of its own for now
    kept.clear();
    second.setCallback(drop_frame, nullptr);
    ASSERT_EQ(static_cast<int>(video.units.size()) - 1, feed(second, video, 1, video.units.size()));
    EXPECT_EQ(pictures_after_first, shared_frame_pool_pictures());

    // Another size, another pool.
    EncodedVideo small;
    VideoEncodeOptions small_options;
    small_options.width = 160;
    small_options.height = 96;
    small_options.count = 3;
    ASSERT_TRUE(encode_video("libx264", small_options, &small));
    CVideoDecoder third;
    ASSERT_EQ(1, third.init(VIDEO_CODEC_H264));
    third.setCallback(keep_frame, &kept);
    ASSERT_EQ(3, feed(third, small, 0, small.units.size()));
    EXPECT_EQ(pools_before + 2, shared_frame_pool_count());

    // The pools go with their decoders; the pictures kept stay readable.
    second.uninit();
    third.uninit();
    EXPECT_EQ(pools_before, shared_frame_pool_count());
    EXPECT_EQ(pictures_before, shared_frame_pool_pictures());
    ASSERT_EQ(3u, kept.size());
    long long sum = 0;
    for (AVFrame* frame : kept) {
        EXPECT_EQ(160, frame->width);
        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x)
                sum += frame->data[0][y * frame->linesize[0] + x];
    }
    EXPECT_GT(sum, 0);
    for (AVFrame*& frame : kept)
        av_frame_free(&frame);
}
