/*
 * Turns an ncnn text graph and its binary weights into a checked NcnnGraph, or into an error kind
 * with a reason. readNcnnGraph loads both files within size limits and hands them to a one-shot
 * parser, which checks the tensor names, reads the layers, infers the shapes, reads the weights
 * and finally checks the input and output. The order matters, since each pass relies on what the
 * earlier ones stored. A broken rule throws NcnnRefusal from any depth, and run() turns it into
 * the result.
 */
#include "analytics/ncnn_graph.h"
#include "analytics/analytics_text.h"
#include "analytics/ncnn_layers.h"

#include "base/sys_log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace VextoraAnalytics {

namespace {

// The refusal texts below spell out this number and the three limits after it, so text and
// constant have to change together.
constexpr int kMagic = 7767517;
constexpr size_t kMaxNameLength = 255;
constexpr int64_t kParamFileLimit = 4194304;
constexpr int64_t kWeightsFileLimit = 134217728;

// Decides how a scalar parameter is parsed: "0.5" and "1e3" are floats, "16" is an integer.
bool isFloatToken(std::string_view token)
{
    return token.find_first_of(".eE") != std::string_view::npos;
}

// The whole token has to be a decimal number: "12x" leaves end short of the last character, and a
// value beyond long long sets errno. value may be changed even when the result is false.
bool parseInt(std::string_view token, long long& value)
{
    if (token.empty() || token.size() > 20)
        return false;
    const std::string text(token);
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

// An overflowing number such as 1e50 becomes infinity in strtof and is refused by isfinite, as are
// "nan" and "inf".
bool parseFloat(std::string_view token, float& value)
{
    if (token.empty() || token.size() > 64)
        return false;
    const std::string text(token);
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// The tokens are views into the caller's text and live no longer than it. Carriage return counts
// as a separator, so CRLF files read like LF files.
std::vector<std::string_view> splitTokens(std::string_view line)
{
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// Splits the half into 1 sign, 5 exponent and 10 mantissa bits. Exponent 0 holds zero and the
// subnormals, in steps of 2^-24; exponent 31 holds infinity and NaN. For the rest, 25 is the bias
// 15 plus the 10 mantissa bits: 0xC000 has exponent 16 and mantissa 0, so 1024 * 2^-9 = 2, negated
// to -2.
float halfToFloat(uint16_t half)
{
    const uint32_t sign = (half >> 15) & 1u;
    const int exponent = (half >> 10) & 0x1f;
    const uint32_t mantissa = half & 0x3ffu;
    float magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    else
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), exponent - 25);
    return sign ? -magnitude : magnitude;
}

} // namespace

// Only NcnnGraphParser::run catches this exception, so code that may refuse has to run beneath it.
void ncnnRefuse(NcnnLoadError error, std::string reason)
{
    throw NcnnRefusal{error, std::move(reason)};
}

std::string ncnnShapeText(const NcnnShape& s)
{
    char text[64];
    if (s.dims == 1)
        std::snprintf(text, sizeof text, "%d", s.w);
    else if (s.dims == 2)
        std::snprintf(text, sizeof text, "%dx%d", s.w, s.h);
    else
        std::snprintf(text, sizeof text, "%dx%dx%d", s.w, s.h, s.c);
    return text;
}

void NcnnShapeScope::refuseLayer(const NcnnLayer& layer, const std::string& rule) const
{
    ncnnRefuse(NcnnLoadError::Graph, "layer " + layer.name + " (" + layer.type + "): " + rule);
}

// Sides beyond dims are ignored: they count as 1 in the product and are stored as 0. The sizes
// come in as 64-bit values so that a caller's arithmetic can be tested before it is narrowed to
// int.
NcnnShape NcnnShapeScope::checked(const NcnnLayer& layer, int64_t w, int64_t h, int64_t c, int dims) const
{
    const int64_t sides[3] = {w, dims >= 2 ? h : 1, dims >= 3 ? c : 1};
    int64_t total = 1;
    for (int64_t side : sides) {
        if (side < 1)
            refuseLayer(layer, "a shape side below 1");
        // Tested before the multiplication, because this bound on both factors is what keeps the
        // product within 64 bits.
        if (side > kNcnnMaxBlobFloats)
            refuseLayer(layer, "a blob above " + std::to_string(kNcnnMaxBlobFloats) + " floats");
        total *= side;  // each factor is below 2^26: no overflow
        if (total > kNcnnMaxBlobFloats)
            refuseLayer(layer, "a blob above " + std::to_string(kNcnnMaxBlobFloats) + " floats");
    }
    NcnnShape shape;
    shape.dims = dims;
    shape.w = static_cast<int>(w);
    shape.h = dims >= 2 ? static_cast<int>(h) : 0;
    shape.c = dims >= 3 ? static_cast<int>(c) : 0;
    return shape;
}

void NcnnShapeScope::expectCounts(const NcnnLayer& layer, size_t bottoms, size_t tops) const
{
    if (layer.bottoms.size() != bottoms || layer.tops.size() != tops)
        refuseLayer(layer, "takes " + std::to_string(bottoms) + " inputs and makes " + std::to_string(tops));
}

// A missing id and an id that holds an array both give the fallback. A value written as a float
// comes back truncated, so 2.9 reads as 2.
int NcnnParamDict::getInt(int id, int fallback) const
{
    if (!has(id) || values_[id]->isArray)
        return fallback;
    return values_[id]->i;
}

float NcnnParamDict::getFloat(int id, float fallback) const
{
    if (!has(id) || values_[id]->isArray)
        return fallback;
    return values_[id]->f;
}

// Null for a missing id and for a scalar. The pointer refers to the dictionary's own storage.
const std::vector<float>* NcnnParamDict::array(int id) const
{
    if (!has(id) || !values_[id]->isArray)
        return nullptr;
    return &values_[id]->array;
}

// The texts are only marked for translation here and come back in their source form, so the caller
// looks up the translation.
const char* ncnnLoadMessage(NcnnLoadError error)
{
    switch (error) {
    case NcnnLoadError::None:
        return "";
    case NcnnLoadError::Names:
        return QT_TRANSLATE_NOOP("VextoraAnalytics", "Invalid YOLOX dimensions, thresholds or tensor names.");
    case NcnnLoadError::Graph:
        return QT_TRANSLATE_NOOP("VextoraAnalytics", "NCNN could not load the model graph.");
    case NcnnLoadError::Weights:
        return QT_TRANSLATE_NOOP("VextoraAnalytics", "NCNN could not load the model weights.");
    case NcnnLoadError::Tensors:
        return QT_TRANSLATE_NOOP("VextoraAnalytics", "The model does not expose the selected input and output tensors.");
    }
    return "";
}

// The parser refuses a blob name made twice, so the first match is the only one. The result is an
// index into blobs_, or -1.
int NcnnGraph::findBlob(std::string_view name) const
{
    for (size_t i = 0; i < blobs_.size(); ++i)
        if (blobs_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Counts floats in memory, so weights stored as half floats count the same as full ones.
int64_t NcnnGraph::weightCount() const
{
    int64_t count = 0;
    for (const NcnnLayer& layer : layers_)
        for (const auto& array : layer.weights)
            count += static_cast<int64_t>(array.size());
    return count;
}

// Holds the read positions and the graph under construction for one parse. Layers and blobs refer
// to each other by index into the graph's vectors, which stays valid while those vectors grow.
class NcnnGraphParser {
public:
    NcnnGraphParser(std::string_view param, std::string_view weights, const NcnnGraphRequest& request)
        : param_(param), weights_(weights), request_(request), graph_(std::make_shared<NcnnGraph>())
    {
    }

    // Meant for one call per object, since the positions and the partly built graph are not reset.
    NcnnGraphResult run()
    {
        NcnnGraphResult result;
        try {
            checkNames();
            readParam();
            inferShapes();
            readWeights();
            checkTensors();
            // Reached only when all five passes succeed, so a refused graph leaves result.graph
            // unset and never shows a half-built state.
            result.graph = graph_;
        } catch (const NcnnRefusal& refusal) {
            result.error = refusal.error;
            result.reason = refusal.reason;
        }
        // Set after a refusal too, so a caller can see how much was allocated before it.
        result.weightFloatsAllocated = allocated_;
        return result;
    }

private:
    [[noreturn]] void refuseGraph(const std::string& reason) { ncnnRefuse(NcnnLoadError::Graph, reason); }

    void checkNames()
    {
        const auto bad = [](const std::string& name) {
            return name.empty() || name.find('\0') != std::string::npos;
        };
        // Equal names are refused because one blob cannot be both the input and a result of the
        // graph.
        if (bad(request_.inputBlob) || bad(request_.outputBlob) || request_.inputBlob == request_.outputBlob)
            ncnnRefuse(NcnnLoadError::Names, "tensor names must be non-empty, without NUL and differ");
        if (request_.inputWidth < 1 || request_.inputHeight < 1)
            ncnnRefuse(NcnnLoadError::Names, "the input size must be positive");
    }

    // The next line holding a token, or false at the end of the text.
    bool nextLine(std::vector<std::string_view>& tokens)
    {
        // Blank lines are skipped but still counted, so that refusals name the true line of the
        // file. A last line without a newline is accepted: end becomes the text size and pos_
        // moves past it, which stops the next call.
        while (pos_ < param_.size()) {
            size_t end = param_.find('\n', pos_);
            if (end == std::string_view::npos)
                end = param_.size();
            const std::string_view line = param_.substr(pos_, end - pos_);
            pos_ = end + 1;
            ++lineNumber_;
            tokens = splitTokens(line);
            if (!tokens.empty())
                return true;
        }
        return false;
    }

    [[noreturn]] void refuseLine(const std::string& rule)
    {
        refuseGraph("line " + std::to_string(lineNumber_) + ": " + rule);
    }

    void readParam()
    {
        // splitTokens does not separate at NUL, so the byte would otherwise end up inside a layer
        // or blob name.
        if (param_.find('\0') != std::string_view::npos)
            refuseGraph("the graph holds a NUL byte");
        std::vector<std::string_view> tokens;
        long long value = 0;
        if (!nextLine(tokens) || tokens.size() != 1 || !parseInt(tokens[0], value) || value != kMagic)
            refuseGraph("bad magic: the first line must be 7767517");
        long long layerCount = 0, blobCount = 0;
        if (!nextLine(tokens) || tokens.size() != 2 || !parseInt(tokens[0], layerCount) ||
            !parseInt(tokens[1], blobCount))
            refuseLine("the second line must hold the layer and blob counts");
        // Both counts are bounded before they are used, so a huge declared number cannot drive the
        // reserve below.
        if (layerCount < 1 || layerCount > kNcnnMaxLayers)
            refuseLine("layer count " + std::to_string(layerCount) + " outside 1.." + std::to_string(kNcnnMaxLayers));
        if (blobCount < 1 || blobCount > kNcnnMaxBlobs)
            refuseLine("blob count " + std::to_string(blobCount) + " outside 1.." + std::to_string(kNcnnMaxBlobs));
        declaredBlobs_ = static_cast<int>(blobCount);
        graph_->layers_.reserve(static_cast<size_t>(layerCount));
        for (long long i = 0; i < layerCount; ++i) {
            if (!nextLine(tokens))
                refuseGraph("the graph ends after " + std::to_string(i) + " of " + std::to_string(layerCount) +
                            " layers");
            readLayer(tokens);
        }
        // nextLine has already moved on, so the refusal names the surplus line itself.
        if (nextLine(tokens))
            refuseLine("text after the last declared layer");
        // readLayer stops at the first blob above the declared count, so this test catches graphs
        // that make too few.
        if (static_cast<int>(graph_->blobs_.size()) != declaredBlobs_)
            refuseGraph("the graph declares " + std::to_string(declaredBlobs_) + " blobs and makes " +
                        std::to_string(graph_->blobs_.size()));
    }

    // A line holds type, name, input count, output count, the input names, the output names and
    // then the parameters. In "Convolution conv1 1 1 in out 0=16" the index t starts at 4, takes
    // "in" and "out", and leaves token 6 for readParam.
    void readLayer(const std::vector<std::string_view>& tokens)
    {
        if (tokens.size() < 4)
            refuseLine("a layer needs a type, a name and two counts");
        NcnnLayer layer;
        if (tokens[0].size() > kMaxNameLength || tokens[1].size() > kMaxNameLength)
            refuseLine("a type or name longer than 255 characters");
        layer.type = std::string(tokens[0]);
        layer.name = std::string(tokens[1]);
        if (!findNcnnLayerKind(layer.type))
            refuseLine("layer " + layer.name + ": unknown layer type " + layer.type);
        long long bottoms = 0, tops = 0;
        // Limiting each count to the declared blobs also keeps the sum in the next test small.
        if (!parseInt(tokens[2], bottoms) || !parseInt(tokens[3], tops) || bottoms < 0 || tops < 0 ||
            bottoms > declaredBlobs_ || tops > declaredBlobs_)
            refuseLine("layer " + layer.name + ": bad bottom or top count");
        if (tokens.size() < static_cast<size_t>(4 + bottoms + tops))
            refuseLine("layer " + layer.name + ": fewer blob names than its counts");
        const int layerIndex = static_cast<int>(graph_->layers_.size());
        size_t t = 4;
        for (long long i = 0; i < bottoms; ++i, ++t) {
            // Inputs are looked up before this layer's outputs are registered, so a layer cannot
            // feed itself. File order is therefore a valid execution order, and inferShapes needs
            // only one pass.
            const auto found = blobIndex_.find(std::string(tokens[t]));
            if (found == blobIndex_.end())
                refuseLine("layer " + layer.name + ": blob " + std::string(tokens[t]) + " used before it is made");
            layer.bottoms.push_back(found->second);
        }
        for (long long i = 0; i < tops; ++i, ++t) {
            const std::string name(tokens[t]);
            if (name.size() > kMaxNameLength)
                refuseLine("a blob name longer than 255 characters");
            if (blobIndex_.count(name))
                refuseLine("layer " + layer.name + ": blob " + name + " made twice");
            if (static_cast<int>(graph_->blobs_.size()) >= declaredBlobs_)
                refuseLine("layer " + layer.name + ": more blobs than the " + std::to_string(declaredBlobs_) +
                           " declared");
            // The index is the blob's place in blobs_, so it has to be taken before the push_back.
            const int index = static_cast<int>(graph_->blobs_.size());
            blobIndex_.emplace(name, index);
            NcnnBlob blob;
            blob.name = name;
            blob.producer = layerIndex;
            graph_->blobs_.push_back(std::move(blob));
            layer.tops.push_back(index);
        }
        // Recorded only after the whole name list was accepted. A layer that takes the same blob
        // twice is listed twice, and a blob with no consumers is an output of the graph.
        for (int bottom : layer.bottoms)
            graph_->blobs_[bottom].consumers.push_back(layerIndex);
        for (; t < tokens.size(); ++t)
            readParam(layer, tokens[t]);
        graph_->layers_.push_back(std::move(layer));
    }

    // A parameter is "id=value". Scalars keep their id, while arrays are written under the key
    // -23300 - id with their length first: "-23303=2,1.5,2" is array 3 with the entries 1.5 and 2.
    void readParam(NcnnLayer& layer, std::string_view token)
    {
        const size_t equals = token.find('=');
        long long id = 0;
        if (equals == std::string_view::npos || !parseInt(token.substr(0, equals), id))
            refuseLine("layer " + layer.name + ": bad parameter " + std::string(token.substr(0, 40)));
        const std::string_view value = token.substr(equals + 1);
        NcnnParam param;
        if (id <= -23300) {
            id = -id - 23300;
            param.isArray = true;
            const size_t comma = value.find(',');
            long long count = 0;
            // Without a comma the substr takes the whole value, so "-23303=0" is a valid empty
            // array.
            if (!parseInt(value.substr(0, comma), count) || count < 0 || count > kNcnnMaxArray)
                refuseLine("layer " + layer.name + ": array count outside 0.." + std::to_string(kNcnnMaxArray));
            std::string_view rest = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
            // The loop does not run for count 0, so leftover entries have to be caught here.
            if (count == 0 && comma != std::string_view::npos)
                refuseLine("layer " + layer.name + ": more array entries than its count");
            param.array.reserve(static_cast<size_t>(count));
            for (long long i = 0; i < count; ++i) {
                const size_t next = rest.find(',');
                const std::string_view entry = rest.substr(0, next);
                float f = 0;
                // An empty entry fails too, which covers a doubled comma and a positive count with
                // no entries after it.
                if (!parseFloat(entry, f))
                    refuseLine("layer " + layer.name + ": bad or missing array entry");
                param.array.push_back(f);
                // The last entry must be the one without a comma behind it. With count 2, "1.5"
                // ends at i = 0 and is too short, while "1.5,2,3" still has a comma at i = 1 and
                // is too long.
                if (next == std::string_view::npos) {
                    if (i + 1 != count)
                        refuseLine("layer " + layer.name + ": fewer array entries than its count");
                    rest = {};
                } else {
                    if (i + 1 == count)
                        refuseLine("layer " + layer.name + ": more array entries than its count");
                    rest = rest.substr(next + 1);
                }
            }
        } else if (isFloatToken(value)) {
            // The bound lies below the largest int, 2147483647, so the cast that follows is
            // defined.
            if (!parseFloat(value, param.f) || std::fabs(param.f) > 2e9f)
                refuseLine("layer " + layer.name + ": bad number " + std::string(value.substr(0, 40)));
            param.i = static_cast<int>(param.f);
        } else {
            long long number = 0;
            if (!parseInt(value, number) || number < std::numeric_limits<int>::min() ||
                number > std::numeric_limits<int>::max())
                refuseLine("layer " + layer.name + ": bad number " + std::string(value.substr(0, 40)));
            // Both forms are filled, so getInt and getFloat work however the number was written.
            // As a float, an integer above 2^24 may be rounded.
            param.i = static_cast<int>(number);
            param.f = static_cast<float>(number);
        }
        // Catches array ids as well, after their conversion: the key -23340 becomes 40 and is
        // refused. Negative keys above -23300, such as -5, also end here.
        if (id < 0 || id >= NcnnParamDict::kMaxId)
            refuseLine("layer " + layer.name + ": parameter id " + std::to_string(id) + " outside 0..31");
        layer.params.set(static_cast<int>(id), std::move(param));
    }

    // Shapes -----------------------------------------------------------------

    void inferShapes()
    {
        // The layers run in file order, so the producers of a layer's inputs have been handled
        // before it. readWeights later takes the size of MemoryData from these shapes.
        NcnnShapeScope scope(graph_->blobs_, request_);
        for (const NcnnLayer& layer : graph_->layers_) {
            const NcnnLayerKind* kind = findNcnnLayerKind(layer.type);
            if (!kind)
                scope.refuseLayer(layer, "unknown layer type");
            kind->infer(scope, layer);
        }
    }

    // Weights ----------------------------------------------------------------

    [[noreturn]] void refuseWeights(const NcnnLayer& layer, const std::string& rule)
    {
        ncnnRefuse(NcnnLoadError::Weights, "layer " + layer.name + " (" + layer.type + "): " + rule);
    }

    // The caller must have checked that 4 bytes are left. The copy avoids an unaligned read, as
    // the cursor points into plain bytes.
    uint32_t readWord()
    {
        uint32_t word = 0;
        std::memcpy(&word, weights_.data() + cursor_, 4);
        cursor_ += 4;
        return word;
    }

    std::vector<float> readRaw(const NcnnLayer& layer, int64_t count)
    {
        // Dividing the bytes left instead of multiplying count avoids an overflow: 10 bytes hold 2
        // floats, so a count of 3 is refused. The test stands before the allocation, which
        // therefore cannot exceed what the file holds.
        if (static_cast<int64_t>(weights_.size() - cursor_) / 4 < count)
            refuseWeights(layer, "the weights end early: " + std::to_string(count) + " floats wanted, " +
                                     std::to_string(weights_.size() - cursor_) + " bytes left");
        std::vector<float> values(static_cast<size_t>(count));
        allocated_ += count;
        std::memcpy(values.data(), weights_.data() + cursor_, static_cast<size_t>(count) * 4);
        cursor_ += static_cast<size_t>(count) * 4;
        return values;
    }

    // A type-0 array: a 32-bit flag, then floats or half floats.
    std::vector<float> readTyped(const NcnnLayer& layer, int64_t count)
    {
        if (weights_.size() - cursor_ < 4)
            refuseWeights(layer, "the weights end before the array's flag");
        // The flag is consumed in every case, and the cursor then stands on the first value.
        const uint32_t flag = readWord();
        if (flag == kNcnnFloatFlag)
            return readRaw(layer, count);
        if (flag == kNcnnInt8Flag)
            refuseWeights(layer, "int8 weights");
        if (flag != kNcnnHalfFlag)
            refuseWeights(layer, "quantized weights (flag " + std::to_string(flag) + ")");
        // Half floats are padded to a multiple of 4 bytes: 3 values take 6 bytes and occupy (6 +
        // 3) / 4 * 4 = 8. Skipping the padding is what keeps the next array aligned with its
        // layer.
        const int64_t bytes = (count * 2 + 3) / 4 * 4;
        if (static_cast<int64_t>(weights_.size() - cursor_) < bytes)
            refuseWeights(layer, "the half-float weights end early");
        std::vector<float> values(static_cast<size_t>(count));
        allocated_ += count;
        for (int64_t i = 0; i < count; ++i) {
            uint16_t half = 0;
            // Reads relative to the cursor, which moves only once after the loop, by the padded
            // size.
            std::memcpy(&half, weights_.data() + cursor_ + i * 2, 2);
            values[static_cast<size_t>(i)] = halfToFloat(half);
        }
        cursor_ += static_cast<size_t>(bytes);
        return values;
    }

    // The weights carry no names or lengths, so the layer order and the parameters alone decide
    // which bytes belong to which layer. One wrong count shifts everything after it.
    void readWeights()
    {
        for (NcnnLayer& layer : graph_->layers_) {
            if (layer.type == "Convolution" || layer.type == "ConvolutionDepthWise") {
                // Parameter 6 is the number of weights, which start with a flag. Parameter 5
                // switches on the biases, whose number is parameter 0 and which have no flag. With
                // 6=432, 5=1, 0=16 and full floats the layer takes 4 + 1728 + 64 = 1796 bytes.
                layer.weights.push_back(readTyped(layer, layer.params.getInt(6, 0)));
                if (layer.params.getInt(5, 0) != 0)
                    layer.weights.push_back(readRaw(layer, layer.params.getInt(0, 0)));
            } else if (layer.type == "MemoryData") {
                // These values have no flag, and their number comes from the inferred shape, so
                // inferShapes must have run.
                layer.weights.push_back(readRaw(layer, graph_->blobs_[layer.tops[0]].shape.total()));
            }
        }
        // Bytes left over mean that the weights and the graph do not belong together, even though
        // each array could be read.
        if (cursor_ != weights_.size())
            ncnnRefuse(NcnnLoadError::Weights, std::to_string(weights_.size() - cursor_) +
                                               " bytes after the last weights of the graph");
    }

    void checkTensors()
    {
        int inputs = 0;
        for (const NcnnLayer& layer : graph_->layers_)
            if (layer.type == "Input")
                ++inputs;
        if (inputs != 1)
            ncnnRefuse(NcnnLoadError::Tensors, "the graph has " + std::to_string(inputs) + " Input layers, not one");
        const int input = graph_->findBlob(request_.inputBlob);
        // The index is tested first because findBlob gives -1 for an unknown name, which must not
        // reach blobs_.
        if (input < 0 || graph_->layers_[graph_->blobs_[input].producer].type != "Input")
            ncnnRefuse(NcnnLoadError::Tensors, "no Input layer makes " + request_.inputBlob);
        const int output = graph_->findBlob(request_.outputBlob);
        // A blob that another layer consumes is refused as a result, even if it exists.
        if (output < 0 || !graph_->blobs_[output].consumers.empty())
            ncnnRefuse(NcnnLoadError::Tensors, request_.outputBlob + " is not an output of the graph");
        graph_->input_ = input;
        graph_->output_ = output;
    }

    // The two views and the request are borrowed from the caller, who must keep them alive until
    // run() returns.
    std::string_view param_;
    std::string_view weights_;
    const NcnnGraphRequest& request_;
    std::shared_ptr<NcnnGraph> graph_;
    std::unordered_map<std::string, int> blobIndex_;
    int declaredBlobs_ = 0;
    size_t pos_ = 0;
    int lineNumber_ = 0;
    size_t cursor_ = 0;
    int64_t allocated_ = 0;
};

NcnnGraphResult parseNcnnGraph(std::string_view paramText, std::string_view weights, const NcnnGraphRequest& request)
{
    return NcnnGraphParser(paramText, weights, request).run();
}

namespace {

// The whole file when it is a regular file of at most `limit` bytes.
std::optional<std::string> readBounded(const std::string& path, int64_t limit)
{
    // c_str() would end at an embedded NUL, and fopen would then open a different, shorter path.
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    size_t got = 0;
    // The limit is applied to the bytes actually read, so a file that grows meanwhile is still
    // stopped. A file of exactly limit bytes is accepted.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (static_cast<int64_t>(bytes.size() + got) > limit) {
            std::fclose(file);
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
    // fread returns 0 both at the end and on an error, and the error state has to be asked for
    // before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

} // namespace

// The weights are read only when the graph file could be read. Both strings live through the
// parse, which works on views of them. The detailed reason goes to the log with the graph's path,
// and the caller receives it in the result as well.
NcnnGraphResult readNcnnGraph(const std::string& paramPath, const std::string& weightsPath,
                              const NcnnGraphRequest& request)
{
    NcnnGraphResult result;
    const auto param = readBounded(paramPath, kParamFileLimit);
    if (!param) {
        result.error = NcnnLoadError::Graph;
        result.reason = "the graph file cannot be read within 4194304 bytes";
    } else if (const auto weights = readBounded(weightsPath, kWeightsFileLimit); !weights) {
        result.error = NcnnLoadError::Weights;
        result.reason = "the weights file cannot be read within 134217728 bytes";
    } else {
        result = parseNcnnGraph(*param, *weights, request);
    }
    if (result.error != NcnnLoadError::None)
        log_ios_print(LL_WARN, "ncnn graph %s refused: %s\n", paramPath.c_str(), result.reason.c_str());
    return result;
}

} // namespace VextoraAnalytics
