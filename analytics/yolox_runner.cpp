#include "analytics/yolox_runner.h"

#include "analytics/model_cache.h"
#include "analytics/ncnn_yolox_runner.h"
#include "analytics/yolox_decode.h"

#include "base/sys_log.h"

#include <exception>

namespace VextoraAnalytics {

namespace {

constexpr const char* kNamesMessage = "Invalid YOLOX dimensions, thresholds or tensor names.";
constexpr const char* kFilesMessage = "The NCNN graph and weights must be readable local files within the size limits.";
constexpr const char* kHeadMessage = "The model did not produce the expected raw FP32 YOLOX head.";
constexpr const char* kInitMessage = "NCNN could not initialize the selected model.";

bool validTensorName(const std::string& name)
{
    return !name.empty() && name.find('\0') == std::string::npos;
}

} // namespace

NcnnYoloXRunner::NcnnYoloXRunner(std::shared_ptr<NcnnNetPool> network, std::string inputBlob,
                                 std::string outputBlob, const YoloXOptions& options)
    : network_(std::move(network)), inputBlob_(std::move(inputBlob)), outputBlob_(std::move(outputBlob)),
      options_(options), anchors_(yoloXAnchorCount(options))
{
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

std::optional<std::vector<float>> NcnnYoloXRunner::infer(const std::vector<uint8_t>& pixels, int width, int height)
{
    if (!network_ || anchors_ <= 0 || width != options_.inputWidth || height != options_.inputHeight ||
        pixels.size() != size_t(width) * size_t(height) * 3) {
        fail("the input does not have the network's size");
        return std::nullopt;
    }
    const NcnnGraph& graph = network_->graph();
    const NcnnShape& out = graph.blobs()[static_cast<size_t>(graph.outputBlob())].shape;
    if (out.dims != 2 || out.w != channels_ || out.h != anchors_) {
        fail("the head is " + std::to_string(out.dims) + "-dimensional " + std::to_string(out.w) + " x " +
             std::to_string(out.h) + ", not " + std::to_string(channels_) + " x " + std::to_string(anchors_));
        return std::nullopt;
    }
    try {
        // Planar channels in the buffer's byte order (blue, green, red), values 0..255.
        const size_t plane = size_t(width) * size_t(height);
        std::vector<float> input(plane * 3);
        float* blue = input.data();
        float* green = blue + plane;
        float* red = green + plane;
        const uint8_t* p = pixels.data();
        for (size_t i = 0; i < plane; ++i, p += 3) {
            blue[i] = p[0];
            green[i] = p[1];
            red[i] = p[2];
        }
        auto head = network_->infer(input);
        if (!head) {
            fail("the network gave no output: " + network_->lastError());
            return std::nullopt;
        }
        if (static_cast<int64_t>(head->size()) != anchors_ * channels_) {
            fail("the head holds " + std::to_string(head->size()) + " floats");
            return std::nullopt;
        }
        return head;
    } catch (const std::exception& e) {
        fail(std::string("inference raised: ") + e.what());
    }
    return std::nullopt;
}

std::unique_ptr<YoloXRunner> loadNativeYoloXRunner(const std::string& paramPath, const std::string& weightsPath,
                                                   const std::string& inputBlob, const std::string& outputBlob,
                                                   const YoloXOptions& options, std::string& error)
{
    error.clear();
    if (!validYoloXOptions(options) || !validTensorName(inputBlob) || !validTensorName(outputBlob) ||
        inputBlob == outputBlob) {
        error = kNamesMessage;
        return nullptr;
    }
    try {
        const auto graphFile = identifyLocalFile(paramPath, kModelGraphLimit);
        const auto weightsFile = identifyLocalFile(weightsPath, kModelWeightsLimit);
        if (!graphFile || graphFile->size == 0 || !weightsFile) {
            log_ios_print(LL_WARN, "[Analytics] model files %s / %s are not readable local files within the limits\n",
                          paramPath.c_str(), weightsPath.c_str());
            error = kFilesMessage;
            return nullptr;
        }
        std::string reason;
        auto network = loadNetwork(*graphFile, *weightsFile,
                                   NcnnGraphRequest{inputBlob, outputBlob, options.inputWidth, options.inputHeight},
                                   error, &reason);
        if (!network)
            return nullptr;
        auto runner = std::make_unique<NcnnYoloXRunner>(std::move(network), inputBlob, outputBlob, options);
        const std::vector<uint8_t> grey(size_t(options.inputWidth) * size_t(options.inputHeight) * 3, 114);
        const auto head = runner->infer(grey, options.inputWidth, options.inputHeight);
        if (!head) {
            log_ios_print(LL_WARN, "[Analytics] model %s failed its probe: %s\n", paramPath.c_str(),
                          runner->lastError().c_str());
            error = kHeadMessage;
            return nullptr;
        }
        if (!decodeYoloXOutput(*head, options, options.inputWidth, options.inputHeight, {})) {
            log_ios_print(LL_WARN,
                          "[Analytics] model %s failed its probe: the head holds a value that is not finite, an "
                          "objectness or class probability outside 0..1, or a box size beyond e^12\n",
                          paramPath.c_str());
            error = kHeadMessage;
            return nullptr;
        }
        return runner;
    } catch (const std::exception& e) {
        log_ios_print(LL_WARN, "[Analytics] model %s could not be initialised: %s\n", paramPath.c_str(), e.what());
    }
    error = kInitMessage;
    return nullptr;
}

} // namespace VextoraAnalytics
