// The recorder's bounded write queue and its thread.
#include "media/player/record_writer.h"

#include <chrono>
#include <new>

namespace {

int64_t steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RecordWriter::RecordWriter(Sink sink, RecordWriterPacing pacing, Clock clock)
    : m_sink(std::move(sink)), m_pacing(pacing), m_clock(clock ? std::move(clock) : Clock(steady_ms))
{
}

bool RecordWriter::dueNow(RecordWake* reason) const
{
    if (m_ending) {
        *reason = RecordWake::Stop;
        return true;
    }
    if (m_queue.empty())
        return false;
    if (m_drainsWaiting > 0)
        *reason = RecordWake::Drain;
    else if (m_keyWaiting)
        *reason = RecordWake::Key;
    else if (m_queue.size() >= m_pacing.batchUnits || m_bytes >= m_pacing.batchBytes)
        *reason = RecordWake::Units;
    else if (m_ageDue)
        *reason = RecordWake::Age;
    else
        return false;
    return true;
}

bool RecordWriter::push(bool video, const uint8_t* data, int len, uint32_t rtp_timestamp, int64_t arrival_utc_ms,
                        bool key, uint32_t arrival_clock_ms)
{
    if (data == nullptr || len <= 0)
        return true; // nothing to write
    const size_t bytes = static_cast<size_t>(len);
    const int64_t now = arrival_utc_ms != 0 ? arrival_utc_ms : m_clock();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.size() >= QUEUE_UNITS_MAX || m_bytes + bytes > QUEUE_BYTES_MAX)
            return false;
        RecordWake reason;
        const bool dueBefore = dueNow(&reason);
        try {
            if (!m_thread.joinable()) {
                m_ending = false;
                m_thread = std::thread(&RecordWriter::run, this);
            }
            m_queue.push_back(Unit{video, rtp_timestamp, arrival_utc_ms, arrival_clock_ms,
                                   std::vector<uint8_t>(data, data + bytes)});
        } catch (const std::exception&) {
            return false; // no thread or no memory: the caller fails the recording
        }
        m_bytes += bytes;
        if (m_queue.size() == 1)
            m_oldestMs = now;
        if (key)
            m_keyWaiting = true;
        // The age is judged here, on the recorder's clock; the thread itself only
        // times its wait for a stream gone quiet.
        if (now - m_oldestMs >= m_pacing.batchAgeMs)
            m_ageDue = true;
        wake = !dueBefore && dueNow(&reason);
    }
    // Once per batch, when it became due; after the lock is let go, so the writer
    // does not wake only to wait for it.
    if (wake)
        m_wake.notify_one();
    return true;
}

void RecordWriter::run()
{
    std::deque<Unit> batch;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        RecordWake reason = RecordWake::Stop;
        while (!dueNow(&reason)) {
            if (m_queue.empty() || m_pacing.idleWriteMs <= 0) {
                m_wake.wait(lock);
            } else if (m_wake.wait_for(lock, std::chrono::milliseconds(m_pacing.idleWriteMs)) ==
                           std::cv_status::timeout &&
                       !m_queue.empty() && !dueNow(&reason)) {
                reason = RecordWake::Idle;
                break;
            }
        }
        // Everything waiting goes in one batch; the queue is free for the pushing
        // side while the batch is written.
        batch.swap(m_queue);
        m_bytes = 0;
        m_keyWaiting = false;
        m_ageDue = false;
        m_writing = true;
        lock.unlock();
        for (Unit& unit : batch)
            m_sink(unit.video, unit.data.data(), static_cast<int>(unit.data.size()), unit.rtp_timestamp,
                   unit.arrival_utc_ms, unit.arrival_clock_ms);
        const size_t written = batch.size();
        batch.clear();
        if (m_observer)
            m_observer(reason, written);
        lock.lock();
        m_writing = false;
        if (m_queue.empty()) {
            m_drained.notify_all();
            if (m_ending)
                return; // ending, with everything written
        }
    }
}

void RecordWriter::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_thread.joinable())
        return;
    m_drainsWaiting++;
    if (!m_queue.empty())
        m_wake.notify_one();
    m_drained.wait(lock, [this] { return (m_queue.empty() && !m_writing) || m_ending; });
    m_drainsWaiting--;
}

void RecordWriter::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_ending = true;
        m_wake.notify_one();
    }
    m_thread.join(); // the thread writes what is queued first
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread = std::thread();
}

size_t RecordWriter::queuedUnits()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}
