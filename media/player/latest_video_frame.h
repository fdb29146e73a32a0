// One-frame analysis tap: keeps the newest decoded frame for an analysis consumer,
// at most one per minimum interval, without ever making the decoder wait.
#pragma once

#include "media/player/analysis_sample.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

struct AVFrame;

namespace VextoraAnalytics {

// Results of LatestVideoFrame::offer.
enum LatestFrameOffer {
    LATEST_FRAME_DISABLED = 0,
    LATEST_FRAME_BUSY = 1,       // the mutex was held; the frame is skipped
    LATEST_FRAME_TOO_SOON = 2,
    LATEST_FRAME_UNUSABLE = 3,   // no reference-counted data, no size, or clone failed
    LATEST_FRAME_STORED = 4,     // stored into an empty tap
    LATEST_FRAME_REPLACED = 5,   // stored over a sample nobody took
};

// LatestVideoFrame: the producer (decode thread) only tries the mutex; owners and
// consumers change the fields under it. `enabled` is also read without the mutex
// by the producer, so it is atomic.
struct LatestVideoFrame {
    std::mutex mutex;
    std::atomic<bool> enabled{false};
    VideoSample pending;                    // empty when no frame waits
    std::optional<uint64_t> lastAcceptedUs; // time of the last stored frame
    uint64_t minIntervalUs = 0;
    // Run by the producer after it stored a frame, outside the mutex, so a consumer
    // can hand the sample on at once instead of waiting to poll for it. Set and
    // cleared by the owner under the mutex; the producer runs the copy it took there.
    std::function<void()> onStored;

    LatestVideoFrame() = default;
    explicit LatestVideoFrame(uint64_t min_interval_us) : minIntervalUs(min_interval_us) {}
    LatestVideoFrame(const LatestVideoFrame&) = delete;
    LatestVideoFrame& operator=(const LatestVideoFrame&) = delete;

    // Producer side: stores a reference-counted clone of frame as the pending sample
    // when enabled and at least minIntervalUs after the last stored one. A LatestFrameOffer.
    int offer(const AVFrame& frame, uint64_t nowMicroseconds);

    // Owner side, under the mutex: when on differs from `enabled`, sets it, drops the
    // pending sample and forgets the last accepted time, so the next frame is taken at
    // once. Returns whether anything changed.
    bool setEnabled(bool on);
    // Consumer side, under the mutex: moves the pending sample out (empty when none).
    VideoSample take();
};

} // namespace VextoraAnalytics
