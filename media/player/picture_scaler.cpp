// Kept scaler contexts and the two-step reduction of 4:2:0 pictures.
#include "media/player/picture_scaler.h"

#include "base/sys_log.h"
#include "media/codec/video_size.h"
#include "media/player/picture_area_rgb.h"
#include "media/player/picture_box.h"
#include "media/player/picture_buffer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Both formats have three separate 8-bit planes; other 4:2:0 layouts, such as NV12, answer false
// and take the Direct path.
bool yuv420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

SwsContext* make_context(int src_w, int src_h, AVPixelFormat src_fmt, int w, int h, AVPixelFormat fmt, int flags)
{
    return sws_getContext(src_w, src_h, src_fmt, w, h, fmt, flags, nullptr, nullptr, nullptr);
}

// full_range describes the YUV side; the RGB side is always full range. Brightness 0 with contrast
// and saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves the picture unadjusted.
bool set_colour(SwsContext* context, int matrix, int full_range)
{
    const int* coefficients = sws_getCoefficients(matrix);
    return sws_setColorspaceDetails(context, coefficients, full_range, coefficients, 1, 0, 1 << 16, 1 << 16) >= 0;
}

} // namespace

PictureScalePath picture_scale_path(int src_width, int src_height, int av_pix_fmt, int width, int height)
{
    // Near the source size the one-step conversion's finer chroma shows on sharp
    // colour edges; from a fifth smaller on, the two pictures match.
    bool reduced = width * 5 <= src_width * 4 && height * 5 <= src_height * 4;
    // For 1920 × 1080 to 1280 × 720, 6400 <= 7680 and 3600 <= 4320 hold and 921600 pixels suffice,
    // so the path is ReduceInYuv. A 320 × 180 target has 57600 pixels and goes Direct.
    bool large = static_cast<long long>(width) * height >= PICTURE_YUV_REDUCE_MIN_PIXELS;
    return yuv420(av_pix_fmt) && reduced && large ? PictureScalePath::ReduceInYuv : PictureScalePath::Direct;
}

PictureScaler::~PictureScaler()
{
    reset();
}

// Leaves the object ready for use: the cleared key makes the next prepare build everything again.
// The counter and the last-conversion values are kept.
void PictureScaler::reset()
{
    sws_freeContext(m_pDirect);
    sws_freeContext(m_pReduce);
    m_pDirect = nullptr;
    m_pReduce = nullptr;
    av_frame_free(&m_pReduced);
    av_frame_free(&m_pBoxed);
    m_pArea.reset();
    m_key = Key{};
}

// Brings the contexts and pictures in line with key, or returns false. m_key is stored only once
// everything is built, so a failed attempt is never taken for a match and the next frame tries
// again.
bool PictureScaler::prepare(const Key& key)
{
    if (key == m_key && (m_pDirect != nullptr || m_pArea))
        return true;
    reset();
    const auto source = static_cast<AVPixelFormat>(key.format);
    // The contexts start from the box step's picture when there is one.
    const int src_width = key.src_width / key.box;
    const int src_height = key.src_height / key.box;
    if (key.box > 1) {
        m_pBoxed = av_frame_alloc();
        if (m_pBoxed == nullptr)
            return false;
        // Format and size must be set before av_frame_get_buffer, which works out the planes from
        // them.
        m_pBoxed->format = key.format;
        m_pBoxed->width = src_width;
        m_pBoxed->height = src_height;
        if (av_frame_get_buffer(m_pBoxed, PICTURE_LINE_ALIGN) < 0) {
            reset();
            return false;
        }
    }
    // Reducing for a tile averages the source pixels each destination pixel covers:
    // no aliasing, at about half the cost of bilinear.
    const int filter = key.width < src_width || key.height < src_height ? SWS_AREA : SWS_BILINEAR;
    if (key.path == PictureScalePath::ReduceInYuv)
        m_pArea = PictureAreaRgb::plan(src_width, src_height, key.format, key.width, key.height, key.matrix,
                                       key.full_range != 0);
    // A null plan is no failure: the code below then builds the two libswscale contexts for the
    // same path. The counter goes up once per successful set-up, whether that made a plan, one
    // context or two.
    if (m_pArea) {
        m_key = key;
        m_contextsMade++;
        return true;
    }
    if (key.path == PictureScalePath::ReduceInYuv) {
        m_pReduced = av_frame_alloc();
        if (m_pReduced == nullptr)
            return false;
        m_pReduced->format = key.format;
        m_pReduced->width = key.width;
        m_pReduced->height = key.height;
        // Padded and aligned for the vector code of both passes.
        if (av_frame_get_buffer(m_pReduced, PICTURE_LINE_ALIGN) < 0) {
            reset();
            return false;
        }
        m_pReduce = make_context(src_width, src_height, source, key.width, key.height, source, filter);
        // Input and output have the same size here, so this pass only converts colours.
        m_pDirect = make_context(key.width, key.height, source, key.width, key.height, AV_PIX_FMT_BGRA, SWS_POINT);
    } else {
        m_pDirect = make_context(src_width, src_height, source, key.width, key.height, AV_PIX_FMT_BGRA, filter);
    }
    // Only the context that writes RGB needs the matrix and range; m_pReduce stays within one YUV
    // format. A half-built set is dropped as a whole.
    if (m_pDirect == nullptr || (key.path == PictureScalePath::ReduceInYuv && m_pReduce == nullptr) ||
        !set_colour(m_pDirect, key.matrix, key.full_range)) {
        log_ios_print(LL_ERROR, "picture scaler: no context for %dx%d to %dx%d\r\n", key.src_width, key.src_height,
                      key.width, key.height);
        reset();
        return false;
    }
    m_key = key;

    m_contextsMade++;
    return true;
}

// Refuses unusable arguments before touching any kept state, then describes the conversion in a
// Key, lets prepare match it, and runs the optional box step followed by the one-pass plan, the
// single context or the pair.
int PictureScaler::scale(const AVFrame& frame, int width, int height, uint8_t* dst, int stride)
{
    if (dst == nullptr || frame.data[0] == nullptr || frame.hw_frames_ctx != nullptr)
        return 0;
    if (!video_picture_size_ok(frame.width, frame.height) || !video_picture_size_ok(width, height))
        return 0;
    if (stride < picture_rgb32_stride(width) || stride % PICTURE_LINE_ALIGN != 0 ||
        reinterpret_cast<uintptr_t>(dst) % PICTURE_LINE_ALIGN != 0)
        return 0;
    if (sws_isSupportedInput(static_cast<AVPixelFormat>(frame.format)) <= 0)
        return 0;
    Key key;
    key.src_width = frame.width;
    key.src_height = frame.height;
    key.format = frame.format;
    key.width = width;
    key.height = height;
    // Matrix and range are read from the decoded frame and kept in the key, so the later steps do
    // not depend on colour fields in the intermediate pictures.
    key.matrix = picture_colour_matrix(frame.colorspace, frame.height);
    key.full_range = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    key.box = picture_box_factor(frame.width, frame.height, frame.format, width, height);
    // The box factor has to be known first, since the path is judged on the boxed size. With a
    // factor of 4, 1920 × 1080 becomes 480 × 270; for a target of that size nothing is left to
    // reduce and the path is Direct.
    key.path = picture_scale_path(frame.width / key.box, frame.height / key.box, frame.format, width, height);
    if (!prepare(key))
        return 0;
    // Recorded before the conversion runs, so these values also describe an attempt that then
    // returns 0. If prepare fails, they keep their former values.
    m_lastPath = key.path;
    m_lastBoxFactor = key.box;
    m_lastOnePass = m_pArea != nullptr;
    const AVFrame* source = &frame;
    if (key.box > 1) {
        if (!picture_box_reduce(frame, key.box, m_pBoxed))
            return 0;
        // From here on the sizes must come from source, not frame: the contexts were made for the
        // boxed picture.
        source = m_pBoxed;
    }
    if (m_pArea)
        return m_pArea->convert(*source, dst, stride);
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (key.path == PictureScalePath::Direct)
        return sws_scale(m_pDirect, source->data, source->linesize, 0, source->height, planes, strides) == height ? 1
                                                                                                             : 0;
    if (sws_scale(m_pReduce, source->data, source->linesize, 0, source->height, m_pReduced->data,
                  m_pReduced->linesize) != height)
        return 0;
    // The second pass reads height lines, not the source's count, as m_pReduced already has the
    // target's size.
    return sws_scale(m_pDirect, m_pReduced->data, m_pReduced->linesize, 0, height, planes, strides) == height ? 1 : 0;
}
