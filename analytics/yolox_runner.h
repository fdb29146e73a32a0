// The detector's network behind one interface: packed BGR bytes (or planar floats) of
// the network's input size in, the raw YOLOX head (one row of classes + 5 floats per
// anchor) out.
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
    // The same on the network's own input, planar floats (blue, green, red planes of
    // width x height values 0..255), the head written into `head` (its storage kept
    // between frames); false on any failure. By default the planes are packed into
    // bytes for infer(); a network that takes floats overrides it to skip that.
    virtual bool inferPlanar(const std::vector<float>& planes, int width, int height, std::vector<float>& head);
};

// Loads and probes a package's network; null with the operator's message in error.
std::unique_ptr<YoloXRunner> loadNativeYoloXRunner(const std::string& paramPath, const std::string& weightsPath,
                                                   const std::string& inputBlob, const std::string& outputBlob,
                                                   const YoloXOptions& options, std::string& error);

} // namespace VextoraAnalytics
