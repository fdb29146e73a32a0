// OpenCV's process-wide settings for the detector: inference on the calling thread
// only, no OpenCL, and OpenCV's own logging silent (our log says what failed).
#pragma once

namespace VextoraAnalytics {

// Applies the settings once per process; later calls do nothing.
void analyticsStartup();

// Whether the settings have been applied (a test seam).
bool analyticsStarted();

} // namespace VextoraAnalytics
