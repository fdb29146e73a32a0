/*
 * Carries a video frame through fitting, letterboxing, the network, decoding and the tracker. The
 * work is split into prepare, infer and trackHead, which hand data on through a YoloXInput and a
 * head vector; observe and observePrepared chain them over the object's own buffers. A stage that
 * fails ends the frame there, so the tracker is updated only with detections from a head that
 * decoded.
 */
#include "analytics/yolox_tracking.h"

#include "analytics/clothing.h"
#include "analytics/yolox_decode.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>

namespace VextoraAnalytics {

YoloXTracking::YoloXTracking(YoloXOptions options, std::unique_ptr<YoloXRunner> runner,
                             std::unique_ptr<DetectionTracker> tracker, std::vector<uint32_t> classIds)
    : options_(options), runner_(std::move(runner)), tracker_(std::move(tracker)), classIds_(std::move(classIds))
{
    // usable() relies on this order: {7, 0, 2} becomes {0, 2, 7}, so back() is the highest id and
    // the only one to check.
    std::sort(classIds_.begin(), classIds_.end());
}

YoloXTracking::~YoloXTracking() = default;

bool YoloXTracking::usable() const
{
    return runner_ && tracker_ && validYoloXOptions(options_) &&
           (classIds_.empty() || classIds_.back() < static_cast<uint32_t>(options_.classes));
}

std::optional<std::vector<TrackedDetection>> YoloXTracking::observe(const AVFrame& frame, uint64_t timestamp,
                                                                    std::vector<ObjectDetection>* detectionsOut)
{
    if (!prepare(frame, input_))
        return std::nullopt;
    return observePrepared(input_, timestamp, detectionsOut);
}

bool YoloXTracking::prepare(const AVFrame& frame, YoloXInput& input) const
{
    // The order matters: fitRgbInto must have filled input.fitted before letterboxPlanes
    // dereferences it.
    return usable() && input.scaler.fitRgbInto(frame, options_.inputWidth, options_.inputHeight, true, input.fitted) &&
           letterboxPlanes(*input.fitted, options_.inputWidth, options_.inputHeight, input.planes,
                           input.planesGreyFor);
}

std::optional<std::vector<TrackedDetection>> YoloXTracking::observePrepared(const YoloXInput& input,
                                                                            uint64_t timestamp,
                                                                            std::vector<ObjectDetection>* detectionsOut)
{
    // head_ is shared by every call of observe and observePrepared, so these must not overlap on
    // one object. Callers that work on several frames at once give infer and trackHead heads of
    // their own.
    if (!infer(input, head_))
        return std::nullopt;
    return trackHead(head_, input, timestamp, detectionsOut);
}

bool YoloXTracking::infer(const YoloXInput& input, std::vector<float>& head)
{
    return usable() && input.fitted && runner_->inferPlanar(input.planes, options_.inputWidth, options_.inputHeight, head);
}

std::optional<std::vector<TrackedDetection>> YoloXTracking::trackHead(const std::vector<float>& head,
                                                                      const YoloXInput& input, uint64_t timestamp,
                                                                      std::vector<ObjectDetection>* detectionsOut)
{
    if (!usable() || !input.fitted)
        return std::nullopt;
    // The fitted picture's size is passed, not the network's, so the grey border does not shrink
    // the fractions: with a picture fitted to 416 x 234, a y of 117 is 0.5.
    auto detections = decodeYoloXOutput(head, options_, input.fitted->width, input.fitted->height, classIds_);
    if (!detections)
        return std::nullopt;
    if (options_.personClassId)
        measureClothing(*input.fitted, *detections, *options_.personClassId);
    // The tracker must read the detections before they are moved out to the caller below.
    std::vector<TrackedDetection> tracks = tracker_->update(*detections, timestamp);
    if (detectionsOut)
        *detectionsOut = std::move(*detections);
    return tracks;
}

} // namespace VextoraAnalytics
