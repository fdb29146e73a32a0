// Runs a checked ncnn graph on OpenCV's dnn module: the graph is built into a
// cv::dnn::Net layer by layer. A Net must not run in two threads at once, so each
// graph keeps a pool of idle nets; an inference takes one (or builds one when none
// is idle) and puts it back, and a process holds no more nets than it runs at once,
// and never more than the pool's bound: past it an inference waits for a net.
#pragma once

#include "analytics/ncnn_graph.h"

#include <opencv2/dnn.hpp>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>


namespace VextoraAnalytics {

// A net being built from a graph, as the layer types' build rules see it: each
// blob's source (OpenCV layer id and output), the layers added so far, and
// refusals naming the layer.
class NcnnNetScope {
public:
    explicit NcnnNetScope(const NcnnGraph& graph);

    // Builds every layer through its type's row; a refusal is thrown to buildOpenCvNet.
    std::unique_ptr<cv::dnn::Net> build();

    const NcnnGraph& graph() const { return graph_; }
    const NcnnShape& shape(int blob) const { return graph_.blobs()[static_cast<size_t>(blob)].shape; }
    const std::pair<int, int>& source(int blob) const { return sources_[static_cast<size_t>(blob)]; }
    void setSource(int blob, std::pair<int, int> source) { sources_[static_cast<size_t>(blob)] = source; }
    // The layer's inputs: the sources of its bottoms.
    std::vector<std::pair<int, int>> inputsOf(const NcnnLayer& layer) const;
    // The layer's first output comes from OpenCV layer id.
    void produce(const NcnnLayer& layer, int id) { setSource(layer.tops[0], {id, 0}); }
    // "l<index>_<name><suffix>": unique in the net.
    std::string uniqueName(size_t index, const NcnnLayer& layer, const char* suffix = "") const;
    void setInputName(const std::string& blob);
    // Adds a layer fed by inputs; its id.
    int add(const std::string& name, const std::string& type, cv::dnn::LayerParams& params,
            const std::vector<std::pair<int, int>>& inputs);
    [[noreturn]] void refuse(const NcnnLayer& layer, const std::string& rule) const;

private:
    const NcnnGraph& graph_;
    std::unique_ptr<cv::dnn::Net> net_;
    std::vector<std::pair<int, int>> sources_;  // per blob: OpenCV layer id and output
};

// Builds a net from the graph; null with the reason (naming the layer) when a layer
// or one of its settings has no counterpart.
// `outputLayer` receives the name of the layer whose first output is the graph's.
std::unique_ptr<cv::dnn::Net> buildOpenCvNet(const NcnnGraph& graph, std::string& outputLayer, std::string& reason);

// Nets one pool builds at most (each holds its own buffers for the whole graph); the
// analytics pools run three inferences at once.
inline constexpr int kNcnnMaxNets = 4;

class NcnnNetPool {
public:
    explicit NcnnNetPool(std::shared_ptr<const NcnnGraph> graph, int maxNets = kNcnnMaxNets);
    ~NcnnNetPool();
    NcnnNetPool(const NcnnNetPool&) = delete;
    NcnnNetPool& operator=(const NcnnNetPool&) = delete;

    // Runs the graph on planar floats (channel after channel, rows of the input
    // width) and gives the output blob's floats in ncnn's order; nothing on failure.
    std::optional<std::vector<float>> infer(const std::vector<float>& planarInput);
    // The same into `output`, whose storage is kept (a new head per frame costs page
    // faults); false on failure.
    bool inferInto(const std::vector<float>& planarInput, std::vector<float>& output);

    // Builds the first net when none was built yet, so a graph OpenCV cannot build is
    // refused at load; false with the reason (naming the layer).
    bool prepare(std::string& reason);

    const NcnnGraph& graph() const { return *graph_; }
    // Nets built so far (a test seam: bounded by the inferences run at once).
    int netsBuilt() const;
    // Why the last inference failed (for the log and the probe).
    std::string lastError() const;

private:
    std::shared_ptr<const NcnnGraph> graph_;
    mutable std::mutex mutex_;
    std::condition_variable netReturned_;
    std::vector<std::unique_ptr<cv::dnn::Net>> idle_;
    const int maxNets_;
    std::string outputLayer_;
    std::string lastError_;
    int built_ = 0; // also counts a net being built
};

} // namespace VextoraAnalytics
