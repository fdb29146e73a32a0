#include "analytics/ncnn_opencv.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace VextoraAnalytics {

namespace {

using cv::dnn::DictValue;
using cv::dnn::LayerParams;
using cv::dnn::Net;

struct Refused {
    std::string reason;
};

// OpenCV's tensor for an ncnn shape: a batch of one in front, c, h, w after it.
std::vector<int> tensorDims(const NcnnShape& s)
{
    if (s.dims == 3)
        return {1, s.c, s.h, s.w};
    if (s.dims == 2)
        return {1, s.h, s.w};
    return {1, s.w};
}

DictValue intList(const std::vector<int>& values)
{
    return DictValue::arrayInt(values.data(), static_cast<int>(values.size()));
}

class Builder {
public:
    explicit Builder(const NcnnGraph& graph) : graph_(graph), sources_(graph.blobs().size(), {-1, -1}) {}

    std::unique_ptr<Net> build()
    {
        net_ = std::make_unique<Net>();
        for (size_t i = 0; i < graph_.layers().size(); ++i)
            addLayer(i, graph_.layers()[i]);
        // OpenCV refuses an input that nothing reads: a graph whose output ignores
        // its input gets a dead branch.
        if (graph_.blobs()[static_cast<size_t>(graph_.inputBlob())].consumers.empty()) {
            LayerParams identity;
            add("input_reader", "Identity", identity, {{0, 0}});
        }
        return std::move(net_);
    }

    const std::pair<int, int>& source(int blob) const { return sources_[static_cast<size_t>(blob)]; }

private:
    [[noreturn]] void refuse(const NcnnLayer& layer, const std::string& rule) const
    {
        throw Refused{"layer " + layer.name + " (" + layer.type + "): " + rule};
    }

    const NcnnShape& shape(int blob) const { return graph_.blobs()[static_cast<size_t>(blob)].shape; }

    int add(const std::string& name, const std::string& type, LayerParams& params, const std::vector<std::pair<int, int>>& inputs)
    {
        params.name = name;
        params.type = type;
        const int id = net_->addLayer(name, type, params);
        for (size_t i = 0; i < inputs.size(); ++i)
            net_->connect(inputs[i].first, inputs[i].second, id, static_cast<int>(i));
        return id;
    }

    std::vector<std::pair<int, int>> inputsOf(const NcnnLayer& layer) const
    {
        std::vector<std::pair<int, int>> inputs;
        for (int bottom : layer.bottoms)
            inputs.push_back(sources_[static_cast<size_t>(bottom)]);
        return inputs;
    }

    void produce(const NcnnLayer& layer, int id) { sources_[static_cast<size_t>(layer.tops[0])] = {id, 0}; }

    std::string uniqueName(size_t index, const NcnnLayer& layer, const char* suffix = "")
    {
        return "l" + std::to_string(index) + "_" + layer.name + suffix;
    }

    void addLayer(size_t index, const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        const std::string name = uniqueName(index, layer);
        const std::string& type = layer.type;
        LayerParams params;
        if (type == "Input") {
            net_->setInputsNames({graph_.blobs()[layer.tops[0]].name});
            sources_[static_cast<size_t>(layer.tops[0])] = {0, 0};
        } else if (type == "MemoryData") {
            const NcnnShape& s = shape(layer.tops[0]);
            cv::Mat data(tensorDims(s), CV_32F);
            std::memcpy(data.ptr<float>(), layer.weights[0].data(), layer.weights[0].size() * sizeof(float));
            params.blobs.push_back(data);
            produce(layer, add(name, "Const", params, {}));
        } else if (type == "Convolution" || type == "ConvolutionDepthWise") {
            addConvolution(index, layer);
        } else if (type == "Swish" || type == "Sigmoid") {
            produce(layer, add(name, type, params, inputsOf(layer)));
        } else if (type == "ReLU") {
            params.set("negative_slope", p.getFloat(0, 0.f));
            produce(layer, add(name, "ReLU", params, inputsOf(layer)));
        } else if (type == "Split") {
            for (int top : layer.tops)
                sources_[static_cast<size_t>(top)] = sources_[static_cast<size_t>(layer.bottoms[0])];
        } else if (type == "Concat") {
            int axis = p.getInt(0, 0);
            if (axis < 0)
                axis += shape(layer.bottoms[0]).dims;
            params.set("axis", axis + 1);
            produce(layer, add(name, "Concat", params, inputsOf(layer)));
        } else if (type == "Pooling") {
            addPooling(index, layer);
        } else if (type == "Interp") {
            const int mode = p.getInt(0, 0);
            if (mode != 1 && mode != 2)
                refuse(layer, "only nearest and bilinear resizing are built");
            if (p.getInt(6, 0) != 0)
                refuse(layer, "resizing with aligned corners is not built");
            const NcnnShape& out = shape(layer.tops[0]);
            params.set("interpolation", mode == 1 ? "nearest" : "bilinear");
            if (mode == 2) {
                // Sample at pixel centres, clamped at the edges.
                params.set("align_corners", false);
                params.set("half_pixel_centers", true);
            }
            params.set("height", out.h);
            params.set("width", out.w);
            produce(layer, add(name, "Resize", params, inputsOf(layer)));
        } else if (type == "BinaryOp") {
            addBinary(name, layer);
        } else if (type == "Reshape") {
            params.set("dim", intList(tensorDims(shape(layer.tops[0]))));
            produce(layer, add(name, "Reshape", params, inputsOf(layer)));
        } else if (type == "Permute") {
            const NcnnShape& in = shape(layer.bottoms[0]);
            const int order = p.getInt(0, 0);
            static const int kOrders3[6][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3},
                                               {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1}};
            std::vector<int> opencvOrder;
            if (in.dims == 2)
                opencvOrder = order == 0 ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 2, 1};
            else
                opencvOrder.assign(kOrders3[order], kOrders3[order] + 4);
            params.set("order", intList(opencvOrder));
            produce(layer, add(name, "Permute", params, inputsOf(layer)));
        } else if (type == "YoloV5Focus") {
            addFocus(index, layer);
        } else {
            refuse(layer, "no OpenCV counterpart");
        }
    }

    void addActivation(size_t index, const NcnnLayer& layer, int id)
    {
        const int activation = layer.params.getInt(9, 0);
        if (activation == 0) {
            produce(layer, id);
            return;
        }
        const std::vector<float>* args = layer.params.array(10);
        auto arg = [&](size_t i) -> float {
            if (!args || args->size() <= i)
                refuse(layer, "the fused activation lacks its parameters");
            return (*args)[i];
        };
        LayerParams params;
        std::string type;
        if (activation == 1) {
            type = "ReLU";
        } else if (activation == 2) {
            type = "ReLU";
            params.set("negative_slope", arg(0));
        } else if (activation == 3) {
            type = "ReLU6";
            params.set("min_value", arg(0));
            params.set("max_value", arg(1));
        } else {
            type = "Sigmoid";
        }
        produce(layer, add(uniqueName(index, layer, "_act"), type, params, {{id, 0}}));
    }

    // Pads of one side: explicit, or "same" (upper puts the odd pixel after).
    std::pair<int, int> pads(int side, int out, int extent, int stride, int before, int after, bool same, bool lower)
    {
        if (!same)
            return {before, after};
        const int total = std::max(0, (out - 1) * stride + extent - side);
        return lower ? std::pair{total - total / 2, total / 2} : std::pair{total / 2, total - total / 2};
    }

    void addConvolution(size_t index, const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        const NcnnShape& in = shape(layer.bottoms[0]);
        const NcnnShape& out = shape(layer.tops[0]);
        const int outputs = p.getInt(0, 0);
        const int kw = p.getInt(1, 0), kh = p.getInt(11, kw);
        const int dw = p.getInt(2, 1), dh = p.getInt(12, dw);
        const int sw = p.getInt(3, 1), sh = p.getInt(13, sw);
        const int padLeft = p.getInt(4, 0), padTop = p.getInt(14, padLeft);
        const int padRight = p.getInt(15, padLeft), padBottom = p.getInt(16, padTop);
        const int group = layer.type == "ConvolutionDepthWise" ? p.getInt(7, 1) : 1;
        const bool same = padLeft == -233 || padLeft == -234;
        const auto [left, right] = pads(in.w, out.w, dw * (kw - 1) + 1, sw, padLeft, padRight, same, padLeft == -234);
        const auto [top, bottom] = pads(in.h, out.h, dh * (kh - 1) + 1, sh, padTop, padBottom, same, padLeft == -234);
        // OpenCV's convolution pads evenly only: uneven pads go to a layer before it.
        std::vector<std::pair<int, int>> inputs = inputsOf(layer);
        int padT = top, padL = left, padB = bottom, padR = right;
        if (top != bottom || left != right) {
            LayerParams padding;
            padding.set("paddings", intList({0, 0, 0, 0, top, bottom, left, right}));
            padding.set("value", 0.f);
            inputs = {{add(uniqueName(index, layer, "_pad"), "Padding", padding, inputs), 0}};
            padT = padL = padB = padR = 0;
        }
        LayerParams params;
        params.set("kernel_h", kh);
        params.set("kernel_w", kw);
        params.set("stride_h", sh);
        params.set("stride_w", sw);
        params.set("dilation_h", dh);
        params.set("dilation_w", dw);
        params.set("pad_t", padT);
        params.set("pad_l", padL);
        params.set("pad_b", padB);
        params.set("pad_r", padR);
        params.set("num_output", outputs);
        params.set("group", group);
        const bool bias = p.getInt(5, 0) != 0;
        params.set("bias_term", bias);
        cv::Mat weights({outputs, in.c / group, kh, kw}, CV_32F);
        std::memcpy(weights.ptr<float>(), layer.weights[0].data(), layer.weights[0].size() * sizeof(float));
        params.blobs.push_back(weights);
        if (bias) {
            cv::Mat b(1, outputs, CV_32F);
            std::memcpy(b.ptr<float>(), layer.weights[1].data(), layer.weights[1].size() * sizeof(float));
            params.blobs.push_back(b);
        }
        const int id = add(uniqueName(index, layer), "Convolution", params, inputs);
        addActivation(index, layer, id);
    }

    void addPooling(size_t index, const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        const NcnnShape& in = shape(layer.bottoms[0]);
        const NcnnShape& out = shape(layer.tops[0]);
        LayerParams params;
        const bool average = p.getInt(0, 0) == 1;
        params.set("pool", average ? "ave" : "max");
        if (p.getInt(4, 0) != 0) {
            params.set("global_pooling", true);
            const int id = add(uniqueName(index, layer), "Pooling", params, inputsOf(layer));
            // ncnn gives a vector of the channels.
            LayerParams flat;
            flat.set("dim", intList(tensorDims(out)));
            produce(layer, add(uniqueName(index, layer, "_flat"), "Reshape", flat, {{id, 0}}));
            return;
        }
        const int kw = p.getInt(1, 0), kh = p.getInt(11, kw);
        const int sw = p.getInt(2, 1), sh = p.getInt(12, sw);
        int left = p.getInt(3, 0), right = p.getInt(14, left);
        int top = p.getInt(13, left), bottom = p.getInt(15, top);
        const int mode = p.getInt(5, 0);
        if (mode == 2 || mode == 3) {
            std::tie(left, right) = pads(in.w, out.w, kw, sw, 0, 0, true, mode == 3);
            std::tie(top, bottom) = pads(in.h, out.h, kh, sh, 0, 0, true, mode == 3);
        } else {
            // Full mode pads the tail so that the last window fits; the output size
            // already holds it.
            right = std::max(right, (out.w - 1) * sw + kw - in.w - left);
            bottom = std::max(bottom, (out.h - 1) * sh + kh - in.h - top);
        }
        const bool padded = left || right || top || bottom;
        if (average && padded && p.getInt(6, 0) == 0 && mode != 1)
            refuse(layer, "average pooling over pads that do not count is not built");
        params.set("kernel_h", kh);
        params.set("kernel_w", kw);
        params.set("stride_h", sh);
        params.set("stride_w", sw);
        params.set("pad_t", top);
        params.set("pad_l", left);
        params.set("pad_b", bottom);
        params.set("pad_r", right);
        params.set("ceil_mode", false);
        params.set("ave_pool_padded_area", true);
        produce(layer, add(uniqueName(index, layer), "Pooling", params, inputsOf(layer)));
    }

    void addBinary(const std::string& name, const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        const int op = p.getInt(0, 0);
        LayerParams params;
        if (p.getInt(1, 0) != 0) {
            // A scalar operand: (shift + scale x) ^ 1.
            const float b = p.getFloat(2, 0.f);
            float scale = 1.f, shift = 0.f;
            if (op == 0)
                shift = b;
            else if (op == 1)
                shift = -b;
            else if (op == 2)
                scale = b;
            else if (op == 3 && b != 0.f)
                scale = 1.f / b;
            else
                refuse(layer, "this operation on a scalar is not built");
            params.set("power", 1.f);
            params.set("scale", scale);
            params.set("shift", shift);
            produce(layer, add(name, "Power", params, inputsOf(layer)));
            return;
        }
        static const char* const kOperations[] = {"sum", "sum", "prod", "div", "max", "min"};
        params.set("operation", kOperations[op]);
        if (op == 1) {
            const float coefficients[] = {1.f, -1.f};
            params.set("coeff", DictValue::arrayReal(coefficients, 2));
        }
        produce(layer, add(name, "Eltwise", params, inputsOf(layer)));
    }

    // Space to depth: four strided slices (even row and column, odd row, odd
    // column, both odd) joined along the channels.
    void addFocus(size_t index, const NcnnLayer& layer)
    {
        const NcnnShape& in = shape(layer.bottoms[0]);
        const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // row, column
        std::vector<std::pair<int, int>> parts;
        for (int i = 0; i < 4; ++i) {
            LayerParams params;
            const int begin[] = {0, 0, offsets[i][0], offsets[i][1]};
            const int end[] = {1, in.c, in.h, in.w};
            const int steps[] = {1, 1, 2, 2};
            params.set("begin", DictValue::arrayInt(begin, 4));
            params.set("end", DictValue::arrayInt(end, 4));
            params.set("steps", DictValue::arrayInt(steps, 4));
            parts.push_back({add(uniqueName(index, layer, ("_s" + std::to_string(i)).c_str()), "Slice", params,
                                 inputsOf(layer)),
                             0});
        }
        LayerParams concat;
        concat.set("axis", 1);
        produce(layer, add(uniqueName(index, layer), "Concat", concat, parts));
    }

    const NcnnGraph& graph_;
    std::unique_ptr<Net> net_;
    std::vector<std::pair<int, int>> sources_;  // per blob: OpenCV layer id and output
};

} // namespace

std::unique_ptr<cv::dnn::Net> buildOpenCvNet(const NcnnGraph& graph, std::string& outputLayer, std::string& reason)
{
    reason.clear();
    outputLayer.clear();
    try {
        Builder builder(graph);
        auto net = builder.build();
        const auto [id, output] = builder.source(graph.outputBlob());
        if (id <= 0 || output != 0) {
            reason = "the output is not made by a layer of its own";
            return nullptr;
        }
        net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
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
        const cv::Mat input(4, dims, CV_32F, const_cast<float*>(planarInput.data()));
        net->setInput(input);
        std::string outputLayer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            outputLayer = outputLayer_;
        }
        const cv::Mat head = net->forward(outputLayer);
        if (head.type() == CV_32F && head.isContinuous() && static_cast<int64_t>(head.total()) == out.total()) {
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
        idle_.push_back(std::move(net));
    }
    netReturned_.notify_one();
    return result;
}

} // namespace VextoraAnalytics
