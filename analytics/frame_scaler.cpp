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
    av_frame_free(&frame);
}

VideoFrameScaler::~VideoFrameScaler()
{
    sws_freeContext(context_);
}

OwnedFrame VideoFrameScaler::fitRgb(const AVFrame& source, int maxWidth, int maxHeight, bool allowUpscale)
{
    if (source.width <= 0 || source.height <= 0 || !source.data[0] || maxWidth <= 0 || maxHeight <= 0)
        return nullptr;
    const auto format = static_cast<AVPixelFormat>(source.format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) || !sws_isSupportedInput(format))
        return nullptr;
    double scale = std::min(double(maxWidth) / source.width, double(maxHeight) / source.height);
    if (!allowUpscale)
        scale = std::min(scale, 1.0);
    const int width = std::clamp(static_cast<int>(scale * source.width), 1, maxWidth);
    const int height = std::clamp(static_cast<int>(scale * source.height), 1, maxHeight);
    if (av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0)
        return nullptr;

    OwnedFrame out(av_frame_alloc());
    if (!out)
        return nullptr;
    out->format = AV_PIX_FMT_RGB24;
    out->width = width;
    out->height = height;
    if (av_frame_get_buffer(out.get(), 32) < 0)
        return nullptr;
    const int key[5] = {source.width, source.height, source.format, width, height};
    if (!context_ || !std::equal(std::begin(key), std::end(key), std::begin(key_))) {
        ++contextsMade_;
        std::copy(std::begin(key), std::end(key), std::begin(key_));
    }
    context_ = sws_getCachedContext(context_, source.width, source.height, format, width, height, AV_PIX_FMT_RGB24,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_)
        return nullptr;
    const int rows = sws_scale(context_, source.data, source.linesize, 0, source.height, out->data, out->linesize);
    if (rows != height)
        return nullptr;
    return out;
}

bool letterboxBgr(const AVFrame& rgb, int width, int height, std::vector<uint8_t>& input)
{
    if (width <= 0 || height <= 0)
        return false;
    input.assign(size_t(width) * size_t(height) * 3, kLetterboxGrey);
    if (rgb.format != AV_PIX_FMT_RGB24 || !rgb.data[0] || rgb.width <= 0 || rgb.height <= 0 ||
        rgb.width > width || rgb.height > height || rgb.linesize[0] < rgb.width * 3)
        return false;
    for (int y = 0; y < rgb.height; ++y) {
        // Rows are read through the line size: a fitted row is padded to 32 bytes.
        const uint8_t* from = rgb.data[0] + ptrdiff_t(y) * rgb.linesize[0];
        uint8_t* to = input.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < rgb.width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return true;
}

} // namespace VextoraAnalytics
