// The one-pass reduction to RGB: its pictures against libswscale's reduction in YUV
// and unscaled conversion (decoded H.264 pictures and odd-sized ones, every colour
// matrix and range), the vector code against the portable code, reads kept inside
// planes allocated to the byte, and the sizes it refuses.
#include "media/player/picture_area_rgb.h"

#include "media/player/picture_buffer.h"
#include "media/player/picture_scaler.h"
#include "tests/media/av_decode.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Decoded pictures of a short libx264 stream of the moving test pattern.
std::vector<FramePtr> decoded_pictures(int width, int height)
{
    std::vector<FramePtr> out;
    vxtest::VideoEncodeOptions options;
    options.width = width;
    options.height = height;
    options.count = 3;
    vxtest::EncodedVideo video;
    if (!vxtest::encode_video("libx264", options, &video))
        return out;
    vxtest::libav_decode_video(AV_CODEC_ID_H264, video.units,
                               [&](const AVFrame& picture) { out.emplace_back(av_frame_clone(&picture)); });
    return out;
}

// A copy of frame whose planes are allocated to the byte (lines width apart, no
// padding), so a read past any plane is a heap overflow under AddressSanitizer.
struct TightFrame {
    FramePtr frame{av_frame_alloc()};
    explicit TightFrame(const AVFrame& src)
    {
        frame->format = src.format;
        frame->width = src.width;
        frame->height = src.height;
        frame->colorspace = src.colorspace;
        frame->color_range = src.color_range;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? src.width : (src.width + 1) / 2;
            const int h = p == 0 ? src.height : (src.height + 1) / 2;
            frame->data[p] = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(w) * h));
            frame->linesize[p] = w;
            for (int y = 0; y < h; ++y)
                memcpy(frame->data[p] + static_cast<ptrdiff_t>(y) * w, src.data[p] + static_cast<ptrdiff_t>(y) * src.linesize[p],
                       static_cast<size_t>(w));
        }
    }
    ~TightFrame()
    {
        for (int p = 0; p < 3; ++p)
            av_free(frame->data[p]);
    }
};

constexpr size_t GUARD_BYTES = 64;

// width × height 32-bit pixels, lines packed (stride width × 4), then a guard.
struct Rgb {
    int width, height;
    std::vector<uint8_t> bytes;
    Rgb(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4 + GUARD_BYTES, 0xA5) {}
    int stride() const { return width * 4; }
    bool guardIntact() const
    {
        for (size_t i = bytes.size() - GUARD_BYTES; i < bytes.size(); ++i)
            if (bytes[i] != 0xA5)
                return false;
        return true;
    }
};

// libswscale's two steps, as the tile took them: area reduction in YUV, then the
// unscaled conversion to BGRA.
void swscale_reference(const AVFrame& src, int w, int h, int matrix, int full_range, Rgb* out)
{
    const auto format = static_cast<AVPixelFormat>(src.format);
    FramePtr reduced(av_frame_alloc());
    reduced->format = src.format;
    reduced->width = w;
    reduced->height = h;
    ASSERT_EQ(0, av_frame_get_buffer(reduced.get(), 64));
    SwsContext* reduce = sws_getContext(src.width, src.height, format, w, h, format, SWS_AREA, nullptr, nullptr, nullptr);
    SwsContext* convert = sws_getContext(w, h, format, w, h, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, reduce);
    ASSERT_NE(nullptr, convert);
    const int* coefficients = sws_getCoefficients(matrix);
    sws_setColorspaceDetails(convert, coefficients, full_range, coefficients, 1, 0, 1 << 16, 1 << 16);
    sws_scale(reduce, src.data, src.linesize, 0, src.height, reduced->data, reduced->linesize);
    // libswscale's vector code writes whole blocks: a padded destination, copied out.
    const int padded_stride = picture_rgb32_stride(w);
    uint8_t* padded = static_cast<uint8_t*>(av_malloc(picture_rgb32_bytes(w, h)));
    uint8_t* planes[4] = {padded, nullptr, nullptr, nullptr};
    int strides[4] = {padded_stride, 0, 0, 0};
    sws_scale(convert, reduced->data, reduced->linesize, 0, h, planes, strides);
    for (int y = 0; y < h; ++y)
        memcpy(out->bytes.data() + static_cast<size_t>(y) * out->stride(), padded + static_cast<size_t>(y) * padded_stride,
               static_cast<size_t>(w) * 4);
    av_free(padded);
    sws_freeContext(reduce);
    sws_freeContext(convert);
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference difference(const Rgb& a, const Rgb& b)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t i = (static_cast<size_t>(y) * a.width + x) * 4 + c;
                const int delta = std::abs(int(a.bytes[i]) - int(b.bytes[i]));
                d.largest = std::max(d.largest, delta);
                sum += delta;
            }
    d.mean = sum / (double(a.width) * a.height * 4);
    return d;
}

struct Case {
    int src_w, src_h, w, h;
    bool decoded; // an H.264 picture (even sides), else the generated pattern
};

// The wall's tile sizes for a 640x360 sub stream, odd sides on either end, and
// reductions near both limits of the one pass (4/3 and about 1.6).
const Case kCases[] = {
    {640, 360, 476, 268, true}, {640, 360, 480, 270, true},  {640, 360, 473, 265, true},  {352, 288, 264, 216, true},
    {641, 361, 477, 269, false}, {999, 555, 747, 415, false}, {640, 360, 400, 225, true},
};

struct Colour {
    AVPixelFormat format;
    int matrix;
    int full_range;
};
const Colour kColours[] = {{AV_PIX_FMT_YUV420P, SWS_CS_ITU601, 0},
                           {AV_PIX_FMT_YUV420P, SWS_CS_ITU709, 0},
                           {AV_PIX_FMT_YUVJ420P, SWS_CS_ITU709, 1}};

std::vector<FramePtr> pictures_for(const Case& c, AVPixelFormat format)
{
    std::vector<FramePtr> pictures;
    if (c.decoded) {
        pictures = decoded_pictures(c.src_w, c.src_h);
        for (FramePtr& p : pictures)
            p->format = format; // the same samples, read with either range
    } else {
        for (int index : {0, 9})
            pictures.emplace_back(vxtest::make_test_picture(c.src_w, c.src_h, format, index));
    }
    return pictures;
}

} // namespace

TEST(PictureAreaRgb, MatchesLibswscalesReductionAndConversion)
{
    for (const Case& c : kCases) {
        for (const Colour& colour : kColours) {
            auto plan = PictureAreaRgb::plan(c.src_w, c.src_h, colour.format, c.w, c.h, colour.matrix,
                                             colour.full_range != 0);
            ASSERT_NE(nullptr, plan) << c.src_w << "x" << c.src_h << " to " << c.w << "x" << c.h;
            const std::vector<FramePtr> pictures = pictures_for(c, colour.format);
            ASSERT_FALSE(pictures.empty());
            for (const FramePtr& picture : pictures) {
                SCOPED_TRACE(testing::Message() << c.src_w << "x" << c.src_h << " to " << c.w << "x" << c.h
                                                << ", matrix " << colour.matrix << ", full range " << colour.full_range);
                TightFrame tight(*picture);
                Rgb ours(c.w, c.h), reference(c.w, c.h);
                ASSERT_EQ(1, plan->convert(*tight.frame, ours.bytes.data(), ours.stride()));
                swscale_reference(*picture, c.w, c.h, colour.matrix, colour.full_range, &reference);
                EXPECT_TRUE(ours.guardIntact());
                const Difference d = difference(ours, reference);
                // libswscale's vector conversion truncates where ours rounds: about a
                // level apart on average, a few at most.
                EXPECT_LE(d.largest, 8);
                EXPECT_LE(d.mean, 1.1);
            }
        }
    }
}

// Sizes for the vector code beside the ones above: lines of 8-output steps in odd
// and even numbers (the AVX2 step takes two at a time, a last odd one alone), and
// widths that are no multiple of 16 or 32, so the last step reads the line's end.
const Case kVectorCases[] = {
    {100, 60, 72, 44, false},  {98, 62, 70, 42, false},  {131, 77, 97, 57, false},
    {64, 32, 48, 24, false},   {203, 117, 151, 85, false},
};

TEST(PictureAreaRgb, VectorCodeGivesThePortableCodesPictures)
{
    using Vector = PictureAreaRgb::Vector;
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    cases.insert(cases.end(), std::begin(kVectorCases), std::end(kVectorCases));
    // Each level the processor runs, the best first (SSSE3 with AVX2 barred).
    for (Vector level : {Vector::Avx2, Vector::Ssse3}) {
        if (!PictureAreaRgb::vectorRuns(level))
            continue;
        for (const Case& c : cases) {
            auto plan = PictureAreaRgb::plan(c.src_w, c.src_h, AV_PIX_FMT_YUV420P, c.w, c.h, SWS_CS_ITU601, false);
            ASSERT_NE(nullptr, plan) << c.src_w << "x" << c.src_h << " to " << c.w << "x" << c.h;
            for (const FramePtr& picture : pictures_for(c, AV_PIX_FMT_YUV420P)) {
                TightFrame tight(*picture);
                Rgb vector(c.w, c.h), portable(c.w, c.h);
                PictureAreaRgb::setVectorCeiling(level);
                ASSERT_EQ(1, plan->convert(*tight.frame, vector.bytes.data(), vector.stride()));
                PictureAreaRgb::setVectorCeiling(Vector::Portable);
                ASSERT_EQ(1, plan->convert(*tight.frame, portable.bytes.data(), portable.stride()));
                PictureAreaRgb::setVectorCeiling(Vector::Avx2);
                EXPECT_TRUE(vector.guardIntact());
                EXPECT_EQ(vector.bytes, portable.bytes) << "level " << static_cast<int>(level) << ", " << c.src_w
                                                        << "x" << c.src_h << " to " << c.w << "x" << c.h;
            }
        }
    }
}

TEST(PictureAreaRgb, RefusesWhatItDoesNotDo)
{
    struct Row {
        int src_w, src_h, format, w, h;
    };
    const Row rows[] = {
        {640, 360, AV_PIX_FMT_NV12, 476, 268},     // not planar 4:2:0
        {640, 360, AV_PIX_FMT_YUV422P, 476, 268},
        {640, 360, AV_PIX_FMT_YUV420P, 501, 281},  // reduced by less than 4/3
        {640, 360, AV_PIX_FMT_YUV420P, 640, 360},
        {1920, 1080, AV_PIX_FMT_YUV420P, 476, 268}, // more taps than a step holds
        {640, 360, AV_PIX_FMT_YUV420P, 1, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(nullptr, PictureAreaRgb::plan(r.src_w, r.src_h, r.format, r.w, r.h, SWS_CS_ITU601, false))
            << r.src_w << "x" << r.src_h << " format " << r.format << " to " << r.w << "x" << r.h;
    // A frame of another size than planned is refused, nothing written.
    auto plan = PictureAreaRgb::plan(640, 360, AV_PIX_FMT_YUV420P, 476, 268, SWS_CS_ITU601, false);
    ASSERT_NE(nullptr, plan);
    FramePtr other(vxtest::make_test_picture(640, 362, AV_PIX_FMT_YUV420P, 0));
    Rgb out(476, 268);
    EXPECT_EQ(0, plan->convert(*other, out.bytes.data(), out.stride()));
    EXPECT_EQ(0, plan->convert(*other, nullptr, out.stride()));
    EXPECT_EQ(std::vector<uint8_t>(out.bytes.size(), 0xA5), out.bytes);
}

// The tile's conversion takes the one pass for a sub stream on a 16-tile wall's
// tile, and libswscale where the one pass does not apply.
TEST(PictureAreaRgb, TheTilesScalerTakesItWhereItApplies)
{
    struct Row {
        int src_w, src_h, w, h;
        bool one_pass;
    };
    const Row rows[] = {{640, 360, 476, 268, true}, {1920, 1080, 960, 540, false}, {640, 360, 240, 135, false}};
    for (const Row& r : rows) {
        FramePtr frame(vxtest::make_test_picture(r.src_w, r.src_h, AV_PIX_FMT_YUV420P, 1));
        PictureScaler scaler;
        const int stride = picture_rgb32_stride(r.w);
        uint8_t* dst = static_cast<uint8_t*>(av_malloc(picture_rgb32_bytes(r.w, r.h)));
        EXPECT_EQ(1, scaler.scale(*frame, r.w, r.h, dst, stride));
        EXPECT_EQ(r.one_pass, scaler.lastOnePass()) << r.src_w << "x" << r.src_h << " to " << r.w << "x" << r.h;
        av_free(dst);
    }
}
