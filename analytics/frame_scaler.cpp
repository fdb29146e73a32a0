/*
 * Scales decoded frames to RGB24 within a bound and lays the result out as network input. Both
 * scaling methods take one path: fitRgb starts it with an empty frame, fitRgbInto with the
 * caller's, whose buffer may be reused. The conversion context and its key stay in the scaler from
 * call to call, so a steady stream sets them up once. The letterbox functions do not scale; they
 * expect a picture already fitted to the same bounds and copy it to the top-left, leaving grey to
 * the right and below.
 */
#include "analytics/frame_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <iterator>

namespace VextoraAnalytics {

void AvFrameFree::operator()(AVFrame* frame) const
{
    // av_frame_free also drops the frame's buffer references, and the pointer it sets to null is
    // only this local copy.
    av_frame_free(&frame);
}

VideoFrameScaler::~VideoFrameScaler()
{
    // A scaler that was never used still has a null context, which sws_freeContext accepts.
    sws_freeContext(context_);
}

OwnedFrame VideoFrameScaler::fitRgb(const AVFrame& source, int maxWidth, int maxHeight, bool allowUpscale)
{
    OwnedFrame out;
    if (!fitRgbInto(source, maxWidth, maxHeight, allowUpscale, out))
        return nullptr;
    return out;
}

bool VideoFrameScaler::fitRgbInto(const AVFrame& source, int maxWidth, int maxHeight, bool allowUpscale,
                                  OwnedFrame& out)
{
    if (source.width <= 0 || source.height <= 0 || !source.data[0] || maxWidth <= 0 || maxHeight <= 0)
        return false;
    const auto format = static_cast<AVPixelFormat>(source.format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // Hardware frames hold surface handles instead of pixels in memory, so swscale cannot read
    // them.
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) || !sws_isSupportedInput(format))
        return false;
    // The smaller ratio wins, so both sides fit: 1280 x 720 into 640 x 640 gives min(0.5, 0.89) =
    // 0.5 and a picture of 640 x 360.
    double scale = std::min(double(maxWidth) / source.width, double(maxHeight) / source.height);
    if (!allowUpscale)
        scale = std::min(scale, 1.0);
    // The cast truncates, so a very thin source could lose a side: 4000 x 2 into 640 x 640 has
    // scale 0.16 and height 0.32, which the clamp raises from 0 to 1.
    const int width = std::clamp(static_cast<int>(scale * source.width), 1, maxWidth);
    const int height = std::clamp(static_cast<int>(scale * source.height), 1, maxHeight);
    if (av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0)
        return false;

    // A frame shared with someone else is never written into.
    const bool reusable = out && out->format == AV_PIX_FMT_RGB24 && out->width == width && out->height == height &&
                          out->buf[0] && av_frame_is_writable(out.get());
    if (!reusable) {
        out.reset(av_frame_alloc());
        if (!out)
            return false;
        out->format = AV_PIX_FMT_RGB24;
        out->width = width;
        out->height = height;
        if (av_frame_get_buffer(out.get(), 32) < 0) {
            out.reset();
            return false;
        }
    }
    // The key only decides whether contextsMade_ goes up; sws_getCachedContext makes its own
    // comparison and frees the old context when it has to make another.
    const int key[5] = {source.width, source.height, source.format, width, height};
    if (!context_ || !std::equal(std::begin(key), std::end(key), std::begin(key_))) {
        ++contextsMade_;
        std::copy(std::begin(key), std::end(key), std::begin(key_));
    }
    context_ = sws_getCachedContext(context_, source.width, source.height, format, width, height, AV_PIX_FMT_RGB24,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) {
        out.reset();
        return false;
    }
    const int rows = sws_scale(context_, source.data, source.linesize, 0, source.height, out->data, out->linesize);
    // Fewer rows than asked for means a partly written picture, so the frame is dropped rather
    // than handed on.
    if (rows != height) {
        out.reset();
        return false;
    }
    return true;
}

bool letterboxBgr(const AVFrame& rgb, int width, int height, std::vector<uint8_t>& input)
{
    if (width <= 0 || height <= 0)
        return false;
    // The grey is written before the picture is checked, so a refused picture leaves a fully grey
    // input of the right size.
    input.assign(size_t(width) * size_t(height) * 3, kLetterboxGrey);
    if (rgb.format != AV_PIX_FMT_RGB24 || !rgb.data[0] || rgb.width <= 0 || rgb.height <= 0 ||
        rgb.width > width || rgb.height > height || rgb.linesize[0] < rgb.width * 3)
        return false;
    for (int y = 0; y < rgb.height; ++y) {
        // Rows are read through the line size: a fitted row is padded to 32 bytes.
        const uint8_t* from = rgb.data[0] + ptrdiff_t(y) * rgb.linesize[0];
        // The target rows are packed at width x 3 bytes, unlike the source rows, so the two
        // pointers are worked out separately.
        uint8_t* to = input.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < rgb.width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return true;
}

bool letterboxPlanes(const AVFrame& rgb, int width, int height, std::vector<float>& planes, int greyFor[2])
{
    if (width <= 0 || height <= 0 || rgb.format != AV_PIX_FMT_RGB24 || !rgb.data[0] || rgb.width <= 0 ||
        rgb.height <= 0 || rgb.width > width || rgb.height > height || rgb.linesize[0] < rgb.width * 3)
        return false;
    const size_t plane = size_t(width) * size_t(height);
    // A picture of the same size covers exactly the pixels of the one before, so the grey around
    // it is still intact. After 640 x 480, a 640 x 360 picture would leave 120 old rows below it,
    // hence the refill. Keep planes and greyFor together: a greyFor used with another buffer would
    // vouch for grey that is not there.
    if (planes.size() != plane * 3 || greyFor[0] != rgb.width || greyFor[1] != rgb.height) {
        planes.assign(plane * 3, float(kLetterboxGrey));
        greyFor[0] = rgb.width;
        greyFor[1] = rgb.height;
    }
    // The three planes lie back to back, so blue starts at 0, green at plane and red at 2 x plane.
    float* blue = planes.data();
    float* green = blue + plane;
    float* red = green + plane;
    for (int y = 0; y < rgb.height; ++y) {
        // Rows are read through the line size: a fitted row is padded to 32 bytes.
        const uint8_t* from = rgb.data[0] + ptrdiff_t(y) * rgb.linesize[0];
        const size_t row = size_t(y) * size_t(width);
        for (int x = 0; x < rgb.width; ++x, from += 3) {
            red[row + size_t(x)] = from[0];
            green[row + size_t(x)] = from[1];
            blue[row + size_t(x)] = from[2];
        }
    }
    return true;
}

} // namespace VextoraAnalytics
