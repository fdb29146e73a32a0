// Fitting decoded frames into the detector's bound, and the letterbox built from the
// fitted picture: sizes, refused sources, and rows read through their line size.
#include "analytics/frame_scaler.h"

#include "tests/analytics/av_frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
}

using namespace VextoraAnalytics;
using namespace yoloxtest;

TEST(FrameScaler, FittedSizes)
{
    struct Case {
        const char* name;
        int width, height, maxWidth, maxHeight;
        bool upscale;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"1080p into 416 x 416", 1920, 1080, 416, 416, true, 416, 234},
        {"1080p into 640 x 640", 1920, 1080, 640, 640, true, 640, 360},
        {"5:4 into 320 x 240", 1280, 1024, 320, 240, false, 300, 240},
        {"small without upscaling keeps its size", 100, 50, 416, 416, false, 100, 50},
        {"small with upscaling fills the width", 100, 50, 416, 416, true, 416, 208},
        {"odd size", 333, 177, 64, 64, true, 64, 34},
        {"a line of a picture keeps one row", 4000, 2, 100, 100, false, 100, 1},
    };
    VideoFrameScaler scaler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnedFrame source = yuvFrame(c.width, c.height, 3);
        ASSERT_TRUE(source);
        const OwnedFrame fitted = scaler.fitRgb(*source, c.maxWidth, c.maxHeight, c.upscale);
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted->format, AV_PIX_FMT_RGB24);
        EXPECT_EQ(fitted->width, c.wantWidth);
        EXPECT_EQ(fitted->height, c.wantHeight);
        // Rows aligned to 32 bytes.
        EXPECT_GE(fitted->linesize[0], c.wantWidth * 3);
        EXPECT_EQ(fitted->linesize[0] % 32, 0);
    }
}

TEST(FrameScaler, RefusedSourcesAndBounds)
{
    VideoFrameScaler scaler;
    const OwnedFrame good = yuvFrame(64, 48, 1);
    ASSERT_TRUE(scaler.fitRgb(*good, 32, 32, false));
    struct Case {
        const char* name;
        std::function<void(AVFrame&)> spoil;
        int maxWidth = 32, maxHeight = 32;
    };
    const Case cases[] = {
        {"no width", [](AVFrame& f) { f.width = 0; }},
        {"negative height", [](AVFrame& f) { f.height = -4; }},
        {"no first plane", [](AVFrame& f) { f.data[0] = nullptr; }},
        {"unknown format", [](AVFrame& f) { f.format = AV_PIX_FMT_NONE; }},
        {"format beyond the known ones", [](AVFrame& f) { f.format = 100000; }},
        {"hardware format", [](AVFrame& f) { f.format = AV_PIX_FMT_VAAPI; }},
        {"no width bound", [](AVFrame&) {}, 0, 32},
        {"negative height bound", [](AVFrame&) {}, 32, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AVFrame copy = *good;
        c.spoil(copy);
        EXPECT_FALSE(scaler.fitRgb(copy, c.maxWidth, c.maxHeight, true));
    }
}

TEST(FrameScaler, ContextIsKeptWhileTheSizesStay)
{
    VideoFrameScaler scaler;
    const OwnedFrame a = yuvFrame(320, 240, 1);
    const OwnedFrame b = yuvFrame(320, 240, 2);
    const OwnedFrame c = yuvFrame(640, 360, 3);
    ASSERT_TRUE(scaler.fitRgb(*a, 64, 64, true));
    ASSERT_TRUE(scaler.fitRgb(*b, 64, 64, true));
    EXPECT_EQ(scaler.contextsMade(), 1);
    ASSERT_TRUE(scaler.fitRgb(*c, 64, 64, true));
    EXPECT_EQ(scaler.contextsMade(), 2);
    ASSERT_TRUE(scaler.fitRgb(*c, 64, 64, true));
    EXPECT_EQ(scaler.contextsMade(), 2);
}

// An odd-size picture in padded lines, fitted at its own size: the letterbox holds
// every pixel in blue, green, red order and grey to the right and below. The fitted
// rows (111 bytes) sit in 128-byte lines, so a packed read would shift every row.
TEST(FrameScaler, LetterboxReadsRowsThroughTheLineSize)
{
    auto colour = [](int x, int y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x * 6);
        p[1] = static_cast<uint8_t>(y * 10);
        p[2] = static_cast<uint8_t>(200 - x - y);
    };
    const OwnedFrame source = rgbFrame(37, 23, 13, colour);
    ASSERT_TRUE(source);
    VideoFrameScaler scaler;
    const OwnedFrame fitted = scaler.fitRgb(*source, 64, 64, false);
    ASSERT_TRUE(fitted);
    ASSERT_EQ(fitted->width, 37);
    ASSERT_EQ(fitted->height, 23);
    ASSERT_NE(fitted->linesize[0], 37 * 3);
    std::vector<uint8_t> input;
    ASSERT_TRUE(letterboxBgr(*fitted, 64, 64, input));
    ASSERT_EQ(input.size(), size_t(64) * 64 * 3);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t want[3] = {kLetterboxGrey, kLetterboxGrey, kLetterboxGrey};
            if (x < 37 && y < 23) {
                uint8_t rgb[3];
                colour(x, y, rgb);
                want[0] = rgb[2];
                want[1] = rgb[1];
                want[2] = rgb[0];
            }
            const uint8_t* got = input.data() + (size_t(y) * 64 + size_t(x)) * 3;
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(got[k]) - int(want[k])) > 1)
                    ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(FrameScaler, LetterboxRefusesWhatDoesNotFit)
{
    std::vector<uint8_t> input;
    const OwnedFrame rgb = uniformRgb(40, 30, 0, 1, 2, 3);
    EXPECT_TRUE(letterboxBgr(*rgb, 40, 30, input));
    EXPECT_FALSE(letterboxBgr(*rgb, 39, 30, input));
    EXPECT_FALSE(letterboxBgr(*rgb, 40, 29, input));
    const OwnedFrame yuv = yuvFrame(40, 30, 1);
    EXPECT_FALSE(letterboxBgr(*yuv, 64, 64, input));
}

// The detector's frame-to-frame path: the fitted frame is written in place while its
// size stays (and replaced when it changes), and the planar letterbox holds exactly
// the packed letterbox's values plane by plane, its grey written once per picture size.
TEST(FrameScaler, KeptFrameAndPlanarLetterboxMatchTheSeparateSteps)
{
    VideoFrameScaler scaler;
    VideoFrameScaler separate;
    OwnedFrame fitted;
    std::vector<float> planes;
    int greyFor[2] = {0, 0};
    struct Case {
        int width, height;
        uint32_t seed;
        bool sameFrame; // the fitted frame of the previous case is written in place
    };
    const Case cases[] = {
        {1920, 1080, 1, false}, {1920, 1080, 2, true}, {1280, 720, 3, true}, {1280, 1024, 4, false},
        {1920, 1080, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const OwnedFrame frame = yuvFrame(c.width, c.height, c.seed);
        const AVFrame* before = fitted.get();
        const uint8_t* beforeData = fitted ? fitted->data[0] : nullptr;
        ASSERT_TRUE(scaler.fitRgbInto(*frame, 64, 64, true, fitted));
        EXPECT_EQ(fitted.get() == before && fitted->data[0] == beforeData, c.sameFrame);
        const OwnedFrame want = separate.fitRgb(*frame, 64, 64, true);
        ASSERT_TRUE(want);
        ASSERT_EQ(fitted->width, want->width);
        ASSERT_EQ(fitted->height, want->height);
        for (int y = 0; y < want->height; ++y)
            ASSERT_EQ(0, std::memcmp(fitted->data[0] + y * fitted->linesize[0], want->data[0] + y * want->linesize[0],
                                     size_t(want->width) * 3))
                << y;

        // A stale picture of another size must not survive in the border.
        std::vector<uint8_t> packed;
        ASSERT_TRUE(letterboxBgr(*want, 64, 64, packed));
        ASSERT_TRUE(letterboxPlanes(*fitted, 64, 64, planes, greyFor));
        EXPECT_EQ(greyFor[0], want->width);
        EXPECT_EQ(greyFor[1], want->height);
        ASSERT_EQ(planes.size(), packed.size());
        const size_t plane = 64 * 64;
        size_t differing = 0;
        for (size_t i = 0; i < plane; ++i)
            for (size_t k = 0; k < 3; ++k)
                differing += planes[k * plane + i] != float(packed[i * 3 + k]);
        EXPECT_EQ(differing, 0U);
    }
    // A picture that does not fit is refused and leaves the kept size alone.
    const OwnedFrame big = uniformRgb(80, 40, 0, 1, 2, 3);
    EXPECT_FALSE(letterboxPlanes(*big, 64, 64, planes, greyFor));
    EXPECT_EQ(greyFor[0], 64);
}
