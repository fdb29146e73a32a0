// Latest-frame presentation slot: scales and converts on the video thread so the
// user interface thread only paints.
#include "media/player/mac_video_presentation.h"

#include "media/codec/video_size.h"
#include "media/player/picture_buffer.h"

extern "C" {
#include <libavutil/frame.h>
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
    return picture_colour_matrix(av_colorspace, height);
}

int MacVideoPresentation::offer(const AVFrame& frame)
{
    QSize view = viewport();
    if (view.width() < 1 || view.height() < 1)
        return 0;
    if (!video_picture_size_ok(frame.width, frame.height) || frame.data[0] == nullptr ||
        frame.hw_frames_ctx != nullptr)
        return 0;

    QSize target = QSize(frame.width, frame.height).scaled(view, Qt::KeepAspectRatio);
    target = QSize(std::max(1, std::min(target.width(), frame.width)), std::max(1, std::min(target.height(), frame.height)));
    // The scaler writes whole pixel groups: the image's lines are aligned and padded.
    QImage image = picture_rgb32_image(target.width(), target.height());
    if (image.isNull())
        return 0;
    uint8_t* pixels = const_cast<uint8_t*>(image.constBits()); // no detach: the block is ours alone
    if (!picture_scale_rgb32(&m_pScaler, frame, target.width(), target.height(), pixels,
                             static_cast<int>(image.bytesPerLine())))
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
