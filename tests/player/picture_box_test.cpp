// The box step of the tile's conversion: which factor each size takes, every output
// sample the rounded mean of its block (against a plain reference average over
// random planes with padded lines), and frames that do not fit refused unwritten.
#include "media/player/picture_box.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>
#include <memory>
#include <random>

namespace {

struct FrameFree {
    // av_frame_free takes the address of a pointer and nulls it; here that is the by-value
    // parameter, not the owner's copy.
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Format and size must be set before av_frame_get_buffer, which derives the planes from them. An
// align of 1 gives lines without padding. The check is an EXPECT because ASSERT cannot be used in
// a function that returns a value.
FramePtr make_frame(int width, int height, AVPixelFormat format, int align)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(0, av_frame_get_buffer(frame.get(), align));
    return frame;
}

// Fills whole lines, padding included, so a reduction that strays into the padding takes in random
// values and shows up as a wrong mean. The fixed seed makes a failure repeatable.
void fill_random(AVFrame* frame, unsigned seed)
{
    std::mt19937 random(seed);
    for (int plane = 0; plane < 3; ++plane) {
        const int lines = plane == 0 ? frame->height : (frame->height + 1) / 2;
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(random());
    }
}

} // namespace

TEST(PictureBox, FactorForEachSize)
{
    struct Row {
        int src_w, src_h, format, w, h, factor;
    };
    // In these rows a factor applies when the box output equals the target or is at least twice as
    // large on both sides, and when the source sides divide by twice the factor, as the chroma
    // planes are half size. For 1280x720 to 316x178, a factor of 4 gives 320x180, too close to the
    // target, while 2 gives 640x360, enough for twice 316x178. A factor of 1 means no box step.
    const Row rows[] = {
        {1920, 1080, AV_PIX_FMT_YUV420P, 476, 268, 2},  // the 16-tile wall: 960x540, then a half
        {1920, 1080, AV_PIX_FMT_YUVJ420P, 480, 270, 4}, // exactly a quarter: the box step alone
        {1920, 1080, AV_PIX_FMT_YUV420P, 960, 540, 2},  // exactly a half
        {1920, 1080, AV_PIX_FMT_YUV420P, 481, 270, 1},  // less than twice above a half
        {1920, 1080, AV_PIX_FMT_YUV420P, 240, 135, 4},
        {1920, 1080, AV_PIX_FMT_YUV420P, 236, 133, 4},
        {1920, 1080, AV_PIX_FMT_YUV420P, 961, 540, 1},  // above half: no box step
        {3840, 2160, AV_PIX_FMT_YUV420P, 476, 268, 4},
        {3840, 2160, AV_PIX_FMT_YUV420P, 236, 133, 8},  // 8 at most
        {7680, 4320, AV_PIX_FMT_YUV420P, 236, 133, 8},
        {640, 360, AV_PIX_FMT_YUV420P, 160, 90, 4},
        {640, 360, AV_PIX_FMT_YUV420P, 80, 45, 4},      // 360 is no multiple of 16
        {1280, 720, AV_PIX_FMT_YUV420P, 316, 178, 2},
        {1918, 1080, AV_PIX_FMT_YUV420P, 476, 268, 1},  // the width does not divide
        {1920, 1080, AV_PIX_FMT_YUV422P, 476, 268, 1},  // not 4:2:0
        {1920, 1080, AV_PIX_FMT_NV12, 476, 268, 1},
        {1920, 1080, AV_PIX_FMT_YUV420P10LE, 476, 268, 1},
        {1920, 1080, AV_PIX_FMT_YUV420P, 0, 268, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.factor, picture_box_factor(r.src_w, r.src_h, r.format, r.w, r.h))
            << r.src_w << "x" << r.src_h << " to " << r.w << "x" << r.h << " format " << r.format;
}

TEST(PictureBox, EverySampleIsTheRoundedMeanOfItsBlock)
{
    struct Case {
        int width, height, factor, align;
    };
    // Lines padded to 64 bytes, and unpadded lines of odd widths of the chroma planes.
    const Case cases[] = {{64, 32, 2, 64}, {1920, 1080, 4, 64}, {96, 48, 8, 64}, {36, 20, 2, 1}, {200, 120, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.factor);
        for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
            FramePtr src = make_frame(c.width, c.height, format, c.align);
            // The seed depends on width and factor but not on format, so both formats are tested
            // with the same sequence of random values.
            fill_random(src.get(), static_cast<unsigned>(c.width * 31 + c.factor));
            FramePtr dst = make_frame(c.width / c.factor, c.height / c.factor, format, c.align);
            ASSERT_EQ(1, picture_box_reduce(*src, c.factor, dst.get()));
            int wrong = 0;
            for (int plane = 0; plane < 3; ++plane) {
                // Chroma sides are half the luma sides. Every case divides by twice its factor, so
                // nothing is cut off: 1920x1080 by 4 has 960x540 chroma, reduced to 240x135.
                const int shift = plane == 0 ? 0 : 1;
                const int out_w = (c.width >> shift) / c.factor;
                const int out_h = (c.height >> shift) / c.factor;
                for (int y = 0; y < out_h; ++y)
                    for (int x = 0; x < out_w; ++x) {
                        int sum = 0;
                        for (int by = 0; by < c.factor; ++by)
                            for (int bx = 0; bx < c.factor; ++bx)
                                sum += src->data[plane][(y * c.factor + by) * src->linesize[plane] + x * c.factor + bx];
                        const int count = c.factor * c.factor;
                        // Adding half the count rounds to nearest, with ties going up: four
                        // samples summing to 6 give (6 + 2) / 4 = 2, where plain division would
                        // give 1.
                        const int mean = (sum + count / 2) / count;
                        // The count rises on each mismatch, but just the first five per frame are
                        // printed, so a broken reduction does not flood the log.
                        if (dst->data[plane][y * dst->linesize[plane] + x] != mean && wrong++ < 5)
                            ADD_FAILURE() << "plane " << plane << " at " << x << "," << y << ": "
                                          << int(dst->data[plane][y * dst->linesize[plane] + x]) << " not " << mean;
                    }
            }
            EXPECT_EQ(0, wrong);
        }
    }
}

TEST(PictureBox, FramesThatDoNotFitAreRefusedUnwritten)
{
    FramePtr src = make_frame(64, 32, AV_PIX_FMT_YUV420P, 64);
    fill_random(src.get(), 7);
    struct Case {
        const char* what;
        int factor, w, h;
        AVPixelFormat format;
    };
    // Each row breaks one condition and keeps the rest valid. The first two destinations match
    // 64x32 divided by their factor (21x10 and 4x2), so the factor itself must be what is refused.
    const Case cases[] = {
        {"factor 3", 3, 21, 10, AV_PIX_FMT_YUV420P},
        {"factor 16", 16, 4, 2, AV_PIX_FMT_YUV420P},
        {"destination too wide", 2, 33, 16, AV_PIX_FMT_YUV420P},
        {"destination too short", 2, 32, 15, AV_PIX_FMT_YUV420P},
        {"other format", 2, 32, 16, AV_PIX_FMT_YUVJ420P},
    };
    for (const Case& c : cases) {
        FramePtr dst = make_frame(c.w, c.h, c.format, 64);
        // Marks the luma plane so that a write before the refusal would show in its first sample.
        memset(dst->data[0], 0xA5, static_cast<size_t>(dst->linesize[0]) * c.h);
        EXPECT_EQ(0, picture_box_reduce(*src, c.factor, dst.get())) << c.what;
        EXPECT_EQ(0xA5, dst->data[0][0]) << c.what;
    }
    // A source whose sides do not divide by twice the factor, and a 4:2:2 source.
    FramePtr odd = make_frame(60, 32, AV_PIX_FMT_YUV420P, 64);
    // 60x32 by 4 works for luma, giving 15x8, but the chroma width of 30 does not divide by 4.
    FramePtr odd_dst = make_frame(15, 8, AV_PIX_FMT_YUV420P, 64);
    EXPECT_EQ(0, picture_box_reduce(*odd, 4, odd_dst.get()));
    FramePtr wide = make_frame(64, 32, AV_PIX_FMT_YUV422P, 64);
    // Exactly half the source and in the same format, which leaves the 4:2:2 layout as the reason
    // for refusal.
    FramePtr wide_dst = make_frame(32, 16, AV_PIX_FMT_YUV422P, 64);
    EXPECT_EQ(0, picture_box_reduce(*wide, 2, wide_dst.get()));
    // The source and factor are valid here, so the null destination alone has to give 0.
    EXPECT_EQ(0, picture_box_reduce(*src, 2, nullptr));
}
