// The detector's network behind one interface: packed BGR bytes of the network's
// input size in, the raw YOLOX head (one row of classes + 5 floats per anchor) out.
#pragma once

#include "analytics/yolox_options.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VextoraAnalytics {

class YoloXRunner {
public:
    virtual ~YoloXRunner() = default;
    // Nothing on any failure (wrong size, a network error, a head of another shape).
    virtual std::optional<std::vector<float>> infer(const std::vector<uint8_t>& pixels, int width, int height) = 0;
};

// Loads and probes a package's network; null with the operator's message in error.
std::unique_ptr<YoloXRunner> loadNativeYoloXRunner(const std::string& paramPath, const std::string& weightsPath,
                                                   const std::string& inputBlob, const std::string& outputBlob,
                                                   const YoloXOptions& options, std::string& error);

} // namespace VextoraAnalytics
