// Scaler destinations: every size a decoder can emit converts within the block the
// presentation allocates. libswscale is not instrumented by the sanitizers, so the
// bytes past the block are filled with a pattern and checked after each conversion.
#include "media/player/picture_buffer.h"

#include "media/codec/video_size.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t GUARD_BYTES = 4096;
constexpr uint8_t GUARD_FILL = 0xA5;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// A frame of one mid-grey colour in any 8-bit YUV layout FFmpeg can fill.
FramePtr grey_frame(int width, int height, AVPixelFormat format)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) != 0)
        return nullptr;
    for (int plane = 0; plane < 4 && frame->buf[plane] != nullptr; plane++)
        memset(frame->buf[plane]->data, 128, frame->buf[plane]->size);
    return frame;
}

struct Guarded {
    uint8_t* block = nullptr;
    size_t bytes = 0;
    explicit Guarded(size_t size) : bytes(size)
    {
        block = static_cast<uint8_t*>(av_malloc(size + GUARD_BYTES));
        memset(block, GUARD_FILL, size + GUARD_BYTES);
    }
    ~Guarded() { av_free(block); }
    // Offset of the first guard byte that changed, or -1.
    long first_overrun() const
    {
        for (size_t i = 0; i < GUARD_BYTES; i++)
            if (block[bytes + i] != GUARD_FILL)
                return static_cast<long>(i);
        return -1;
    }
};

// Converts into a guarded destination of the presentation's layout and records a
// failure when the conversion failed or wrote past the block.
void convert_guarded(SwsContext** scaler, const AVFrame& frame, int width, int height)
{
    size_t bytes = picture_rgb32_bytes(width, height);
    ASSERT_GT(bytes, 0u);
    int stride = picture_rgb32_stride(width);
    EXPECT_EQ(stride % PICTURE_LINE_ALIGN, 0);
    EXPECT_GE(stride, width * 4);
    Guarded dst(bytes);
    ASSERT_EQ(picture_scale_rgb32(scaler, frame, width, height, dst.block, stride), 1);
    EXPECT_EQ(dst.first_overrun(), -1) << "scaler wrote past the destination";
    // Mid-grey (limited range 128) comes out grey in the last pixel of the last line.
    const uint8_t* last = dst.block + static_cast<size_t>(height - 1) * stride + (width - 1) * 4;
    EXPECT_NEAR(last[1], 130, 4);
}

} // namespace

TEST(PictureBuffer, EverySmallSizeConvertsWithinItsBlock)
{
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_NV12,
                                     AV_PIX_FMT_YUV444P};
    for (AVPixelFormat format : formats) {
        SwsContext* scaler = nullptr;
        for (int height = 1; height <= 6; height++) {
            for (int width = 1; width <= 80; width++) {
                SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(format) << " " << width << "x" << height);
                FramePtr frame = grey_frame(width, height, format);
                ASSERT_NE(frame, nullptr);
                convert_guarded(&scaler, *frame, width, height);
                if (HasFailure())
                    break;
            }
        }
        sws_freeContext(scaler);
    }
}

TEST(PictureBuffer, LargeAndScaledPicturesConvertWithinTheirBlock)
{
    struct Row {
        int width, height;         // decoded
        int out_width, out_height; // presented
    };
    const Row rows[] = {
        {4096, 2160, 4096, 2160}, {4096, 2160, 1001, 528}, {1920, 1080, 426, 240},
        {1000, 562, 1000, 562},   {1278, 720, 1278, 720},  {426, 240, 426, 240}, {2, 2, 1, 1},
    };
    SwsContext* scaler = nullptr;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " to " << row.out_width << "x"
                                        << row.out_height);
        FramePtr frame = grey_frame(row.width, row.height, AV_PIX_FMT_YUV420P);
        ASSERT_NE(frame, nullptr);
        convert_guarded(&scaler, *frame, row.out_width, row.out_height);
    }
    sws_freeContext(scaler);
}

TEST(PictureBuffer, SizesBeyondAnyLevelAreRefused)
{
    EXPECT_TRUE(video_picture_size_ok(1, 1));
    EXPECT_TRUE(video_picture_size_ok(8192, 4320));
    EXPECT_TRUE(video_picture_size_ok(VIDEO_PICTURE_SIDE_MAX, 2048));
    for (auto [w, h] : std::vector<std::pair<int, int>>{
             {0, 0}, {0, 10}, {10, 0}, {-2, 4}, {VIDEO_PICTURE_SIDE_MAX + 1, 16}, {16, 65535}, {8192, 8192}}) {
        EXPECT_FALSE(video_picture_size_ok(w, h)) << w << "x" << h;
        EXPECT_EQ(picture_rgb32_bytes(w, h) == 0, w < 1 || h < 1 || w > VIDEO_PICTURE_SIDE_MAX ||
                                                        h > VIDEO_PICTURE_SIDE_MAX);
    }
    EXPECT_TRUE(picture_rgb32_image(0, 5).isNull());

    // A frame that claims an absurd size is not handed to the scaler.
    FramePtr frame = grey_frame(16, 16, AV_PIX_FMT_YUV420P);
    frame->width = 20000;
    SwsContext* scaler = nullptr;
    Guarded dst(picture_rgb32_bytes(16, 16));
    EXPECT_EQ(picture_scale_rgb32(&scaler, *frame, 16, 16, dst.block, picture_rgb32_stride(16)), 0);
    // Nor is a destination whose lines are not aligned.
    frame->width = 16;
    EXPECT_EQ(picture_scale_rgb32(&scaler, *frame, 16, 16, dst.block, 16 * 4 + 4), 0);
    EXPECT_EQ(picture_scale_rgb32(&scaler, *frame, 16, 16, dst.block, picture_rgb32_stride(16)), 1);
    sws_freeContext(scaler);
}

TEST(PictureBuffer, ImagesAreAlignedAndPadded)
{
    for (int width : {1, 2, 15, 16, 17, 426, 1278}) {
        QImage image = picture_rgb32_image(width, 3);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.width(), width);
        EXPECT_EQ(image.bytesPerLine() % PICTURE_LINE_ALIGN, 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.constBits()) % PICTURE_LINE_ALIGN, 0u);
        QImage copy = image; // shares the block; freed once, with the last copy
        image = QImage();
        EXPECT_EQ(copy.width(), width);
    }
}
