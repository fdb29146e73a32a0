// Fuzz target: the ncnn graph reader over a graph text and a weights file from
// elsewhere. Input: the graph text's length (4 bytes, little-endian), the graph
// text, then the weights. A graph is refused with a reason or read whole, and the
// reader never reserves more floats than the weights file can hold.
#include "analytics/ncnn_graph.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace VextoraAnalytics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t paramLength = 0;
    std::memcpy(&paramLength, data, 4);
    const size_t rest = size - 4;
    const size_t split = std::min<size_t>(paramLength, rest);
    const std::string_view param(reinterpret_cast<const char*>(data + 4), split);
    const std::string_view weights(reinterpret_cast<const char*>(data + 4 + split), rest - split);

    const NcnnGraphResult result = parseNcnnGraph(param, weights, NcnnGraphRequest{"images", "output", 64, 64});
    // Half floats are the densest form: two bytes a float.
    if (result.weightFloatsAllocated < 0 || static_cast<uint64_t>(result.weightFloatsAllocated) > weights.size() / 2)
        abort();
    if (!result.graph) {
        if (result.error == NcnnLoadError::None || result.reason.empty())
            abort();
        return 0;
    }
    const NcnnGraph& graph = *result.graph;
    if (result.error != NcnnLoadError::None || graph.inputBlob() < 0 || graph.outputBlob() < 0 ||
        graph.layers().size() > static_cast<size_t>(kNcnnMaxLayers) ||
        graph.blobs().size() > static_cast<size_t>(kNcnnMaxBlobs) || graph.weightCount() != result.weightFloatsAllocated)
        abort();
    for (const NcnnBlob& blob : graph.blobs())
        if (blob.shape.total() < 0 || blob.shape.total() > kNcnnMaxBlobFloats)
            abort();
    return 0;
}
