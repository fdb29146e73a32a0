// Qt video frames to RGB with the frame's colour matrix and range.
#include "ui/archive/video_frame_picture.h"

#include "media/codec/video_size.h"
#include "media/player/picture_buffer.h"

#include <QVideoFrame>

#include <memory>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

int video_frame_av_format(QVideoFrameFormat::PixelFormat format, bool* swap_chroma)
{
    // Written before the switch, so the caller's flag also becomes false for layouts that end as
    // AV_PIX_FMT_NONE.
    if (swap_chroma != nullptr)
        *swap_chroma = format == QVideoFrameFormat::Format_YV12;
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: return AV_PIX_FMT_YUV420P;
    case QVideoFrameFormat::Format_YUV422P: return AV_PIX_FMT_YUV422P;
    case QVideoFrameFormat::Format_YUV420P10: return AV_PIX_FMT_YUV420P10LE;
    case QVideoFrameFormat::Format_NV12: return AV_PIX_FMT_NV12;
    case QVideoFrameFormat::Format_NV21: return AV_PIX_FMT_NV21;
    case QVideoFrameFormat::Format_P010: return AV_PIX_FMT_P010LE;
    case QVideoFrameFormat::Format_P016: return AV_PIX_FMT_P016LE;
    case QVideoFrameFormat::Format_UYVY: return AV_PIX_FMT_UYVY422;
    case QVideoFrameFormat::Format_YUYV: return AV_PIX_FMT_YUYV422;
    default: return AV_PIX_FMT_NONE;
    }
}

int video_frame_av_colorspace(QVideoFrameFormat::ColorSpace space)
{
    switch (space) {
    case QVideoFrameFormat::ColorSpace_BT601: return AVCOL_SPC_SMPTE170M;
    case QVideoFrameFormat::ColorSpace_BT709: return AVCOL_SPC_BT709;
    case QVideoFrameFormat::ColorSpace_BT2020: return AVCOL_SPC_BT2020_NCL;
    default: return AVCOL_SPC_UNSPECIFIED;
    }
}

int video_frame_av_range(QVideoFrameFormat::ColorRange range)
{
    switch (range) {
    case QVideoFrameFormat::ColorRange_Full: return AVCOL_RANGE_JPEG;
    case QVideoFrameFormat::ColorRange_Video: return AVCOL_RANGE_MPEG;
    default: return AVCOL_RANGE_UNSPECIFIED;
    }
}

namespace {

// av_frame_free wants the address of a pointer and nulls it; here that is the local parameter,
// which is enough because unique_ptr drops its own copy afterwards.
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Copies the mapped planes into an aligned, padded picture: the scaler's vector
// code reads whole pixel groups, and a mapped buffer need not be padded for it.
// Null when a plane is missing or shorter than its lines.
std::unique_ptr<AVFrame, FrameFree> copy_planes(const QVideoFrame& mapped, AVPixelFormat format, bool swap_chroma)
{
    const int width = mapped.width();
    const int height = mapped.height();
    const int planes = av_pix_fmt_count_planes(format);
    if (planes < 1 || planes > 4 || mapped.planeCount() < planes)
        return nullptr;
    const uint8_t* src[4] = {};
    int src_linesize[4] = {};
    ptrdiff_t strides[4] = {};
    for (int i = 0; i < planes; ++i) {
        src[i] = mapped.bits(i);
        src_linesize[i] = mapped.bytesPerLine(i);
        strides[i] = src_linesize[i];
        if (src[i] == nullptr || src_linesize[i] <= 0)
            return nullptr;
    }
    // YV12 stores Y, V, U while YUV420P is read as Y, U, V. Exchanging the pointers together with
    // their strides puts the planes in order without moving any pixels.
    if (swap_chroma && planes == 3) {
        std::swap(src[1], src[2]);
        std::swap(src_linesize[1], src_linesize[2]);
        std::swap(strides[1], strides[2]);
    }
    // Each plane must hold its lines at the stride it gave, and each line the width.
    int min_linesize[4] = {};
    // For a 1920x1080 YUV420P frame with strides 1920, 960 and 960, the least line sizes are those
    // same numbers, and the planes need 1920 * 1080 = 2073600 bytes and twice 960 * 540 = 518400.
    size_t needed[4] = {};
    if (av_image_fill_linesizes(min_linesize, format, width) < 0 ||
        av_image_fill_plane_sizes(needed, format, height, strides) < 0)
        return nullptr;
    for (int i = 0; i < planes; ++i) {
        // The local arrays are already in swapped order, but mappedBytes() still counts planes as
        // the frame does. For swapped chroma 3 - i turns 1 into 2 and 2 into 1, so each size is
        // compared with the plane it belongs to.
        const int plane = swap_chroma && planes == 3 && i > 0 ? 3 - i : i;
        if (src_linesize[i] < min_linesize[i] || static_cast<size_t>(mapped.mappedBytes(plane)) < needed[i])
            return nullptr;
    }
    std::unique_ptr<AVFrame, FrameFree> copy(av_frame_alloc());
    if (copy == nullptr)
        return nullptr;
    copy->format = format;
    copy->width = width;
    copy->height = height;
    if (av_frame_get_buffer(copy.get(), PICTURE_LINE_ALIGN) < 0)
        return nullptr;
    // Works line by line with both strides, so the source and the aligned copy may pad their lines
    // differently.
    av_image_copy(copy->data, copy->linesize, src, src_linesize, format, width, height);
    return copy;
}

} // namespace

// Qt converts the layouts FFmpeg is not given here and the frames that cannot be mapped;
// everything else goes through a private copy and the scaler. A failure after mapping gives a null
// image and does not fall back to Qt, so callers must test for one.
QImage VideoFramePicture::convert(const QVideoFrame& frame)
{
    const QVideoFrameFormat surface = frame.surfaceFormat();
    bool swap_chroma = false;
    const auto format = static_cast<AVPixelFormat>(video_frame_av_format(surface.pixelFormat(), &swap_chroma));
    if (format == AV_PIX_FMT_NONE)
        return frame.toImage();
    // Checked before mapping and copying, so a refused size costs no picture allocation.
    if (!video_picture_size_ok(frame.width(), frame.height()))
        return QImage();
    QVideoFrame mapped(frame); // shares the buffer; map() is not const
    if (!mapped.map(QVideoFrame::ReadOnly))
        return frame.toImage(); // a GPU texture Qt can still read back
    // The copy owns its pixels, which is why the frame can be unmapped before the scaler runs, and
    // is unmapped on the failure path too.
    std::unique_ptr<AVFrame, FrameFree> copy = copy_planes(mapped, format, swap_chroma);
    mapped.unmap();
    if (copy == nullptr)
        return QImage();
    // av_image_copy moves pixels only. Without these two fields the scaler would not learn the
    // stream's matrix and range.
    copy->colorspace = static_cast<AVColorSpace>(video_frame_av_colorspace(surface.colorSpace()));
    copy->color_range = static_cast<AVColorRange>(video_frame_av_range(surface.colorRange()));
    QImage image = picture_rgb32_image(copy->width, copy->height);
    if (image.isNull())
        return QImage();
    uint8_t* pixels = const_cast<uint8_t*>(image.constBits()); // no detach: the block is ours alone
    if (!m_scaler.scale(*copy, copy->width, copy->height, pixels, static_cast<int>(image.bytesPerLine())))
        return QImage();
    return image;
}
