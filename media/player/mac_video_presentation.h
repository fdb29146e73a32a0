// Latest-frame presentation slot: the video thread stores the newest frame scaled
// to the tile and converted to 32-bit RGB; the user interface thread takes it.
#pragma once

#include <QImage>
#include <QSize>

#include <mutex>

struct AVFrame;
struct SwsContext;

// MacVideoPresentation holds at most one image. The mutex guards the viewport and
// the image and is never held while scaling; the scaler belongs to the offering thread.
class MacVideoPresentation {
public:
    MacVideoPresentation() = default;
    ~MacVideoPresentation();
    MacVideoPresentation(const MacVideoPresentation&) = delete;
    MacVideoPresentation& operator=(const MacVideoPresentation&) = delete;

    // The tile's size; below 1 × 1 (the initial -1 × -1) nothing is presented.
    void setViewport(QSize size);
    QSize viewport();
    // Video thread: scales frame into the viewport (keeping the aspect ratio, never
    // enlarging) as QImage::Format_RGB32 and stores it. 1 when the slot was empty
    // before, 0 otherwise (nothing stored, or an untaken image replaced).
    int offer(const AVFrame& frame);
    // User interface thread: the image (null when none) and an empty slot.
    QImage take();
    // Frees the scaler and empties the slot; only while no thread offers.
    void reset();

    // Colour matrix (an SWS_CS_* value) used for a frame's colour space and height.
    static int colourMatrix(int av_colorspace, int height);

private:
    std::mutex m_mutex;
    QSize m_viewport{-1, -1};
    QImage m_image;
    SwsContext* m_pScaler = nullptr;
};
