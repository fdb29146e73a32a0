// The tile's conversion: which way each size goes, the pictures of the two-step
// reduction against the one-step conversion the tile used before (colour bars and a
// moving pattern, every colour matrix and range), contexts kept between frames, and
// destinations never written past.
#include "media/player/picture_scaler.h"

#include "media/player/picture_box.h"
#include "media/player/picture_buffer.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// av_frame_free takes the address of the pointer and nulls it. Here that is the local f, which is
// enough because unique_ptr drops its own copy.
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// guardIntact looks at exactly this many bytes after the picture, so a write is noticed when it
// changes one of them from GUARD_FILL.
constexpr size_t GUARD_BYTES = 4096;
constexpr uint8_t GUARD_FILL = 0xA5;

// A destination of the presentation's layout followed by a guard.
struct Destination {
    // Owns block, and the destructor frees it. Pass it by reference, as rgb_psnr does: a copy
    // would free the same memory twice.
    int width, height, stride;
    size_t bytes;
    uint8_t* block;
    Destination(int w, int h) : width(w), height(h), stride(picture_rgb32_stride(w)), bytes(picture_rgb32_bytes(w, h))
    {
        block = static_cast<uint8_t*>(av_malloc(bytes + GUARD_BYTES));
        memset(block, GUARD_FILL, bytes + GUARD_BYTES);
    }
    ~Destination() { av_free(block); }
    // Reads only the bytes after the picture. The picture itself starts out with the same fill, so
    // this says nothing about whether every pixel was written.
    bool guardIntact() const
    {
        for (size_t i = 0; i < GUARD_BYTES; ++i)
            if (block[bytes + i] != GUARD_FILL)
                return false;
        return true;
    }
};

// Seven vertical colour bars as a camera's test pattern sends them.
FramePtr colour_bars(int width, int height, AVPixelFormat format)
{
    // The order is white, yellow, cyan, green, magenta, red, blue. 191 is three quarters of full
    // scale.
    const uint8_t bars[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // x * 7 / width picks the bar and stays within 0 to 6. At width 640, x = 91 gives 637 / 640 =
    // 0, x = 92 gives 644 / 640 = 1, and the last pixel, 639, gives 4473 / 640 = 6.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            memcpy(&rgb[(static_cast<size_t>(y) * width + x) * 3], bars[x * 7 / width], 3);
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Format, width and height have to be set before this call, which sizes the planes from them.
    // The 0 lets FFmpeg choose the line alignment.
    EXPECT_EQ(0, av_frame_get_buffer(frame.get(), 0));
    // Source and target have the same size, so only the pixel format changes and the bars keep
    // their positions.
    SwsContext* to_yuv = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format, SWS_POINT, nullptr,
                                        nullptr, nullptr);
    const uint8_t* src[4] = {rgb.data(), nullptr, nullptr, nullptr};
    // The rgb vector has no padding between rows, so a line of 640 pixels is 1920 bytes.
    int src_stride[4] = {width * 3, 0, 0, 0};
    sws_scale(to_yuv, src, src_stride, 0, height, frame->data, frame->linesize);
    sws_freeContext(to_yuv);
    return frame;
}

// Peak signal-to-noise ratio over the colour channels of two RGB32 destinations.
double rgb_psnr(const Destination& a, const Destination& b)
{
    // Both destinations must have the same size, since the loops run over a's. Each side uses its
    // own stride, and the fourth byte of a pixel is left out because RGB32 carries no colour
    // there.
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) {
                double d = double(a.block[y * a.stride + x * 4 + c]) - b.block[y * b.stride + x * 4 + c];
                sum += d * d;
            }
    // Identical pictures would divide by zero, so they count as 99 dB. A uniform difference of 4
    // gives a mean square of 16 and about 36.1 dB; a difference of 5 gives 25 and about 34.2 dB,
    // just under the 35 dB the comparison test asks for.
    double mse = sum / (double(a.width) * a.height * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

// Asks only for the decision, without a frame or a conversion. The rows come in pairs around each
// condition: target size, amount of reduction, source format.
TEST(PictureScaler, PathForEachSize)
{
    struct Row {
        int src_w, src_h, format, w, h;
        PictureScalePath path;
    };
    const Row rows[] = {
        {640, 360, AV_PIX_FMT_YUV420P, 480, 270, PictureScalePath::ReduceInYuv},
        {1920, 1080, AV_PIX_FMT_YUVJ420P, 480, 270, PictureScalePath::ReduceInYuv},
        {1920, 1080, AV_PIX_FMT_YUV420P, 960, 540, PictureScalePath::ReduceInYuv},
        {640, 360, AV_PIX_FMT_YUV420P, 240, 135, PictureScalePath::Direct},     // small target
        {640, 360, AV_PIX_FMT_YUV420P, 640, 360, PictureScalePath::Direct},     // no scaling
        {352, 288, AV_PIX_FMT_YUV420P, 351, 287, PictureScalePath::Direct},     // hardly reduced
        {1280, 720, AV_PIX_FMT_YUV420P, 1001, 563, PictureScalePath::ReduceInYuv},
        {1920, 1080, AV_PIX_FMT_YUV422P, 960, 540, PictureScalePath::Direct},   // not 4:2:0
        {1920, 1080, AV_PIX_FMT_NV12, 960, 540, PictureScalePath::Direct},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.path, picture_scale_path(r.src_w, r.src_h, r.format, r.w, r.h))
            << r.src_w << "x" << r.src_h << " to " << r.w << "x" << r.h << " format " << r.format;
}

// The tile's pictures through either path look like the one-step conversion's.
TEST(PictureScaler, PicturesMatchTheOneStepConversion)
{
    struct Size {
        int src_w, src_h, w, h;
    };
    // 1920x1080 to 476x268 is a 1080p camera on a tile of the 16-tile wall: a box
    // step by 2, then a reduction in YUV; 3840x2160 takes a box step by 4.
    const Size sizes[] = {{640, 360, 480, 270},   {1920, 1080, 480, 270}, {1920, 1080, 960, 540},
                          {1280, 720, 1001, 563}, {640, 360, 240, 135},   {352, 288, 351, 287},
                          {1920, 1080, 476, 268}, {1280, 720, 320, 180},  {3840, 2160, 476, 268}};
    struct Colour {
        AVColorSpace space;
        AVColorRange range;
        AVPixelFormat format;
    };
    // Between them these cover limited and full range, and an unspecified matrix next to two named
    // ones.
    const Colour colours[] = {{AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P},
                              {AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, AV_PIX_FMT_YUVJ420P},
                              {AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P}};
    for (const Size& size : sizes) {
        for (const Colour& colour : colours) {
            // The bars come first, then three positions of the moving pattern. All four share one
            // size, format and colour description, which the context count below relies on.
            std::vector<FramePtr> frames;
            frames.push_back(colour_bars(size.src_w, size.src_h, colour.format));
            for (int index : {0, 7, 31}) // the pattern moves between pictures
                frames.emplace_back(vxtest::make_test_picture(size.src_w, size.src_h, colour.format, index));
            // A new scaler for each size and colour pair, so contextsMade starts from zero for it.
            PictureScaler scaler;
            // picture_scale_rgb32 creates the context through this pointer and uses it again for
            // the next picture. The caller owns it and frees it after the last one.
            SwsContext* one_step = nullptr;
            for (size_t i = 0; i < frames.size(); ++i) {
                SCOPED_TRACE(testing::Message() << size.src_w << "x" << size.src_h << " to " << size.w << "x"
                                                << size.h << ", colour space " << colour.space << ", picture " << i);
                AVFrame& frame = *frames[i];
                // These set only the frame's description, not its pixels. Both conversions read
                // the same description, so their results stay comparable whichever matrix the
                // picture was made with.
                frame.colorspace = colour.space;
                frame.color_range = colour.range;
                // New destinations for each picture, so nothing left by the previous one can make
                // a conversion look right.
                Destination now(size.w, size.h);
                Destination before(size.w, size.h);
                ASSERT_EQ(1, scaler.scale(frame, size.w, size.h, now.block, now.stride));
                ASSERT_EQ(1, picture_scale_rgb32(&one_step, frame, size.w, size.h, before.block, before.stride));
                EXPECT_TRUE(now.guardIntact());
                // The path is chosen from the size left after the box step, so the expected value
                // has to be too. 3840x2160 with a factor of 4 becomes 960x540, and that is what
                // gets compared with 476x268.
                const int box = picture_box_factor(size.src_w, size.src_h, colour.format, size.w, size.h);
                EXPECT_EQ(box, scaler.lastBoxFactor());
                EXPECT_EQ(picture_scale_path(size.src_w / box, size.src_h / box, colour.format, size.w, size.h),
                          scaler.lastPath());
                // Colour bars' sharp edges are the hardest case.
                EXPECT_GE(rgb_psnr(now, before), 35.0);
            }
            sws_freeContext(one_step);
            // One context served all four pictures, with or without a box step.
            EXPECT_EQ(1, scaler.contextsMade());
        }
    }
}

// contextsMade is a running total. Each step changes one thing and expects one more context, while
// a repeated call with nothing changed adds none.
TEST(PictureScaler, ContextsAreMadeAgainOnlyWhenSomethingChanges)
{
    FramePtr frame(vxtest::make_test_picture(640, 360, AV_PIX_FMT_YUV420P, 0));
    PictureScaler scaler;
    Destination large(480, 270);
    Destination small(240, 135);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(1, scaler.scale(*frame, 480, 270, large.block, large.stride));
    EXPECT_EQ(1, scaler.contextsMade());
    ASSERT_EQ(1, scaler.scale(*frame, 240, 135, small.block, small.stride));
    EXPECT_EQ(2, scaler.contextsMade());
    // Same frame, pixels and size: the range alone must lead to a new context, or the picture
    // would be converted with the old range.
    frame->color_range = AVCOL_RANGE_JPEG;
    ASSERT_EQ(1, scaler.scale(*frame, 240, 135, small.block, small.stride));
    EXPECT_EQ(3, scaler.contextsMade());
    // The first call after the new matrix makes the fourth context and the second call reuses it.
    frame->colorspace = AVCOL_SPC_BT709;
    ASSERT_EQ(1, scaler.scale(*frame, 240, 135, small.block, small.stride));
    ASSERT_EQ(1, scaler.scale(*frame, 240, 135, small.block, small.stride));
    EXPECT_EQ(4, scaler.contextsMade());
    // reset drops the context but not the count, so the same conversion afterwards brings the
    // total to 5 rather than 1.
    scaler.reset();
    ASSERT_EQ(1, scaler.scale(*frame, 240, 135, small.block, small.stride));
    EXPECT_EQ(5, scaler.contextsMade());
    EXPECT_TRUE(large.guardIntact());
    EXPECT_TRUE(small.guardIntact());
}

// An odd width of 641 gives 4:2:0 chroma lines of 321 samples, rounded up. One scaler goes through
// all the sizes, so it also has to cope with source and target changing between calls.
TEST(PictureScaler, OddSizesStayWithinTheirDestination)
{
    PictureScaler scaler;
    for (int src_h : {361, 362, 719}) {
        for (int w : {257, 300, 479, 480}) {
            // Keeps the shape of the source, rounded down: 257 * 361 / 641 is 144, and 480 * 719 /
            // 641 is 538.
            const int h = w * src_h / 641;
            SCOPED_TRACE(testing::Message() << "641x" << src_h << " to " << w << "x" << h);
            FramePtr frame(vxtest::make_test_picture(641, src_h, AV_PIX_FMT_YUV420P, 3));
            Destination dst(w, h);
            ASSERT_EQ(1, scaler.scale(*frame, w, h, dst.block, dst.stride));
            EXPECT_TRUE(dst.guardIntact());
        }
    }
    // A bad destination is refused, not written.
    FramePtr frame(vxtest::make_test_picture(64, 64, AV_PIX_FMT_YUV420P, 0));
    // The frame and this block are valid for 32x32, so each 0 below comes from the one argument
    // that is wrong: a stride off its alignment, a null block, a zero width.
    Destination dst(32, 32);
    EXPECT_EQ(0, scaler.scale(*frame, 32, 32, dst.block, dst.stride + 4));
    EXPECT_EQ(0, scaler.scale(*frame, 32, 32, nullptr, dst.stride));
    EXPECT_EQ(0, scaler.scale(*frame, 0, 32, dst.block, dst.stride));
}
