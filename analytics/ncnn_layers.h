// The layer types the ncnn graph reader takes, one row each: the type's shape rule
// (the checks and bounds the reader applies) beside how it is built into an OpenCV
// net, so that every index the builder takes from a parameter stands beside the
// bound the reader checked it against. This header needs no OpenCV.
#pragma once

#include "analytics/ncnn_graph.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VextoraAnalytics {

// A refusal of the reader; it travels as an exception inside the reader only.
struct NcnnRefusal {
    NcnnLoadError error;
    std::string reason;
};

[[noreturn]] void ncnnRefuse(NcnnLoadError error, std::string reason);

// "w", "wxh" or "wxhxc".
std::string ncnnShapeText(const NcnnShape& s);

// What a shape rule sees of the graph being read: the blobs' shapes, the input size
// asked for, and refusals naming the layer.
class NcnnShapeScope {
public:
    NcnnShapeScope(std::vector<NcnnBlob>& blobs, const NcnnGraphRequest& request) : blobs_(blobs), request_(request) {}

    const NcnnGraphRequest& request() const { return request_; }

    [[noreturn]] void refuseLayer(const NcnnLayer& layer, const std::string& rule) const;
    // A shape of dims sides (w, h, c), each at least 1 and together at most
    // kNcnnMaxBlobFloats floats.
    NcnnShape checked(const NcnnLayer& layer, int64_t w, int64_t h, int64_t c, int dims) const;
    void expectCounts(const NcnnLayer& layer, size_t bottoms, size_t tops) const;
    const NcnnShape& in(const NcnnLayer& layer, size_t i) const { return blobs_[layer.bottoms[i]].shape; }
    void setOut(const NcnnLayer& layer, size_t i, const NcnnShape& shape) { blobs_[layer.tops[i]].shape = shape; }

private:
    std::vector<NcnnBlob>& blobs_;
    const NcnnGraphRequest& request_;
};

// The net being built (ncnn_opencv.h); its build rules use OpenCV.
class NcnnNetScope;

struct NcnnLayerKind {
    const char* type;
    // Checks the layer's counts and parameters and sets the shapes of its outputs.
    void (*infer)(NcnnShapeScope& scope, const NcnnLayer& layer);
    // Adds the layer (index: its place in the graph) to the net.
    void (*build)(NcnnNetScope& net, size_t index, const NcnnLayer& layer);
};

// The row of a layer type; null for a type the reader does not take.
const NcnnLayerKind* findNcnnLayerKind(std::string_view type);

} // namespace VextoraAnalytics
