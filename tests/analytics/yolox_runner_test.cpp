// Loading the detector's runner: every message of the loader from a file on disk, the
// process-wide sharing of a loaded graph, and inferences from several threads at once.
#include "analytics/model_cache.h"
#include "analytics/ncnn_yolox_runner.h"
#include "analytics/yolox_decode.h"
#include "analytics/yolox_runner.h"

#include "tests/analytics/yolox_package.h"

#include "base/sys_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <algorithm>
#include <sstream>

using namespace VextoraAnalytics;
using namespace yoloxtest;

namespace {

// These texts are compared whole with the error the loader returns, so a change of wording there
// must be repeated here.
constexpr const char* kNames = "Invalid YOLOX dimensions, thresholds or tensor names.";
constexpr const char* kFiles = "The NCNN graph and weights must be readable local files within the size limits.";
constexpr const char* kGraph = "NCNN could not load the model graph.";
constexpr const char* kWeights = "NCNN could not load the model weights.";
constexpr const char* kTensors = "The model does not expose the selected input and output tensors.";
constexpr const char* kHead = "The model did not produce the expected raw FP32 YOLOX head.";

// These options call for a head of 84 rows by 8 columns, the shape the small tables and the
// generated packages in these tests are loaded with.
YoloXOptions tinyOptions()
{
    YoloXOptions o;
    o.inputWidth = 64;
    o.inputHeight = 64;
    o.classes = 3;
    return o;
}

// 84 anchors of 8 columns at 64 x 64 with 3 classes, all quiet but for one row.
std::vector<float> quietHead(int rows = 84)
{
    // All zeros; a test that needs a loud anchor writes it afterwards. Column c of anchor a is at
    // a * 8 + c. Passing 83 rows gives a head one anchor short.
    std::vector<float> v(size_t(rows) * 8, 0.f);
    return v;
}

// Repeatable noise: the same seed gives the same bytes on each run, with the 32-bit arithmetic
// wrapping by design.
std::vector<uint8_t> seededPixels(size_t count, uint32_t seed)
{
    std::vector<uint8_t> v(count);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        b = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

} // namespace

TEST(YoloXRunner, EveryLoaderMessageFromAFile)
{
    vxtest::TempDir temp;
    const std::string dir = temp.path();
    const TablePackage good = writeTablePackage(dir, "good", 84, 8, quietHead());
    const std::string tiny = generatePackage(temp, "tiny", {"--seed", "3"});
    writeFile(dir + "/empty.param", "");
    // The path exists and has the expected ending, but it is not a regular file.
    std::filesystem::create_directory(dir + "/folder.param");
    writeFile(dir + "/big.param", "");
    // 4 * 1024 * 1024 + 1, one byte over the limit. Resizing sets the length without writing the
    // content.
    std::filesystem::resize_file(dir + "/big.param", 4194305);
    // The good graph with one digit changed in the first line, so nothing but the magic can be
    // refused.
    writeFile(dir + "/magic.param", "7767518\n2 2\nInput images 0 1 images\nMemoryData head 0 1 output 0=8 1=84\n");
    const std::string goodBytes = floatBytes(quietHead());
    // One float short of the 672 that the table needs.
    writeFile(dir + "/short.bin", goodBytes.substr(0, goodBytes.size() - 4));
    // Two floats too many. The table could be filled from this file, so the loader has to notice
    // the bytes left over.
    writeFile(dir + "/long.bin", goodBytes + std::string(8, '\0'));
    writeFile(dir + "/empty.bin", "");
    // Apart from the layer type the graph is well formed, with matching counts and blob names, so
    // the refusal has to come from the type.
    writeFile(dir + "/unknown.param", "7767517\n2 2\nInput images 0 1 images\nSoftmax head 1 1 images output\n");
    const TablePackage shortHead = writeTablePackage(dir, "rows83", 83, 8, quietHead(83));
    // From here on, the tables have the right shape but bad values. The test never calls infer,
    // yet it expects the loader to refuse them, so the head is examined during loading.
    std::vector<float> loud = quietHead();
    loud[4] = 1.2f;  // objectness of the first anchor
    const TablePackage objectness = writeTablePackage(dir, "objectness", 84, 8, loud);
    std::vector<float> nan = quietHead();
    // Objectness 0.9 lifts anchor 5 over the score floor; on a quiet anchor the NaN in the next
    // line would go unexamined.
    nan[8 * 5 + 4] = 0.9f;
    // Column 6 is class 1, as the classes start at column 5.
    nan[8 * 5 + 6] = std::numeric_limits<float>::quiet_NaN();
    const TablePackage notANumber = writeTablePackage(dir, "nan", 84, 8, nan);
    std::vector<float> wide = quietHead();
    // Objectness and class 0 both at 0.9 give a score of 0.81, so the decoder goes on to this
    // anchor's box and meets the bad width.
    wide[8 * 7 + 4] = 0.9f;
    wide[8 * 7 + 5] = 0.9f;
    wide[8 * 7 + 2] = 12.5f;  // tw beyond e^12
    const TablePackage tooWide = writeTablePackage(dir, "wide", 84, 8, wide);

    // The default 416 x 416 input with 80 classes: 3549 rows of 85.
    const TablePackage rows3549 =
        writeTablePackage(dir, "rows3549", 3549, 85, std::vector<float>(size_t(3549) * 85, 0.f));
    // One anchor fewer than the default options require, with the columns unchanged.
    const TablePackage rows3548 =
        writeTablePackage(dir, "rows3548", 3548, 85, std::vector<float>(size_t(3548) * 85, 0.f));
    const YoloXOptions defaults;

    // 48 does not divide by 32, so these options have no anchors and are refused before the files
    // matter.
    YoloXOptions badSize = tinyOptions();
    badSize.inputWidth = 48;
    // Four classes need 9 columns, while the good table has 8.
    YoloXOptions fourClasses = tinyOptions();
    fourClasses.classes = 4;

    struct Case {
        const char* name;
        std::string param, weights, input, output;
        YoloXOptions options;
        const char* message;  // empty: loads
    };
    // Each refused case departs from a loadable one in a single respect, so its message points at
    // one check. The name with a NUL is built with an explicit length of 7, since a plain literal
    // would end at the NUL. Note the difference for 0 bytes: an empty graph is refused as a file,
    // while empty weights get past that step and fail when NCNN loads them.
    const Case cases[] = {
        {"loads", good.param, good.weights, "images", "output", tinyOptions(), ""},
        {"generated package loads", tiny + "/yolox.param", tiny + "/yolox.bin", "images", "output", tinyOptions(), ""},
        {"input side not a multiple of 32", good.param, good.weights, "images", "output", badSize, kNames},
        {"empty input name", good.param, good.weights, "", "output", tinyOptions(), kNames},
        {"NUL in the output name", good.param, good.weights, "images", std::string("out\0put", 7), tinyOptions(),
         kNames},
        {"equal names", good.param, good.weights, "output", "output", tinyOptions(), kNames},
        {"graph of 0 bytes", dir + "/empty.param", good.weights, "images", "output", tinyOptions(), kFiles},
        {"graph missing", dir + "/none.param", good.weights, "images", "output", tinyOptions(), kFiles},
        {"graph is a folder", dir + "/folder.param", good.weights, "images", "output", tinyOptions(), kFiles},
        {"graph over 4 MiB", dir + "/big.param", good.weights, "images", "output", tinyOptions(), kFiles},
        {"weights missing", good.param, dir + "/none.bin", "images", "output", tinyOptions(), kFiles},
        {"bad magic", dir + "/magic.param", good.weights, "images", "output", tinyOptions(), kGraph},
        {"unknown layer type", dir + "/unknown.param", good.weights, "images", "output", tinyOptions(), kGraph},
        {"truncated weights", good.param, dir + "/short.bin", "images", "output", tinyOptions(), kWeights},
        {"surplus weights", good.param, dir + "/long.bin", "images", "output", tinyOptions(), kWeights},
        {"empty weights", good.param, dir + "/empty.bin", "images", "output", tinyOptions(), kWeights},
        {"input name not in the graph", good.param, good.weights, "pixels", "output", tinyOptions(), kTensors},
        {"output name not in the graph", good.param, good.weights, "images", "scores", tinyOptions(), kTensors},
        {"head of 83 rows", shortHead.param, shortHead.weights, "images", "output", tinyOptions(), kHead},
        {"416 head of 3549 rows loads", rows3549.param, rows3549.weights, "images", "output", defaults, ""},
        {"416 head of 3548 rows", rows3548.param, rows3548.weights, "images", "output", defaults, kHead},
        {"head too narrow for the classes", good.param, good.weights, "images", "output", fourClasses, kHead},
        {"objectness 1.2", objectness.param, objectness.weights, "images", "output", tinyOptions(), kHead},
        {"class probability NaN", notANumber.param, notANumber.weights, "images", "output", tinyOptions(), kHead},
        {"box width beyond e^12", tooWide.param, tooWide.weights, "images", "output", tinyOptions(), kHead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so that the cases that load also prove the loader clears an old
        // error.
        std::string error = "left over";
        auto runner = loadNativeYoloXRunner(c.param, c.weights, c.input, c.output, c.options, error);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(runner != nullptr, std::string(c.message).empty());
        if (runner) {
            // The runner keeps its network alive, and the next case may expect a count of 0.
            runner.reset();
        } else {
            // A failed load leaves no network alive.
            EXPECT_EQ(liveNetworkCount(), 0);
        }
    }
    EXPECT_EQ(liveNetworkCount(), 0);
}

TEST(YoloXRunner, IdentifyingAFile)
{
    vxtest::TempDir temp;
    writeFile(temp.file("model.bin"), std::string(100, 'x'));
    // Goes through a link to show that the identity is that of the target: two paths to one file
    // must not count as two files.
    std::filesystem::create_symlink(temp.file("model.bin"), temp.file("link.bin"));
    // The limit equals the file's size, so it is inclusive; 99 further down is the first limit
    // that refuses the file.
    const auto file = identifyLocalFile(temp.file("link.bin"), 100);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path, std::filesystem::canonical(temp.file("model.bin")).string());
    EXPECT_EQ(file->size, 100u);
    EXPECT_EQ(file->modified, std::filesystem::last_write_time(temp.file("model.bin")));
    EXPECT_FALSE(identifyLocalFile(temp.file("model.bin"), 99));
    EXPECT_FALSE(identifyLocalFile("", 100));
    // Built with its length so that the NUL stays inside. A C call would see just "mod" and could
    // open another file.
    EXPECT_FALSE(identifyLocalFile(std::string("mod\0el", 6), 100));
    // The limit of 1 GiB is generous, so the folder is refused for being a folder and not for its
    // size.
    EXPECT_FALSE(identifyLocalFile(temp.path(), 1u << 30));
}

TEST(YoloXRunner, UnchangedFilesShareOneGraph)
{
    vxtest::TempDir temp;
    const std::string dir = generatePackage(temp, "tiny", {"--seed", "5"});
    const std::string param = dir + "/yolox.param";
    const std::string bin = dir + "/yolox.bin";
    auto load = [&](const YoloXOptions& options) {
        std::string error;
        auto runner = loadNativeYoloXRunner(param, bin, "images", "output", options, error);
        EXPECT_TRUE(runner) << error;
        // The tests need network(), which they reach through the concrete type. Ownership moves
        // with release(), so the returned pointer is the only owner.
        return std::unique_ptr<NcnnYoloXRunner>(dynamic_cast<NcnnYoloXRunner*>(runner.release()));
    };
    auto first = load(tinyOptions());
    auto second = load(tinyOptions());
    ASSERT_TRUE(first && second);
    // Compares addresses: equal content in two networks would not be enough.
    EXPECT_EQ(first->network().get(), second->network().get());
    EXPECT_EQ(&first->network()->graph(), &second->network()->graph());
    EXPECT_EQ(liveNetworkCount(), 1);

    // A touched weights file is another file: the next load parses it again.
    std::filesystem::last_write_time(bin, std::filesystem::last_write_time(bin) + std::chrono::seconds(2));
    auto third = load(tinyOptions());
    ASSERT_TRUE(third);
    // The bytes of the weights are unchanged, so the new modification time alone causes the second
    // parse. The first runner is still alive, which means its graph's address cannot have been
    // reused.
    EXPECT_NE(&third->network()->graph(), &first->network()->graph());
    EXPECT_EQ(liveNetworkCount(), 2);

    // The cache owns nothing: with the runners gone, no network is left.
    first.reset();
    second.reset();
    third.reset();
    EXPECT_EQ(liveNetworkCount(), 0);
}

TEST(YoloXRunner, ThreadsInferingOnOneGraphGetTheSingleThreadHeads)
{
    vxtest::TempDir temp;
    const std::string dir = generatePackage(temp, "tiny", {"--seed", "8"});
    const YoloXOptions options = tinyOptions();
    std::vector<std::unique_ptr<YoloXRunner>> runners;
    // Three runners from the same unchanged files and options, so they share one network while
    // each thread gets a runner of its own.
    for (int i = 0; i < 3; ++i) {
        std::string error;
        runners.push_back(
            loadNativeYoloXRunner(dir + "/yolox.param", dir + "/yolox.bin", "images", "output", options, error));
        ASSERT_TRUE(runners.back()) << error;
    }
    // Does not own the runner; it stays valid as long as runners holds its first element.
    const auto* shared = dynamic_cast<NcnnYoloXRunner*>(runners[0].get());
    ASSERT_TRUE(shared);
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<std::vector<float>> expected;
    for (uint32_t i = 0; i < 3; ++i) {
        inputs.push_back(seededPixels(64 * 64 * 3, 40 + i));
        // The expected heads are made on this thread before any other starts, so they cannot be
        // affected by concurrent calls.
        const auto head = runners[0]->infer(inputs.back(), 64, 64);
        ASSERT_TRUE(head);
        ASSERT_EQ(head->size(), size_t(84) * 8);
        expected.push_back(*head);
    }
    // The three inputs give three different heads, so a mixed-up answer shows.
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_NE(expected[1], expected[2]);
    // Threads only count mismatches; the check is made once, after the joins, when the count can
    // no longer change.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            // 30 rounds over 3 inputs let each thread use each input 10 times.
            for (int i = 0; i < 30; ++i) {
                // Shifted by the thread's number, so that in the same round the threads hold
                // different inputs: in round 0 they take 0, 1 and 2. A buffer shared by mistake
                // would then show as a wrong head.
                const size_t which = size_t((t + i) % 3);
                const auto head = runners[size_t(t)]->infer(inputs[which], 64, 64);
                // Floats are compared exactly, as the same input on the same graph must give the
                // same values bit for bit.
                if (!head || *head != expected[which])
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // One graph, and never more nets than inferences at once.
    EXPECT_LE(shared->network()->netsBuilt(), 3);
    EXPECT_EQ(liveNetworkCount(), 1);
}

TEST(YoloXRunner, InferRefusesAnInputOfAnotherSize)
{
    vxtest::TempDir temp;
    const TablePackage good = writeTablePackage(temp.path(), "good", 84, 8, quietHead());
    std::string error;
    auto runner = loadNativeYoloXRunner(good.param, good.weights, "images", "output", tinyOptions(), error);
    ASSERT_TRUE(runner) << error;
    struct Case {
        const char* name;
        size_t bytes;
        int width, height;
        bool ok;
    };
    // In the last two cases the byte count fits the stated width and height, so the refusal has to
    // come from the size itself. The second case keeps the right size and lacks one byte, which
    // tests the buffer's length separately.
    const Case cases[] = {
        {"the network's size", 64 * 64 * 3, 64, 64, true},
        {"one byte short", 64 * 64 * 3 - 1, 64, 64, false},
        {"another width", 32 * 64 * 3, 32, 64, false},
        {"another height", 64 * 96 * 3, 64, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixel value does not matter, since the table graph gives the same head for any
        // picture.
        const auto head = runner->infer(std::vector<uint8_t>(c.bytes, 114), c.width, c.height);
        EXPECT_EQ(head.has_value(), c.ok);
        if (head) {
            // The head comes back raw: the whole table, not decoded boxes.
            EXPECT_EQ(*head, quietHead());
        }
    }
}

TEST(YoloXRunner, PreciseReasonsGoToTheLogAtWarn)
{
    vxtest::TempDir temp;
    const std::string base = temp.file("vextora");
    ASSERT_EQ(0, log_time_init(base.c_str()));
    // Remembered because the level is process-wide and has to be put back for the tests that
    // follow.
    const int previous = log_get_level();
    // Set before the first load, so that messages below WARN stay out and the count of lines
    // holds.
    log_set_level(LL_WARN);
    const TablePackage rows = writeTablePackage(temp.path(), "rows83", 83, 8, quietHead(83));
    std::vector<float> loud = quietHead();
    loud[4] = 1.2f;
    const TablePackage objectness = writeTablePackage(temp.path(), "objectness", 84, 8, loud);
    // message is the general text handed to the caller; reason is the detail expected in the log.
    struct Case {
        const char* name;
        std::string param, weights;
        const char* message;
        const char* reason;
    };
    // The logged size puts columns before rows: 8 columns by 83 rows against the 84 wanted. The
    // last case pairs a missing graph with weights that do exist, so the graph alone is at fault.
    const Case cases[] = {
        {"head of 83 rows", rows.param, rows.weights, kHead, "the head is 2-dimensional 8 x 83, not 8 x 84"},
        {"objectness 1.2", objectness.param, objectness.weights, kHead, "objectness or class probability outside 0..1"},
        {"no graph file", temp.file("none.param"), rows.weights, kFiles, "are not readable local files within the limits"},
    };
    // Kept for later, because the log can be read only after the last load, when each error is
    // checked beside its reason.
    std::vector<std::string> errors;
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(loadNativeYoloXRunner(c.param, c.weights, "images", "output", tinyOptions(), error));
        errors.push_back(error);
    }
    log_set_level(previous);
    // Closed before it is read, so that the file is complete.
    log_close();
    const std::string log = vxtest::read_file(base + ".log");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(errors[i], cases[i].message);
        EXPECT_NE(log.find(cases[i].reason), std::string::npos) << log;
    }
    // One refusal, one line, each at WARN.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    // Checks the level line by line, as a search of the whole text would be satisfied by a single
    // WARN.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find("WARN"), std::string::npos) << line;
}
