// The YOLOX runner on a shared ncnn graph run by OpenCV: packed BGR bytes become the
// network's planar float input, and the head is checked for its rows and columns.
#pragma once

#include "analytics/ncnn_opencv.h"
#include "analytics/yolox_runner.h"

#include <memory>
#include <mutex>
#include <string>

namespace VextoraAnalytics {

class NcnnYoloXRunner final : public YoloXRunner {
public:
    NcnnYoloXRunner(std::shared_ptr<NcnnNetPool> network, std::string inputBlob, std::string outputBlob,
                    const YoloXOptions& options);

    // Safe from several threads at once: each inference borrows its own net.
    std::optional<std::vector<float>> infer(const std::vector<uint8_t>& pixels, int width, int height) override;
    // The planes go to the net as they are; no copy of the input.
    bool inferPlanar(const std::vector<float>& planes, int width, int height, std::vector<float>& head) override;

    // The shared network (a test seam for the cache).
    const std::shared_ptr<NcnnNetPool>& network() const { return network_; }
    // Why the last inference gave nothing (for the log and the probe).
    std::string lastError() const;

private:
    void fail(std::string reason) const;
    // Sizes of the input and the output blob; false (with the reason kept) otherwise.
    bool shapesFit(size_t inputValues, int width, int height);

    std::shared_ptr<NcnnNetPool> network_;
    std::string inputBlob_;
    std::string outputBlob_;
    YoloXOptions options_;
    int64_t channels_ = 0;
    int64_t anchors_ = 0;
    mutable std::mutex errorMutex_;
    mutable std::string lastError_;
};

} // namespace VextoraAnalytics
