// An ncnn graph and its weights (".param" and ".bin"), read and checked into an
// immutable graph: layers, blobs with their shapes for the package's input size, and
// every weight as a 32-bit float. The files are chosen by the operator, so every count
// is bounded and every shape is known before anything is allocated.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VextoraAnalytics {

inline constexpr int kNcnnMaxLayers = 4096;
inline constexpr int kNcnnMaxBlobs = 8192;
inline constexpr int kNcnnMaxArray = 4096;
inline constexpr int64_t kNcnnMaxBlobFloats = int64_t{64} * 1024 * 1024;
inline constexpr uint32_t kNcnnFloatFlag = 0;
inline constexpr uint32_t kNcnnHalfFlag = 0x01306B47;
inline constexpr uint32_t kNcnnInt8Flag = 0x000D4B38;

// ncnn's tensor shape: dims 1 (w), 2 (w, h) or 3 (w, h, c).
struct NcnnShape {
    int dims = 0;
    int w = 0;
    int h = 0;
    int c = 0;
    int64_t total() const
    {
        return int64_t{dims >= 1 ? w : 0} * (dims >= 2 ? h : 1) * (dims >= 3 ? c : 1);
    }
    bool operator==(const NcnnShape&) const = default;
};

struct NcnnParam {
    bool isArray = false;
    int i = 0;      // the value read as an integer (a float truncated)
    float f = 0;    // the value read as a float
    std::vector<float> array;
};

// The "id=value" pairs of one layer (ids 0 to 31; arrays are written as -23300 - id).
class NcnnParamDict {
public:
    static constexpr int kMaxId = 32;
    int getInt(int id, int fallback) const;
    float getFloat(int id, float fallback) const;
    const std::vector<float>* array(int id) const;
    bool has(int id) const { return id >= 0 && id < kMaxId && values_[id].has_value(); }
    void set(int id, NcnnParam value) { values_[id] = std::move(value); }

private:
    std::array<std::optional<NcnnParam>, kMaxId> values_;
};

struct NcnnLayer {
    std::string type;
    std::string name;
    std::vector<int> bottoms;  // blob indexes
    std::vector<int> tops;
    NcnnParamDict params;
    // In file order: a convolution's kernel then its bias; a MemoryData's data.
    std::vector<std::vector<float>> weights;
};

struct NcnnBlob {
    std::string name;
    int producer = -1;  // layer index
    std::vector<int> consumers;
    NcnnShape shape;
};

// Why a graph was refused, in the loader's terms.
enum class NcnnLoadError {
    None,
    Names,    // tensor names empty, holding NUL or equal
    Graph,    // the .param file
    Weights,  // the .bin file
    Tensors,  // not one input by the name asked for, or the output missing
};

// The message the loader gives for each kind of failure.
const char* ncnnLoadMessage(NcnnLoadError error);

struct NcnnGraphRequest {
    std::string inputBlob;
    std::string outputBlob;
    int inputWidth = 0;
    int inputHeight = 0;
};

class NcnnGraph {
public:
    const std::vector<NcnnLayer>& layers() const { return layers_; }
    const std::vector<NcnnBlob>& blobs() const { return blobs_; }
    int inputBlob() const { return input_; }
    int outputBlob() const { return output_; }
    int findBlob(std::string_view name) const;
    int64_t weightCount() const;

private:
    friend class NcnnGraphParser;
    std::vector<NcnnLayer> layers_;
    std::vector<NcnnBlob> blobs_;
    int input_ = -1;
    int output_ = -1;
};

struct NcnnGraphResult {
    std::shared_ptr<const NcnnGraph> graph;  // null on failure
    NcnnLoadError error = NcnnLoadError::None;
    std::string reason;  // the precise rule, naming the layer where there is one
    int64_t weightFloatsAllocated = 0;  // floats reserved for weights, also on failure
    std::string message() const { return ncnnLoadMessage(error); }
};

// Reads a graph from the texts of its two files.
NcnnGraphResult parseNcnnGraph(std::string_view paramText, std::string_view weights,
                               const NcnnGraphRequest& request);

// Reads the two files (at most 4 MiB and 128 MiB) and parses them; a refusal is
// written to the log at WARN with its reason.
NcnnGraphResult readNcnnGraph(const std::string& paramPath, const std::string& weightsPath,
                              const NcnnGraphRequest& request);

} // namespace VextoraAnalytics
