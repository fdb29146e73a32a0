// Latest-frame presentation slot: scales and converts on the video thread so the
// user interface thread only paints.
#include "media/player/mac_video_presentation.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <utility>

MacVideoPresentation::~MacVideoPresentation()
{
    sws_freeContext(m_pScaler);
}

void MacVideoPresentation::setViewport(QSize size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_viewport = size;
}

QSize MacVideoPresentation::viewport()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_viewport;
}

int MacVideoPresentation::colourMatrix(int av_colorspace, int height)
{
    switch (av_colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

int MacVideoPresentation::offer(const AVFrame& frame)
{
    QSize view = viewport();
    if (view.width() < 1 || view.height() < 1)
        return 0;
    if (frame.width < 1 || frame.height < 1 || frame.data[0] == nullptr || frame.hw_frames_ctx != nullptr)
        return 0;

    QSize target = QSize(frame.width, frame.height).scaled(view, Qt::KeepAspectRatio);
    target = QSize(std::max(1, std::min(target.width(), frame.width)), std::max(1, std::min(target.height(), frame.height)));
    enum AVPixelFormat format = static_cast<enum AVPixelFormat>(frame.format);
    if (av_image_check_size(static_cast<unsigned>(target.width()), static_cast<unsigned>(target.height()), 0, nullptr) < 0)
        return 0;
    if (sws_isSupportedInput(format) <= 0)
        return 0;

    m_pScaler = sws_getCachedContext(m_pScaler, frame.width, frame.height, format, target.width(), target.height(),
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_pScaler == nullptr)
        return 0;

    const int* coefficients = sws_getCoefficients(colourMatrix(frame.colorspace, frame.height));
    int full_range_in = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (sws_setColorspaceDetails(m_pScaler, coefficients, full_range_in, coefficients, 1, 0, 1 << 16, 1 << 16) < 0)
        return 0;

    QImage image(target, QImage::Format_RGB32);
    if (image.isNull())
        return 0;
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dst_stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    int lines = sws_scale(m_pScaler, frame.data, frame.linesize, 0, frame.height, dst, dst_stride);
    if (lines != target.height())
        return 0;

    std::unique_lock<std::mutex> lock(m_mutex);
    bool was_empty = m_image.isNull();
    m_image.swap(image);
    lock.unlock();
    return was_empty ? 1 : 0; // the replaced image goes with `image`, outside the lock
}

QImage MacVideoPresentation::take()
{
    QImage out;
    std::lock_guard<std::mutex> lock(m_mutex);
    out.swap(m_image);
    return out;
}

void MacVideoPresentation::reset()
{
    sws_freeContext(m_pScaler); // only the offering thread uses it, and it has stopped
    m_pScaler = nullptr;
    QImage old;
    std::lock_guard<std::mutex> lock(m_mutex);
    old.swap(m_image);
}
