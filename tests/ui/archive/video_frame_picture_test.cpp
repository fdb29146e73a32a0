// Qt video frames to RGB: every YUV layout Qt's FFmpeg back-end hands out, read
// with the frame's colour matrix and range, against the standard equations.
#include "ui/archive/video_frame_picture.h"

#include <QVideoFrame>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

// Paints frames in a single colour, runs them through VideoFramePicture::convert and compares the
// pixels with a floating-point calculation made separately here. uniformFrame writes the sample in
// the byte order of the layout, and expectedRgb gives the colour that should come back. With one
// colour per frame, neighbouring chroma samples are equal, so a mismatch points to plane order,
// matrix or range rather than to chroma interpolation. The later tests cover RGB input, an invalid
// frame and the mapping of Qt's format, matrix and range values to FFmpeg's.
struct Yuv {
    int y, u, v;
};

// R'G'B' (0..255) of one YUV sample by the matrix's luma weights and the range.
QColor expectedRgb(Yuv s, double kr, double kb, bool full)
{
    // Video range puts luma on 219 steps above 16 and chroma on 224 steps centred on 128; full
    // range uses 255 for both. Y 110 becomes 94/219 = 0.429 in video range but 110/255 = 0.431 in
    // full range.
    const double y = full ? s.y / 255.0 : (s.y - 16) / 219.0;
    const double pb = (s.u - 128) / (full ? 255.0 : 224.0);
    const double pr = (s.v - 128) / (full ? 255.0 : 224.0);
    const double r = y + 2 * (1 - kr) * pr;
    const double b = y + 2 * (1 - kb) * pb;
    // Green comes from the luma sum y = kr*r + kg*g + kb*b with kg = 1 - kr - kb. It needs r and b
    // before clamping. YUV 110,150,170 in BT.709 video range gives r 0.724, b 0.611, g 0.323, so
    // RGB 185,82,156.
    const double g = (y - kr * r - kb * b) / (1 - kr - kb);
    // Clamping matters for YUV 63,102,240 in BT.709 video range: red reaches 1.002, which would
    // round to 256, and blue falls just below zero.
    auto level = [](double x) { return int(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    return QColor(level(r), level(g), level(b));
}

// A frame of one colour in the layout, with the colour space and range set.
QVideoFrame uniformFrame(QVideoFrameFormat::PixelFormat layout, QSize size, Yuv s,
                         QVideoFrameFormat::ColorSpace space, QVideoFrameFormat::ColorRange range)
{
    QVideoFrameFormat format(size, layout);
    format.setColorSpace(space);
    format.setColorRange(range);
    QVideoFrame frame(format);
    // An invalid frame converts to a null image, so a failed mapping ends the calling test at its
    // size check.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Fills the whole mapped plane, row padding included. The pattern runs on across row ends, so
    // the bytes per line must be a multiple of its length, or later rows would start in the wrong
    // component.
    auto fill = [&](int plane, std::initializer_list<int> pattern) {
        uchar* bits = frame.bits(plane);
        const int bytes = frame.mappedBytes(plane);
        const std::vector<int> p(pattern);
        for (int i = 0; i < bytes; ++i)
            bits[i] = uchar(p[size_t(i) % p.size()]);
    };
    switch (layout) {
    case QVideoFrameFormat::Format_YUV420P:
        fill(0, {s.y});
        fill(1, {s.u});
        fill(2, {s.v});
        break;
    case QVideoFrameFormat::Format_YV12:
        fill(0, {s.y});
        fill(1, {s.v});
        fill(2, {s.u});
        break;
    case QVideoFrameFormat::Format_NV12:
        fill(0, {s.y});
        fill(1, {s.u, s.v});
        break;
    case QVideoFrameFormat::Format_NV21:
        fill(0, {s.y});
        fill(1, {s.v, s.u});
        break;
    // Packed layouts hold two pixels in four bytes, with one U and one V shared by two Y values.
    case QVideoFrameFormat::Format_UYVY: fill(0, {s.u, s.y, s.v, s.y}); break;
    case QVideoFrameFormat::Format_YUYV: fill(0, {s.y, s.u, s.y, s.v}); break;
    // A layout without a case keeps unwritten planes, so a new row in the test table needs its
    // case here too.
    default: break;
    }
    frame.unmap();
    return frame;
}

// Each pair is {kr, kb}, the order in which expectedRgb receives them.
constexpr double kBt601[2] = {0.299, 0.114};
constexpr double kBt709[2] = {0.2126, 0.0722};
constexpr double kBt2020[2] = {0.2627, 0.0593};

} // namespace

TEST(VideoFramePicture, ReadsEveryLayoutWithTheFramesMatrixAndRange)
{
    using F = QVideoFrameFormat;
    // U and V differ in every sample, so swapped chroma shows, and they lie on both sides of 128.
    const Yuv samples[] = {{110, 150, 170}, {150, 100, 90}, {63, 102, 240}};
    struct Row {
        const char* name;
        F::PixelFormat layout;
        QSize size;
        F::ColorSpace space;
        F::ColorRange range;
        const double* weights; // the matrix the picture must be read with
        // Kept apart from the frame's own range because rows with an unknown range state the
        // expected fallback, video range.
        bool full;
    } rows[] = {
        {"4:2:0 planar, BT.709", F::Format_YUV420P, {64, 36}, F::ColorSpace_BT709, F::ColorRange_Video, kBt709, false},
        {"4:2:0 planar, BT.601", F::Format_YUV420P, {64, 36}, F::ColorSpace_BT601, F::ColorRange_Video, kBt601, false},
        {"4:2:0 planar, BT.2020", F::Format_YUV420P, {64, 36}, F::ColorSpace_BT2020, F::ColorRange_Video, kBt2020, false},
        {"4:2:0 planar, full range", F::Format_YUV420P, {64, 36}, F::ColorSpace_BT601, F::ColorRange_Full, kBt601, true},
        {"unnamed, 36 lines: BT.601", F::Format_YUV420P, {64, 36}, F::ColorSpace_Undefined, F::ColorRange_Unknown, kBt601, false},
        {"unnamed, 720 lines: BT.709", F::Format_YUV420P, {16, 720}, F::ColorSpace_Undefined, F::ColorRange_Unknown, kBt709, false},
        {"BT.601 named at 720 lines", F::Format_YUV420P, {16, 720}, F::ColorSpace_BT601, F::ColorRange_Video, kBt601, false},
        {"YV12: chroma planes swapped", F::Format_YV12, {64, 36}, F::ColorSpace_BT709, F::ColorRange_Video, kBt709, false},
        {"NV12", F::Format_NV12, {64, 36}, F::ColorSpace_BT709, F::ColorRange_Video, kBt709, false},
        {"NV21", F::Format_NV21, {64, 36}, F::ColorSpace_BT709, F::ColorRange_Full, kBt709, true},
        {"UYVY", F::Format_UYVY, {64, 36}, F::ColorSpace_BT709, F::ColorRange_Video, kBt709, false},
        {"YUYV", F::Format_YUYV, {64, 36}, F::ColorSpace_BT601, F::ColorRange_Video, kBt601, false},
    };
    for (const Row& row : rows) {
        for (const Yuv& s : samples) {
            SCOPED_TRACE(testing::Message() << row.name << " YUV " << s.y << "," << s.u << "," << s.v);
            VideoFramePicture picture;
            const QImage image = picture.convert(uniformFrame(row.layout, row.size, s, row.space, row.range));
            ASSERT_EQ(image.size(), row.size);
            const QColor want = expectedRgb(s, row.weights[0], row.weights[1], row.full);
            // The far corner catches a conversion that stops short of the last column or row.
            for (const QPoint at : {QPoint(0, 0), QPoint(row.size.width() / 2, row.size.height() / 2),
                                    QPoint(row.size.width() - 1, row.size.height() - 1)}) {
                const QColor got = image.pixelColor(at);
                const int off = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                                          std::abs(got.blue() - want.blue())});
                // Three levels leave room for rounding yet still expose a wrong matrix: red for
                // YUV 110,150,170 in video range is 185 by BT.709 and 176 by BT.601.
                EXPECT_LE(off, 3) << "at " << at.x() << "," << at.y() << ": " << got.name().toStdString() << ", want "
                                  << want.name().toStdString();
            }
        }
    }
}

TEST(VideoFramePicture, RgbFramesAndUnreadableFrames)
{
    VideoFramePicture picture;
    QVideoFrame rgb(QVideoFrameFormat(QSize(8, 4), QVideoFrameFormat::Format_RGBX8888));
    ASSERT_TRUE(rgb.map(QVideoFrame::WriteOnly));
    // The i + 3 bound keeps each four-byte write inside the mapping.
    for (int i = 0; i + 3 < rgb.mappedBytes(0); i += 4) {
        const uchar pixel[4] = {200, 40, 90, 255};
        memcpy(rgb.bits(0) + i, pixel, 4);
    }
    rgb.unmap();
    const QImage image = picture.convert(rgb);
    ASSERT_EQ(image.size(), QSize(8, 4));
    // Compared exactly, as no YUV matrix is involved; three different values reveal swapped
    // channels.
    EXPECT_EQ(image.pixelColor(3, 2), QColor(200, 40, 90));

    // The same converter has just succeeded, so this also shows that it doesn't hand back the
    // previous picture.
    EXPECT_TRUE(picture.convert(QVideoFrame()).isNull());
}

TEST(VideoFramePicture, QtToFfmpegNames)
{
    using F = QVideoFrameFormat;
    // Starts true so that the NV12 call must actively write false.
    bool swap = true;
    EXPECT_EQ(video_frame_av_format(F::Format_NV12, &swap), AV_PIX_FMT_NV12);
    EXPECT_FALSE(swap);
    // YV12 shares its FFmpeg format with YUV420P; only the swap flag tells that V comes before U.
    EXPECT_EQ(video_frame_av_format(F::Format_YV12, &swap), AV_PIX_FMT_YUV420P);
    EXPECT_TRUE(swap);
    // The flag pointer may be null when the caller doesn't need the plane order.
    EXPECT_EQ(video_frame_av_format(F::Format_YUV420P10, nullptr), AV_PIX_FMT_YUV420P10LE);
    EXPECT_EQ(video_frame_av_format(F::Format_P010, nullptr), AV_PIX_FMT_P010LE);
    for (F::PixelFormat qt : {F::Format_ARGB8888, F::Format_Jpeg, F::Format_IMC1, F::Format_Y8, F::Format_Invalid})
        EXPECT_EQ(video_frame_av_format(qt, nullptr), AV_PIX_FMT_NONE) << int(qt);
    EXPECT_EQ(video_frame_av_colorspace(F::ColorSpace_AdobeRgb), AVCOL_SPC_UNSPECIFIED);
    EXPECT_EQ(video_frame_av_colorspace(F::ColorSpace_BT2020), AVCOL_SPC_BT2020_NCL);
    // An unknown range stays unspecified here, although the conversion test expects such frames to
    // be read as video range.
    EXPECT_EQ(video_frame_av_range(F::ColorRange_Unknown), AVCOL_RANGE_UNSPECIFIED);
}
