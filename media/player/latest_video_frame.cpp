// One-frame analysis tap: the decode thread offers, an analysis consumer takes.
#include "media/player/latest_video_frame.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace VextoraAnalytics {

// Passes the newest frame from the decode thread to a consumer through a single slot. An offer
// must pass the enabled, interval and usability checks before it is cloned into the slot, and the
// callback runs once the lock is gone. Taking empties the slot; switching on or off empties it too
// and restarts the interval.
int LatestVideoFrame::offer(const AVFrame& frame, uint64_t nowMicroseconds)
{
    if (!enabled.load(std::memory_order_acquire))
        return LATEST_FRAME_DISABLED;

    VideoSample previous; // released after the mutex
    std::function<void()> stored;
    {
        std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return LATEST_FRAME_BUSY; // never wait for a consumer
        // setEnabled may have run between the first check and the lock; without this second look a
        // frame could land in a tap just switched off.
        if (!enabled.load(std::memory_order_relaxed))
            return LATEST_FRAME_DISABLED;
        // The first comparison keeps the unsigned subtraction from wrapping: with a last time of
        // 1000 and an interval of 500, 900 and 1499 are refused and 1500 is accepted.
        if (lastAcceptedUs.has_value() &&
            !(nowMicroseconds > *lastAcceptedUs && nowMicroseconds - *lastAcceptedUs >= minIntervalUs))
            return LATEST_FRAME_TOO_SOON;
        if (frame.buf[0] == nullptr || frame.width <= 0 || frame.height <= 0)
            return LATEST_FRAME_UNUSABLE;
        AVFrame* clone = av_frame_clone(&frame);
        if (clone == nullptr)
            return LATEST_FRAME_UNUSABLE;
        previous = std::move(pending);
        pending = VideoSample(clone, nowMicroseconds);
        lastAcceptedUs = nowMicroseconds;
        stored = onStored;
    }
    const int result = previous.empty() ? LATEST_FRAME_STORED : LATEST_FRAME_REPLACED;
    previous = VideoSample();
    if (stored)
        stored();
    return result;
}

bool LatestVideoFrame::setEnabled(bool on)
{
    VideoSample dropped; // released after the mutex
    std::lock_guard<std::mutex> lock(mutex);
    if (enabled.load(std::memory_order_relaxed) == on)
        return false;
    enabled.store(on, std::memory_order_release);
    dropped = std::move(pending);
    lastAcceptedUs.reset();
    return true;
}

VideoSample LatestVideoFrame::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    VideoSample out = std::move(pending);
    return out;
}

} // namespace VextoraAnalytics
