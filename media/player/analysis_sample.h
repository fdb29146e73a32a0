// One decoded frame held for analysis: an owned AVFrame and the steady-clock time
// at which the player decoded it.
#pragma once

#include <cstdint>

struct AVFrame;

namespace VextoraAnalytics {

// Releases a frame with av_frame_free; null is ignored.
void FreeFrame(AVFrame* frame);

// VideoSample owns its frame: moving it moves the ownership and leaves the source
// empty; destroying it frees the frame.
struct VideoSample {
    AVFrame* frame = nullptr;
    uint64_t timestampUs = 0;  // steady-clock microseconds

    VideoSample() = default;
    // Takes ownership of frame.
    VideoSample(AVFrame* owned_frame, uint64_t timestamp_us) : frame(owned_frame), timestampUs(timestamp_us) {}
    ~VideoSample();
    VideoSample(VideoSample&& other) noexcept;
    VideoSample& operator=(VideoSample&& other) noexcept;
    VideoSample(const VideoSample&) = delete;
    VideoSample& operator=(const VideoSample&) = delete;

    bool empty() const { return frame == nullptr; }
    // Frees the frame and leaves the sample empty.
    void reset();
    // Gives up ownership: returns the frame and leaves the sample empty.
    AVFrame* release();
};

} // namespace VextoraAnalytics
