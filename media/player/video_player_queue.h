// A short queue of decoded frames between a player's decoder and its
// presentation or audio thread: arrival order, at most a fixed number of
// frames, the oldest dropped when a new one arrives at the limit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct AVFrame;

// The consumer may wait for a frame (popWait) instead of polling; push wakes it.
class PlayerFrameQueue {
public:
    // The audio queue's limit (and the default).
    static constexpr int MAX_FRAMES = 10;
    // The live video queue's limit: a decoded 1080p picture holds about 3 MB of
    // the decoder's pool, which keeps as many as were ever queued at once, and a
    // live tile shows the newest picture, so a frame two behind the newest is
    // stale and dropped rather than paced out late. Two frames absorb 80 ms of
    // presentation lag at 25 frames per second; a third held about 3 MB more per
    // 1080p tile (a 16-tile wall's peak 345 MB against 310 MB).
    static constexpr int LIVE_VIDEO_FRAMES = 2;

    explicit PlayerFrameQueue(int capacity = MAX_FRAMES);
    ~PlayerFrameQueue();
    PlayerFrameQueue(const PlayerFrameQueue&) = delete;
    PlayerFrameQueue& operator=(const PlayerFrameQueue&) = delete;

    // Opens the queue for frames; always true (kept for the callers' checks).
    bool open();
    // Frees every queued frame; pushes free their frame until the next open.
    void close();
    bool isOpen();

    // Takes ownership of frame; frees the oldest at the limit. A closed queue
    // frees the frame at once.
    void push(AVFrame* frame);
    // The oldest frame (the caller owns it), or null; it is not counted as in
    // the consumer's hands (frames dropped unseen).
    AVFrame* pop();
    // As pop, waiting up to wait_us for a frame when none is queued or until wake().
    // A frame taken this way is the consumer's until it calls done().
    AVFrame* popWait(int64_t wait_us);
    // The consumer finished with the frame popWait gave it.
    void done();
    // No frame queued and none in the consumer's hands: a frame handled now by
    // the producer itself comes after every earlier one.
    bool idle();
    // Ends a popWait now (the consumer has something else to look at).
    void wake();
    int size();
    int capacity() const { return m_capacity; }

private:
    const int m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    bool m_open = false;
    bool m_inHand = false;
    uint64_t m_wakes = 0;
    std::deque<AVFrame*> m_frames;
};
