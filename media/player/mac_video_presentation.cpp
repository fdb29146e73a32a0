// Latest-frame presentation slot: scales and converts on the video thread so the
// user interface thread only paints, unless frames came faster than it takes them.
#include "media/player/mac_video_presentation.h"

#include "media/codec/video_size.h"
#include "media/player/picture_buffer.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <utility>

namespace {

// The stored image, the one being painted and the one being written.
constexpr int POOL_BLOCKS = 3;

bool frame_presentable(const AVFrame& frame)
{
    return video_picture_size_ok(frame.width, frame.height) && frame.data[0] != nullptr &&
           frame.hw_frames_ctx == nullptr;
}

} // namespace

MacVideoPresentation::~MacVideoPresentation()
{
    av_frame_free(&m_pPending);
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

QImage MacVideoPresentation::convert(const AVFrame& frame, QSize view)
{
    if (view.width() < 1 || view.height() < 1 || !frame_presentable(frame))
        return QImage();
    QSize target = QSize(frame.width, frame.height).scaled(view, Qt::KeepAspectRatio);
    target = QSize(std::max(1, std::min(target.width(), frame.width)), std::max(1, std::min(target.height(), frame.height)));
    std::lock_guard<std::mutex> lock(m_scaleMutex);
    if (!m_pool)
        m_pool = picture_pool_create(POOL_BLOCKS);
    // The scaler writes whole pixel groups: the image's lines are aligned and padded.
    QImage image = picture_pool_image(m_pool, target.width(), target.height());
    if (image.isNull())
        return QImage();
    uint8_t* pixels = const_cast<uint8_t*>(image.constBits()); // no detach: the block is ours alone
    if (!m_scaler.scale(frame, target.width(), target.height(), pixels, static_cast<int>(image.bytesPerLine())))
        return QImage();
    return image;
}

int MacVideoPresentation::offer(const AVFrame& frame, bool newer_follows)
{
    QSize view;
    AVFrame* replaced = nullptr;
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        view = m_viewport;
        if (view.width() < 1 || view.height() < 1 || !frame_presentable(frame))
            return 0;
        if (!m_image.isNull() || newer_follows) {
            // The waiting image is not taken yet (or this frame is about to be
            // replaced): keep this frame for take() and drop the older one unconverted.
            AVFrame* ref = av_frame_clone(&frame);
            if (ref == nullptr)
                return 0;
            replaced = m_pPending;
            m_pPending = ref;
            kept = true;
        }
    }
    if (kept) {
        av_frame_free(&replaced);
        return 0;
    }
    QImage image = convert(frame, view);
    if (image.isNull())
        return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    bool was_empty = m_image.isNull();
    m_image.swap(image);
    AVFrame* older = m_pPending; // a frame kept meanwhile is older than this one
    m_pPending = nullptr;
    m_conversions++;
    lock.unlock();
    av_frame_free(&older);
    return was_empty ? 1 : 0; // the replaced image goes with `image`, outside the lock
}

QImage MacVideoPresentation::take()
{
    QImage out;
    AVFrame* pending = nullptr;
    QSize view;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        out.swap(m_image);
        pending = m_pPending;
        m_pPending = nullptr;
        view = m_viewport;
    }
    if (pending != nullptr) {
        QImage newer = convert(*pending, view);
        av_frame_free(&pending);
        if (!newer.isNull()) {
            out.swap(newer);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_conversions++;
        }
    }
    return out;
}

uint64_t MacVideoPresentation::conversions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_conversions;
}

void MacVideoPresentation::reset()
{
    {
        std::lock_guard<std::mutex> scale_lock(m_scaleMutex);
        m_scaler.reset(); // no thread offers now
    }
    QImage old;
    AVFrame* pending = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old.swap(m_image);
        pending = m_pPending;
        m_pPending = nullptr;
    }
    av_frame_free(&pending);
}
