// Detector and tracker driven together, one analysed frame at a time: the frame is
// fitted and letterboxed to the network input, inferred, decoded, measured for
// clothing and handed to the tracker. Its buffers are kept between frames.
#pragma once

#include "analytics/detection_tracker.h"
#include "analytics/frame_scaler.h"
#include "analytics/yolox_options.h"
#include "analytics/yolox_runner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct AVFrame;

namespace VextoraAnalytics {

class YoloXTracking {
public:
    // Takes ownership; classIds (the classes counted, empty for all) are sorted.
    YoloXTracking(YoloXOptions options, std::unique_ptr<YoloXRunner> runner,
                  std::unique_ptr<DetectionTracker> tracker, std::vector<uint32_t> classIds);
    ~YoloXTracking();
    YoloXTracking(const YoloXTracking&) = delete;
    YoloXTracking& operator=(const YoloXTracking&) = delete;

    // The tracks confirmed in this frame (possibly none); nothing when the frame
    // cannot be analysed. detectionsOut, when given, receives the frame's detections.
    std::optional<std::vector<TrackedDetection>> observe(const AVFrame& frame, uint64_t timestamp,
                                                         std::vector<ObjectDetection>* detectionsOut);

    const YoloXOptions& options() const { return options_; }
    const std::vector<uint32_t>& classIds() const { return classIds_; }
    // Both parts are there: a detector without its runner or tracker cannot run.
    bool complete() const { return runner_ != nullptr && tracker_ != nullptr; }
    // Forgets every track (a new stream, a gap or another picture size).
    void resetTracker()
    {
        if (tracker_)
            tracker_->reset();
    }

private:
    YoloXOptions options_;
    std::unique_ptr<YoloXRunner> runner_;
    std::unique_ptr<DetectionTracker> tracker_;
    std::vector<uint32_t> classIds_;
    // Kept from frame to frame: the fitted picture, the network's planar input (its
    // grey border written once per picture size) and the head.
    std::unique_ptr<VideoFrameScaler> scaler_;
    OwnedFrame fitted_;
    std::vector<float> planes_;
    int planesGreyFor_[2] = {0, 0};
    std::vector<float> head_;
};

} // namespace VextoraAnalytics
