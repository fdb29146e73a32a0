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
    PictureArrivals::instance().setTick(this, nullptr);
}

FramePaintTick::~FramePaintTick()
{
    PictureArrivals::instance().setTick(nullptr, this);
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

void FramePaintTick::picturesAnnounced()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void FramePaintTick::run()
{
    // The announced pictures join this pass; the tick their requests started is
    // this one.
    PictureArrivals::instance().takeAll();
    m_timer.stop();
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

PictureArrivals& PictureArrivals::instance()
{
    static PictureArrivals* s_arrivals = new PictureArrivals;
    return *s_arrivals;
}

void PictureArrivals::setTick(FramePaintTick* tick, FramePaintTick* gone)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (gone == nullptr || m_tick == gone)
        m_tick = tick;
    if (m_tick == nullptr)
        m_posted = false; // a post to the tick that went is lost: the next announcement posts again
}

void PictureArrivals::announce(const std::shared_ptr<PictureArrival>& arrival)
{
    if (!arrival)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_announcements++;
    if (!arrival->m_queued) {
        arrival->m_queued = true;
        m_pending.push_back(arrival);
    }
    // No tick yet (it is made on the interface thread): the next announcement tries again.
    if (m_posted || m_tick == nullptr)
        return;
    m_posted = true;
    m_posts++;
    // Called by name, Qt makes and frees the queued call itself. A functor posted from
    // here would be made on this thread and freed on the interface thread with only
    // Qt's own lock between, which ThreadSanitizer does not see.
    QMetaObject::invokeMethod(m_tick, "picturesAnnounced", Qt::QueuedConnection);
}

int PictureArrivals::takeAll()
{
    std::vector<std::shared_ptr<PictureArrival>> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending.swap(m_pending);
        for (const std::shared_ptr<PictureArrival>& arrival : pending)
            arrival->m_queued = false;
        m_posted = false;
    }
    for (const std::shared_ptr<PictureArrival>& arrival : pending)
        arrival->m_take();
    return static_cast<int>(pending.size());
}

uint64_t PictureArrivals::announcements()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_announcements;
}

uint64_t PictureArrivals::posts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_posts;
}
