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
    : options_(options), runner_(std::move(runner)), tracker_(std::move(tracker)), classIds_(std::move(classIds)),
      scaler_(std::make_unique<VideoFrameScaler>())
{
    std::sort(classIds_.begin(), classIds_.end());
}

YoloXTracking::~YoloXTracking() = default;

std::optional<std::vector<TrackedDetection>> YoloXTracking::observe(const AVFrame& frame, uint64_t timestamp,
                                                                    std::vector<ObjectDetection>* detectionsOut)
{
    if (!runner_ || !tracker_ || !validYoloXOptions(options_) ||
        (!classIds_.empty() && classIds_.back() >= static_cast<uint32_t>(options_.classes)))
        return std::nullopt;
    if (!scaler_->fitRgbInto(frame, options_.inputWidth, options_.inputHeight, true, fitted_) ||
        !letterboxPlanes(*fitted_, options_.inputWidth, options_.inputHeight, planes_, planesGreyFor_))
        return std::nullopt;
    if (!runner_->inferPlanar(planes_, options_.inputWidth, options_.inputHeight, head_))
        return std::nullopt;
    auto detections = decodeYoloXOutput(head_, options_, fitted_->width, fitted_->height, classIds_);
    if (!detections)
        return std::nullopt;
    if (options_.personClassId)
        measureClothing(*fitted_, *detections, *options_.personClassId);
    std::vector<TrackedDetection> tracks = tracker_->update(*detections, timestamp);
    if (detectionsOut)
        *detectionsOut = std::move(*detections);
    return tracks;
}

} // namespace VextoraAnalytics
