// Presentation slot: viewport scaling, latest-frame coalescing across threads,
// colour matrices and ranges, and frames that are never presented.
#include "media/player/mac_video_presentation.h"
#include "media/player/picture_buffer.h"

#include "media/codec/media_format.h"
#include "media/decode/video_decoder.h"
#include "tests/media/av_encode.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace vxtest;

namespace {

// The deleter gets the pointer by value, so av_frame_free clears only this local copy.
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// A planar 4:2:0 frame of one colour.
FramePtr solid_frame(int width, int height, int y, int u, int v, AVPixelFormat format = AV_PIX_FMT_YUV420P)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    int values[3] = {y, u, v};
    for (int plane = 0; plane < 3; plane++) {
        // Chroma planes have half the size rounded up, so a luma plane 5 wide has chroma 3 wide
        // and the last odd column or row still has a sample.
        int h = plane == 0 ? height : (height + 1) / 2;
        int w = plane == 0 ? width : (width + 1) / 2;
        // Rows are filled one at a time because linesize can be larger than the visible width.
        for (int row = 0; row < h; row++)
            memset(frame->data[plane] + static_cast<ptrdiff_t>(row) * frame->linesize[plane], values[plane],
                   static_cast<size_t>(w));
    }
    return frame;
}

// Channels on the 0 to 255 scale, kept as doubles so that the expected value adds no rounding of
// its own to the comparison.
struct Rgb {
    double r, g, b;
};

// Y'CbCr to R'G'B' by the matrix's luma weights (kr, kb), limited or full range.
Rgb expected_rgb(int y, int u, int v, double kr, double kb, bool full_range)
{
    // Limited range puts black at 16 and white at 235, and spreads chroma over 224 steps around
    // 128. Luma 110 gives 94 / 219 = 0.429 there, but 110 / 255 = 0.431 in full range.
    double yf = full_range ? y / 255.0 : (y - 16) / 219.0;
    double pb = full_range ? (u - 128) / 255.0 : (u - 128) / 224.0;
    double pr = full_range ? (v - 128) / 255.0 : (v - 128) / 224.0;
    double kg = 1 - kr - kb;
    double r = yf + 2 * (1 - kr) * pr;
    double b = yf + 2 * (1 - kb) * pb;
    // Luma is kr * r + kg * g + kb * b and the weights add up to 1, so green follows once red and
    // blue are known. Red and blue have to be computed first, and unclipped.
    double g = (yf - kr * r - kb * b) / kg;
    // Some Y'CbCr triples lie outside the RGB cube, so the result is clipped to what a pixel can
    // hold.
    auto clip = [](double x) { return std::clamp(x * 255.0, 0.0, 255.0); };
    return {clip(r), clip(g), clip(b)};
}

} // namespace

TEST(MacVideoPresentation, NothingIsPresentedBeforeAViewport)
{
    MacVideoPresentation slot;
    EXPECT_EQ(slot.viewport(), QSize(-1, -1));
    FramePtr frame = solid_frame(64, 48, 100, 128, 128);
    EXPECT_EQ(slot.offer(*frame), 0);
    EXPECT_TRUE(slot.take().isNull());
    // A zero or negative side counts as no viewport: the offer returns 0 and leaves nothing behind
    // for the take after the loop.
    for (QSize tiny : {QSize(0, 100), QSize(100, 0), QSize(-5, 10)}) {
        slot.setViewport(tiny);
        EXPECT_EQ(slot.offer(*frame), 0);
    }
    EXPECT_TRUE(slot.take().isNull());
}

TEST(MacVideoPresentation, ScalesIntoTheViewportWithoutEnlarging)
{
    struct Row {
        QSize frame, viewport, presented;
    };
    // The smaller of the two side ratios sets the scale, capped at 1. For 1920x1080 in 640x640
    // that is 640 / 1920 = 1/3, hence 640x360. For 1000x10 in 50x50 it is 1/20, which leaves half
    // a line, and one line is presented.
    std::vector<Row> rows = {
        {{1920, 1080}, {640, 640}, {640, 360}},
        {{320, 240}, {1280, 720}, {320, 240}},   // never above the source size
        {{640, 480}, {320, 480}, {320, 240}},
        {{1000, 10}, {50, 50}, {50, 1}},         // at least one line
        {{480, 640}, {1000, 320}, {240, 320}},
    };
    MacVideoPresentation slot;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame.width());
        FramePtr frame = solid_frame(row.frame.width(), row.frame.height(), 120, 128, 128);
        slot.setViewport(row.viewport);
        // Each round takes its image, so the slot is empty again and the next offer returns 1.
        EXPECT_EQ(slot.offer(*frame), 1);
        QImage image = slot.take();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), row.presented);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
    }
}

TEST(MacVideoPresentation, UntakenImagesAreReplacedWithoutANewSignal)
{
    MacVideoPresentation slot;
    slot.setViewport(QSize(100, 100));
    FramePtr dark = solid_frame(32, 32, 40, 128, 128);
    FramePtr light = solid_frame(32, 32, 200, 128, 128);
    EXPECT_EQ(slot.offer(*dark), 1);
    // The return value tells whether the consumer needs a signal, not whether the frame was kept.
    // The first image has not been taken, so its signal still stands and 0 comes back for a frame
    // that take will deliver.
    EXPECT_EQ(slot.offer(*light), 0);
    QImage image = slot.take();
    ASSERT_FALSE(image.isNull());
    // Limited-range luma 200 becomes gray (200 - 16) * 255 / 219 = 214, while luma 40 becomes 28,
    // so the threshold tells the two frames apart.
    EXPECT_GT(qGray(image.pixel(16, 16)), 180); // the second, newer image
    EXPECT_TRUE(slot.take().isNull());
    EXPECT_EQ(slot.offer(*dark), 1);

    slot.reset(); // empties the slot; offering works again with a new scaler
    EXPECT_TRUE(slot.take().isNull());
    EXPECT_EQ(slot.offer(*light), 1);
    EXPECT_GT(qGray(slot.take().pixel(0, 0)), 180);
}

TEST(MacVideoPresentation, ColourMatrixAndRangeFollowTheFrame)
{
    // Luma weights: BT.601 (0.299, 0.114), BT.709 (0.2126, 0.0722).
    struct Row {
        const char* what;
        int height;
        AVColorSpace space;
        AVColorRange range;
        double kr, kb;
        bool full;
    };
    // Without a stated colour space the line count decides: 720 and 1080 lines use BT.709, 576 and
    // 480 lines BT.601. A stated space wins over the line count, as in the rows with 576 lines of
    // BT.709 and 1080 lines of SMPTE 170M. An unspecified range is treated as limited.
    std::vector<Row> rows = {
        {"1080 lines, unspecified", 1080, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 0.2126, 0.0722, false},
        {"720 lines, unspecified", 720, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0.2126, 0.0722, false},
        {"576 lines, unspecified", 576, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, 0.299, 0.114, false},
        {"576 lines, BT.709", 576, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722, false},
        {"1080 lines, SMPTE 170M", 1080, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 0.299, 0.114, false},
        {"1080 lines, BT.470 BG", 1080, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG, 0.299, 0.114, false},
        {"480 lines, full range", 480, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG, 0.299, 0.114, true},
    };
    // Strong chroma makes a wrong matrix or range visible. In limited range red comes out near 221
    // with the BT.709 weights and near 208 with BT.601, and full-range BT.601 gives about 197.
    // These gaps are well beyond the tolerance of 3.
    const int y = 110, u = 90, v = 190;
    MacVideoPresentation slot;
    // Larger than any frame in the table, so pictures keep their own size and scaling does not
    // affect the colours.
    slot.setViewport(QSize(4000, 4000));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FramePtr frame = solid_frame(32, row.height, y, u, v);
        frame->colorspace = row.space;
        frame->color_range = row.range;
        ASSERT_EQ(slot.offer(*frame), 1);
        QImage image = slot.take();
        ASSERT_EQ(image.size(), QSize(32, row.height));
        QRgb px = image.pixel(16, row.height / 2);
        Rgb want = expected_rgb(y, u, v, row.kr, row.kb, row.full);
        EXPECT_NEAR(qRed(px), want.r, 3);
        EXPECT_NEAR(qGreen(px), want.g, 3);
        EXPECT_NEAR(qBlue(px), want.b, 3);
    }
    EXPECT_EQ(MacVideoPresentation::colourMatrix(AVCOL_SPC_FCC, 100), SWS_CS_FCC);
    EXPECT_EQ(MacVideoPresentation::colourMatrix(AVCOL_SPC_SMPTE240M, 100), SWS_CS_SMPTE240M);
    EXPECT_EQ(MacVideoPresentation::colourMatrix(AVCOL_SPC_BT2020_NCL, 100), SWS_CS_BT2020);
    EXPECT_EQ(MacVideoPresentation::colourMatrix(AVCOL_SPC_BT2020_CL, 2160), SWS_CS_BT2020);
    // An RGB tag selects no matrix of its own here: the result is the one for 719 lines, just
    // under the 720 that already gets BT.709.
    EXPECT_EQ(MacVideoPresentation::colourMatrix(AVCOL_SPC_RGB, 719), SWS_CS_ITU601);
}

TEST(MacVideoPresentation, FramesThatCannotBePresented)
{
    MacVideoPresentation slot;
    slot.setViewport(QSize(200, 200));

    FramePtr hardware = solid_frame(32, 32, 100, 128, 128);
    // The planes stay ordinary memory, so the context alone causes the refusal. The frame owns
    // this buffer reference and av_frame_free releases it.
    hardware->hw_frames_ctx = av_buffer_alloc(16); // any hardware frames context
    EXPECT_EQ(slot.offer(*hardware), 0);

    FramePtr no_plane = solid_frame(32, 32, 100, 128, 128);
    uint8_t* saved = no_plane->data[0];
    // The frame's memory belongs to its buffer references, not to the data pointers, so clearing
    // this one loses nothing and it can be put back.
    no_plane->data[0] = nullptr;
    EXPECT_EQ(slot.offer(*no_plane), 0);
    no_plane->data[0] = saved;

    FramePtr odd = solid_frame(32, 32, 100, 128, 128);
    odd->format = AV_PIX_FMT_VAAPI; // a surface, not pixels
    EXPECT_EQ(slot.offer(*odd), 0);
    // The value of AV_PIX_FMT_NONE, which has no pixel format description.
    odd->format = -1;
    EXPECT_EQ(slot.offer(*odd), 0);
    odd->format = AV_PIX_FMT_YUV420P;
    odd->width = 0;
    EXPECT_EQ(slot.offer(*odd), 0);
    odd->width = 32;

    EXPECT_TRUE(slot.take().isNull());
    // With its fields restored the same frame is accepted, and the 1 shows that the refused offers
    // neither filled the slot nor left it unusable.
    EXPECT_EQ(slot.offer(*odd), 1);
}

TEST(MacVideoPresentation, DecodedPicturesLookLikeTheirSource)
{
    // A full-range JPEG stream through the decoder into the slot.
    EncodedVideo video;
    VideoEncodeOptions options;
    options.count = 1;
    ASSERT_TRUE(encode_video("mjpeg", options, &video));
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.init(VIDEO_CODEC_JPEG), 1);
    MacVideoPresentation slot;
    slot.setViewport(QSize(320, 240));
    // The callback is a captureless lambda, so whatever it needs travels through the user pointer
    // in this struct.
    struct Ctx {
        MacVideoPresentation* slot = nullptr;
        int offered = 0;
        FramePtr copy;
    } ctx;
    ctx.slot = &slot;
    decoder.setCallback(
        [](AVFrame* frame, void* user) {
            auto* c = static_cast<Ctx*>(user);
            c->offered += c->slot->offer(*frame);
            // The clone holds its own reference to the picture buffers, so the planes can still be
            // read after the callback has returned.
            c->copy.reset(av_frame_clone(frame));
        },
        &ctx);
    Bytes unit = video.units[0];
    ASSERT_EQ(decoder.decode(unit.data(), static_cast<int>(unit.size()), 0), 1);
    ASSERT_EQ(ctx.offered, 1);
    QImage image = slot.take();
    // Picture and viewport have the same size, so a point in the image is the same point in the
    // decoded frame.
    ASSERT_EQ(image.size(), QSize(320, 240));
    const AVFrame* f = ctx.copy.get();
    ASSERT_EQ(f->color_range, AVCOL_RANGE_JPEG);
    for (QPoint p : {QPoint(10, 10), QPoint(160, 120), QPoint(300, 200), QPoint(50, 230)}) {
        int yv = f->data[0][p.y() * f->linesize[0] + p.x()];
        // One chroma sample covers a block of 2x2 luma samples: the point (300, 200) reads chroma
        // at (150, 100).
        int uv = f->data[1][(p.y() / 2) * f->linesize[1] + p.x() / 2];
        int vv = f->data[2][(p.y() / 2) * f->linesize[2] + p.x() / 2];
        // The stream is full range and 240 lines high, so the BT.601 weights apply.
        Rgb want = expected_rgb(yv, uv, vv, 0.299, 0.114, true);
        QRgb px = image.pixel(p);
        EXPECT_NEAR(qRed(px), want.r, 8) << p.x() << "," << p.y();
        EXPECT_NEAR(qGreen(px), want.g, 8) << p.x() << "," << p.y();
        EXPECT_NEAR(qBlue(px), want.b, 8) << p.x() << "," << p.y();
    }
}

TEST(MacVideoPresentation, ProducerAndConsumerThreadsAgreeOnEveryImage)
{
    MacVideoPresentation slot;
    slot.setViewport(QSize(64, 64));
    const int count = 120;
    std::atomic<bool> done{false};
    int signalled = 0;
    std::thread producer([&] {
        for (int i = 0; i < count; i++) {
            // Luma rises by one with each frame and chroma is neutral, so the gray level of an
            // image tells which frame it came from.
            FramePtr frame = solid_frame(64, 64, 16 + i, 128, 128);
            frame->color_range = AVCOL_RANGE_JPEG; // gray level = luma
            // A plain int is enough: only the producer writes it, and the test reads it after the
            // join.
            signalled += slot.offer(*frame);
        }
        done = true;
    });
    int taken = 0;
    int last_gray = -1;
    bool ordered = true;
    auto take_one = [&] {
        QImage image = slot.take();
        if (image.isNull())
            return;
        taken++;
        int gray = qGreen(image.pixel(10, 10));
        // Equal counts as out of order too, so an image delivered twice would fail the test.
        if (gray <= last_gray)
            ordered = false;
        last_gray = gray;
    };
    while (!done)
        take_one();
    producer.join();
    // The producer can fill the slot between the last poll and setting done. Without this final
    // take that image would be missed, and both the count and the last gray level could be wrong.
    take_one();
    // Every image that went into an empty slot was taken exactly once, newest last.
    EXPECT_EQ(signalled, taken);
    EXPECT_GE(taken, 1);
    EXPECT_TRUE(ordered);
    // Frames may be dropped in between, but the final one must arrive: 16 + 119 = 135. The match
    // can be exact because full-range neutral luma is the gray level and the size is unchanged.
    EXPECT_EQ(last_gray, 16 + count - 1);
}

namespace {

// Decodes H.264 access units into a slot with a viewport larger than any picture;
// records the size of every presented image.
struct SizeRecorder {
    MacVideoPresentation slot;
    std::vector<QSize> presented;
    // Declared last and therefore destroyed first, while the slot and the vector that its callback
    // uses still exist.
    CVideoDecoder decoder;
    SizeRecorder()
    {
        slot.setViewport(QSize(4000, 4000));
        EXPECT_EQ(decoder.init(VIDEO_CODEC_H264), 1);
        // The decoder is given the address of this object, so a recorder has to stay where it was
        // built: a copy's callback would still write to the original.
        decoder.setCallback(
            [](AVFrame* frame, void* user) {
                auto* r = static_cast<SizeRecorder*>(user);
                r->slot.offer(*frame);
                // Taking right after the offer keeps the slot empty between pictures, so none is
                // replaced before its size is recorded.
                QImage image = r->slot.take();
                if (!image.isNull())
                    r->presented.push_back(image.size());
            },
            this);
    }
    void feed(const EncodedVideo& video, size_t from = 0, size_t count = SIZE_MAX)
    {
        // The count is compared with i - from because from + count would overflow for the default
        // SIZE_MAX: with from = 1 the sum wraps to 0 and nothing would be fed.
        for (size_t i = from; i < video.units.size() && i - from < count; i++) {
            Bytes unit = video.units[i];
            decoder.decode(unit.data(), static_cast<int>(unit.size()), static_cast<long long>(i));
        }
    }
};

bool encode_h264(int width, int height, int count, EncodedVideo* out)
{
    VideoEncodeOptions options;
    options.width = width;
    options.height = height;
    options.count = count;
    return encode_video("libx264", options, out);
}

} // namespace

TEST(MacVideoPresentation, StreamsOfTinyAndOddSizesArePresented)
{
    // The smallest pictures H.264 carries and widths that are no multiple of 16.
    for (QSize size : {QSize(2, 2), QSize(8, 2), QSize(426, 240), QSize(1000, 562), QSize(1278, 720)}) {
        SCOPED_TRACE(size.width());
        EncodedVideo video;
        ASSERT_TRUE(encode_h264(size.width(), size.height(), 3, &video));
        // A new recorder for each size, so that the decoder has no earlier picture size to compare
        // with.
        SizeRecorder recorder;
        recorder.feed(video);
        // The decoder may hold pictures back until it knows that no more input comes. Flushing
        // brings them out before they are counted.
        recorder.decoder.flush();
        ASSERT_EQ(recorder.presented.size(), 3u);
        // H.264 codes whole 16x16 blocks, so a width of 426 is coded as 432. The presented size
        // has to be the cropped one.
        EXPECT_EQ(recorder.presented.back(), size);
        EXPECT_EQ(recorder.decoder.refusedPictures(), 0);
    }
}

TEST(MacVideoPresentation, PicturesThatChangeSizeMidStream)
{
    EncodedVideo first, second, third;
    ASSERT_TRUE(encode_h264(320, 240, 10, &first));
    ASSERT_TRUE(encode_h264(18, 6, 10, &second));
    ASSERT_TRUE(encode_h264(640, 360, 10, &third));

    // A camera that changes its resolution now and then: every picture is shown.
    SizeRecorder settled;
    settled.feed(first);
    settled.feed(second);
    settled.feed(third);
    settled.decoder.flush();
    ASSERT_EQ(settled.presented.size(), 30u);
    EXPECT_EQ(settled.presented[9], QSize(320, 240));
    // The tenth picture is the last of 320x240 and the eleventh already has the new size: after a
    // run of ten equal pictures a change is accepted without losing any.
    EXPECT_EQ(settled.presented[10], QSize(18, 6));
    EXPECT_EQ(settled.presented[29], QSize(640, 360));
    EXPECT_EQ(settled.decoder.refusedPictures(), 0);

    // A size that changes with every picture (what garbage input makes a decoder
    // emit): only a picture that follows enough pictures of the last size is used.
    SizeRecorder flapping;
    // Only the first unit of each stream is fed, so each of the 18 pictures differs in size from
    // the one before it.
    for (int round = 0; round < 6; round++) {
        flapping.feed(first, 0, 1);
        flapping.feed(second, 0, 1);
        flapping.feed(third, 0, 1);
    }
    flapping.decoder.flush();
    // Each picture is either presented or counted as refused: none disappears unnoticed.
    EXPECT_EQ(flapping.presented.size() + static_cast<size_t>(flapping.decoder.refusedPictures()), 18u);
    EXPECT_GE(flapping.decoder.refusedPictures(), 9);
    ASSERT_FALSE(flapping.presented.empty());
    // The first picture has no predecessor whose size it could contradict, so it is shown.
    EXPECT_EQ(flapping.presented.front(), QSize(320, 240));
}

TEST(MacVideoPresentation, FramesReplacedBeforeATakeAreNotConverted)
{
    MacVideoPresentation slot;
    slot.setViewport(QSize(64, 64));
    // The temporary frame is freed at the end of this statement. A slot that converts later
    // therefore has to hold its own reference to the picture.
    EXPECT_EQ(slot.offer(*solid_frame(64, 64, 30, 128, 128)), 1);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(slot.offer(*solid_frame(64, 64, 40 + 10 * i, 128, 128)), 0);
    EXPECT_EQ(slot.conversions(), 1u); // only the picture that went into the empty slot
    QImage image = slot.take();        // the newest frame, converted now
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(slot.conversions(), 2u);
    // The last frame has luma 130, which becomes gray 133. The picture converted at the first
    // offer would show only 16.
    EXPECT_GT(qGray(image.pixel(32, 32)), 120);
    EXPECT_TRUE(slot.take().isNull());
    EXPECT_EQ(slot.conversions(), 2u);

    // A viewport set while a frame waits applies to it.
    EXPECT_EQ(slot.offer(*solid_frame(64, 64, 30, 128, 128)), 1);
    EXPECT_EQ(slot.offer(*solid_frame(64, 64, 60, 128, 128)), 0);
    slot.setViewport(QSize(16, 16));
    // The first frame was converted for 64x64 when it was offered. The second was still waiting
    // unconverted, so it is scaled to the viewport in force at the take.
    EXPECT_EQ(slot.take().size(), QSize(16, 16));
}

// A player catching up offers frames that a newer one follows at once: they are
// kept unconverted, and the newer one goes into the slot with the signal.
TEST(MacVideoPresentation, FramesANewerOneFollowsAreNotConverted)
{
    MacVideoPresentation slot;
    slot.setViewport(QSize(64, 64));
    // With true as second argument the slot gives no signal, although it is empty and has a
    // viewport.
    EXPECT_EQ(slot.offer(*solid_frame(64, 64, 30, 128, 128), true), 0);
    EXPECT_EQ(slot.offer(*solid_frame(64, 64, 60, 128, 128), true), 0);
    EXPECT_EQ(slot.conversions(), 0u);
    // This frame comes without the flag. It supersedes the kept ones, is converted at once and
    // returns the signal that they did not give.
    EXPECT_EQ(slot.offer(*solid_frame(64, 64, 200, 128, 128)), 1);
    EXPECT_EQ(slot.conversions(), 1u);
    QImage image = slot.take();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(qGray(image.pixel(32, 32)), 180);
    // The image was already converted by the offer, so the take only hands it over.
    EXPECT_EQ(slot.conversions(), 1u);

    // Taken before the newer frame came: the kept frame is converted then.
    EXPECT_EQ(slot.offer(*solid_frame(64, 64, 30, 128, 128), true), 0);
    image = slot.take();
    ASSERT_FALSE(image.isNull());
    // Luma 30 becomes gray 16, so this is the newly kept frame and not the light one taken before.
    EXPECT_LT(qGray(image.pixel(32, 32)), 40);
    EXPECT_EQ(slot.conversions(), 2u);
    EXPECT_TRUE(slot.take().isNull());
}

TEST(MacVideoPresentation, DestinationsAreReusedAndOutliveTheSlot)
{
    FramePtr frame = solid_frame(320, 240, 100, 128, 128);
    QImage kept;
    {
        MacVideoPresentation slot;
        slot.setViewport(QSize(160, 120));
        // Collects the distinct pixel addresses seen, which shows whether memory is reused from
        // one picture to the next.
        std::vector<const uchar*> blocks;
        for (int i = 0; i < 20; i++) {
            ASSERT_EQ(slot.offer(*frame), 1);
            // The image dies at the end of each round, which lets its block go back to the pool
            // before the next offer. Holding on to the images would force new blocks.
            QImage image = slot.take();
            ASSERT_EQ(image.size(), QSize(160, 120));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(image.constBits()) % PICTURE_LINE_ALIGN, 0u);
            // Both the first line and the distance between lines are multiples of the alignment,
            // so each line starts aligned.
            EXPECT_EQ(image.bytesPerLine() % PICTURE_LINE_ALIGN, 0);
            if (std::find(blocks.begin(), blocks.end(), image.constBits()) == blocks.end())
                blocks.push_back(image.constBits());
        }
        EXPECT_LE(blocks.size(), 2u); // the pool hands the same blocks back
        ASSERT_EQ(slot.offer(*frame), 1);
        // Assigned to a variable outside the block, so the image outlives the slot and its pixels
        // must not be freed with it.
        kept = slot.take();
    }
    // The image taken last is still whole after its slot went.
    ASSERT_EQ(kept.size(), QSize(160, 120));
    // Limited-range luma 100 expands to 84 * 255 / 219, which is 97 in integer division.
    EXPECT_NEAR(qGray(kept.pixel(80, 60)), (100 - 16) * 255 / 219, 3);
}

TEST(PicturePool, KeepsUpToItsCapacityOfOneSize)
{
    std::shared_ptr<PicturePool> pool = picture_pool_create(2);
    {
        QImage a = picture_pool_image(pool, 100, 50);
        QImage b = picture_pool_image(pool, 100, 50);
        // Three images are in use at once with a capacity of 2: the capacity limits the blocks
        // kept for reuse, not the images handed out.
        QImage c = picture_pool_image(pool, 100, 50);
        ASSERT_FALSE(a.isNull() || b.isNull() || c.isNull());
        EXPECT_EQ(a.bytesPerLine(), picture_rgb32_stride(100));
        EXPECT_EQ(picture_pool_free_blocks(pool), 0);
    }
    EXPECT_EQ(picture_pool_free_blocks(pool), 2); // the third block was freed
    QImage other = picture_pool_image(pool, 60, 40); // another size drops the kept ones
    // The new image's own block is in use and does not count as free, so zero means that both
    // 100x50 blocks are gone.
    EXPECT_EQ(picture_pool_free_blocks(pool), 0);
    // An empty size gives a null image, so callers have to check the result.
    EXPECT_TRUE(picture_pool_image(pool, 0, 10).isNull());
}
