// A short queue of decoded frames between a player's decoder and its
// presentation thread; the oldest frame goes when the queue is full.
#include "media/player/video_player_queue.h"

extern "C" {
#include <libavutil/frame.h>
}

PlayerFrameQueue::~PlayerFrameQueue()
{
    close();
}

bool PlayerFrameQueue::open()
{
    if (m_mutex == nullptr)
        m_mutex = sys_os_create_mutex();
    return m_mutex != nullptr;
}

void PlayerFrameQueue::close()
{
    for (AVFrame* f : m_frames)
        av_frame_free(&f);
    m_frames.clear();
    if (m_mutex != nullptr) {
        sys_os_destroy_sig_mutex(m_mutex);
        m_mutex = nullptr;
    }
}

void PlayerFrameQueue::push(AVFrame* frame)
{
    if (frame == nullptr)
        return;
    if (m_mutex == nullptr) {
        av_frame_free(&frame);
        return;
    }
    AVFrame* dropped = nullptr;
    sys_os_mutex_enter(m_mutex);
    if (static_cast<int>(m_frames.size()) >= MAX_FRAMES) {
        dropped = m_frames.front();
        m_frames.pop_front();
    }
    m_frames.push_back(frame);
    sys_os_mutex_leave(m_mutex);
    av_frame_free(&dropped);
}

AVFrame* PlayerFrameQueue::pop()
{
    if (m_mutex == nullptr)
        return nullptr;
    AVFrame* frame = nullptr;
    sys_os_mutex_enter(m_mutex);
    if (!m_frames.empty()) {
        frame = m_frames.front();
        m_frames.pop_front();
    }
    sys_os_mutex_leave(m_mutex);
    return frame;
}

int PlayerFrameQueue::size()
{
    if (m_mutex == nullptr)
        return 0;
    sys_os_mutex_enter(m_mutex);
    int n = static_cast<int>(m_frames.size());
    sys_os_mutex_leave(m_mutex);
    return n;
}
