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
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class VideoSubWidget;

// A tile's new pictures as the paint tick sees them: the player announces one
// from its own thread, and the tick takes it on the interface thread.
class PictureArrival {
public:
    // take runs on the interface thread when the tick ends, once however many
    // pictures were announced meanwhile.
    explicit PictureArrival(std::function<void()> take) : m_take(std::move(take)) {}

private:
    friend class PictureArrivals;
    std::function<void()> m_take;
    bool m_queued = false; // under the arrivals' mutex
};

// New pictures of every tile, announced from the players' threads. Posting one
// event per picture would wake the interface thread for each; here only the first
// announcement after a tick posts one, which starts the tick, and the tick takes
// every picture announced meanwhile before it repaints.
class FramePaintTick;
class PictureArrivals {
public:
    // The process's arrivals (never destroyed: players may announce until they close).
    static PictureArrivals& instance();

    // Any thread.
    void announce(const std::shared_ptr<PictureArrival>& arrival);
    // Interface thread: runs the take of every tile that announced since the last
    // call; returns how many ran.
    int takeAll();

    // Kept for checks: announcements, and the events they posted to the interface thread.
    uint64_t announcements();
    uint64_t posts();

private:
    friend class FramePaintTick;
    // Interface thread: the tick announcements wake (nullptr when it goes).
    void setTick(FramePaintTick* tick, FramePaintTick* gone);

    std::mutex m_mutex;
    FramePaintTick* m_tick = nullptr; // posted to under m_mutex, so it cannot go meanwhile
    std::vector<std::shared_ptr<PictureArrival>> m_pending;
    bool m_posted = false;
    uint64_t m_announcements = 0;
    uint64_t m_posts = 0;
};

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
    // Pictures were announced (PictureArrivals): a tick runs, and takes them when it ends.
    // Called by name, queued from the players' threads.
    Q_INVOKABLE void picturesAnnounced();

    // Kept for checks: ticks that ended, surfaces repainted by them, and surfaces
    // waiting for the running tick.
    uint64_t ticks() const { return m_ticks; }
    uint64_t repaints() const { return m_repaints; }
    int waiting() const { return static_cast<int>(m_waiting.size()); }

private:
    explicit FramePaintTick(QObject* parent);
    ~FramePaintTick() override;
    void run();

    QTimer m_timer;
    std::vector<QPointer<VideoSubWidget>> m_waiting;
    uint64_t m_ticks = 0;
    uint64_t m_repaints = 0;
};
