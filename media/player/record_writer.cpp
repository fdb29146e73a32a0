// The recorder's bounded write queue and its thread.
#include "media/player/record_writer.h"

#include <new>

bool RecordWriter::push(bool video, const uint8_t* data, int len, uint32_t rtp_timestamp, int64_t arrival_utc_ms)
{
    if (data == nullptr || len <= 0)
        return true; // nothing to write
    const size_t bytes = static_cast<size_t>(len);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.size() >= QUEUE_UNITS_MAX || m_bytes + bytes > QUEUE_BYTES_MAX)
            return false;
        try {
            if (!m_thread.joinable()) {
                m_ending = false;
                m_thread = std::thread(&RecordWriter::run, this);
            }
            m_queue.push_back(Unit{video, rtp_timestamp, arrival_utc_ms, std::vector<uint8_t>(data, data + bytes)});
        } catch (const std::exception&) {
            return false; // no thread or no memory: the caller fails the recording
        }
        m_bytes += bytes;
    }
    // Woken after the lock is let go, so the writer does not wake only to wait for it.
    m_wake.notify_one();
    return true;
}

void RecordWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_queue.empty()) {
            m_drained.notify_all();
            return; // ending, with everything written
        }
        Unit unit = std::move(m_queue.front());
        m_queue.pop_front();
        m_bytes -= unit.data.size();
        m_writing = true;
        lock.unlock();
        m_sink(unit.video, unit.data.data(), static_cast<int>(unit.data.size()), unit.rtp_timestamp, unit.arrival_utc_ms);
        lock.lock();
        m_writing = false;
        if (m_queue.empty())
            m_drained.notify_all();
    }
}

void RecordWriter::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_thread.joinable())
        return;
    m_drained.wait(lock, [this] { return (m_queue.empty() && !m_writing) || m_ending; });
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
