/*
 * Feeds pictures to a shared net pool and returns the raw YOLOX head, checked for size but not
 * decoded. infer spreads packed bytes into three float planes and hands them to inferPlanar, which
 * runs the pool. Both go through shapesFit first, and a refusal leaves its text in lastError_
 * under errorMutex_.
 */
#include "analytics/ncnn_yolox_runner.h"

#include "analytics/yolox_decode.h"

#include <exception>

namespace VextoraAnalytics {

NcnnYoloXRunner::NcnnYoloXRunner(std::shared_ptr<NcnnNetPool> network, std::string inputBlob,
                                 std::string outputBlob, const YoloXOptions& options)
    : network_(std::move(network)), inputBlob_(std::move(inputBlob)), outputBlob_(std::move(outputBlob)),
      options_(options), anchors_(yoloXAnchorCount(options))
{
    // Set in the body because channels_ is declared before anchors_ and so would be initialised
    // first. With 80 classes a row has 85 floats: four for the box, one for objectness, one per
    // class. Invalid options give 0 anchors, and shapesFit then refuses every call.
    channels_ = anchors_ > 0 ? int64_t{options.classes} + 5 : 0;
}

std::string NcnnYoloXRunner::lastError() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

void NcnnYoloXRunner::fail(std::string reason) const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = std::move(reason);
}

bool NcnnYoloXRunner::shapesFit(size_t inputValues, int width, int height)
{
    // The null test comes first, and width and height are multiplied only once they equal the
    // options' sizes.
    if (!network_ || anchors_ <= 0 || width != options_.inputWidth || height != options_.inputHeight ||
        inputValues != size_t(width) * size_t(height) * 3) {
        fail("the input does not have the network's size");
        return false;
    }
    const NcnnGraph& graph = network_->graph();
    const NcnnShape& out = graph.blobs()[static_cast<size_t>(graph.outputBlob())].shape;
    // w is the row length, so each anchor's values lie side by side, as decodeYoloXOutput reads
    // them.
    if (out.dims != 2 || out.w != channels_ || out.h != anchors_) {
        fail("the head is " + std::to_string(out.dims) + "-dimensional " + std::to_string(out.w) + " x " +
             std::to_string(out.h) + ", not " + std::to_string(channels_) + " x " + std::to_string(anchors_));
        return false;
    }
    return true;
}

std::optional<std::vector<float>> NcnnYoloXRunner::infer(const std::vector<uint8_t>& pixels, int width, int height)
{
    if (!shapesFit(pixels.size(), width, height))
        return std::nullopt;
    try {
        // Planar channels in the buffer's byte order (blue, green, red), values 0..255.
        const size_t plane = size_t(width) * size_t(height);
        std::vector<float> input(plane * 3);
        float* blue = input.data();
        float* green = blue + plane;
        float* red = green + plane;
        const uint8_t* p = pixels.data();
        // shapesFit has established that pixels holds exactly three bytes per pixel, so p stays
        // inside the buffer.
        for (size_t i = 0; i < plane; ++i, p += 3) {
            blue[i] = p[0];
            green[i] = p[1];
            red[i] = p[2];
        }
        std::vector<float> head;
        if (!inferPlanar(input, width, height, head))
            return std::nullopt;
        return head;
    } catch (const std::exception& e) {
        fail(std::string("inference raised: ") + e.what());
    }
    return std::nullopt;
}

// On false, head may still hold an earlier call's floats, so callers must go by the return value.
bool NcnnYoloXRunner::inferPlanar(const std::vector<float>& planes, int width, int height, std::vector<float>& head)
{
    if (!shapesFit(planes.size(), width, height))
        return false;
    try {
        if (!network_->inferInto(planes, head)) {
            fail("the network gave no output: " + network_->lastError());
            return false;
        }
        if (static_cast<int64_t>(head.size()) != anchors_ * channels_) {
            fail("the head holds " + std::to_string(head.size()) + " floats");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        fail(std::string("inference raised: ") + e.what());
    }
    return false;
}

} // namespace VextoraAnalytics
