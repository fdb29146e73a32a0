// A short queue of decoded frames between a player's decoder and its
// presentation thread: arrival order, at most a fixed number of frames, the
// oldest dropped when a new one arrives at the limit.
#pragma once

#include "base/sys_os.h"

#include <deque>

struct AVFrame;

class PlayerFrameQueue {
public:
    static constexpr int MAX_FRAMES = 10;

    PlayerFrameQueue() = default;
    ~PlayerFrameQueue();
    PlayerFrameQueue(const PlayerFrameQueue&) = delete;
    PlayerFrameQueue& operator=(const PlayerFrameQueue&) = delete;

    // Creates the kit mutex; false when it cannot be made.
    bool open();
    // Frees every queued frame and the mutex.
    void close();
    bool isOpen() const { return m_mutex != nullptr; }

    // Takes ownership of frame; frees the oldest at the limit. A closed queue
    // frees the frame at once.
    void push(AVFrame* frame);
    // The oldest frame (the caller owns it), or null.
    AVFrame* pop();
    int size();

private:
    SYS_MUTEX m_mutex = nullptr;
    std::deque<AVFrame*> m_frames;
};
