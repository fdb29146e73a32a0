/*
 * Turns a model package's paths, blob names and options into a runner that has already worked
 * once, and lets a runner that only takes bytes accept planar floats. Loading checks the options,
 * then the files, builds the network and probes it with a plain grey picture whose head must also
 * decode. A step that fails ends the load with null, so a caller never receives a runner that did
 * not pass the probe.
 */
#include "analytics/yolox_runner.h"
#include "analytics/analytics_text.h"

#include "analytics/model_cache.h"
#include "analytics/ncnn_yolox_runner.h"
#include "analytics/yolox_decode.h"

#include "base/sys_log.h"

#include <algorithm>
#include <exception>

namespace VextoraAnalytics {

namespace {

constexpr const char* kNamesMessage = QT_TRANSLATE_NOOP("VextoraAnalytics", "Invalid YOLOX dimensions, thresholds or tensor names.");
constexpr const char* kFilesMessage =
    QT_TRANSLATE_NOOP("VextoraAnalytics", "The NCNN graph and weights must be readable local files within the size limits.");
constexpr const char* kHeadMessage = QT_TRANSLATE_NOOP("VextoraAnalytics", "The model did not produce the expected raw FP32 YOLOX head.");
constexpr const char* kInitMessage = QT_TRANSLATE_NOOP("VextoraAnalytics", "NCNN could not initialize the selected model.");

// A std::string may carry a NUL in its middle, where any reading of the name as a C string would
// stop early.
bool validTensorName(const std::string& name)
{
    return !name.empty() && name.find('\0') == std::string::npos;
}

} // namespace

bool YoloXRunner::inferPlanar(const std::vector<float>& planes, int width, int height, std::vector<float>& head)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t plane = size_t(width) * size_t(height);
    if (planes.size() != plane * 3)
        return false;
    std::vector<uint8_t> pixels(plane * 3);
    // Planar to packed: in a 2 x 2 picture (plane = 4) the green value of pixel 1 moves from
    // planes[5] to pixels[4]. Values are clamped first because converting an out-of-range float to
    // a byte is undefined; fractions are cut, so 254.9 becomes 254.
    for (size_t i = 0; i < plane; ++i)
        for (size_t c = 0; c < 3; ++c)
            pixels[i * 3 + c] = static_cast<uint8_t>(std::clamp(planes[c * plane + i], 0.f, 255.f));
    auto out = infer(pixels, width, height);
    if (!out)
        return false;
    // Reached on success only; after a failure head still holds what it held before the call.
    head = std::move(*out);
    return true;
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
        // The probe picture has exactly the network's input size, three bytes per pixel: 519168
        // bytes for 416 x 416.
        const std::vector<uint8_t> grey(size_t(options.inputWidth) * size_t(options.inputHeight) * 3, 114);
        const auto head = runner->infer(grey, options.inputWidth, options.inputHeight);
        if (!head) {
            log_ios_print(LL_WARN, "[Analytics] model %s failed its probe: %s\n", paramPath.c_str(),
                          runner->lastError().c_str());
            error = kHeadMessage;
            return nullptr;
        }
        // A head of the right shape may still hold unusable values, so the probe decodes it as
        // well. Finding no boxes in the grey picture is a pass; only a missing result fails.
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
    // Only the catch above leads here, since every path through the try block returns.
    error = kInitMessage;
    return nullptr;
}

} // namespace VextoraAnalytics
