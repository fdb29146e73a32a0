// One paint pass for the new pictures of all tiles: a wall of N tiles receives N
// pictures per frame period at scattered moments, and repainting at each one would
// run a paint pass and a window flush per tile per frame. A picture asks for a
// repaint here instead; the first request starts a short tick, the later ones join
// it, and when it ends every tile that asked repaints in the same pass.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <vector>

class VideoSubWidget;

class FramePaintTick : public QObject {
    Q_OBJECT

public:
    // How long a picture waits at most for the pictures of other tiles (about half
    // a display refresh).
    static constexpr int kTickMs = 8;

    // The user interface thread's tick, made on first use and owned by the
    // application object.
    static FramePaintTick& instance();

    // The surface repaints its new picture at the end of the running tick (one is
    // started when none runs). A surface asks once per tick however often it calls;
    // one deleted meanwhile is left out.
    void request(VideoSubWidget* surface);

    // Kept for checks: ticks that ended, surfaces repainted by them, and surfaces
    // waiting for the running tick.
    uint64_t ticks() const { return m_ticks; }
    uint64_t repaints() const { return m_repaints; }
    int waiting() const { return static_cast<int>(m_waiting.size()); }

private:
    explicit FramePaintTick(QObject* parent);
    void run();

    QTimer m_timer;
    std::vector<QPointer<VideoSubWidget>> m_waiting;
    uint64_t m_ticks = 0;
    uint64_t m_repaints = 0;
};
