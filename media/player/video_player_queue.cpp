// A short queue of decoded frames between a player's decoder and its
// presentation or audio thread; the oldest frame goes when the queue is full.
#include "media/player/video_player_queue.h"

#include <chrono>

extern "C" {
#include <libavutil/frame.h>
}

// A capacity of zero or less becomes 1; with 0, push would call front() on an empty deque.
PlayerFrameQueue::PlayerFrameQueue(int capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

PlayerFrameQueue::~PlayerFrameQueue()
{
    close();
}

bool PlayerFrameQueue::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    return true;
}

void PlayerFrameQueue::close()
{
    std::deque<AVFrame*> frames;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
        // A frame popWait already handed out stays the consumer's to free, though idle() no longer
        // counts it.
        m_inHand = false;
        frames.swap(m_frames);
    }
    // Freed after the lock is released, so other threads don't wait for it.
    for (AVFrame* f : frames)
        av_frame_free(&f);
}

bool PlayerFrameQueue::isOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void PlayerFrameQueue::push(AVFrame* frame)
{
    if (frame == nullptr)
        return;
    // The refused or evicted frame, freed outside the lock; it stays null when there was room,
    // which av_frame_free accepts.
    AVFrame* dropped = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) {
            dropped = frame;
        } else {
            // With a capacity of 2 and A, B queued, pushing C drops A and leaves B, C.
            if (static_cast<int>(m_frames.size()) >= m_capacity) {
                dropped = m_frames.front();
                m_frames.pop_front();
            }
            m_frames.push_back(frame);
        }
    }
    m_arrived.notify_one();
    av_frame_free(&dropped);
}

AVFrame* PlayerFrameQueue::pop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frames.empty())
        return nullptr;
    AVFrame* frame = m_frames.front();
    m_frames.pop_front();
    return frame;
}

AVFrame* PlayerFrameQueue::popWait(int64_t wait_us)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only a wake() after this point ends the wait; an earlier one is not remembered.
    const uint64_t wakes = m_wakes;
    if (m_frames.empty() && wait_us > 0)
        m_arrived.wait_for(lock, std::chrono::microseconds(wait_us),
            [this, wakes] { return !m_frames.empty() || m_wakes != wakes; });
    if (m_frames.empty())
        return nullptr;
    AVFrame* frame = m_frames.front();
    m_frames.pop_front();
    // Set under the same lock as the removal, so idle() can't see the frame as neither queued nor
    // in hand.
    m_inHand = true;
    return frame;
}

void PlayerFrameQueue::done()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inHand = false;
}

bool PlayerFrameQueue::idle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.empty() && !m_inHand;
}

void PlayerFrameQueue::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A count needs no reset by the waiter, unlike a flag.
        m_wakes++;
    }
    m_arrived.notify_all();
}

int PlayerFrameQueue::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_frames.size());
}
