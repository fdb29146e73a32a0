/*
 * Builds OpenCV nets from a parsed graph and lends them to concurrent inferences. buildOpenCvNet
 * walks the graph through a NcnnNetScope, whose refusals end there as a reason text. NcnnNetPool
 * keeps the finished nets in idle_ and counts them in built_; mutex_ guards this bookkeeping and
 * is released during the slow work of building or running a net. An inference takes a net, feeds
 * it, copies the output out and returns the net, then wakes one waiter.
 */
#include "analytics/ncnn_opencv.h"

#include "analytics/ncnn_layers.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace VextoraAnalytics {

namespace {

using cv::dnn::LayerParams;
using cv::dnn::Net;

struct Refused {
    std::string reason;
};

} // namespace

// Every blob starts at {-1, -1}, meaning no layer has produced it yet. The graph is held by
// reference and must outlive this object.
NcnnNetScope::NcnnNetScope(const NcnnGraph& graph) : graph_(graph), sources_(graph.blobs().size(), {-1, -1}) {}

std::unique_ptr<Net> NcnnNetScope::build()
{
    net_ = std::make_unique<Net>();
    for (size_t i = 0; i < graph_.layers().size(); ++i) {
        const NcnnLayer& layer = graph_.layers()[i];
        const NcnnLayerKind* kind = findNcnnLayerKind(layer.type);
        if (!kind)
            refuse(layer, "no OpenCV counterpart");
        kind->build(*this, i, layer);
    }
    // OpenCV refuses an input that nothing reads: a graph whose output ignores
    // its input gets a dead branch.
    if (graph_.blobs()[static_cast<size_t>(graph_.inputBlob())].consumers.empty()) {
        LayerParams identity;
        add("input_reader", "Identity", identity, {{0, 0}});
    }
    // Only the net leaves; sources_ stays, so source() still answers after the build.
    return std::move(net_);
}

void NcnnNetScope::refuse(const NcnnLayer& layer, const std::string& rule) const
{
    throw Refused{"layer " + layer.name + " (" + layer.type + "): " + rule};
}

int NcnnNetScope::add(const std::string& name, const std::string& type, LayerParams& params,
                      const std::vector<std::pair<int, int>>& inputs)
{
    params.name = name;
    params.type = type;
    const int id = net_->addLayer(name, type, params);
    for (size_t i = 0; i < inputs.size(); ++i)
        net_->connect(inputs[i].first, inputs[i].second, id, static_cast<int>(i));
    return id;
}

std::vector<std::pair<int, int>> NcnnNetScope::inputsOf(const NcnnLayer& layer) const
{
    std::vector<std::pair<int, int>> inputs;
    for (int bottom : layer.bottoms)
        inputs.push_back(sources_[static_cast<size_t>(bottom)]);
    return inputs;
}

std::string NcnnNetScope::uniqueName(size_t index, const NcnnLayer& layer, const char* suffix) const
{
    // Index 12, name conv1 and suffix _pad give l12_conv1_pad; the index keeps two layers of equal
    // name apart.
    return "l" + std::to_string(index) + "_" + layer.name + suffix;
}

void NcnnNetScope::setInputName(const std::string& blob)
{
    net_->setInputsNames({blob});
}

std::unique_ptr<cv::dnn::Net> buildOpenCvNet(const NcnnGraph& graph, std::string& outputLayer, std::string& reason)
{
    reason.clear();
    outputLayer.clear();
    try {
        NcnnNetScope builder(graph);
        auto net = builder.build();
        const auto [id, output] = builder.source(graph.outputBlob());
        // Id 0 is OpenCV's own input layer and -1 a blob never produced, so neither names a layer
        // that forward could be asked for; the output must also be the layer's first.
        if (id <= 0 || output != 0) {
            reason = "the output is not made by a layer of its own";
            return nullptr;
        }
        net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        // getLayerNames leaves out the input layer with id 0, so id 3 stands at index 2.
        outputLayer = net->getLayerNames().at(static_cast<size_t>(id - 1));
        return net;
    } catch (const Refused& refused) {
        reason = refused.reason;
    } catch (const std::exception& e) {
        // cv::Exception among them.
        reason = std::string("OpenCV: ") + e.what();
    }
    return nullptr;
}

// A bound below 1 would leave the wait in inferInto with no net and no right to build one, so it
// is raised to 1.
NcnnNetPool::NcnnNetPool(std::shared_ptr<const NcnnGraph> graph, int maxNets)
    : graph_(std::move(graph)), maxNets_(std::max(maxNets, 1))
{
}

NcnnNetPool::~NcnnNetPool() = default;

std::string NcnnNetPool::lastError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

int NcnnNetPool::netsBuilt() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return built_;
}

bool NcnnNetPool::prepare(std::string& reason)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (built_ > 0)
            return true;
        // The slot is counted before the lock is dropped, so a concurrent inference sees it
        // against the bound; a failed build gives it back.
        ++built_;
    }
    std::string outputLayer;
    auto net = buildOpenCvNet(*graph_, outputLayer, reason);
    const bool built = net != nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!built) {
            --built_;
            lastError_ = reason;
        } else {
            outputLayer_ = outputLayer;
            idle_.push_back(std::move(net));
        }
    }
    netReturned_.notify_one();
    return built;
}

std::optional<std::vector<float>> NcnnNetPool::infer(const std::vector<float>& planarInput)
{
    std::vector<float> output;
    if (!inferInto(planarInput, output))
        return std::nullopt;
    return output;
}

bool NcnnNetPool::inferInto(const std::vector<float>& planarInput, std::vector<float>& output)
{
    const NcnnShape& in = graph_->blobs()[static_cast<size_t>(graph_->inputBlob())].shape;
    const NcnnShape& out = graph_->blobs()[static_cast<size_t>(graph_->outputBlob())].shape;
    if (static_cast<int64_t>(planarInput.size()) != in.total())
        return false;
    std::unique_ptr<cv::dnn::Net> net;
    {
        // Past the bound an inference waits for a net: each forward ends, and the
        // analytics pools' threads are fewer than the bound anyway.
        std::unique_lock<std::mutex> lock(mutex_);
        netReturned_.wait(lock, [this] { return !idle_.empty() || built_ < maxNets_; });
        if (!idle_.empty()) {
            net = std::move(idle_.back());
            idle_.pop_back();
        } else {
            ++built_; // taken before the build, so two builds cannot pass the bound
        }
    }
    if (!net) {
        std::string reason;
        std::string outputLayer;
        net = buildOpenCvNet(*graph_, outputLayer, reason);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!net) {
            --built_;
            lastError_ = reason;
            netReturned_.notify_one();
            return false;
        }
        outputLayer_ = outputLayer;
    }
    bool result = false;
    try {
        const int dims[] = {1, in.c, in.h, in.w};
        // The Mat wraps the caller's floats without copying, and its constructor wants a non-const
        // pointer; planarInput must therefore stay alive and unchanged until forward is done.
        const cv::Mat input(4, dims, CV_32F, const_cast<float*>(planarInput.data()));
        net->setInput(input);
        std::string outputLayer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            outputLayer = outputLayer_;
        }
        const cv::Mat head = net->forward(outputLayer);
        // Type, continuity and count are checked before the blob is read as one flat run of
        // floats.
        if (head.type() == CV_32F && head.isContinuous() && static_cast<int64_t>(head.total()) == out.total()) {
            // Copied before the net returns to idle_, where another thread could run it again.
            output.assign(head.ptr<float>(), head.ptr<float>() + head.total());
            result = true;
        }
    } catch (const std::exception& e) {
        result = false;
        std::lock_guard<std::mutex> lock(mutex_);
        lastError_ = e.what();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The net goes back after a failed forward too; otherwise built_ would go on counting it
        // and waiters could block for good.
        idle_.push_back(std::move(net));
    }
    netReturned_.notify_one();
    return result;
}

} // namespace VextoraAnalytics
