// The graph built on OpenCV against a plain interpreter of the same graph (loops and
// double sums): each layer type alone and the generated YOLOX-shaped graphs; the pool
// of nets under three threads.
#include "analytics/ncnn_opencv.h"

#include "tests/common/child_run.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <opencv2/core/utility.hpp>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

using namespace VextoraAnalytics;

namespace {

// A plain interpreter of the supported layers. Blobs are flat in ncnn's order
// (channel planes of rows), which is also OpenCV's NCHW order.
class Reference {
public:
    // Keeps a reference to the graph, which therefore has to outlive this object. There is one
    // value array for each blob, created empty here and filled by the layer that makes the blob.
    explicit Reference(const NcnnGraph& graph) : graph_(graph), values_(graph.blobs().size()) {}

    std::vector<float> run(const std::vector<float>& input)
    {
        // One pass in file order is enough, because the reader refuses a graph that uses a blob
        // before it is made. The values of a layer's bottoms are thus complete when its step runs.
        for (const NcnnLayer& layer : graph_.layers())
            step(layer, input);
        const auto& out = values_[static_cast<size_t>(graph_.outputBlob())];
        // The work is done in double and narrowed to float only here, so the result can be
        // compared with OpenCV's floats.
        return std::vector<float>(out.begin(), out.end());
    }

private:
    const NcnnShape& shape(int blob) const { return graph_.blobs()[static_cast<size_t>(blob)].shape; }
    // values_ keeps its length after construction, so references to the arrays of two different
    // blobs can be held together while one of them is resized.
    std::vector<double>& value(int blob) { return values_[static_cast<size_t>(blob)]; }

    // Type 1 is ReLU, 2 leaky ReLU with its slope in args[0], 3 a clip to args[0]..args[1] and 4
    // the sigmoid; other values pass v through. For example, slope 0.1 turns -2 into -0.2, and the
    // clip to -0.2..0.3 turns 0.5 into 0.3. args is read for types 2 and 3 only and may be null
    // otherwise.
    static double activate(int type, const std::vector<float>* args, double v)
    {
        switch (type) {
        case 1:
            return std::max(v, 0.0);
        case 2:
            return v > 0 ? v : v * (*args)[0];
        case 3:
            return std::min(std::max(v, double((*args)[0])), double((*args)[1]));
        case 4:
            return 1 / (1 + std::exp(-v));
        default:
            return v;
        }
    }

    // Fills the tops of one layer from its bottoms. Output sizes come from the shapes the graph
    // reader inferred, so a wrong shape there shows up as a difference in size or value against
    // OpenCV.
    void step(const NcnnLayer& layer, const std::vector<float>& input)
    {
        const NcnnParamDict& p = layer.params;
        const std::string& t = layer.type;
        const int top = layer.tops[0];
        if (t == "Input") {
            value(top).assign(input.begin(), input.end());
        } else if (t == "MemoryData") {
            value(top).assign(layer.weights[0].begin(), layer.weights[0].end());
        } else if (t == "Convolution" || t == "ConvolutionDepthWise") {
            convolution(layer);
        } else if (t == "Sigmoid" || t == "Swish" || t == "ReLU") {
            const auto& in = value(layer.bottoms[0]);
            auto& out = value(top);
            out.resize(in.size());
            for (size_t i = 0; i < in.size(); ++i) {
                const double v = in[i];
                const double s = 1 / (1 + std::exp(-v));
                // For ReLU, parameter 0 is the slope below zero and defaults to 0, the plain form.
                // With 0.2, an input of -2 gives -0.4.
                out[i] = t == "Sigmoid" ? s : t == "Swish" ? v * s : (v > 0 ? v : v * p.getFloat(0, 0.f));
            }
        } else if (t == "Split") {
            // Each top gets its own copy, so the branches that follow do not share storage.
            for (int each : layer.tops)
                value(each) = value(layer.bottoms[0]);
        } else if (t == "Concat") {
            concat(layer);
        } else if (t == "Pooling") {
            pooling(layer);
        } else if (t == "Interp") {
            const NcnnShape& s = shape(layer.bottoms[0]);
            const NcnnShape& o = shape(top);
            const auto& in = value(layer.bottoms[0]);
            auto& out = value(top);
            out.assign(static_cast<size_t>(o.total()), 0);
            // Parameter 0 chooses the filter: 2 is bilinear, and the nearest-pixel loops further
            // down take the rest.
            if (p.getInt(0, 0) == 2) {
                // Half-pixel centres; outside the picture the edge pixel.
                auto source = [](int d, int from, int to, int& s0, double& f) {
                    // Maps the centre of output pixel d back to the input. From 10 to 5, d = 0
                    // gives 0.5 x 2 - 0.5 = 0.5, halfway between pixels 0 and 1. From 12 to 24, d
                    // = 0 gives -0.25, which lies outside and is clamped below.
                    double fd = (d + 0.5) * double(from) / to - 0.5;
                    s0 = static_cast<int>(std::floor(fd));
                    f = fd - s0;
                    if (s0 < 0) {
                        s0 = 0;
                        f = 0;
                    }
                    // The caller also reads s0 + 1, so s0 may be from - 2 at most; f = 1 then
                    // selects the last pixel alone. From 12 to 24, d = 23 gives 11.25, which
                    // becomes s0 = 10 and f = 1, that is pixel 11. This needs an input side of at
                    // least 2.
                    if (s0 >= from - 1) {
                        s0 = from - 2;
                        f = 1;
                    }
                };
                for (int c = 0; c < o.c; ++c)
                    for (int y = 0; y < o.h; ++y)
                        for (int x = 0; x < o.w; ++x) {
                            int sy, sx;
                            double fy, fx;
                            source(y, s.h, o.h, sy, fy);
                            source(x, s.w, o.w, sx, fx);
                            auto at = [&](int yy, int xx) { return in[(size_t(c) * s.h + yy) * s.w + xx]; };
                            // Blends the four neighbours, first along x and then along y; the four
                            // weights add up to 1. The offset (c * h + y) * w + x is the flat
                            // layout used throughout this class.
                            out[(size_t(c) * o.h + y) * o.w + x] =
                                (1 - fy) * ((1 - fx) * at(sy, sx) + fx * at(sy, sx + 1)) +
                                fy * ((1 - fx) * at(sy + 1, sx) + fx * at(sy + 1, sx + 1));
                        }
                return;
            }
            for (int c = 0; c < o.c; ++c)
                for (int y = 0; y < o.h; ++y)
                    for (int x = 0; x < o.w; ++x) {
                        // Nearest rounds down without the half-pixel shift. A side of 10 brought
                        // to 7 takes input 8 for output 6, since 6 x 10 / 7 = 8.57. The minimum
                        // keeps a rounding error from stepping past the last row.
                        const int sy = std::min(static_cast<int>(std::floor(y * double(s.h) / o.h)), s.h - 1);
                        const int sx = std::min(static_cast<int>(std::floor(x * double(s.w) / o.w)), s.w - 1);
                        out[(size_t(c) * o.h + y) * o.w + x] = in[(size_t(c) * s.h + sy) * s.w + sx];
                    }
        } else if (t == "BinaryOp") {
            const int op = p.getInt(0, 0);
            const auto& a = value(layer.bottoms[0]);
            // With parameter 1 set, the right operand is the constant in parameter 2 and the layer
            // has a single bottom, so bottoms[1] must not be touched.
            const bool scalar = p.getInt(1, 0) != 0;
            const std::vector<double>* b = scalar ? nullptr : &value(layer.bottoms[1]);
            auto& out = value(top);
            out.resize(a.size());
            for (size_t i = 0; i < a.size(); ++i) {
                const double x = a[i], y = scalar ? p.getFloat(2, 0.f) : (*b)[i];
                // The six results stand in the order of the operation numbers, so op has to be 0
                // to 5. All are computed for each element; a division by zero in an entry that is
                // not selected gives an infinity or NaN that is dropped.
                const double r[] = {x + y, x - y, x * y, x / y, std::max(x, y), std::min(x, y)};
                out[i] = r[op];
            }
        } else if (t == "Reshape") {
            // Reshape changes only the sides. The values stay in the same flat order, so a copy is
            // the whole operation.
            value(top) = value(layer.bottoms[0]);
        } else if (t == "Permute") {
            permute(layer);
        } else if (t == "YoloV5Focus") {
            const NcnnShape& s = shape(layer.bottoms[0]);
            const NcnnShape& o = shape(top);
            const auto& in = value(layer.bottoms[0]);
            auto& out = value(top);
            out.assign(static_cast<size_t>(o.total()), 0);
            // Each pair is a row and a column offset. The second group takes odd rows at even
            // columns and the third the reverse, so swapping the two would exchange channels. With
            // three input channels, q = 1 and c = 2 fill output channel 5 from row 2y + 1 and
            // column 2x.
            const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int q = 0; q < 4; ++q)
                for (int c = 0; c < s.c; ++c)
                    for (int y = 0; y < o.h; ++y)
                        for (int x = 0; x < o.w; ++x)
                            out[(size_t(q * s.c + c) * o.h + y) * o.w + x] =
                                in[(size_t(c) * s.h + 2 * y + offsets[q][0]) * s.w + 2 * x + offsets[q][1]];
        } else {
            // FAIL needs a function that returns void, which is one reason step fills the arrays
            // in place and returns nothing.
            FAIL() << "reference lacks " << t;
        }
    }

    // Direct sums over the kernel window for plain, grouped and depthwise convolutions, with the
    // activation applied at the end.
    void convolution(const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        const NcnnShape& s = shape(layer.bottoms[0]);
        const NcnnShape& o = shape(layer.tops[0]);
        // The parameters from 11 up describe the vertical direction and default to the horizontal
        // value, so 1=3 alone means a 3x3 kernel, while 1=3 11=1 is three wide and one high.
        const int kw = p.getInt(1, 0), kh = p.getInt(11, kw);
        const int dw = p.getInt(2, 1), dh = p.getInt(12, dw);
        const int sw = p.getInt(3, 1), sh = p.getInt(13, sw);
        int left = p.getInt(4, 0), topPad = p.getInt(14, left);
        if (left == -233 || left == -234) {
            // The padding needed for the inferred output size, never below zero. An input 12 wide
            // with kernel 2, stride 1 and 12 outputs needs 11 + 2 - 12 = 1 column. If the total is
            // odd, -234 puts the extra one on the left or top and -233 on the right or bottom.
            const int tw = std::max(0, (o.w - 1) * sw + dw * (kw - 1) + 1 - s.w);
            const int th = std::max(0, (o.h - 1) * sh + dh * (kh - 1) + 1 - s.h);
            const bool lower = left == -234;
            // Only the left and top pads are kept. The right and bottom ones are already contained
            // in the output size, and positions outside the input are skipped in the loop.
            left = lower ? tw - tw / 2 : tw / 2;
            topPad = lower ? th - th / 2 : th / 2;
        }
        // Parameter 7 counts only for the depthwise type; a plain convolution is treated as one
        // group. With 6 inputs, 4 outputs and 2 groups, each group has 3 inputs and 2 outputs, so
        // output 3 belongs to group 1 and reads inputs 3 to 5.
        const int group = layer.type == "ConvolutionDepthWise" ? p.getInt(7, 1) : 1;
        const int inPerGroup = s.c / group, outPerGroup = o.c / group;
        const auto& in = value(layer.bottoms[0]);
        auto& out = value(layer.tops[0]);
        out.assign(static_cast<size_t>(o.total()), 0);
        const auto& w = layer.weights[0];
        const bool bias = p.getInt(5, 0) != 0;
        for (int oc = 0; oc < o.c; ++oc) {
            const int g = oc / outPerGroup;
            for (int oy = 0; oy < o.h; ++oy)
                for (int ox = 0; ox < o.w; ++ox) {
                    // The second weight array exists only when parameter 5 is set, and it holds
                    // one bias for each output channel.
                    double sum = bias ? layer.weights[1][oc] : 0.0;
                    for (int ic = 0; ic < inPerGroup; ++ic)
                        for (int ky = 0; ky < kh; ++ky)
                            for (int kx = 0; kx < kw; ++kx) {
                                const int iy = oy * sh + ky * dh - topPad, ix = ox * sw + kx * dw - left;
                                // Padding is zero, so a position outside the input adds nothing to
                                // the sum.
                                if (iy < 0 || iy >= s.h || ix < 0 || ix >= s.w)
                                    continue;
                                // Weights are ordered output channel, input channel within the
                                // group, row, column. The weight index uses ic alone, while the
                                // input index adds the group's first channel, g * inPerGroup.
                                sum += double(w[((size_t(oc) * inPerGroup + ic) * kh + ky) * kw + kx]) *
                                       in[(size_t(g * inPerGroup + ic) * s.h + iy) * s.w + ix];
                            }
                    // The activation sees the finished sum with the bias included.
                    out[(size_t(oc) * o.h + oy) * o.w + ox] = activate(p.getInt(9, 0), p.array(10), sum);
                }
        }
    }

    void pooling(const NcnnLayer& layer)
    {
        const NcnnParamDict& p = layer.params;
        const NcnnShape& s = shape(layer.bottoms[0]);
        const NcnnShape& o = shape(layer.tops[0]);
        const auto& in = value(layer.bottoms[0]);
        auto& out = value(layer.tops[0]);
        out.assign(static_cast<size_t>(o.total()), 0);
        const bool average = p.getInt(0, 0) == 1;
        // Global pooling ignores kernel, stride and pads and gives one value per channel, so it
        // returns before those are read.
        if (p.getInt(4, 0) != 0) {
            for (int c = 0; c < s.c; ++c) {
                // The maximum starts at minus infinity and not at 0, or a channel with only
                // negative values would come out as 0.
                double acc = average ? 0 : -INFINITY;
                for (int i = 0; i < s.w * s.h; ++i) {
                    const double v = in[size_t(c) * s.w * s.h + i];
                    acc = average ? acc + v : std::max(acc, v);
                }
                out[c] = average ? acc / (s.w * s.h) : acc;
            }
            return;
        }
        // The numbering differs from that of a convolution: here 2 is the stride and 3 the pad,
        // where a convolution has the dilation at 2 and the stride at 3.
        const int kw = p.getInt(1, 0), kh = p.getInt(11, kw);
        const int sw = p.getInt(2, 1), sh = p.getInt(12, sw);
        int left = p.getInt(3, 0), topPad = p.getInt(13, left);
        const int mode = p.getInt(5, 0);
        // Modes 2 and 3 derive the pads from the output size. Width 12 with kernel 3, stride 2 and
        // 6 outputs needs 10 + 3 - 12 = 1 column: mode 2 puts it on the right, mode 3 on the left.
        // The other modes use the pads as given.
        if (mode == 2 || mode == 3) {
            const int tw = std::max(0, (o.w - 1) * sw + kw - s.w), th = std::max(0, (o.h - 1) * sh + kh - s.h);
            left = mode == 3 ? tw - tw / 2 : tw / 2;
            topPad = mode == 3 ? th - th / 2 : th / 2;
        }
        for (int c = 0; c < s.c; ++c)
            for (int oy = 0; oy < o.h; ++oy)
                for (int ox = 0; ox < o.w; ++ox) {
                    double acc = average ? 0 : -INFINITY;
                    for (int ky = 0; ky < kh; ++ky)
                        for (int kx = 0; kx < kw; ++kx) {
                            const int iy = oy * sh + ky - topPad, ix = ox * sw + kx - left;
                            // A window may reach past the input even without pads. In full mode
                            // with width 12, kernel 3 and stride 2, the sixth window starts at
                            // column 10 and has only two columns inside. The maximum leaves out
                            // what is outside.
                            const bool inside = iy >= 0 && iy < s.h && ix >= 0 && ix < s.w;
                            const double v = inside ? in[(size_t(c) * s.h + iy) * s.w + ix] : 0.0;
                            if (average)
                                acc += v;
                            else if (inside)
                                acc = std::max(acc, v);
                        }
                    // The average divides by the whole kernel, so positions outside count as
                    // zeros. LayersWithoutACounterpartAreRefused covers an average over pads that
                    // are not to be counted.
                    out[(size_t(c) * o.h + oy) * o.w + ox] = average ? acc / (kw * kh) : acc;
                }
    }

    // Sides from the outermost: c, h, w of three dimensions; h, w of two.
    static std::vector<int> sides(const NcnnShape& s)
    {
        if (s.dims == 3)
            return {s.c, s.h, s.w};
        if (s.dims == 2)
            return {s.h, s.w};
        return {s.w};
    }

    void concat(const NcnnLayer& layer)
    {
        const NcnnShape& first = shape(layer.bottoms[0]);
        // A negative axis counts from the innermost side: with three dimensions -1 becomes 2, the
        // width.
        int axis = layer.params.getInt(0, 0);
        if (axis < 0)
            axis += first.dims;
        const std::vector<int> s = sides(first);
        // outer is the number of separate runs before the axis and inner the size of one step
        // along it. For 3 channels of 10 x 12 joined by rows (axis 1), outer is 3 and inner is 12.
        size_t outer = 1, inner = 1;
        for (int d = 0; d < axis; ++d)
            outer *= s[d];
        for (size_t d = axis + 1; d < s.size(); ++d)
            inner *= s[d];
        auto& out = value(layer.tops[0]);
        // The loop appends, so the array has to start empty.
        out.clear();
        for (size_t o = 0; o < outer; ++o)
            for (int bottom : layer.bottoms) {
                // The length along the axis is taken from each bottom, because only the other
                // sides have to agree. Joining by rows as above copies 10 x 12 = 120 values from
                // the first bottom, then 120 from the second, for each channel.
                const size_t block = size_t(sides(shape(bottom))[axis]) * inner;
                const auto& in = value(bottom);
                out.insert(out.end(), in.begin() + o * block, in.begin() + (o + 1) * block);
            }
    }

    void permute(const NcnnLayer& layer)
    {
        const NcnnShape& s = shape(layer.bottoms[0]);
        const NcnnShape& o = shape(layer.tops[0]);
        const auto& in = value(layer.bottoms[0]);
        auto& out = value(layer.tops[0]);
        out.assign(in.size(), 0);
        const int order = layer.params.getInt(0, 0);
        // In two dimensions order 0 is a plain copy, and another order is the transpose: element
        // (y, x) goes to row x and column y, in rows that are s.h long.
        if (s.dims == 2) {
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x)
                    out[order == 0 ? size_t(y) * s.w + x : size_t(x) * s.h + y] = in[size_t(y) * s.w + x];
            return;
        }
        // Output (w, h, c) take these input axes (0 w, 1 h, 2 c).
        static const int kAxes[6][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};
        // Walks the input and places each value. Order 3 makes the input's c, w, h the output's w,
        // h, c. In a 12x10x3 input, the value at x = 5, y = 2, c = 1 stands at 149 and goes to ox
        // = 1, oy = 5, oc = 2, which is (2 * 12 + 5) * 3 + 1 = 88.
        for (int c = 0; c < s.c; ++c)
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    const int at[3] = {x, y, c};
                    const int ox = at[kAxes[order][0]], oy = at[kAxes[order][1]], oc = at[kAxes[order][2]];
                    out[(size_t(oc) * o.h + oy) * o.w + ox] = in[(size_t(c) * s.h + y) * s.w + x];
                }
    }

    const NcnnGraph& graph_;
    // Double precision keeps the rounding of this side small beside the 1e-5 that the tests allow
    // for OpenCV's float arithmetic.
    std::vector<std::vector<double>> values_;
};

// Values from 0 up to scale, the same on each call with the same count, seed and scale. None is
// negative, so a test that needs both signs has to shift them, as weightsFor does.
std::vector<float> seededInput(int64_t count, uint32_t seed, float scale)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(0.f, scale);
    std::vector<float> values(static_cast<size_t>(count));
    for (float& v : values)
        v = uniform(random);
    return values;
}

// The loop runs over the length of a and indexes b with it, so the sizes must agree; the caller
// asserts that first.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(double(a[i]) - b[i]));
    return worst;
}

std::string floatBytes(const std::vector<float>& values)
{
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// One row of the table. The body must name its last blob "out", because the test asks for that
// output.
struct LayerCase {
    const char* name;
    std::string body;     // the layers after "Input in 0 1 in", the last making "out"
    int layers, blobs;    // counts including the Input
    std::vector<int> arrays;  // weight arrays in order: >0 typed, <0 raw
    // Width and height differ on purpose in effect: a mix-up of the two axes changes the result or
    // the size, which a square input would hide. With three channels the default input has 360
    // values.
    int width = 12, height = 10;
};

// Builds a weights file for the listed arrays. {108, -4} gives a four-byte word, 108 floats and 4
// raw floats, which is 4 + 432 + 16 = 452 bytes.
std::string weightsFor(const std::vector<int>& arrays, uint32_t seed)
{
    std::string bytes;
    for (size_t i = 0; i < arrays.size(); ++i) {
        const int count = std::abs(arrays[i]);
        // Each array gets its own seed, so the kernel and the bias do not start with the same
        // values. The shift to -0.5..0.5 brings in both signs, which the activations need to show
        // their two branches.
        std::vector<float> values = seededInput(count, seed + static_cast<uint32_t>(i), 1.f);
        for (float& v : values)
            v -= 0.5f;
        if (arrays[i] > 0)
            bytes += std::string(4, '\0');
        bytes += floatBytes(values);
    }
    return bytes;
}

} // namespace

TEST(NcnnOpenCv, EachLayerAloneMatchesTheReference)
{
    cv::setNumThreads(1);
    // The array sizes have to agree with the parameters, or the reader refuses the graph: 4
    // outputs x 3 inputs x 3 x 3 = 108, and 27 for a depthwise kernel on three channels. The leaky
    // ReLU case first subtracts 1.5, since the input lies in 0..2 and would otherwise have nothing
    // below zero. The two-operand cases use a sigmoid as second operand, so the division has no
    // zero divisor.
    const LayerCase cases[] = {
        {"convolution 3x3 pad 1", "Convolution out 1 1 in out 0=4 1=3 4=1 5=1 6=108\n", 2, 2, {108, -4}},
        {"convolution stride 2 dilation 2 no bias", "Convolution out 1 1 in out 0=2 1=3 2=2 3=2 6=54\n", 2, 2, {54}},
        {"convolution 1x3 uneven pads",
         "Convolution out 1 1 in out 0=2 1=3 11=1 4=1 14=0 15=2 16=1 5=1 6=18\n", 2, 2, {18, -2}},
        {"convolution same upper", "Convolution out 1 1 in out 0=2 1=2 3=2 4=-233 5=1 6=24\n", 2, 2, {24, -2}},
        {"convolution same lower uneven", "Convolution out 1 1 in out 0=2 1=2 3=1 4=-234 5=1 6=24\n", 2, 2, {24, -2}},
        {"convolution relu", "Convolution out 1 1 in out 0=3 1=1 5=1 6=9 9=1\n", 2, 2, {9, -3}},
        {"convolution leaky", "Convolution out 1 1 in out 0=3 1=1 5=1 6=9 9=2 -23310=1,0.1\n", 2, 2, {9, -3}},
        {"convolution clip", "Convolution out 1 1 in out 0=3 1=1 5=1 6=9 9=3 -23310=2,-0.2,0.3\n", 2, 2, {9, -3}},
        {"convolution sigmoid", "Convolution out 1 1 in out 0=3 1=1 5=1 6=9 9=4\n", 2, 2, {9, -3}},
        {"grouped convolution", "Convolution c 1 1 in c 0=6 1=1 6=18\nConvolutionDepthWise out 1 1 c out 0=4 1=3 4=1 7=2 5=1 6=108\n",
         3, 3, {18, 108, -4}},
        {"depthwise stride 2", "ConvolutionDepthWise out 1 1 in out 0=3 1=3 3=2 4=1 7=3 5=1 6=27\n", 3 - 1, 2, {27, -3}},
        {"swish", "Swish out 1 1 in out\n", 2, 2, {}},
        {"sigmoid", "Sigmoid out 1 1 in out\n", 2, 2, {}},
        {"leaky relu layer", "BinaryOp m 1 1 in m 0=1 1=1 2=1.5\nReLU out 1 1 m out 0=0.2\n", 3, 3, {}},
        {"max pooling full mode", "Pooling out 1 1 in out 0=0 1=3 2=2\n", 2, 2, {}, 11, 9},
        {"max pooling full mode with a tail", "Pooling out 1 1 in out 0=0 1=3 2=2\n", 2, 2, {}, 12, 10},
        {"max pooling same mode uneven", "Pooling out 1 1 in out 0=0 1=3 2=2 5=2\n", 2, 2, {}, 12, 10},
        {"max pooling same lower uneven", "Pooling out 1 1 in out 0=0 1=2 2=1 5=3\n", 2, 2, {}, 12, 10},
        {"max pooling valid mode", "Pooling out 1 1 in out 0=0 1=3 2=2 5=1\n", 2, 2, {}, 11, 9},
        {"max pooling same mode", "Pooling out 1 1 in out 0=0 1=3 2=2 5=2\n", 2, 2, {}, 11, 9},
        {"max pooling padded", "Pooling out 1 1 in out 0=0 1=3 2=1 3=1 5=1\n", 2, 2, {}},
        {"average pooling valid", "Pooling out 1 1 in out 0=1 1=2 2=2 5=1\n", 2, 2, {}},
        {"global average", "Pooling out 1 1 in out 0=1 4=1\n", 2, 2, {}},
        {"global max", "Pooling out 1 1 in out 0=0 4=1\n", 2, 2, {}},
        {"nearest upscale", "Interp out 1 1 in out 0=1 1=2.0 2=2.0\n", 2, 2, {}},
        {"bilinear upscale", "Interp out 1 1 in out 0=2 1=2.0 2=2.0\n", 2, 2, {}},
        {"bilinear to a smaller size", "Interp out 1 1 in out 0=2 3=7 4=5\n", 2, 2, {}},
        {"bilinear to a larger size", "Interp out 1 1 in out 0=2 3=17 4=29\n", 2, 2, {}},
        {"nearest to a size", "Interp out 1 1 in out 0=1 3=7 4=5\n", 2, 2, {}},
        {"add", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nBinaryOp out 2 1 a g out 0=0\n", 4, 5, {}},
        {"sub", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nBinaryOp out 2 1 a g out 0=1\n", 4, 5, {}},
        {"mul", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nBinaryOp out 2 1 a g out 0=2\n", 4, 5, {}},
        {"div", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nBinaryOp out 2 1 a g out 0=3\n", 4, 5, {}},
        {"max", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nBinaryOp out 2 1 a g out 0=4\n", 4, 5, {}},
        {"min", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nBinaryOp out 2 1 a g out 0=5\n", 4, 5, {}},
        {"scalar add", "BinaryOp out 1 1 in out 0=0 1=1 2=0.25\n", 2, 2, {}},
        {"scalar sub", "BinaryOp out 1 1 in out 0=1 1=1 2=0.25\n", 2, 2, {}},
        {"scalar mul", "BinaryOp out 1 1 in out 0=2 1=1 2=-3.0\n", 2, 2, {}},
        {"scalar div", "BinaryOp out 1 1 in out 0=3 1=1 2=4.0\n", 2, 2, {}},
        {"constant added", "MemoryData k 0 1 k 0=12 1=10 2=3\nBinaryOp out 2 1 in k out 0=0\n", 3, 3, {-360}},
        {"concat channels", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nConcat out 2 1 a g out 0=0\n", 4, 5, {}},
        {"concat rows", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nConcat out 2 1 a g out 0=1\n", 4, 5, {}},
        {"concat columns", "Split s 1 2 in a b\nSigmoid g 1 1 b g\nConcat out 2 1 a g out 0=-1\n", 4, 5, {}},
        {"reshape to rows and concat 2-D",
         "Split s 1 2 in a b\nReshape ra 1 1 a ra 0=-1 1=6\nReshape rb 1 1 b rb 0=60 1=-1\nConcat out 2 1 ra rb out 0=1\n",
         5, 6, {}},
        {"reshape 3-D", "Reshape out 1 1 in out 0=6 1=20 2=3\n", 2, 2, {}},
        {"permute 2-D", "Reshape r 1 1 in r 0=-1 1=6\nPermute out 1 1 r out 0=1\n", 3, 3, {}},
        {"permute 3-D order 1", "Permute out 1 1 in out 0=1\n", 2, 2, {}},
        {"permute 3-D order 2", "Permute out 1 1 in out 0=2\n", 2, 2, {}},
        {"permute 3-D order 3", "Permute out 1 1 in out 0=3\n", 2, 2, {}},
        {"permute 3-D order 4", "Permute out 1 1 in out 0=4\n", 2, 2, {}},
        {"permute 3-D order 5", "Permute out 1 1 in out 0=5\n", 2, 2, {}},
        {"focus", "YoloV5Focus out 1 1 in out\n", 2, 2, {}},
    };
    // The body is a lambda called at once, so a failed ASSERT ends only this case and the loop
    // goes on with the next.
    for (const LayerCase& c : cases) [&] {
        SCOPED_TRACE(c.name);
        const std::string param = "7767517\n" + std::to_string(c.layers) + " " + std::to_string(c.blobs) +
                                  "\nInput in 0 1 in\n" + c.body;
        const auto read = parseNcnnGraph(param, weightsFor(c.arrays, 3), {"in", "out", c.width, c.height});
        ASSERT_TRUE(read.graph) << read.reason;
        const auto& in = read.graph->blobs()[read.graph->inputBlob()].shape;
        const std::vector<float> input = seededInput(in.total(), 11, 2.f);
        std::string outputLayer, reason;
        // The net is built once directly, before the pool does it, so a layer that cannot be
        // translated is reported with its own reason and apart from inference errors.
        ASSERT_TRUE(buildOpenCvNet(*read.graph, outputLayer, reason)) << reason;
        NcnnNetPool pool(read.graph);
        const auto got = pool.infer(input);
        ASSERT_TRUE(got) << pool.lastError();
        const std::vector<float> want = Reference(*read.graph).run(input);
        ASSERT_EQ(got->size(), want.size());
        // An absolute bound, which suits inputs of at most 2 and weights of at most 0.5 in size.
        // The graphs fed with 0..255 below also need a relative one.
        EXPECT_LE(largestDifference(*got, want), 1e-5);
    }();
}

namespace {

struct Generated {
    std::shared_ptr<const NcnnGraph> graph;
};

// Generates a graph and reads it back. A failure is recorded without leaving the function, since
// it returns a value, and the result may then be null, so callers assert it before use.
std::shared_ptr<const NcnnGraph> generated(const vxtest::TempDir& temp, const std::string& name,
                                           std::vector<std::string> options, int size)
{
    const std::string dir = temp.file(name);
    std::vector<std::string> argv = {"/usr/bin/python3", vxtest::source_dir() + "/tests/analytics/gen_yolox_ncnn.py",
                                     "--out", dir};
    argv.insert(argv.end(), options.begin(), options.end());
    const vxtest::ChildRun run = vxtest::run_child(argv, 60000);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto read = readNcnnGraph(dir + "/yolox.param", dir + "/yolox.bin", {"images", "output", size, size});
    EXPECT_TRUE(read.graph) << read.reason;
    return read.graph;
}

} // namespace

TEST(NcnnOpenCv, GeneratedGraphsMatchTheReference)
{
    cv::setNumThreads(1);
    vxtest::TempDir temp;
    struct GraphCase {
        const char* name;
        std::vector<std::string> options;
        int size;
        int rows, columns;
    };
    const GraphCase cases[] = {
        {"tiny", {"--seed", "2"}, 64, 84, 8},
        {"tiny half floats", {"--seed", "2", "--half"}, 64, 84, 8},
        {"416 with 80 classes", {"--seed", "4", "--size", "416", "--classes", "80"}, 416, 3549, 85},
    };
    // Again a lambda for each case, so a graph that fails does not keep the others from running.
    for (const GraphCase& c : cases) [&] {
        SCOPED_TRACE(c.name);
        const auto graph = generated(temp, c.name, c.options, c.size);
        ASSERT_TRUE(graph);
        // Pixel values as the detector gives them: 0 to 255.
        const std::vector<float> input = seededInput(int64_t{3} * c.size * c.size, 17, 255.f);
        NcnnNetPool pool(graph);
        const auto head = pool.infer(input);
        ASSERT_TRUE(head) << pool.lastError();
        // 84 rows come from 64 + 16 + 4 cells and 3549 from 2704 + 676 + 169. The size is checked
        // before the loops index the head as r * columns + k.
        ASSERT_EQ(head->size(), size_t(c.rows) * c.columns);
        const std::vector<float> want = Reference(*graph).run(input);
        // Objectness and classes within 1e-5; the box offsets, which grow with the
        // 0..255 input, within 1e-5 of their size.
        double worstScore = 0, worstBox = 0;
        for (int r = 0; r < c.rows; ++r)
            for (int k = 0; k < c.columns; ++k) {
                const size_t i = size_t(r) * c.columns + k;
                const double difference = std::fabs(double((*head)[i]) - want[i]);
                // The first four columns are the box. Their error is divided by the expected size,
                // but by no less than 1: a value of 200 may be off by 0.002, while one near zero
                // still has to be within 1e-5 and does not blow up the ratio.
                if (k < 4)
                    worstBox = std::max(worstBox, difference / std::max(1.0, std::fabs(double(want[i]))));
                else
                    worstScore = std::max(worstScore, difference);
            }
        EXPECT_LE(worstScore, 1e-5);
        EXPECT_LE(worstBox, 1e-5);
        // The head is the sigmoid of objectness and classes: within 0..1.
        for (int r = 0; r < c.rows; ++r)
            for (int k = 4; k < c.columns; ++k) {
                const float v = (*head)[size_t(r) * c.columns + k];
                // Tested on OpenCV's output itself and not on the difference, so a value just
                // beyond 0 or 1 is caught even when it is within the tolerance above.
                ASSERT_TRUE(v >= 0.f && v <= 1.f) << r << " " << k << " " << v;
            }
    }();
}

TEST(NcnnOpenCv, HeadFromMemoryDataIgnoringTheInput)
{
    // 84 rows of 8, the head size for an input of 64. The MemoryData array is written without a
    // flag, as floatBytes gives it.
    const std::vector<float> rows = seededInput(84 * 8, 21, 1.f);
    const auto read = parseNcnnGraph("7767517\n2 2\nInput in 0 1 in\nMemoryData out 0 1 out 0=8 1=84\n",
                                     floatBytes(rows), {"in", "out", 64, 64});
    ASSERT_TRUE(read.graph) << read.reason;
    NcnnNetPool pool(read.graph);
    // No layer uses the Input blob here, yet the pool is still given a full input of 3 x 64 x 64
    // values.
    const auto head = pool.infer(seededInput(3 * 64 * 64, 1, 255.f));
    ASSERT_TRUE(head) << pool.lastError();
    // Exact equality, since the constant reaches the output without any arithmetic.
    EXPECT_EQ(*head, rows);
}

// Three threads each run `rounds` inferences of the inputs in turn on one pool; the
// heads that came out wrong or not at all.
static int wrongHeadsFromThreads(NcnnNetPool& pool, const std::vector<std::vector<float>>& inputs,
                                 const std::vector<std::vector<float>>& expected, int rounds)
{
    // Atomic because the three threads add to it; it is read only after they have been joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            // The start is shifted by the thread number, so with three inputs the threads work on
            // different ones in the same round. A thread that got another's result would then hold
            // a wrong head. t is captured by value because the loop changes it while threads are
            // already running.
            for (int i = 0; i < rounds; ++i) {
                const size_t which = static_cast<size_t>((t + i) % inputs.size());
                const auto head = pool.infer(inputs[which]);
                // Compared without a tolerance: the expected heads came from the same pool in one
                // thread, and running in parallel must not change a single value. An inference
                // that returned nothing counts as wrong too.
                if (!head || *head != expected[which])
                    ++wrong;
            }
        });
    // Joined before returning, because the threads hold references to the counter and to the
    // arguments.
    for (auto& thread : threads)
        thread.join();
    return wrong.load();
}

TEST(NcnnOpenCv, ThreadsShareTheGraphThroughThePool)
{
    cv::setNumThreads(1);
    vxtest::TempDir temp;
    const auto graph = generated(temp, "tiny", {"--seed", "6"}, 64);
    ASSERT_TRUE(graph);
    NcnnNetPool pool(graph);
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> expected;
    for (uint32_t i = 0; i < 3; ++i) {
        inputs.push_back(seededInput(3 * 64 * 64, 100 + i, 255.f));
        // The expected heads are made one after another on one thread, before there is any
        // contention for a net.
        const auto head = pool.infer(inputs.back());
        ASSERT_TRUE(head);
        expected.push_back(*head);
    }
    // Three inferences in a row use one net: it goes back to the pool after each and is taken
    // again.
    EXPECT_EQ(pool.netsBuilt(), 1);
    EXPECT_EQ(wrongHeadsFromThreads(pool, inputs, expected, 30), 0);
    // Never more nets than inferences at once.
    EXPECT_GE(pool.netsBuilt(), 1);
    // How many nets are built depends on how far the threads overlap, so only the range of 1 to 3
    // is certain.
    EXPECT_LE(pool.netsBuilt(), 3);

    // Nor more than the pool's bound: bounded to one net, the threads wait for it in
    // turn and every head is still right.
    NcnnNetPool bounded(graph, 1);
    // With a bound of one, an inference that finds the net taken has to wait and not fail; a
    // refusal would be counted as a wrong head.
    EXPECT_EQ(wrongHeadsFromThreads(bounded, inputs, expected, 10), 0);
    EXPECT_EQ(bounded.netsBuilt(), 1);
    EXPECT_GE(kNcnnMaxNets, 3) << "the analytics pools run three inferences at once";
}

// These graphs pass the reader and are turned down only when the OpenCV net is built, so each case
// needs the parse to succeed first.
TEST(NcnnOpenCv, LayersWithoutACounterpartAreRefused)
{
    struct RefusedCase {
        const char* name;
        std::string body;
        const char* reason;
    };
    const RefusedCase cases[] = {
        {"bilinear with aligned corners", "Interp out 1 1 in out 0=2 1=2.0 2=2.0 6=1\n", "layer out (Interp): resizing with aligned corners"},
        {"average over uncounted pads", "Pooling out 1 1 in out 0=1 1=3 2=2 3=1\n", "average pooling over pads"},
        {"maximum with a scalar", "BinaryOp out 1 1 in out 0=4 1=1 2=1.0\n", "on a scalar"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = parseNcnnGraph("7767517\n2 2\nInput in 0 1 in\n" + c.body, "", {"in", "out", 12, 10});
        ASSERT_TRUE(read.graph) << read.reason;
        std::string outputLayer, reason;
        // A refusal is a false return with the cause in reason. The expected text is a fragment,
        // as in the reader's tests.
        EXPECT_FALSE(buildOpenCvNet(*read.graph, outputLayer, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        NcnnNetPool pool(read.graph);
        // The input has the right size, 3 x 10 x 12 = 360, so the empty result comes from the
        // layer and not from the input. A net that could not be built must not be counted either.
        EXPECT_FALSE(pool.infer(std::vector<float>(360, 1.f)));
        EXPECT_EQ(pool.netsBuilt(), 0);
    }
}
