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

// RecordWriter is owned by one player. push is called from the receive thread,
// drain and stop from any other; the sink runs on the writer thread only, one
// unit at a time, in the order the units were pushed.
class RecordWriter {
public:
    // Units and bytes the queue holds at most: past either, push refuses.
    static constexpr size_t QUEUE_UNITS_MAX = 2048;
    static constexpr size_t QUEUE_BYTES_MAX = 16u * 1024u * 1024u;

    // arrival_utc_ms: when the unit was pushed (UTC ms; 0 when the caller gave none).
    using Sink = std::function<void(bool video, uint8_t* data, int len, uint32_t rtp_timestamp, int64_t arrival_utc_ms)>;

    explicit RecordWriter(Sink sink) : m_sink(std::move(sink)) {}
    ~RecordWriter() { stop(); }
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Copies a unit into the queue (starting the thread on first use). false, with
    // nothing queued, when the queue is full or memory is short: the caller reports
    // that as a failed write, since nothing may be dropped silently.
    bool push(bool video, const uint8_t* data, int len, uint32_t rtp_timestamp, int64_t arrival_utc_ms = 0);
    // Waits until every unit pushed before the call has been through the sink.
    void drain();
    // Drains, then ends the thread (a later push starts it again).
    void stop();
    // Units waiting now, for checks.
    size_t queuedUnits();

private:
    struct Unit {
        bool video;
        uint32_t rtp_timestamp;
        int64_t arrival_utc_ms;
        std::vector<uint8_t> data;
    };
    void run();

    Sink m_sink;
    std::mutex m_mutex;
    std::condition_variable m_wake;    // a unit came, or the thread should end
    std::condition_variable m_drained; // the queue emptied with nothing in the sink
    std::deque<Unit> m_queue;
    size_t m_bytes = 0;
    bool m_writing = false; // a unit is in the sink
    bool m_ending = false;
    std::thread m_thread;
};
