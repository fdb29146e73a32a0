#include "analytics/ncnn_graph.h"
#include "analytics/analytics_text.h"

#include "base/sys_log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace VextoraAnalytics {

namespace {

constexpr int kMagic = 7767517;
constexpr size_t kMaxNameLength = 255;
constexpr int kSamePadUpper = -233;
constexpr int kSamePadLower = -234;
constexpr int kReshapeAbsent = -233;
constexpr int64_t kParamFileLimit = 4194304;
constexpr int64_t kWeightsFileLimit = 134217728;

// A refusal travels as an exception inside the parser only.
struct Refusal {
    NcnnLoadError error;
    std::string reason;
};

[[noreturn]] void refuse(NcnnLoadError error, std::string reason)
{
    throw Refusal{error, std::move(reason)};
}

bool isFloatToken(std::string_view token)
{
    return token.find_first_of(".eE") != std::string_view::npos;
}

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

bool parseFloat(std::string_view token, float& value)
{
    if (token.empty() || token.size() > 64)
        return false;
    const std::string text(token);
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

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

const char* const kKnownTypes[] = {"Input",   "MemoryData", "Convolution", "ConvolutionDepthWise",
                                   "Swish",   "Sigmoid",    "ReLU",        "Split",
                                   "Concat",  "Pooling",    "Interp",      "BinaryOp",
                                   "Reshape", "Permute",    "YoloV5Focus"};

bool knownType(std::string_view type)
{
    for (const char* known : kKnownTypes)
        if (type == known)
            return true;
    return false;
}

std::string shapeText(const NcnnShape& s)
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

} // namespace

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

const std::vector<float>* NcnnParamDict::array(int id) const
{
    if (!has(id) || !values_[id]->isArray)
        return nullptr;
    return &values_[id]->array;
}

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

int NcnnGraph::findBlob(std::string_view name) const
{
    for (size_t i = 0; i < blobs_.size(); ++i)
        if (blobs_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int64_t NcnnGraph::weightCount() const
{
    int64_t count = 0;
    for (const NcnnLayer& layer : layers_)
        for (const auto& array : layer.weights)
            count += static_cast<int64_t>(array.size());
    return count;
}

class NcnnGraphParser {
public:
    NcnnGraphParser(std::string_view param, std::string_view weights, const NcnnGraphRequest& request)
        : param_(param), weights_(weights), request_(request), graph_(std::make_shared<NcnnGraph>())
    {
    }

    NcnnGraphResult run()
    {
        NcnnGraphResult result;
        try {
            checkNames();
            readParam();
            inferShapes();
            readWeights();
            checkTensors();
            result.graph = graph_;
        } catch (const Refusal& refusal) {
            result.error = refusal.error;
            result.reason = refusal.reason;
        }
        result.weightFloatsAllocated = allocated_;
        return result;
    }

private:
    [[noreturn]] void refuseGraph(const std::string& reason) { refuse(NcnnLoadError::Graph, reason); }
    [[noreturn]] void refuseLayer(const NcnnLayer& layer, const std::string& rule)
    {
        refuseGraph("layer " + layer.name + " (" + layer.type + "): " + rule);
    }

    void checkNames()
    {
        const auto bad = [](const std::string& name) {
            return name.empty() || name.find('\0') != std::string::npos;
        };
        if (bad(request_.inputBlob) || bad(request_.outputBlob) || request_.inputBlob == request_.outputBlob)
            refuse(NcnnLoadError::Names, "tensor names must be non-empty, without NUL and differ");
        if (request_.inputWidth < 1 || request_.inputHeight < 1)
            refuse(NcnnLoadError::Names, "the input size must be positive");
    }

    // The next line holding a token, or false at the end of the text.
    bool nextLine(std::vector<std::string_view>& tokens)
    {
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
        if (nextLine(tokens))
            refuseLine("text after the last declared layer");
        if (static_cast<int>(graph_->blobs_.size()) != declaredBlobs_)
            refuseGraph("the graph declares " + std::to_string(declaredBlobs_) + " blobs and makes " +
                        std::to_string(graph_->blobs_.size()));
    }

    void readLayer(const std::vector<std::string_view>& tokens)
    {
        if (tokens.size() < 4)
            refuseLine("a layer needs a type, a name and two counts");
        NcnnLayer layer;
        if (tokens[0].size() > kMaxNameLength || tokens[1].size() > kMaxNameLength)
            refuseLine("a type or name longer than 255 characters");
        layer.type = std::string(tokens[0]);
        layer.name = std::string(tokens[1]);
        if (!knownType(layer.type))
            refuseLine("layer " + layer.name + ": unknown layer type " + layer.type);
        long long bottoms = 0, tops = 0;
        if (!parseInt(tokens[2], bottoms) || !parseInt(tokens[3], tops) || bottoms < 0 || tops < 0 ||
            bottoms > declaredBlobs_ || tops > declaredBlobs_)
            refuseLine("layer " + layer.name + ": bad bottom or top count");
        if (tokens.size() < static_cast<size_t>(4 + bottoms + tops))
            refuseLine("layer " + layer.name + ": fewer blob names than its counts");
        const int layerIndex = static_cast<int>(graph_->layers_.size());
        size_t t = 4;
        for (long long i = 0; i < bottoms; ++i, ++t) {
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
            const int index = static_cast<int>(graph_->blobs_.size());
            blobIndex_.emplace(name, index);
            NcnnBlob blob;
            blob.name = name;
            blob.producer = layerIndex;
            graph_->blobs_.push_back(std::move(blob));
            layer.tops.push_back(index);
        }
        for (int bottom : layer.bottoms)
            graph_->blobs_[bottom].consumers.push_back(layerIndex);
        for (; t < tokens.size(); ++t)
            readParam(layer, tokens[t]);
        graph_->layers_.push_back(std::move(layer));
    }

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
            if (!parseInt(value.substr(0, comma), count) || count < 0 || count > kNcnnMaxArray)
                refuseLine("layer " + layer.name + ": array count outside 0.." + std::to_string(kNcnnMaxArray));
            std::string_view rest = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
            if (count == 0 && comma != std::string_view::npos)
                refuseLine("layer " + layer.name + ": more array entries than its count");
            param.array.reserve(static_cast<size_t>(count));
            for (long long i = 0; i < count; ++i) {
                const size_t next = rest.find(',');
                const std::string_view entry = rest.substr(0, next);
                float f = 0;
                if (!parseFloat(entry, f))
                    refuseLine("layer " + layer.name + ": bad or missing array entry");
                param.array.push_back(f);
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
            if (!parseFloat(value, param.f) || std::fabs(param.f) > 2e9f)
                refuseLine("layer " + layer.name + ": bad number " + std::string(value.substr(0, 40)));
            param.i = static_cast<int>(param.f);
        } else {
            long long number = 0;
            if (!parseInt(value, number) || number < std::numeric_limits<int>::min() ||
                number > std::numeric_limits<int>::max())
                refuseLine("layer " + layer.name + ": bad number " + std::string(value.substr(0, 40)));
            param.i = static_cast<int>(number);
            param.f = static_cast<float>(number);
        }
        if (id < 0 || id >= NcnnParamDict::kMaxId)
            refuseLine("layer " + layer.name + ": parameter id " + std::to_string(id) + " outside 0..31");
        layer.params.set(static_cast<int>(id), std::move(param));
    }

    // Shapes -----------------------------------------------------------------

    NcnnShape checked(const NcnnLayer& layer, int64_t w, int64_t h, int64_t c, int dims)
    {
        const int64_t sides[3] = {w, dims >= 2 ? h : 1, dims >= 3 ? c : 1};
        int64_t total = 1;
        for (int64_t side : sides) {
            if (side < 1)
                refuseLayer(layer, "a shape side below 1");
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

    void expectCounts(const NcnnLayer& layer, size_t bottoms, size_t tops)
    {
        if (layer.bottoms.size() != bottoms || layer.tops.size() != tops)
            refuseLayer(layer, "takes " + std::to_string(bottoms) + " inputs and makes " + std::to_string(tops));
    }

    const NcnnShape& in(const NcnnLayer& layer, size_t i) const { return graph_->blobs_[layer.bottoms[i]].shape; }

    void setOut(const NcnnLayer& layer, size_t i, const NcnnShape& shape)
    {
        graph_->blobs_[layer.tops[i]].shape = shape;
    }

    void inferShapes()
    {
        for (const NcnnLayer& layer : graph_->layers_)
            inferLayer(layer);
    }

    void inferLayer(const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        const std::string& type = layer.type;
        if (type == "Input") {
            expectCounts(layer, 0, 1);
            setOut(layer, 0, checked(layer, request_.inputWidth, request_.inputHeight, 3, 3));
        } else if (type == "MemoryData") {
            expectCounts(layer, 0, 1);
            if (p.getInt(11, 0) != 0)
                refuseLayer(layer, "four-dimensional data is not supported");
            const int w = p.getInt(0, 0), h = p.getInt(1, 0), c = p.getInt(2, 0);
            const int dims = c != 0 ? 3 : h != 0 ? 2 : w != 0 ? 1 : 0;
            if (dims == 0)
                refuseLayer(layer, "no size");
            setOut(layer, 0, checked(layer, w, h, c, dims));
        } else if (type == "Convolution" || type == "ConvolutionDepthWise") {
            inferConvolution(layer);
        } else if (type == "Swish" || type == "Sigmoid" || type == "ReLU") {
            expectCounts(layer, 1, 1);
            setOut(layer, 0, in(layer, 0));
        } else if (type == "Split") {
            if (layer.bottoms.size() != 1 || layer.tops.empty())
                refuseLayer(layer, "takes one input");
            for (size_t i = 0; i < layer.tops.size(); ++i)
                setOut(layer, i, in(layer, 0));
        } else if (type == "Concat") {
            inferConcat(layer);
        } else if (type == "Pooling") {
            inferPooling(layer);
        } else if (type == "Interp") {
            expectCounts(layer, 1, 1);
            const NcnnShape& s = in(layer, 0);
            if (s.dims != 3)
                refuseLayer(layer, "needs a three-dimensional input");
            const int mode = p.getInt(0, 0);
            if (mode != 1 && mode != 2)
                refuseLayer(layer, "resize type " + std::to_string(mode) + " is not supported");
            if (p.getInt(5, 0) != 0)
                refuseLayer(layer, "a dynamic target size is not supported");
            int64_t outH = p.getInt(3, 0), outW = p.getInt(4, 0);
            const float scaleH = p.getFloat(1, 1.f), scaleW = p.getFloat(2, 1.f);
            if (outW == 0)
                outW = static_cast<int64_t>(static_cast<double>(s.w) * scaleW);
            if (outH == 0)
                outH = static_cast<int64_t>(static_cast<double>(s.h) * scaleH);
            setOut(layer, 0, checked(layer, outW, outH, s.c, 3));
        } else if (type == "BinaryOp") {
            const int op = p.getInt(0, 0);
            if (op < 0 || op > 5)
                refuseLayer(layer, "operation " + std::to_string(op) + " is not supported");
            if (p.getInt(1, 0) != 0) {
                expectCounts(layer, 1, 1);
            } else {
                expectCounts(layer, 2, 1);
                if (!(in(layer, 0) == in(layer, 1)))
                    refuseLayer(layer, "operands of shapes " + shapeText(in(layer, 0)) + " and " +
                                           shapeText(in(layer, 1)) + " differ");
            }
            setOut(layer, 0, in(layer, 0));
        } else if (type == "Reshape") {
            inferReshape(layer);
        } else if (type == "Permute") {
            expectCounts(layer, 1, 1);
            const NcnnShape& s = in(layer, 0);
            const int order = p.getInt(0, 0);
            if (s.dims == 2 && (order == 0 || order == 1)) {
                setOut(layer, 0, order == 0 ? s : checked(layer, s.h, s.w, 0, 2));
            } else if (s.dims == 3 && order >= 0 && order <= 5) {
                // Orders name the output's w, h and c in terms of the input's sides.
                const int64_t sides[6][3] = {{s.w, s.h, s.c}, {s.h, s.w, s.c}, {s.w, s.c, s.h},
                                             {s.c, s.w, s.h}, {s.h, s.c, s.w}, {s.c, s.h, s.w}};
                setOut(layer, 0, checked(layer, sides[order][0], sides[order][1], sides[order][2], 3));
            } else {
                refuseLayer(layer, "order " + std::to_string(order) + " of a " + std::to_string(s.dims) +
                                       "-dimensional input is not supported");
            }
        } else if (type == "YoloV5Focus") {
            expectCounts(layer, 1, 1);
            const NcnnShape& s = in(layer, 0);
            if (s.dims != 3 || s.w % 2 != 0 || s.h % 2 != 0)
                refuseLayer(layer, "needs a three-dimensional input of even width and height");
            setOut(layer, 0, checked(layer, s.w / 2, s.h / 2, int64_t{s.c} * 4, 3));
        } else {
            refuseLayer(layer, "unknown layer type");
        }
    }

    // Output side of a convolution; a negative pad asks for "same" padding.
    int64_t convolvedSide(const NcnnLayer& layer, int64_t side, int extent, int stride, int padBefore, int padAfter)
    {
        if (padBefore == kSamePadUpper || padBefore == kSamePadLower) {
            const int64_t pad = std::max<int64_t>(0, extent + (side - 1) / stride * stride - side);
            return (side + pad - extent) / stride + 1;
        }
        if (padBefore < 0 || padAfter < 0)
            refuseLayer(layer, "a negative pad");
        if (side + padBefore + padAfter < extent)
            refuseLayer(layer, "the kernel is larger than the padded input");
        return (side + padBefore + padAfter - extent) / stride + 1;
    }

    void inferConvolution(const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        expectCounts(layer, 1, 1);
        const NcnnShape& s = in(layer, 0);
        if (s.dims != 3)
            refuseLayer(layer, "needs a three-dimensional input");
        const int outputs = p.getInt(0, 0);
        const int kw = p.getInt(1, 0), kh = p.getInt(11, kw);
        const int dw = p.getInt(2, 1), dh = p.getInt(12, dw);
        const int sw = p.getInt(3, 1), sh = p.getInt(13, sw);
        const int padLeft = p.getInt(4, 0), padTop = p.getInt(14, padLeft);
        const int padRight = p.getInt(15, padLeft), padBottom = p.getInt(16, padTop);
        const int group = layer.type == "ConvolutionDepthWise" ? p.getInt(7, 1) : 1;
        if (outputs < 1 || kw < 1 || kh < 1 || dw < 1 || dh < 1 || sw < 1 || sh < 1 || kw > 64 || kh > 64 ||
            dw > 64 || dh > 64 || sw > 64 || sh > 64)
            refuseLayer(layer, "outputs, kernel, dilation and stride must be positive (kernel, dilation and "
                               "stride at most 64)");
        if (group < 1 || s.c % group != 0 || outputs % group != 0)
            refuseLayer(layer, "group " + std::to_string(group) + " does not divide the channels");
        if (p.getInt(8, 0) != 0)
            refuse(NcnnLoadError::Weights, "layer " + layer.name + " (" + layer.type + "): int8 weights");
        const int activation = p.getInt(9, 0);
        if (activation < 0 || activation > 4)
            refuseLayer(layer, "fused activation " + std::to_string(activation) + " is not supported");
        if (p.getFloat(18, 0.f) != 0.f)
            refuseLayer(layer, "a pad value other than 0");
        const int64_t outW = convolvedSide(layer, s.w, dw * (kw - 1) + 1, sw, padLeft, padRight);
        const int64_t outH = convolvedSide(layer, s.h, dh * (kh - 1) + 1, sh, padTop, padBottom);
        const int64_t weightCount = int64_t{outputs} * (s.c / group) * kw * kh;
        if (weightCount > kNcnnMaxBlobFloats)
            refuseLayer(layer, "more than " + std::to_string(kNcnnMaxBlobFloats) + " weights");
        if (p.getInt(6, 0) != weightCount)
            refuseLayer(layer, "weight_data_size " + std::to_string(p.getInt(6, 0)) + " where the shapes give " +
                                   std::to_string(weightCount));
        setOut(layer, 0, checked(layer, outW, outH, outputs, 3));
    }

    void inferConcat(const NcnnLayer& layer)
    {
        if (layer.bottoms.empty() || layer.tops.size() != 1)
            refuseLayer(layer, "takes inputs and makes one output");
        const NcnnShape& first = in(layer, 0);
        int axis = layer.params.getInt(0, 0);
        if (axis < 0)
            axis += first.dims;
        if (axis < 0 || axis >= first.dims)
            refuseLayer(layer, "axis outside the input's dimensions");
        // Axis 0 is the outermost side: c of three dimensions, h of two, w of one.
        auto side = [](const NcnnShape& s, int index) -> int {
            const int sides[3] = {s.dims == 3 ? s.c : s.dims == 2 ? s.h : s.w, s.dims == 3 ? s.h : s.w, s.w};
            return sides[index];
        };
        int64_t sum = 0;
        for (size_t i = 0; i < layer.bottoms.size(); ++i) {
            const NcnnShape& s = in(layer, i);
            if (s.dims != first.dims)
                refuseLayer(layer, "inputs of different dimensions");
            for (int d = 0; d < first.dims; ++d)
                if (d != axis && side(s, d) != side(first, d))
                    refuseLayer(layer, "inputs differ beside the axis");
            sum += side(s, axis);
        }
        int64_t sides[3] = {side(first, 0), first.dims >= 2 ? side(first, 1) : 0, first.dims >= 3 ? side(first, 2) : 0};
        sides[axis] = sum;
        if (first.dims == 3)
            setOut(layer, 0, checked(layer, sides[2], sides[1], sides[0], 3));
        else if (first.dims == 2)
            setOut(layer, 0, checked(layer, sides[1], sides[0], 0, 2));
        else
            setOut(layer, 0, checked(layer, sides[0], 0, 0, 1));
    }

    int64_t pooledSide(const NcnnLayer& layer, int64_t side, int kernel, int stride, int before, int after, int mode)
    {
        if (mode == 2 || mode == 3) {
            const int64_t pad = std::max<int64_t>(0, kernel + (side - 1) / stride * stride - side);
            return (side + pad - kernel) / stride + 1;
        }
        if (side + before + after < kernel)
            refuseLayer(layer, "the kernel is larger than the padded input");
        int64_t tail = 0;
        if (mode == 0) {
            const int64_t rest = (side + before + after - kernel) % stride;
            if (rest != 0)
                tail = stride - rest;
        }
        return (side + before + after + tail - kernel) / stride + 1;
    }

    void inferPooling(const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        expectCounts(layer, 1, 1);
        const NcnnShape& s = in(layer, 0);
        if (s.dims != 3)
            refuseLayer(layer, "needs a three-dimensional input");
        const int type = p.getInt(0, 0);
        if (type != 0 && type != 1)
            refuseLayer(layer, "pooling type " + std::to_string(type) + " is not supported");
        if (p.getInt(7, 0) != 0)
            refuseLayer(layer, "adaptive pooling is not supported");
        if (p.getInt(4, 0) != 0) {
            setOut(layer, 0, checked(layer, s.c, 0, 0, 1));
            return;
        }
        const int kw = p.getInt(1, 0), kh = p.getInt(11, kw);
        const int sw = p.getInt(2, 1), sh = p.getInt(12, sw);
        const int padLeft = p.getInt(3, 0), padRight = p.getInt(14, padLeft);
        const int padTop = p.getInt(13, padLeft), padBottom = p.getInt(15, padTop);
        const int mode = p.getInt(5, 0);
        if (kw < 1 || kh < 1 || sw < 1 || sh < 1 || kw > 64 || kh > 64 || sw > 64 || sh > 64)
            refuseLayer(layer, "kernel and stride must be 1 to 64");
        if (padLeft < 0 || padRight < 0 || padTop < 0 || padBottom < 0 || padLeft > 64 || padRight > 64 ||
            padTop > 64 || padBottom > 64)
            refuseLayer(layer, "pads must be 0 to 64");
        if (mode < 0 || mode > 3)
            refuseLayer(layer, "pad mode " + std::to_string(mode) + " is not supported");
        const int64_t outW = pooledSide(layer, s.w, kw, sw, padLeft, padRight, mode);
        const int64_t outH = pooledSide(layer, s.h, kh, sh, padTop, padBottom, mode);
        setOut(layer, 0, checked(layer, outW, outH, s.c, 3));
    }

    void inferReshape(const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        expectCounts(layer, 1, 1);
        const NcnnShape& s = in(layer, 0);
        if (p.getInt(11, kReshapeAbsent) != kReshapeAbsent)
            refuseLayer(layer, "four-dimensional shapes are not supported");
        if (p.getInt(3, 0) != 0)
            refuseLayer(layer, "a permuting reshape is not supported");
        int64_t w = p.getInt(0, kReshapeAbsent), h = p.getInt(1, kReshapeAbsent), c = p.getInt(2, kReshapeAbsent);
        const int dims = h == kReshapeAbsent ? 1 : c == kReshapeAbsent ? 2 : 3;
        int64_t* sides[3] = {&w, &h, &c};
        const int inputSides[3] = {s.w, s.h, s.c};
        int64_t known = 1;
        int64_t* inferred = nullptr;
        for (int d = 0; d < dims; ++d) {
            int64_t& side = *sides[d];
            if (side == 0)
                side = inputSides[d];
            if (side == -1) {
                if (inferred)
                    refuseLayer(layer, "more than one side to infer");
                inferred = &side;
                continue;
            }
            if (side < 1 || side > kNcnnMaxBlobFloats)
                refuseLayer(layer, "a side outside 1.." + std::to_string(kNcnnMaxBlobFloats));
            known *= side;
            if (known > kNcnnMaxBlobFloats)
                refuseLayer(layer, "a blob above " + std::to_string(kNcnnMaxBlobFloats) + " floats");
        }
        if (inferred) {
            if (s.total() % known != 0)
                refuseLayer(layer, "the input does not divide into the shape asked for");
            *inferred = s.total() / known;
        }
        const NcnnShape out = checked(layer, w, h, c, dims);
        if (out.total() != s.total())
            refuseLayer(layer, "reshaping " + shapeText(s) + " to " + shapeText(out) + " changes the size");
        setOut(layer, 0, out);
    }

    // Weights ----------------------------------------------------------------

    [[noreturn]] void refuseWeights(const NcnnLayer& layer, const std::string& rule)
    {
        refuse(NcnnLoadError::Weights, "layer " + layer.name + " (" + layer.type + "): " + rule);
    }

    uint32_t readWord()
    {
        uint32_t word = 0;
        std::memcpy(&word, weights_.data() + cursor_, 4);
        cursor_ += 4;
        return word;
    }

    std::vector<float> readRaw(const NcnnLayer& layer, int64_t count)
    {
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
        const uint32_t flag = readWord();
        if (flag == kNcnnFloatFlag)
            return readRaw(layer, count);
        if (flag == kNcnnInt8Flag)
            refuseWeights(layer, "int8 weights");
        if (flag != kNcnnHalfFlag)
            refuseWeights(layer, "quantized weights (flag " + std::to_string(flag) + ")");
        const int64_t bytes = (count * 2 + 3) / 4 * 4;
        if (static_cast<int64_t>(weights_.size() - cursor_) < bytes)
            refuseWeights(layer, "the half-float weights end early");
        std::vector<float> values(static_cast<size_t>(count));
        allocated_ += count;
        for (int64_t i = 0; i < count; ++i) {
            uint16_t half = 0;
            std::memcpy(&half, weights_.data() + cursor_ + i * 2, 2);
            values[static_cast<size_t>(i)] = halfToFloat(half);
        }
        cursor_ += static_cast<size_t>(bytes);
        return values;
    }

    void readWeights()
    {
        for (NcnnLayer& layer : graph_->layers_) {
            if (layer.type == "Convolution" || layer.type == "ConvolutionDepthWise") {
                layer.weights.push_back(readTyped(layer, layer.params.getInt(6, 0)));
                if (layer.params.getInt(5, 0) != 0)
                    layer.weights.push_back(readRaw(layer, layer.params.getInt(0, 0)));
            } else if (layer.type == "MemoryData") {
                layer.weights.push_back(readRaw(layer, graph_->blobs_[layer.tops[0]].shape.total()));
            }
        }
        if (cursor_ != weights_.size())
            refuse(NcnnLoadError::Weights, std::to_string(weights_.size() - cursor_) +
                                               " bytes after the last weights of the graph");
    }

    void checkTensors()
    {
        int inputs = 0;
        for (const NcnnLayer& layer : graph_->layers_)
            if (layer.type == "Input")
                ++inputs;
        if (inputs != 1)
            refuse(NcnnLoadError::Tensors, "the graph has " + std::to_string(inputs) + " Input layers, not one");
        const int input = graph_->findBlob(request_.inputBlob);
        if (input < 0 || graph_->layers_[graph_->blobs_[input].producer].type != "Input")
            refuse(NcnnLoadError::Tensors, "no Input layer makes " + request_.inputBlob);
        const int output = graph_->findBlob(request_.outputBlob);
        if (output < 0 || !graph_->blobs_[output].consumers.empty())
            refuse(NcnnLoadError::Tensors, request_.outputBlob + " is not an output of the graph");
        graph_->input_ = input;
        graph_->output_ = output;
    }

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
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (static_cast<int64_t>(bytes.size() + got) > limit) {
            std::fclose(file);
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

} // namespace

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
