// The rows of the ncnn layer types: each type's shape rule beside its OpenCV build.
#include "analytics/ncnn_layers.h"

#include "analytics/ncnn_opencv.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace VextoraAnalytics {

namespace {

using cv::dnn::DictValue;
using cv::dnn::LayerParams;

// These two values of the left or top pad ask for "same" padding instead of a number of pixels.
// They differ in where an odd leftover pixel goes: after the data for the upper form, before it
// for the lower one.
constexpr int kSamePadUpper = -233;
constexpr int kSamePadLower = -234;
// Marks a side that a Reshape layer does not give. The number equals kSamePadUpper, but the two
// have separate uses.
constexpr int kReshapeAbsent = -233;

// OpenCV's tensor for an ncnn shape: a batch of one in front, c, h, w after it.
std::vector<int> tensorDims(const NcnnShape& s)
{
    // The order turns round: w=80, h=60, c=3 becomes {1, 3, 60, 80}. Any axis counted in ncnn's
    // terms from the outermost side therefore moves up by one for OpenCV.
    if (s.dims == 3)
        return {1, s.c, s.h, s.w};
    if (s.dims == 2)
        return {1, s.h, s.w};
    return {1, s.w};
}

// arrayInt copies the values into the DictValue, so the vector may be a temporary, as it is in
// most of the calls below.
DictValue intList(const std::vector<int>& values)
{
    return DictValue::arrayInt(values.data(), static_cast<int>(values.size()));
}

// The one input of a layer that takes a three-dimensional input and makes one output.
const NcnnShape& imageInput(NcnnShapeScope& g, const NcnnLayer& layer)
{
    // The counts are checked before the first input is read, so that index 0 refers to a real
    // blob.
    g.expectCounts(layer, 1, 1);
    const NcnnShape& s = g.in(layer, 0);
    if (s.dims != 3)
        g.refuseLayer(layer, "needs a three-dimensional input");
    return s;
}

// The value of parameter id (fallback when absent); a value outside first..last is
// refused as "<what> <value> is not supported".
int supportedValue(const NcnnShapeScope& g, const NcnnLayer& layer, int id, int fallback, int first, int last,
                   const char* what)
{
    // The fallback may lie outside first..last on purpose: the parameter then becomes mandatory.
    // The resize type of Interp works so, with fallback 0 and range 1 to 2.
    const int value = layer.params.getInt(id, fallback);
    if (value < first || value > last)
        g.refuseLayer(layer, std::string(what) + " " + std::to_string(value) + " is not supported");
    return value;
}

// Refuses a layer that sets parameter id (to anything but 0): "<feature> is not supported".
void refuseIfSet(const NcnnShapeScope& g, const NcnnLayer& layer, int id, const char* feature)
{
    if (layer.params.getInt(id, 0) != 0)
        g.refuseLayer(layer, std::string(feature) + " is not supported");
}

// Input ------------------------------------------------------------------------

void inferInput(NcnnShapeScope& g, const NcnnLayer& layer)
{
    g.expectCounts(layer, 0, 1);
    // The shape comes from the request, not from the layer's own parameters, and has three
    // channels and three dimensions.
    g.setOut(layer, 0, g.checked(layer, g.request().inputWidth, g.request().inputHeight, 3, 3));
}

void buildInput(NcnnNetScope& net, size_t, const NcnnLayer& layer)
{
    // No layer is added here. The blob is tied to output 0 of layer 0, which in an OpenCV network
    // is the network's own input, and that input takes the blob's name.
    net.setInputName(net.graph().blobs()[layer.tops[0]].name);
    net.setSource(layer.tops[0], {0, 0});
}

// MemoryData -------------------------------------------------------------------

void inferMemoryData(NcnnShapeScope& g, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    g.expectCounts(layer, 0, 1);
    refuseIfSet(g, layer, 11, "four-dimensional data");
    const int w = p.getInt(0, 0), h = p.getInt(1, 0), c = p.getInt(2, 0);
    // The outermost side that is not 0 decides the number of dimensions: w=4, h=2, c=0 gives two,
    // w=4 alone gives one. With all three at 0 there is nothing to build and the layer is refused.
    const int dims = c != 0 ? 3 : h != 0 ? 2 : w != 0 ? 1 : 0;
    if (dims == 0)
        g.refuseLayer(layer, "no size");
    g.setOut(layer, 0, g.checked(layer, w, h, c, dims));
}

void buildMemoryData(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    const NcnnShape& s = net.shape(layer.tops[0]);
    // A newly created Mat is continuous, so one memcpy fills it. The copy is as long as the stored
    // weights, which must therefore hold exactly the number of floats that the shape gives.
    cv::Mat data(tensorDims(s), CV_32F);
    std::memcpy(data.ptr<float>(), layer.weights[0].data(), layer.weights[0].size() * sizeof(float));
    LayerParams params;
    params.blobs.push_back(data);
    // A Const layer has no inputs; its output is the blob pushed above.
    net.produce(layer, net.add(net.uniqueName(index, layer), "Const", params, {}));
}

// Convolution and ConvolutionDepthWise -------------------------------------------

// Output side of a convolution; a negative pad asks for "same" padding.
int64_t convolvedSide(const NcnnShapeScope& g, const NcnnLayer& layer, int64_t side, int extent, int stride,
                      int padBefore, int padAfter)
{
    // This test must come before the check for negative pads, as both markers are negative
    // themselves. The pad after the data is not looked at in this case.
    if (padBefore == kSamePadUpper || padBefore == kSamePadLower) {
        // The pad is what the last window lacks, so the output side is side / stride rounded up.
        // Side 640, extent 3, stride 2: 3 + 638 - 640 = 1 pixel of padding, then (640 + 1 - 3) / 2
        // + 1 = 320. The floor of 0 covers strides larger than the kernel.
        const int64_t pad = std::max<int64_t>(0, extent + (side - 1) / stride * stride - side);
        return (side + pad - extent) / stride + 1;
    }
    if (padBefore < 0 || padAfter < 0)
        g.refuseLayer(layer, "a negative pad");
    // Without this check a window that does not fit could still yield an output: 2 padded pixels
    // under an extent of 3 with stride 2 give -1 / 2, which C++ truncates to 0, and so a side of
    // 1.
    if (side + padBefore + padAfter < extent)
        g.refuseLayer(layer, "the kernel is larger than the padded input");
    // The division rounds down, so pixels that do not fill another window are dropped: side 640,
    // extent 3, stride 2, pads 1 and 1 give 639 / 2 + 1 = 320.
    return (side + padBefore + padAfter - extent) / stride + 1;
}

// A convolution's parameters, with ncnn's defaults; group is 1 but for a depth-wise one.
struct ConvolutionParams {
    // Both convolution functions unpack these fields by position with structured bindings. All are
    // int, so a changed order here would still compile and silently swap values there.
    int outputs, kw, kh, dw, dh, sw, sh, padLeft, padTop, padRight, padBottom, group;
};

// Shape rule and build both read the layer through this function, so they cannot disagree on
// defaults. Missing vertical values fall back to the horizontal ones, the right pad to the left
// and the bottom pad to the top: a lone id 4 with value 1 pads all four sides by 1. Outputs and
// kernel default to 0, which the shape rule refuses.
ConvolutionParams convolutionParams(const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    ConvolutionParams c {};
    c.outputs = p.getInt(0, 0);
    c.kw = p.getInt(1, 0), c.kh = p.getInt(11, c.kw);
    c.dw = p.getInt(2, 1), c.dh = p.getInt(12, c.dw);
    c.sw = p.getInt(3, 1), c.sh = p.getInt(13, c.sw);
    c.padLeft = p.getInt(4, 0), c.padTop = p.getInt(14, c.padLeft);
    c.padRight = p.getInt(15, c.padLeft), c.padBottom = p.getInt(16, c.padTop);
    c.group = layer.type == "ConvolutionDepthWise" ? p.getInt(7, 1) : 1;
    return c;
}

void inferConvolution(NcnnShapeScope& g, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    const NcnnShape& s = imageInput(g, layer);
    const auto [outputs, kw, kh, dw, dh, sw, sh, padLeft, padTop, padRight, padBottom, group] =
        convolutionParams(layer);
    // These bounds come before any arithmetic on the values: strides are divisors below, and with
    // kernel and dilation at most 64 the dilated extent stays at or below 64 * 63 + 1 = 4033.
    if (outputs < 1 || kw < 1 || kh < 1 || dw < 1 || dh < 1 || sw < 1 || sh < 1 || kw > 64 || kh > 64 ||
        dw > 64 || dh > 64 || sw > 64 || sh > 64)
        g.refuseLayer(layer, "outputs, kernel, dilation and stride must be positive (kernel, dilation and "
                             "stride at most 64)");
    // group < 1 is tested first so that neither remainder divides by zero. The build later sizes
    // the kernel with channels / group, which has to be exact.
    if (group < 1 || s.c % group != 0 || outputs % group != 0)
        g.refuseLayer(layer, "group " + std::to_string(group) + " does not divide the channels");
    // Reported as a fault of the weights file rather than through refuseLayer, so that the user
    // gets the message for that kind of error.
    if (p.getInt(8, 0) != 0)
        ncnnRefuse(NcnnLoadError::Weights, "layer " + layer.name + " (" + layer.type + "): int8 weights");
    // The returned value is not needed here; the call is made for its range check. buildActivation
    // relies on it, because its last branch takes whatever is left to be 4.
    supportedValue(g, layer, 9, 0, 0, 4, "fused activation");
    // The build pads with zeros, both in the extra padding layer and inside the convolution, so
    // another pad value could not be honoured.
    if (p.getFloat(18, 0.f) != 0.f)
        g.refuseLayer(layer, "a pad value other than 0");
    // A dilated kernel covers dilation * (kernel - 1) + 1 pixels: kernel 3 with dilation 2 spans
    // 5.
    const int64_t outW = convolvedSide(g, layer, s.w, dw * (kw - 1) + 1, sw, padLeft, padRight);
    const int64_t outH = convolvedSide(g, layer, s.h, dh * (kh - 1) + 1, sh, padTop, padBottom);
    // Each output sees the channels of its own group alone. 64 outputs over 32 channels with a 3 x
    // 3 kernel take 64 * 32 * 9 = 18432 weights; a depth-wise layer with 32 channels, outputs and
    // groups takes 32 * 1 * 9 = 288.
    const int64_t weightCount = int64_t{outputs} * (s.c / group) * kw * kh;
    if (weightCount > kNcnnMaxBlobFloats)
        g.refuseLayer(layer, "more than " + std::to_string(kNcnnMaxBlobFloats) + " weights");
    // The declared size must equal the computed one because buildConvolution creates its kernel
    // Mat from the shapes and copies the stored weights into it; a larger count would write past
    // its end.
    if (p.getInt(6, 0) != weightCount)
        g.refuseLayer(layer, "weight_data_size " + std::to_string(p.getInt(6, 0)) + " where the shapes give " +
                                 std::to_string(weightCount));
    g.setOut(layer, 0, g.checked(layer, outW, outH, outputs, 3));
}

// The fused activation (0 to 4, as the shape rule bounds it) behind layer id.
void buildActivation(NcnnNetScope& net, size_t index, const NcnnLayer& layer, int id)
{
    // Whichever branch is taken, this function registers the layer's output blob. Without an
    // activation that is the convolution itself, otherwise the extra layer behind it, so later
    // layers read the activated values.
    const int activation = layer.params.getInt(9, 0);
    if (activation == 0) {
        net.produce(layer, id);
        return;
    }
    const std::vector<float>* args = layer.params.array(10);
    // The parameters are checked when an activation asks for them, so plain ReLU and Sigmoid work
    // without the array. The refusal must not return, since the next line dereferences args.
    auto arg = [&](size_t i) -> float {
        if (!args || args->size() <= i)
            net.refuse(layer, "the fused activation lacks its parameters");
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
        // ReLU6 clamps to the two bounds given here; they need not be 0 and 6.
        type = "ReLU6";
        params.set("min_value", arg(0));
        params.set("max_value", arg(1));
    } else {
        type = "Sigmoid";
    }
    net.produce(layer, net.add(net.uniqueName(index, layer, "_act"), type, params, {{id, 0}}));
}

// Pads of one side: explicit, or "same" (upper puts the odd pixel after).
std::pair<int, int> pads(int side, int out, int extent, int stride, int before, int after, bool same, bool lower)
{
    if (!same)
        return {before, after};
    // Derived from the output side that the shape rule has already fixed. Side 640, output 320,
    // extent 3, stride 2: 319 * 2 + 3 - 640 = 1 pixel, which becomes {0, 1} for upper and {1, 0}
    // for lower. An even total is split equally either way.
    const int total = std::max(0, (out - 1) * stride + extent - side);
    return lower ? std::pair{total - total / 2, total / 2} : std::pair{total / 2, total - total / 2};
}

// Relies on inferConvolution having accepted the layer: both shapes are known, the group divides
// the channels and the weight count matches. The result is up to three OpenCV layers in a row:
// padding, convolution, activation.
void buildConvolution(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    const NcnnShape& in = net.shape(layer.bottoms[0]);
    const NcnnShape& out = net.shape(layer.tops[0]);
    const auto [outputs, kw, kh, dw, dh, sw, sh, padLeft, padTop, padRight, padBottom, group] =
        convolutionParams(layer);
    const bool same = padLeft == kSamePadUpper || padLeft == kSamePadLower;
    const auto [left, right] =
        pads(in.w, out.w, dw * (kw - 1) + 1, sw, padLeft, padRight, same, padLeft == kSamePadLower);
    const auto [top, bottom] =
        pads(in.h, out.h, dh * (kh - 1) + 1, sh, padTop, padBottom, same, padLeft == kSamePadLower);
    // OpenCV's convolution pads evenly only: uneven pads go to a layer before it.
    std::vector<std::pair<int, int>> inputs = net.inputsOf(layer);
    int padT = top, padL = left, padB = bottom, padR = right;
    if (top != bottom || left != right) {
        LayerParams padding;
        // The list holds a before and after pair for each axis in the order batch, channels,
        // height, width. A 3 x 3 "same" (upper) convolution with stride 2 on 640 x 640 gives {0,
        // 0, 0, 0, 0, 1, 0, 1}.
        padding.set("paddings", intList({0, 0, 0, 0, top, bottom, left, right}));
        padding.set("value", 0.f);
        inputs = {{net.add(net.uniqueName(index, layer, "_pad"), "Padding", padding, inputs), 0}};
        // The padding layer has done the work and replaced the convolution's input; leaving the
        // pads set would apply them twice.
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
    // The file stores the kernel in this same order, outputs outermost and kernel width innermost,
    // so the weights are copied without rearranging.
    cv::Mat weights({outputs, in.c / group, kh, kw}, CV_32F);
    std::memcpy(weights.ptr<float>(), layer.weights[0].data(), layer.weights[0].size() * sizeof(float));
    params.blobs.push_back(weights);
    // The flag must go together with the blobs: OpenCV looks for a second blob when bias_term is
    // set, and weights[1] is read only in that case.
    if (bias) {
        cv::Mat b(1, outputs, CV_32F);
        std::memcpy(b.ptr<float>(), layer.weights[1].data(), layer.weights[1].size() * sizeof(float));
        params.blobs.push_back(b);
    }
    const int id = net.add(net.uniqueName(index, layer), "Convolution", params, inputs);
    // The convolution's output blob is not registered here; buildActivation does it in every case.
    buildActivation(net, index, layer, id);
}

// Swish, Sigmoid and ReLU: one input, its shape kept -------------------------------

void inferElementwise(NcnnShapeScope& g, const NcnnLayer& layer)
{
    g.expectCounts(layer, 1, 1);
    g.setOut(layer, 0, g.in(layer, 0));
}

// Hands the ncnn type name straight to OpenCV, which works for Swish and Sigmoid because both
// sides use the same names. A type that is named differently or has parameters needs its own build
// function, as ReLU does.
void buildSameType(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    LayerParams params;
    net.produce(layer, net.add(net.uniqueName(index, layer), layer.type, params, net.inputsOf(layer)));
}

void buildReLU(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    LayerParams params;
    // A missing slope means 0, the plain ReLU; another value makes it a leaky one.
    params.set("negative_slope", layer.params.getFloat(0, 0.f));
    net.produce(layer, net.add(net.uniqueName(index, layer), "ReLU", params, net.inputsOf(layer)));
}

// Split ------------------------------------------------------------------------

void inferSplit(NcnnShapeScope& g, const NcnnLayer& layer)
{
    // expectCounts is not used because the number of outputs is free, as long as there is at least
    // one.
    if (layer.bottoms.size() != 1 || layer.tops.empty())
        g.refuseLayer(layer, "takes one input");
    for (size_t i = 0; i < layer.tops.size(); ++i)
        g.setOut(layer, i, g.in(layer, 0));
}

// Adds no layer: each output blob becomes another name for the source of the input blob. That
// source must already be set, so the layer producing it has to be built first.
void buildSplit(NcnnNetScope& net, size_t, const NcnnLayer& layer)
{
    for (int top : layer.tops)
        net.setSource(top, net.source(layer.bottoms[0]));
}

// Concat -----------------------------------------------------------------------

void inferConcat(NcnnShapeScope& g, const NcnnLayer& layer)
{
    if (layer.bottoms.empty() || layer.tops.size() != 1)
        g.refuseLayer(layer, "takes inputs and makes one output");
    const NcnnShape& first = g.in(layer, 0);
    // A negative axis counts from the innermost side: -1 on a three-dimensional input becomes 2,
    // the width.
    int axis = layer.params.getInt(0, 0);
    if (axis < 0)
        axis += first.dims;
    if (axis < 0 || axis >= first.dims)
        g.refuseLayer(layer, "axis outside the input's dimensions");
    // Axis 0 is the outermost side: c of three dimensions, h of two, w of one.
    auto side = [](const NcnnShape& s, int index) -> int {
        // For w=80, h=60, c=3 the row is {3, 60, 80}. With fewer dimensions the trailing entries
        // are filler, which is not read because the index stays below dims.
        const int sides[3] = {s.dims == 3 ? s.c : s.dims == 2 ? s.h : s.w, s.dims == 3 ? s.h : s.w, s.w};
        return sides[index];
    };
    int64_t sum = 0;
    for (size_t i = 0; i < layer.bottoms.size(); ++i) {
        const NcnnShape& s = g.in(layer, i);
        // The dimensions are compared before the sides, as the same index would mean different
        // sides in shapes of different dims.
        if (s.dims != first.dims)
            g.refuseLayer(layer, "inputs of different dimensions");
        for (int d = 0; d < first.dims; ++d)
            if (d != axis && side(s, d) != side(first, d))
                g.refuseLayer(layer, "inputs differ beside the axis");
        sum += side(s, axis);
    }
    int64_t sides[3] = {side(first, 0), first.dims >= 2 ? side(first, 1) : 0, first.dims >= 3 ? side(first, 2) : 0};
    // The sides are held outermost first while checked() takes w, h, c, hence the reversed order
    // below. Two inputs of 80 x 60 with 3 and 5 channels, joined on axis 0, give sides {8, 60, 80}
    // and so w=80, h=60, c=8.
    sides[axis] = sum;
    if (first.dims == 3)
        g.setOut(layer, 0, g.checked(layer, sides[2], sides[1], sides[0], 3));
    else if (first.dims == 2)
        g.setOut(layer, 0, g.checked(layer, sides[1], sides[0], 0, 2));
    else
        g.setOut(layer, 0, g.checked(layer, sides[0], 0, 0, 1));
}

void buildConcat(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    int axis = layer.params.getInt(0, 0);
    if (axis < 0)
        axis += net.shape(layer.bottoms[0]).dims;
    LayerParams params;
    // One is added for the batch axis in front: ncnn axis 0 of a three-dimensional blob is
    // OpenCV's axis 1.
    params.set("axis", axis + 1);
    net.produce(layer, net.add(net.uniqueName(index, layer), "Concat", params, net.inputsOf(layer)));
}

// Pooling ----------------------------------------------------------------------

int64_t pooledSide(const NcnnShapeScope& g, const NcnnLayer& layer, int64_t side, int kernel, int stride, int before,
                   int after, int mode)
{
    // Modes 2 and 3 are the two "same" forms. They ignore the explicit pads and round side /
    // stride up, as convolvedSide does.
    if (mode == 2 || mode == 3) {
        const int64_t pad = std::max<int64_t>(0, kernel + (side - 1) / stride * stride - side);
        return (side + pad - kernel) / stride + 1;
    }
    if (side + before + after < kernel)
        g.refuseLayer(layer, "the kernel is larger than the padded input");
    int64_t tail = 0;
    // Mode 0 keeps a partly filled last window by adding a tail. Side 112, kernel 3, stride 2: 109
    // % 2 = 1, so the tail is 1 and the result (113 - 3) / 2 + 1 = 56. Mode 1 drops the remainder
    // and gives 55.
    if (mode == 0) {
        const int64_t rest = (side + before + after - kernel) % stride;
        if (rest != 0)
            tail = stride - rest;
    }
    return (side + before + after + tail - kernel) / stride + 1;
}

void inferPooling(NcnnShapeScope& g, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    const NcnnShape& s = imageInput(g, layer);
    supportedValue(g, layer, 0, 0, 0, 1, "pooling type");
    refuseIfSet(g, layer, 7, "adaptive pooling");
    // Global pooling is settled before the kernel is read, because such a layer may leave the
    // kernel out. The result is a vector with one value per channel.
    if (p.getInt(4, 0) != 0) {
        g.setOut(layer, 0, g.checked(layer, s.c, 0, 0, 1));
        return;
    }
    // The ids differ from those of a convolution: stride is at 2 and the left pad at 3. The
    // fallbacks follow the same pattern, so a lone id 3 sets all four pads.
    const int kw = p.getInt(1, 0), kh = p.getInt(11, kw);
    const int sw = p.getInt(2, 1), sh = p.getInt(12, sw);
    const int padLeft = p.getInt(3, 0), padRight = p.getInt(14, padLeft);
    const int padTop = p.getInt(13, padLeft), padBottom = p.getInt(15, padTop);
    if (kw < 1 || kh < 1 || sw < 1 || sh < 1 || kw > 64 || kh > 64 || sw > 64 || sh > 64)
        g.refuseLayer(layer, "kernel and stride must be 1 to 64");
    if (padLeft < 0 || padRight < 0 || padTop < 0 || padBottom < 0 || padLeft > 64 || padRight > 64 ||
        padTop > 64 || padBottom > 64)
        g.refuseLayer(layer, "pads must be 0 to 64");
    const int mode = supportedValue(g, layer, 5, 0, 0, 3, "pad mode");
    const int64_t outW = pooledSide(g, layer, s.w, kw, sw, padLeft, padRight, mode);
    const int64_t outH = pooledSide(g, layer, s.h, kh, sh, padTop, padBottom, mode);
    g.setOut(layer, 0, g.checked(layer, outW, outH, s.c, 3));
}

void buildPooling(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    const NcnnShape& in = net.shape(layer.bottoms[0]);
    const NcnnShape& out = net.shape(layer.tops[0]);
    LayerParams params;
    const bool average = p.getInt(0, 0) == 1;
    params.set("pool", average ? "ave" : "max");
    if (p.getInt(4, 0) != 0) {
        params.set("global_pooling", true);
        const int id = net.add(net.uniqueName(index, layer), "Pooling", params, net.inputsOf(layer));
        // ncnn gives a vector of the channels.
        LayerParams flat;
        // The pooled tensor is {1, c, 1, 1}; the reshape to {1, c} matches the one-dimensional
        // shape that the shape rule gave this blob.
        flat.set("dim", intList(tensorDims(out)));
        net.produce(layer, net.add(net.uniqueName(index, layer, "_flat"), "Reshape", flat, {{id, 0}}));
        return;
    }
    const int kw = p.getInt(1, 0), kh = p.getInt(11, kw);
    const int sw = p.getInt(2, 1), sh = p.getInt(12, sw);
    int left = p.getInt(3, 0), right = p.getInt(14, left);
    int top = p.getInt(13, left), bottom = p.getInt(15, top);
    const int mode = p.getInt(5, 0);
    if (mode == 2 || mode == 3) {
        // The pads come from the output size rather than from the parameters, which these modes
        // ignore.
        std::tie(left, right) = pads(in.w, out.w, kw, sw, 0, 0, true, mode == 3);
        std::tie(top, bottom) = pads(in.h, out.h, kh, sh, 0, 0, true, mode == 3);
    } else {
        // Full mode pads the tail so that the last window fits; the output size
        // already holds it.
        right = std::max(right, (out.w - 1) * sw + kw - in.w - left);
        // With height 112, kernel 3, stride 2 and output 56 the last window ends at 55 * 2 + 3 =
        // 113, so one row is added at the bottom. In mode 1 the computed value never exceeds the
        // given pad, and max() leaves that pad as it is.
        bottom = std::max(bottom, (out.h - 1) * sh + kh - in.h - top);
    }
    const bool padded = left || right || top || bottom;
    if (average && padded && p.getInt(6, 0) == 0 && mode != 1)
        net.refuse(layer, "average pooling over pads that do not count is not built");
    params.set("kernel_h", kh);
    params.set("kernel_w", kw);
    params.set("stride_h", sh);
    params.set("stride_w", sw);
    params.set("pad_t", top);
    params.set("pad_l", left);
    params.set("pad_b", bottom);
    params.set("pad_r", right);
    // The rounding is already contained in the pads. In mode 1, rounding up here could add a
    // window that the shape rule did not count.
    params.set("ceil_mode", false);
    // Pad cells count in the divisor: a 3 x 3 window divides by 9 at a corner as well.
    params.set("ave_pool_padded_area", true);
    net.produce(layer, net.add(net.uniqueName(index, layer), "Pooling", params, net.inputsOf(layer)));
}

// Interp -----------------------------------------------------------------------

void inferInterp(NcnnShapeScope& g, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    const NcnnShape& s = imageInput(g, layer);
    // The fallback 0 lies outside the range, so a layer without a resize type is refused.
    supportedValue(g, layer, 0, 0, 1, 2, "resize type");
    refuseIfSet(g, layer, 5, "a dynamic target size");
    int64_t outH = p.getInt(3, 0), outW = p.getInt(4, 0);
    const float scaleH = p.getFloat(1, 1.f), scaleW = p.getFloat(2, 1.f);
    // An explicit target size wins; the scale is used for a side whose size is 0 or absent. The
    // product is truncated: 25 * 1.5 = 37.5 gives 37.
    if (outW == 0)
        outW = static_cast<int64_t>(static_cast<double>(s.w) * scaleW);
    if (outH == 0)
        outH = static_cast<int64_t>(static_cast<double>(s.h) * scaleH);
    g.setOut(layer, 0, g.checked(layer, outW, outH, s.c, 3));
}

void buildInterp(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    const int mode = p.getInt(0, 0);
    if (mode != 1 && mode != 2)
        net.refuse(layer, "only nearest and bilinear resizing are built");
    if (p.getInt(6, 0) != 0)
        net.refuse(layer, "resizing with aligned corners is not built");
    const NcnnShape& out = net.shape(layer.tops[0]);
    LayerParams params;
    params.set("interpolation", mode == 1 ? "nearest" : "bilinear");
    if (mode == 2) {
        // Sample at pixel centres, clamped at the edges.
        params.set("align_corners", false);
        params.set("half_pixel_centers", true);
    }
    // OpenCV gets the final size instead of the scale, so its own rounding cannot produce a shape
    // other than the inferred one.
    params.set("height", out.h);
    params.set("width", out.w);
    net.produce(layer, net.add(net.uniqueName(index, layer), "Resize", params, net.inputsOf(layer)));
}

// BinaryOp ---------------------------------------------------------------------

// OpenCV's element-wise operation of each ncnn operation (subtraction is a sum
// with coefficients 1 and -1); the shape rule takes no other.
const char* const kBinaryOperations[] = {"sum", "sum", "prod", "div", "max", "min"};

void inferBinaryOp(NcnnShapeScope& g, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    // The upper bound follows the table's length, now 0 to 5, and buildBinaryOp indexes the table
    // with this value unchecked. A new table entry is therefore accepted here at once and must
    // have a meaning in the build too.
    supportedValue(g, layer, 0, 0, 0, static_cast<int>(std::size(kBinaryOperations)) - 1, "operation");
    if (p.getInt(1, 0) != 0) {
        g.expectCounts(layer, 1, 1);
    } else {
        g.expectCounts(layer, 2, 1);
        // There is no broadcasting: both operands need the same dims and sides.
        if (!(g.in(layer, 0) == g.in(layer, 1)))
            g.refuseLayer(layer, "operands of shapes " + ncnnShapeText(g.in(layer, 0)) + " and " +
                                     ncnnShapeText(g.in(layer, 1)) + " differ");
    }
    g.setOut(layer, 0, g.in(layer, 0));
}

void buildBinaryOp(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    const std::string name = net.uniqueName(index, layer);
    const int op = p.getInt(0, 0);
    LayerParams params;
    if (p.getInt(1, 0) != 0) {
        // A scalar operand: (shift + scale x) ^ 1.
        const float b = p.getFloat(2, 0.f);
        // Four operations fit this form: x + b and x - b through the shift, x * b and x / b
        // through the scale, so x / 4 becomes 0.25 x. Division by 0, maximum and minimum end in
        // the refusal.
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
            net.refuse(layer, "this operation on a scalar is not built");
        params.set("power", 1.f);
        params.set("scale", scale);
        params.set("shift", shift);
        net.produce(layer, net.add(name, "Power", params, net.inputsOf(layer)));
        return;
    }
    params.set("operation", kBinaryOperations[op]);
    if (op == 1) {
        // The weighted sum 1 * first + (-1) * second makes the order of the inputs matter: 5 and 3
        // give 2.
        const float coefficients[] = {1.f, -1.f};
        params.set("coeff", DictValue::arrayReal(coefficients, 2));
    }
    net.produce(layer, net.add(name, "Eltwise", params, net.inputsOf(layer)));
}

// Reshape ----------------------------------------------------------------------

void inferReshape(NcnnShapeScope& g, const NcnnLayer& layer)
{
    const NcnnParamDict& p = layer.params;
    g.expectCounts(layer, 1, 1);
    const NcnnShape& s = g.in(layer, 0);
    if (p.getInt(11, kReshapeAbsent) != kReshapeAbsent)
        g.refuseLayer(layer, "four-dimensional shapes are not supported");
    refuseIfSet(g, layer, 3, "a permuting reshape");
    int64_t w = p.getInt(0, kReshapeAbsent), h = p.getInt(1, kReshapeAbsent), c = p.getInt(2, kReshapeAbsent);
    // The first absent side ends the shape: without h it is a vector, without c it has two
    // dimensions.
    const int dims = h == kReshapeAbsent ? 1 : c == kReshapeAbsent ? 2 : 3;
    // Pointers, so that the loop can replace 0 and -1 in w, h and c themselves; checked() later
    // gets the resolved values.
    int64_t* sides[3] = {&w, &h, &c};
    const int inputSides[3] = {s.w, s.h, s.c};
    int64_t known = 1;
    int64_t* inferred = nullptr;
    for (int d = 0; d < dims; ++d) {
        int64_t& side = *sides[d];
        // A 0 keeps the input's side at the same position. It is resolved before the tests below
        // so that the copied value goes through the same range check.
        if (side == 0)
            side = inputSides[d];
        if (side == -1) {
            if (inferred)
                g.refuseLayer(layer, "more than one side to infer");
            inferred = &side;
            continue;
        }
        if (side < 1 || side > kNcnnMaxBlobFloats)
            g.refuseLayer(layer, "a side outside 1.." + std::to_string(kNcnnMaxBlobFloats));
        // No overflow is possible: both factors are at most 2^26 when they are multiplied, so the
        // product stays within 2^52 before the limit is tested.
        known *= side;
        if (known > kNcnnMaxBlobFloats)
            g.refuseLayer(layer, "a blob above " + std::to_string(kNcnnMaxBlobFloats) + " floats");
    }
    if (inferred) {
        // known is at least 1, so the remainder is defined. An input of 80 x 60 x 3 has 14400
        // floats; asked for w=-1, h=3, known is 3 and w becomes 4800.
        if (s.total() % known != 0)
            g.refuseLayer(layer, "the input does not divide into the shape asked for");
        *inferred = s.total() / known;
    }
    const NcnnShape out = g.checked(layer, w, h, c, dims);
    // Needed for shapes with every side given, where nothing above has compared the sizes.
    if (out.total() != s.total())
        g.refuseLayer(layer, "reshaping " + ncnnShapeText(s) + " to " + ncnnShapeText(out) + " changes the size");
    g.setOut(layer, 0, out);
}

void buildReshape(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    LayerParams params;
    // Uses the inferred shape, so OpenCV sees no 0 or -1 and does not interpret them by its own
    // rules.
    params.set("dim", intList(tensorDims(net.shape(layer.tops[0]))));
    net.produce(layer, net.add(net.uniqueName(index, layer), "Reshape", params, net.inputsOf(layer)));
}

// Permute ----------------------------------------------------------------------

// The orders of three sides: the output's w, h and c in terms of the input's sides
// (ncnn), and the same as OpenCV's axis order behind the batch.
constexpr int kPermuteOrders3[6][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3},
                                       {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1}};
constexpr int kPermuteOrders2 = 2; // of two sides: 0 keeps them, 1 swaps them

void inferPermute(NcnnShapeScope& g, const NcnnLayer& layer)
{
    g.expectCounts(layer, 1, 1);
    const NcnnShape& s = g.in(layer, 0);
    const int order = layer.params.getInt(0, 0);
    if (s.dims == 2 && order >= 0 && order < kPermuteOrders2) {
        g.setOut(layer, 0, order == 0 ? s : g.checked(layer, s.h, s.w, 0, 2));
    } else if (s.dims == 3 && order >= 0 && order < static_cast<int>(std::size(kPermuteOrders3))) {
        // Row by row this must describe the same reordering as kPermuteOrders3, which the build
        // uses. Order 3 turns w=80, h=60, c=3 into w=3, h=80, c=60; its OpenCV row {0, 2, 3, 1}
        // likewise takes height, width, channels from outside in.
        const int64_t sides[6][3] = {{s.w, s.h, s.c}, {s.h, s.w, s.c}, {s.w, s.c, s.h},
                                     {s.c, s.w, s.h}, {s.h, s.c, s.w}, {s.c, s.h, s.w}};
        g.setOut(layer, 0, g.checked(layer, sides[order][0], sides[order][1], sides[order][2], 3));
    } else {
        g.refuseLayer(layer, "order " + std::to_string(order) + " of a " + std::to_string(s.dims) +
                                 "-dimensional input is not supported");
    }
}

void buildPermute(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    const NcnnShape& in = net.shape(layer.bottoms[0]);
    const int order = layer.params.getInt(0, 0);
    std::vector<int> opencvOrder;
    // Anything that is not two-dimensional has three dimensions here, since the shape rule refuses
    // the rest, and the order is within the table for the same reason. Axis 0, the batch, stays in
    // place.
    if (in.dims == 2)
        opencvOrder = order == 0 ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 2, 1};
    else
        opencvOrder.assign(kPermuteOrders3[order], kPermuteOrders3[order] + 4);
    LayerParams params;
    params.set("order", intList(opencvOrder));
    net.produce(layer, net.add(net.uniqueName(index, layer), "Permute", params, net.inputsOf(layer)));
}

// YoloV5Focus ------------------------------------------------------------------

void inferFocus(NcnnShapeScope& g, const NcnnLayer& layer)
{
    g.expectCounts(layer, 1, 1);
    const NcnnShape& s = g.in(layer, 0);
    // Even sides make the four slices equal in size, which joining them requires. A 640 x 640 x 3
    // input becomes 320 x 320 x 12.
    if (s.dims != 3 || s.w % 2 != 0 || s.h % 2 != 0)
        g.refuseLayer(layer, "needs a three-dimensional input of even width and height");
    g.setOut(layer, 0, g.checked(layer, s.w / 2, s.h / 2, int64_t{s.c} * 4, 3));
}

// Space to depth: four strided slices (even row and column, odd row, odd
// column, both odd) joined along the channels.
void buildFocus(NcnnNetScope& net, size_t index, const NcnnLayer& layer)
{
    const NcnnShape& in = net.shape(layer.bottoms[0]);
    // This order fixes the order of the output channels, and the weights of the next layer depend
    // on it.
    const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // row, column
    std::vector<std::pair<int, int>> parts;
    for (int i = 0; i < 4; ++i) {
        LayerParams params;
        // Each slice starts at its offset and takes every second row and column, with the end
        // exclusive. For i = 1 these are rows 1, 3, 5 and so on with columns 0, 2, 4; batch and
        // channels are taken whole.
        const int begin[] = {0, 0, offsets[i][0], offsets[i][1]};
        const int end[] = {1, in.c, in.h, in.w};
        const int steps[] = {1, 1, 2, 2};
        params.set("begin", DictValue::arrayInt(begin, 4));
        params.set("end", DictValue::arrayInt(end, 4));
        params.set("steps", DictValue::arrayInt(steps, 4));
        // The suffixes _s0 to _s3 keep the slice names apart; the joined result below takes the
        // name without a suffix.
        parts.push_back({net.add(net.uniqueName(index, layer, ("_s" + std::to_string(i)).c_str()), "Slice", params,
                                 net.inputsOf(layer)),
                         0});
    }
    LayerParams concat;
    concat.set("axis", 1);
    net.produce(layer, net.add(net.uniqueName(index, layer), "Concat", concat, parts));
}

// To support another type, add a row with both functions. The build functions read shapes and
// repeat few checks, so the shape rule of a row must refuse whatever its build cannot handle, or
// the build must refuse it itself.
const NcnnLayerKind kLayerKinds[] = {
    {"Input", inferInput, buildInput},
    {"MemoryData", inferMemoryData, buildMemoryData},
    {"Convolution", inferConvolution, buildConvolution},
    {"ConvolutionDepthWise", inferConvolution, buildConvolution},
    {"Swish", inferElementwise, buildSameType},
    {"Sigmoid", inferElementwise, buildSameType},
    {"ReLU", inferElementwise, buildReLU},
    {"Split", inferSplit, buildSplit},
    {"Concat", inferConcat, buildConcat},
    {"Pooling", inferPooling, buildPooling},
    {"Interp", inferInterp, buildInterp},
    {"BinaryOp", inferBinaryOp, buildBinaryOp},
    {"Reshape", inferReshape, buildReshape},
    {"Permute", inferPermute, buildPermute},
    {"YoloV5Focus", inferFocus, buildFocus},
};

} // namespace

// The match is exact, including upper and lower case. An unknown type gives null, which the caller
// must handle; any other result points into the static table and stays valid for the whole run.
const NcnnLayerKind* findNcnnLayerKind(std::string_view type)
{
    for (const NcnnLayerKind& kind : kLayerKinds)
        if (type == kind.type)
            return &kind;
    return nullptr;
}

} // namespace VextoraAnalytics
