#include "analytics/analytics_startup.h"

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/core/utils/logger.hpp>

#include <atomic>
#include <mutex>

namespace VextoraAnalytics {

namespace {
std::once_flag startupOnce;
std::atomic<bool> started{false};
} // namespace

void analyticsStartup()
{
    std::call_once(startupOnce, [] {
        // Debian's OpenCV spreads a forward over TBB threads; the detector runs one
        // inference per counting worker instead.
        cv::setNumThreads(1);
        cv::ocl::setUseOpenCL(false);
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        started = true;
    });
}

bool analyticsStarted()
{
    return started;
}

} // namespace VextoraAnalytics
