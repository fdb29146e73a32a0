// The ncnn graph reader: generated YOLOX-shaped graphs in float and half-float
// weights, the shapes it infers, and a table of hostile files, each refused with its
// message and reason and without allocating beyond what the files hold.
#include "analytics/ncnn_graph.h"

#include "base/sys_log.h"

#include "tests/common/child_run.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace VextoraAnalytics;

namespace {

// Binary mode and the explicit size keep line ends and embedded NULs as given, which the case with
// a NUL in the graph depends on. Truncation matters as well: HostileFiles writes the same two
// paths once per case, and a short text after a long one must not keep the old tail. ASSERT_TRUE
// works here because the function returns void, and it leaves only this helper.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// The folder holds yolox.param, yolox.bin and summary.json. The summary is the generator's own
// account of the graph, so the reader is checked against numbers it did not compute itself.
struct Generated {
    std::string dir;
    QJsonObject summary;
};

// Runs the generator into a folder of `temp`.
Generated generate(const vxtest::TempDir& temp, const std::string& name, std::vector<std::string> options)
{
    Generated g;
    g.dir = temp.file(name);
    std::vector<std::string> argv = {"/usr/bin/python3", vxtest::source_dir() + "/tests/analytics/gen_yolox_ncnn.py",
                                     "--out", g.dir};
    argv.insert(argv.end(), options.begin(), options.end());
    const vxtest::ChildRun run = vxtest::run_child(argv, 60000);
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. After a
    // failed run the summary parses to an empty object whose toInt() gives 0, so the caller's
    // checks go on and report their own failures.
    EXPECT_EQ(run.status, 0) << run.err;
    g.summary = QJsonDocument::fromJson(QByteArray::fromStdString(vxtest::read_file(g.dir + "/summary.json"))).object();
    return g;
}

// One size serves for width and height, so graphs read through this helper have a square input.
// The blob names are the ones the generator gives to the first and last blob.
NcnnGraphRequest request(int size)
{
    return NcnnGraphRequest{"images", "output", size, size};
}

const NcnnShape& shapeOf(const NcnnGraph& graph, const char* blob)
{
    const int index = graph.findBlob(blob);
    // An unknown name gives a negative index. It is recorded as a failure and then clamped to 0,
    // so the caller gets the first blob's shape and the test can go on to its other checks. The
    // reference points into the graph and lasts as long as it does.
    EXPECT_GE(index, 0) << blob;
    return graph.blobs().at(static_cast<size_t>(std::max(index, 0))).shape;
}

std::string floats(std::initializer_list<float> values)
{
    // Four bytes per float, copied in the host's byte order with no flag in front. This is the
    // layout of a raw array such as a bias; a typed array needs word() before it.
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

std::string word(uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

} // namespace

TEST(NcnnGraph, GeneratedTinyGraph)
{
    vxtest::TempDir temp;
    const Generated g = generate(temp, "tiny", {"--seed", "5"});
    // The generator's default picture is 64 pixels a side here, so the request has to say 64: the
    // shapes below are computed from the requested size and not only from the file.
    const NcnnGraphResult result = readNcnnGraph(g.dir + "/yolox.param", g.dir + "/yolox.bin", request(64));
    ASSERT_TRUE(result.graph) << result.reason;
    EXPECT_EQ(result.error, NcnnLoadError::None);
    const NcnnGraph& graph = *result.graph;
    EXPECT_EQ(static_cast<int>(graph.layers().size()), g.summary["layers"].toInt());
    EXPECT_EQ(static_cast<int>(graph.blobs().size()), g.summary["blobs"].toInt());
    EXPECT_EQ(graph.blobs()[graph.inputBlob()].name, "images");
    EXPECT_EQ(graph.blobs()[graph.outputBlob()].name, "output");

    // Shapes along the pyramid: strides 2 (focus), 8, 16 and 32, then the head.
    struct ShapeCase {
        const char* blob;
        NcnnShape shape;
    };
    // A shape lists dims, w, h, c. With 64 pixels the strides 8, 16 and 32 leave 8x8, 4x4 and 2x2
    // cells, which is 64 + 16 + 4 = 84 in all. heads_out is 84 wide with 8 values down, and output
    // is the same data transposed to 84 rows of 8. Two-dimensional blobs carry c = 0.
    const ShapeCase shapes[] = {
        {"images", {3, 64, 64, 3}},     {"focus_out", {3, 32, 32, 12}}, {"stem_out", {3, 32, 32, 16}},
        {"down1_out", {3, 16, 16, 16}}, {"p3_a", {3, 8, 8, 21}},        {"dw4_out", {3, 4, 4, 21}},
        {"pool5_out", {3, 2, 2, 21}},   {"bias5_out", {3, 2, 2, 21}},   {"up5_out", {3, 4, 4, 21}},
        {"cat3_out", {3, 8, 8, 8}},     {"flat3_out", {2, 64, 8, 0}},   {"flat5_out", {2, 4, 8, 0}},
        {"heads_out", {2, 84, 8, 0}},   {"output", {2, 8, 84, 0}},
    };
    for (const ShapeCase& c : shapes) {
        SCOPED_TRACE(c.blob);
        const NcnnShape& s = shapeOf(graph, c.blob);
        // The four members are compared one by one, so a failure names the side that is wrong; the
        // trace above adds the blob.
        EXPECT_EQ(s.dims, c.shape.dims);
        EXPECT_EQ(s.w, c.shape.w);
        EXPECT_EQ(s.h, c.shape.h);
        EXPECT_EQ(s.c, c.shape.c);
    }
    EXPECT_EQ(shapeOf(graph, "output").w, g.summary["output_w"].toInt());
    EXPECT_EQ(shapeOf(graph, "output").h, g.summary["output_h"].toInt());

    // Every weight, in file order.
    EXPECT_EQ(graph.weightCount(), g.summary["weight_count"].toInt());
    // The reader counts the floats it reserved. Equality with the weights kept shows that a good
    // file costs no spare allocation, the counterpart of the upper bound checked in HostileFiles.
    EXPECT_EQ(result.weightFloatsAllocated, graph.weightCount());
    double sum = 0;
    // Added up in double and in the order layer, array, element. A skipped, repeated or shifted
    // array would move the sum away from the generator's figure, and double keeps rounding far
    // below the 1e-9 allowed.
    for (const NcnnLayer& layer : graph.layers())
        for (const auto& array : layer.weights)
            for (float v : array)
                sum += v;
    EXPECT_NEAR(sum, g.summary["weight_sum"].toDouble(), 1e-9);

    // Parameters: a fused activation's array, a float scalar and integers.
    const NcnnLayer& pw4 = graph.layers()[static_cast<size_t>(graph.blobs()[graph.findBlob("pw4_out")].producer)];
    ASSERT_NE(pw4.params.array(10), nullptr);
    EXPECT_EQ(*pw4.params.array(10), std::vector<float>{0.1f});
    // Activation 2 is the leaky one and takes its slope from array 10, here 0.1. Of the two weight
    // arrays, 441 is 21 x 21 for the kernel and 21 is one bias for each output channel.
    EXPECT_EQ(pw4.params.getInt(9, 0), 2);
    EXPECT_EQ(pw4.weights.size(), 2u);
    EXPECT_EQ(pw4.weights[0].size(), 441u);
    EXPECT_EQ(pw4.weights[1].size(), 21u);
    const NcnnLayer& half5 = graph.layers()[static_cast<size_t>(graph.blobs()[graph.findBlob("half5_out")].producer)];
    EXPECT_FLOAT_EQ(half5.params.getFloat(2, 0), 0.5f);
}

// The same seed gives both graphs the same weights, stored once as floats and once as halves. The
// arrays are compared exactly, without a tolerance, so the generator has to stick to values that a
// half float can represent.
TEST(NcnnGraph, HalfFloatWeightsReadAsTheSameFloats)
{
    vxtest::TempDir temp;
    const Generated full = generate(temp, "full", {"--seed", "9"});
    const Generated half = generate(temp, "half", {"--seed", "9", "--half"});
    const auto a = readNcnnGraph(full.dir + "/yolox.param", full.dir + "/yolox.bin", request(64));
    const auto b = readNcnnGraph(half.dir + "/yolox.param", half.dir + "/yolox.bin", request(64));
    ASSERT_TRUE(a.graph) << a.reason;
    ASSERT_TRUE(b.graph) << b.reason;
    // Fatal, because the loop below indexes both layer lists with one counter.
    ASSERT_EQ(a.graph->layers().size(), b.graph->layers().size());
    for (size_t i = 0; i < a.graph->layers().size(); ++i) {
        SCOPED_TRACE(a.graph->layers()[i].name);
        EXPECT_EQ(a.graph->layers()[i].weights, b.graph->layers()[i].weights);
    }
    // Guards against a comparison that passes because there was little or nothing to compare.
    EXPECT_GT(a.graph->weightCount(), 8000);
}

TEST(NcnnGraph, ShapesFollowTheInputSize)
{
    // The small-YOLOX head at 416 with 80 classes: 3549 rows of 85.
    vxtest::TempDir temp;
    const Generated g = generate(temp, "416", {"--size", "416", "--classes", "80"});
    const auto result = readNcnnGraph(g.dir + "/yolox.param", g.dir + "/yolox.bin", request(416));
    ASSERT_TRUE(result.graph) << result.reason;
    // The rows are the cells of the three strides: 52 x 52 + 26 x 26 + 13 x 13 = 2704 + 676 + 169
    // = 3549. The 85 columns are four box values, one objectness and 80 classes. The focus layer
    // halves both sides and makes 3 x 4 = 12 channels.
    EXPECT_EQ(shapeOf(*result.graph, "output"), (NcnnShape{2, 85, 3549, 0}));
    EXPECT_EQ(shapeOf(*result.graph, "focus_out"), (NcnnShape{3, 208, 208, 12}));
    // The same files read for another input size: the MemoryData no longer fits.
    const auto other = readNcnnGraph(g.dir + "/yolox.param", g.dir + "/yolox.bin", request(448));
    // At stride 32 an input of 448 has 14 cells a side, where 416 has 13. Constants stored in the
    // file keep their size, so shape inference has to stop at the layer that joins the two and
    // name it in the reason.
    EXPECT_EQ(other.error, NcnnLoadError::Graph);
    EXPECT_NE(other.reason.find("layer add5"), std::string::npos) << other.reason;
}

namespace {

// Input -> 1x1 convolution (3 to 2 channels, bias) -> Sigmoid.
const char* const kBaseParam =
    "7767517\n"
    "3 3\n"
    "Input in 0 1 in 0=8 1=8 2=3\n"
    "Convolution conv 1 1 in conv 0=2 1=1 5=1 6=6\n"
    "Sigmoid out 1 1 conv out\n";

std::string baseWeights()
{
    // 36 bytes: a four-byte flag, six kernel floats (2 outputs x 3 inputs x 1 x 1) and two bias
    // floats. Only the kernel has a flag; the bias follows it raw.
    return word(kNcnnFloatFlag) + floats({1, 2, 3, 4, 5, 6}) + floats({0.5f, -0.5f});
}

// Replaces the first occurrence only. A pattern that is not found is reported as a failure, since
// a hostile case would otherwise quietly test the unchanged base graph. The text is taken by
// value, so calls can be nested to make several changes.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The reason is a fragment to look for in the full text, not the whole of it. The request comes
// last and has a default, so only the cases about tensor names or input size need to give one.
struct HostileCase {
    const char* name;
    std::string param;
    std::string weights;
    NcnnLoadError error;
    const char* reason;
    NcnnGraphRequest request = {"in", "out", 8, 8};
};

} // namespace

// The control for HostileFiles: the base graph loads as it stands, so a case derived from it fails
// because of its own change.
TEST(NcnnGraph, BaseGraphIsAccepted)
{
    const auto result = parseNcnnGraph(kBaseParam, baseWeights(), {"in", "out", 8, 8});
    ASSERT_TRUE(result.graph) << result.reason;
    const NcnnLayer& conv = result.graph->layers()[1];
    ASSERT_EQ(conv.weights.size(), 2u);
    EXPECT_EQ(conv.weights[0], (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(conv.weights[1], (std::vector<float>{0.5f, -0.5f}));
    // Blobs are numbered in the order they are made: in, conv, out. The Sigmoid keeps the
    // convolution's shape, with its two output channels.
    EXPECT_EQ(result.graph->blobs()[2].shape, (NcnnShape{3, 8, 8, 2}));
    // Half floats: 1, 2, -0.5, 65504, the smallest subnormal and 0, padded to 4 bytes
    // (six halves are 12 bytes, so an odd count is tried below).
    const std::string halves = word(kNcnnHalfFlag) + std::string("\x00\x3c\x00\x40\x00\xb8\xff\x7b\x01\x00\x00\x00", 12);
    // The two zero floats are the bias, which stays a raw float array even when the kernel is in
    // halves.
    const auto half = parseNcnnGraph(kBaseParam, halves + floats({0, 0}), {"in", "out", 8, 8});
    ASSERT_TRUE(half.graph) << half.reason;
    // Each half is stored low byte first: 00 3c is 0x3c00, which is 1. 0x7bff is the largest
    // finite half, 65504, and 0x0001 the smallest subnormal, 2 to the power -24. The values are
    // exact in float, so plain equality holds.
    EXPECT_EQ(half.graph->layers()[1].weights[0],
              (std::vector<float>{1.f, 2.f, -0.5f, 65504.f, 5.9604644775390625e-8f, 0.f}));
    const std::string odd = replaced(replaced(kBaseParam, "0=2 1=1 5=1 6=6", "0=1 1=1 5=1 6=3"), "", "");
    // Three halves take 6 bytes and are padded to 8. The bias float starts after the padding; a
    // reader that did not step over it would take the bias two bytes too early and have two bytes
    // left at the end.
    const auto padded =
        parseNcnnGraph(odd, word(kNcnnHalfFlag) + std::string("\x00\x3c\x00\x40\x00\xb8\x00\x00", 8) + floats({1}),
                       {"in", "out", 8, 8});
    ASSERT_TRUE(padded.graph) << padded.reason;
    EXPECT_EQ(padded.graph->layers()[1].weights[0], (std::vector<float>{1.f, 2.f, -0.5f}));
}

TEST(NcnnGraph, HostileFiles)
{
    const std::string base = kBaseParam;
    const std::string w = baseWeights();
    // Both counts go from 3 to 4 along with the added layer. Otherwise the count checks would
    // refuse the text before the number of Input layers was looked at.
    const auto twoInputs = replaced(replaced(base, "3 3\n", "4 4\n"), "Sigmoid", "Input in2 0 1 in2\nSigmoid");
    // 1024 x 1024 x 1024 is 2 to the power 30 floats, or 4 GiB, declared by a few characters of
    // text. The limit named in the reason, 67108864, is 2 to the power 26.
    const std::string memoryGraph = "7767517\n4 4\nInput in 0 1 in\nMemoryData big 0 1 big 0=1024 1=1024 2=1024\n"
                                    "Sigmoid s 1 1 in s\nSigmoid out 1 1 big out\n";
    // 65535 x 65535 x 64 is about 2.7e11, which does not fit in 32 bits. The product has to be
    // formed or checked in a wider type for the limit to catch it.
    const std::string hugeMemory = replaced(memoryGraph, "0=1024 1=1024 2=1024", "0=65535 1=65535 2=64");
    // Where a case changes the kernel it keeps weight_data_size consistent, so that the intended
    // check is the one that fires: 2 x 3 x 65 x 65 = 25350 and 2 x 3 x 9 x 9 = 486. A key of
    // -23310 is the array form of parameter 10, with its count as the first value. The truncated
    // kernel keeps 20 bytes, the flag and four of six floats.
    const HostileCase cases[] = {
        {"empty weights", base, "", NcnnLoadError::Weights, "before the array's flag"},
        {"truncated weights", base, w.substr(0, w.size() - 1), NcnnLoadError::Weights, "end early"},
        {"truncated kernel", base, w.substr(0, 20), NcnnLoadError::Weights, "end early"},
        {"surplus weights", base, w + std::string(8, '\0'), NcnnLoadError::Weights, "8 bytes after"},
        {"bad magic", replaced(base, "7767517", "7767518"), w, NcnnLoadError::Graph, "bad magic"},
        {"empty graph", "", w, NcnnLoadError::Graph, "bad magic"},
        {"layer count 0", replaced(base, "3 3\n", "0 3\n"), w, NcnnLoadError::Graph, "layer count 0"},
        {"layer count 5000", replaced(base, "3 3\n", "5000 3\n"), w, NcnnLoadError::Graph, "layer count 5000"},
        {"blob count 9000", replaced(base, "3 3\n", "3 9000\n"), w, NcnnLoadError::Graph, "blob count 9000"},
        {"fewer layers than declared", replaced(base, "3 3\n", "4 3\n"), w, NcnnLoadError::Graph, "ends after 3"},
        {"more blobs than declared", replaced(base, "3 3\n", "3 2\n"), w, NcnnLoadError::Graph, "more blobs"},
        {"fewer blobs than declared", replaced(base, "3 3\n", "3 4\n"), w, NcnnLoadError::Graph, "makes 3"},
        {"blob used before it is made", replaced(base, "Sigmoid out 1 1 conv out", "Sigmoid out 1 1 later out"), w,
         NcnnLoadError::Graph, "blob later used before it is made"},
        {"blob made twice", replaced(base, "Sigmoid out 1 1 conv out", "Sigmoid out 1 1 conv in"), w,
         NcnnLoadError::Graph, "blob in made twice"},
        {"two inputs", twoInputs, w, NcnnLoadError::Tensors, "2 Input layers"},
        {"unknown type", replaced(base, "Sigmoid", "Mish"), w, NcnnLoadError::Graph, "unknown layer type Mish"},
        {"4 GiB MemoryData", memoryGraph, "", NcnnLoadError::Graph, "layer big (MemoryData): a blob above 67108864"},
        {"65535 x 65535 x 64 MemoryData", hugeMemory, "", NcnnLoadError::Graph, "a blob above 67108864"},
        {"int8 array", base, word(kNcnnInt8Flag) + w.substr(4), NcnnLoadError::Weights, "layer conv (Convolution): int8"},
        {"quantized array", base, word(0x12345678) + w.substr(4), NcnnLoadError::Weights, "quantized"},
        {"int8 scale term", replaced(base, "6=6", "6=6 8=1"), w, NcnnLoadError::Weights, "int8"},
        {"equal tensor names", base, w, NcnnLoadError::Names, "differ", {"in", "in", 8, 8}},
        {"empty tensor name", base, w, NcnnLoadError::Names, "non-empty", {"", "out", 8, 8}},
        {"input name not an Input", base, w, NcnnLoadError::Tensors, "no Input layer", {"conv", "out", 8, 8}},
        {"output consumed inside", base, w, NcnnLoadError::Tensors, "not an output", {"in", "conv", 8, 8}},
        {"output missing", base, w, NcnnLoadError::Tensors, "not an output", {"in", "head", 8, 8}},
        {"weight count disagrees", replaced(base, "6=6", "6=5"), w, NcnnLoadError::Graph, "weight_data_size 5"},
        {"huge weight count", replaced(base, "0=2 1=1 5=1 6=6", "0=30000000 1=1 5=1 6=90000000"), w,
         NcnnLoadError::Graph, "more than 67108864 weights"},
        {"kernel side of 65", replaced(base, "0=2 1=1 5=1 6=6", "0=2 1=65 5=1 6=25350"), w, NcnnLoadError::Graph,
         "outputs, kernel"},
        {"kernel larger than the input", replaced(base, "0=2 1=1 5=1 6=6", "0=2 1=9 5=1 6=486"), w,
         NcnnLoadError::Graph, "kernel is larger"},
        {"array of 5000", replaced(base, "6=6", "6=6 -23310=5000,1"), w, NcnnLoadError::Graph, "array count"},
        {"array shorter than its count", replaced(base, "6=6", "6=6 -23310=3,1,2"), w, NcnnLoadError::Graph,
         "fewer array entries"},
        {"array longer than its count", replaced(base, "6=6", "6=6 -23310=1,1,2"), w, NcnnLoadError::Graph,
         "more array entries"},
        {"parameter id 40", replaced(base, "6=6", "6=6 40=1"), w, NcnnLoadError::Graph, "parameter id 40"},
        {"bad number", replaced(base, "6=6", "6=6x"), w, NcnnLoadError::Graph, "bad number"},
        {"fused mish", replaced(base, "6=6", "6=6 9=5"), w, NcnnLoadError::Graph, "fused activation 5"},
        {"NUL in the graph", replaced(base, "conv 1 1", std::string("co\0v 1 1", 8)), w, NcnnLoadError::Graph, "NUL"},
        {"text after the layers", base + "Sigmoid extra 1 1 out extra\n", w, NcnnLoadError::Graph, "after the last"},
        {"binary operands differ",
         "7767517\n4 5\nInput in 0 1 in\nSplit sp 1 2 in a b\nYoloV5Focus f 1 1 b c\nBinaryOp out 2 1 a c 0=0\n", "",
         NcnnLoadError::Graph, "operands of shapes 8x8x3 and 4x4x12 differ"},
        {"binary power", "7767517\n2 2\nInput in 0 1 in\nBinaryOp out 1 1 in out 0=6 1=1 2=2\n", "",
         NcnnLoadError::Graph, "operation 6"},
        {"reshape changes the size", "7767517\n2 2\nInput in 0 1 in\nReshape out 1 1 in out 0=7 1=-233\n", "",
         NcnnLoadError::Graph, "changes the size"},
        {"reshape does not divide", "7767517\n2 2\nInput in 0 1 in\nReshape out 1 1 in out 0=-1 1=5\n", "",
         NcnnLoadError::Graph, "does not divide"},
        {"permute order 6", "7767517\n2 2\nInput in 0 1 in\nPermute out 1 1 in out 0=6\n", "", NcnnLoadError::Graph,
         "order 6"},
        {"bicubic interp", "7767517\n2 2\nInput in 0 1 in\nInterp out 1 1 in out 0=3\n", "", NcnnLoadError::Graph,
         "resize type 3"},
        {"focus of odd size", "7767517\n2 2\nInput in 0 1 in\nYoloV5Focus out 1 1 in out\n", "",
         NcnnLoadError::Graph, "even width", {"in", "out", 9, 8}},
        {"concat of unequal sides",
         "7767517\n4 5\nInput in 0 1 in\nSplit sp 1 2 in a b\nYoloV5Focus f 1 1 b c\nConcat out 2 1 a c 0=0\n", "",
         NcnnLoadError::Graph, "differ beside the axis"},
        {"half array truncated", base, word(kNcnnHalfFlag) + std::string(10, '\0'), NcnnLoadError::Weights,
         "half-float weights end early"},
    };
    vxtest::TempDir temp;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(temp.file("g.param"), c.param);
        writeFile(temp.file("g.bin"), c.weights);
        // Goes through the files, not parseNcnnGraph, so reading from disk is part of what each
        // case covers.
        const auto result = readNcnnGraph(temp.file("g.param"), temp.file("g.bin"), c.request);
        EXPECT_EQ(result.graph, nullptr);
        EXPECT_EQ(result.error, c.error);
        // The message depends on the error kind alone and is fixed; the details of the particular
        // file are in the reason, checked next.
        EXPECT_EQ(result.message(), ncnnLoadMessage(c.error));
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        // Nothing is reserved beyond what the weights file holds.
        EXPECT_LE(result.weightFloatsAllocated, static_cast<int64_t>(c.weights.size() / 2));
    }
}

// The exact texts, one for each error kind used in these tests. EXPECT_STREQ compares the
// characters and not the pointers.
TEST(NcnnGraph, MessagesOfTheLoader)
{
    EXPECT_STREQ(ncnnLoadMessage(NcnnLoadError::Names), "Invalid YOLOX dimensions, thresholds or tensor names.");
    EXPECT_STREQ(ncnnLoadMessage(NcnnLoadError::Graph), "NCNN could not load the model graph.");
    EXPECT_STREQ(ncnnLoadMessage(NcnnLoadError::Weights), "NCNN could not load the model weights.");
    EXPECT_STREQ(ncnnLoadMessage(NcnnLoadError::Tensors),
                 "The model does not expose the selected input and output tensors.");
}

TEST(NcnnGraph, UnreadableFiles)
{
    vxtest::TempDir temp;
    writeFile(temp.file("g.param"), kBaseParam);
    writeFile(temp.file("g.bin"), baseWeights());
    // The file that cannot be read decides the error: the graph text gives Graph and the weights
    // give Weights. The other file is good in both calls.
    EXPECT_EQ(readNcnnGraph(temp.file("missing.param"), temp.file("g.bin"), {"in", "out", 8, 8}).error,
              NcnnLoadError::Graph);
    EXPECT_EQ(readNcnnGraph(temp.file("g.param"), temp.file("missing.bin"), {"in", "out", 8, 8}).error,
              NcnnLoadError::Weights);
    // The path of the temporary folder itself: it exists, but it is not a file that can be read as
    // a graph.
    EXPECT_EQ(readNcnnGraph(temp.path(), temp.file("g.bin"), {"in", "out", 8, 8}).error, NcnnLoadError::Graph);
    // One byte more than 4 MiB, since 4 x 1024 x 1024 = 4194304.
    writeFile(temp.file("big.param"), std::string(4194305, ' '));
    EXPECT_EQ(readNcnnGraph(temp.file("big.param"), temp.file("g.bin"), {"in", "out", 8, 8}).error,
              NcnnLoadError::Graph);
    // The two good files load as a pair, so the refusals above come from the path that was swapped
    // in.
    EXPECT_TRUE(readNcnnGraph(temp.file("g.param"), temp.file("g.bin"), {"in", "out", 8, 8}).graph);
}

TEST(NcnnGraph, RefusalReasonGoesToTheLogAtWarn)
{
    vxtest::TempDir temp;
    const std::string base = temp.file("vextora");
    ASSERT_EQ(0, log_time_init(base.c_str()));
    // The level belongs to the whole process. It is saved here and put back before the checks, so
    // later tests log as before.
    const int previous = log_get_level();
    log_set_level(LL_WARN);
    writeFile(temp.file("g.param"), replaced(kBaseParam, "Sigmoid", "Mish"));
    writeFile(temp.file("g.bin"), baseWeights());
    const auto refused = readNcnnGraph(temp.file("g.param"), temp.file("g.bin"), {"in", "out", 8, 8});
    writeFile(temp.file("g.param"), kBaseParam);
    const auto accepted = readNcnnGraph(temp.file("g.param"), temp.file("g.bin"), {"in", "out", 8, 8});
    log_set_level(previous);
    // Closed before the log is read back, so the file is complete when it is counted.
    log_close();
    EXPECT_FALSE(refused.graph);
    EXPECT_TRUE(accepted.graph);
    const std::string log = vxtest::read_file(base + ".log");
    EXPECT_NE(log.find("WARN"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown layer type Mish"), std::string::npos) << log;
    // One refusal, one line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}
