// The analytics test executable starts the way the application does: the kit, then
// OpenCV's settings (picked up by the shared test main's layer hook).
#include "analytics/analytics_startup.h"

#include "base/kit_startup.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/core/utils/logger.hpp>

int vx_test_layer_startup()
{
    const int started = kit_startup();
    VextoraAnalytics::analyticsStartup();
    return started;
}

TEST(AnalyticsStartup, OpenCvRunsOneThreadWithoutOpenClOrLogging)
{
    ASSERT_TRUE(VextoraAnalytics::analyticsStarted());
    EXPECT_EQ(cv::getNumThreads(), 1);
    EXPECT_FALSE(cv::ocl::useOpenCL());
    EXPECT_EQ(cv::utils::logging::getLogLevel(), cv::utils::logging::LOG_LEVEL_SILENT);
    // A second call changes nothing.
    VextoraAnalytics::analyticsStartup();
    EXPECT_EQ(cv::getNumThreads(), 1);
}
