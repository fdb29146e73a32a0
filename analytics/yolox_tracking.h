// Detector and tracker driven together, one analysed frame at a time: the frame is
// fitted and letterboxed to the network input, inferred, decoded, measured for
// clothing and handed to the tracker. Its buffers are kept between frames. The input
// of a later frame may be prepared, and an earlier frame's head decoded and tracked, on
// other threads while one runs the network.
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

// The network's input made from one frame, kept from frame to frame: the fitted
// picture, the planar input (its grey border written once per picture size) and the
// scaler that fits it.
struct YoloXInput {
    VideoFrameScaler scaler;
    OwnedFrame fitted;
    std::vector<float> planes;
    int planesGreyFor[2] = {0, 0};
};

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
    // observe in two steps. prepare fits and letterboxes the frame into input; false
    // when the frame cannot be analysed. It touches nothing but input, so it may run on
    // another thread while observePrepared runs with another input.
    bool prepare(const AVFrame& frame, YoloXInput& input) const;
    // The rest of observe on a prepared input: inference, decoding, clothing, tracker.
    std::optional<std::vector<TrackedDetection>> observePrepared(const YoloXInput& input, uint64_t timestamp,
                                                                 std::vector<ObjectDetection>* detectionsOut);
    // observePrepared in two steps. infer runs the network on input into head (its
    // storage kept); false on failure. It touches the runner alone, trackHead the tracker
    // alone, so one frame's head may be tracked on another thread while the next frame
    // runs the network. trackHead: decoding, clothing (on input's fitted picture) and
    // the tracker, in frame order.
    bool infer(const YoloXInput& input, std::vector<float>& head);
    std::optional<std::vector<TrackedDetection>> trackHead(const std::vector<float>& head, const YoloXInput& input,
                                                           uint64_t timestamp,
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
    // Runner and tracker are there, the options valid and the counted classes in range.
    bool usable() const;

    YoloXOptions options_;
    std::unique_ptr<YoloXRunner> runner_;
    std::unique_ptr<DetectionTracker> tracker_;
    std::vector<uint32_t> classIds_;
    // Kept from frame to frame: observe's input and the head.
    YoloXInput input_;
    std::vector<float> head_;
};

} // namespace VextoraAnalytics
