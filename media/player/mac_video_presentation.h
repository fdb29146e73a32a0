// Latest-frame presentation slot: the video thread stores the newest frame scaled
// to the tile and converted to 32-bit RGB; the user interface thread takes it.
// A frame is converted only when it is the one that will be taken: while an image
// waits untaken, newer frames are only kept by reference, the newest replacing the
// last, and take() converts the newest one. Destinations come from a small pool.
#pragma once

#include "media/player/picture_scaler.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <mutex>

struct AVFrame;
class PicturePool;

// MacVideoPresentation holds at most one image and one newer frame. m_mutex guards
// the viewport, the image and the frame and is never held while scaling; the
// scaler is guarded by m_scaleMutex, as the offering and the taking thread both
// convert.
class MacVideoPresentation {
public:
    MacVideoPresentation() = default;
    ~MacVideoPresentation();
    MacVideoPresentation(const MacVideoPresentation&) = delete;
    MacVideoPresentation& operator=(const MacVideoPresentation&) = delete;

    // The tile's size; below 1 × 1 (the initial -1 × -1) nothing is presented.
    void setViewport(QSize size);
    QSize viewport();
    // Video thread: when the slot is empty, scales frame into the viewport (keeping
    // the aspect ratio, never enlarging) as QImage::Format_RGB32 and stores it, and
    // returns 1; while an image waits, keeps a reference to frame in place of any
    // older one, for take() to convert, and returns 0 (also when nothing is stored).
    // newer_follows: the caller offers a newer frame at once (it is catching up), so
    // this one is only kept by reference like a frame behind a waiting image, and 0
    // is returned; the next offer converts the newer frame and signals.
    int offer(const AVFrame& frame, bool newer_follows = false);
    // User interface thread: the newest picture (converting the newest frame when
    // one came after the stored image; null when none) and an empty slot.
    QImage take();
    // Conversions done since construction (frames replaced unseen are not converted).
    uint64_t conversions();
    // Frees the scaler and empties the slot; only while no thread offers.
    void reset();

    // Colour matrix (an SWS_CS_* value) used for a frame's colour space and height.
    static int colourMatrix(int av_colorspace, int height);

private:
    QImage convert(const AVFrame& frame, QSize view);

    std::mutex m_mutex;
    QSize m_viewport{-1, -1};
    QImage m_image;
    AVFrame* m_pPending = nullptr; // newer than m_image, not converted
    uint64_t m_conversions = 0;
    std::mutex m_scaleMutex;
    PictureScaler m_scaler;
    std::shared_ptr<PicturePool> m_pool;
};
