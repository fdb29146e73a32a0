// Gathers the tiles' new pictures into one paint pass per short tick.
#include "ui/tile/frame_paint_tick.h"

#include "ui/tile/video_sub_widget.h"

#include <QCoreApplication>

#include <algorithm>

FramePaintTick::FramePaintTick(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &FramePaintTick::run);
}

FramePaintTick& FramePaintTick::instance()
{
    // Re-made when a new application object replaced the one that owned it.
    static QPointer<FramePaintTick> s_tick;
    if (s_tick.isNull())
        s_tick = new FramePaintTick(QCoreApplication::instance());
    return *s_tick;
}

void FramePaintTick::request(VideoSubWidget* surface)
{
    if (surface == nullptr)
        return;
    const bool asked = std::any_of(m_waiting.begin(), m_waiting.end(),
        [surface](const QPointer<VideoSubWidget>& waiting) { return waiting.data() == surface; });
    if (!asked)
        m_waiting.emplace_back(surface);
    if (!m_timer.isActive())
        m_timer.start();
}

void FramePaintTick::run()
{
    std::vector<QPointer<VideoSubWidget>> waiting;
    waiting.swap(m_waiting);
    m_ticks++;
    for (const QPointer<VideoSubWidget>& surface : waiting) {
        if (surface.isNull())
            continue;
        surface->repaintNewFrame();
        m_repaints++;
    }
}
