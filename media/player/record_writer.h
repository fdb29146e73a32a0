// The recorder's writer thread: what a player receives while it records is copied
// into a bounded queue on the receive thread and written to the file on this
// thread, so file writes (and a slow disk) never hold up receiving and decoding.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// When the writer thread is woken: units wait in the queue until one of these
// holds, so a plain recording costs a wake per batch instead of one per unit.
struct RecordWriterPacing {
    size_t batchUnits = 32;             // this many units wait
    size_t batchBytes = 1024u * 1024u;  // or this many bytes
    int64_t batchAgeMs = 200;           // or the oldest waiting unit is this old on the writer's clock
    int64_t idleWriteMs = 500;          // the thread's own wait for a stream gone quiet (0: none)
};

// Why the writer thread woke, as handed to the wake observer.
enum class RecordWake {
    Units,   // batchUnits or batchBytes reached
    Age,     // the oldest waiting unit reached batchAgeMs
    Key,     // a key picture came: what a new file starts with is written at once
    Idle,    // nothing more came for idleWriteMs
    Drain,   // drain asked for what was pushed
    Stop,    // the thread ends
};

// RecordWriter is owned by one player. push is called from the receive thread,
// drain and stop from any other; the sink runs on the writer thread only, one
// unit at a time, in the order the units were pushed.
class RecordWriter {
public:
    // Units and bytes the queue holds at most: past either, push refuses.
    static constexpr size_t QUEUE_UNITS_MAX = 2048;
    static constexpr size_t QUEUE_BYTES_MAX = 16u * 1024u * 1024u;

    // arrival_utc_ms: when the unit was pushed (UTC ms; 0 when the caller gave none);
    // arrival_clock_ms: the caller's media clock then, passed through as given.
    using Sink = std::function<void(bool video, uint8_t* data, int len, uint32_t rtp_timestamp,
                                    int64_t arrival_utc_ms, uint32_t arrival_clock_ms)>;
    // Milliseconds on the recorder's clock (any origin).
    using Clock = std::function<int64_t()>;
    // After each wake's batch went through the sink: why it woke and how many
    // units it wrote (0 when a drain or stop found nothing waiting).
    using WakeObserver = std::function<void(RecordWake reason, size_t units)>;

    explicit RecordWriter(Sink sink, RecordWriterPacing pacing = {}, Clock clock = {});
    ~RecordWriter() { stop(); }
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Copies a unit into the queue (starting the thread on first use). false, with
    // nothing queued, when the queue is full or memory is short: the caller reports
    // that as a failed write, since nothing may be dropped silently.
    // key: a key picture, which wakes the thread at once. The clock is read only
    // when arrival_utc_ms is 0.
    bool push(bool video, const uint8_t* data, int len, uint32_t rtp_timestamp, int64_t arrival_utc_ms = 0,
              bool key = false, uint32_t arrival_clock_ms = 0);
    // Waits until every unit pushed before the call has been through the sink.
    void drain();
    // Drains, then ends the thread (a later push starts it again).
    void stop();
    // Units waiting now, for checks.
    size_t queuedUnits();
    // Called on the writer thread after every wake; set before the first push.
    void setWakeObserver(WakeObserver observer) { m_observer = std::move(observer); }

private:
    struct Unit {
        bool video;
        uint32_t rtp_timestamp;
        int64_t arrival_utc_ms;
        uint32_t arrival_clock_ms;
        std::vector<uint8_t> data;
    };
    void run();
    // Under m_mutex: the reason the waiting units are due now, if any.
    bool dueNow(RecordWake* reason) const;

    Sink m_sink;
    RecordWriterPacing m_pacing;
    Clock m_clock;
    WakeObserver m_observer;
    std::mutex m_mutex;
    std::condition_variable m_wake;    // a batch is due, or the thread should end
    std::condition_variable m_drained; // the queue emptied with nothing in the sink
    std::deque<Unit> m_queue;
    size_t m_bytes = 0;
    int64_t m_oldestMs = 0;   // when the oldest waiting unit was pushed
    bool m_keyWaiting = false; // a key picture waits
    bool m_ageDue = false;     // a push found the oldest waiting unit old enough
    int m_drainsWaiting = 0;   // drain calls waiting for the queue to empty
    bool m_writing = false;    // a batch is in the sink
    bool m_ending = false;
    std::thread m_thread;
};
