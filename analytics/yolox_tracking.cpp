#include "analytics/yolox_tracking.h"

#include "base/sys_log.h"

#include <algorithm>

namespace VextoraAnalytics {

// The scaler is not built yet: its complete type lives here once it is.
class VideoFrameScaler {};

YoloXTracking::YoloXTracking(YoloXOptions options, std::unique_ptr<YoloXRunner> runner,
                             std::unique_ptr<DetectionTracker> tracker, std::vector<uint32_t> classIds)
    : options_(options), runner_(std::move(runner)), tracker_(std::move(tracker)), classIds_(std::move(classIds))
{
    std::sort(classIds_.begin(), classIds_.end());
}

YoloXTracking::~YoloXTracking() = default;

std::optional<std::vector<TrackedDetection>> YoloXTracking::observe(const AVFrame&, uint64_t,
                                                                    std::vector<ObjectDetection>*)
{
    // Until the frame scaler and the head decoder are built, no frame can be analysed.
    log_ios_print(LL_WARN, "[Analytics] The detector cannot analyse frames in this build.\n");
    return std::nullopt;
}

} // namespace VextoraAnalytics
