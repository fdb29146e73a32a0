// The detector and tracker driven together: the letterbox the runner sees, boxes as
// fractions of the whole frame, the clothing of person boxes, the tracker fed with the
// frame's detections and timestamp, and a generated package end to end.
#include "analytics/yolox_tracking.h"

#include "analytics/frame_scaler.h"
#include "analytics/native_byte_tracker.h"
#include "analytics/yolox_decode.h"

#include "tests/analytics/av_frames.h"
#include "tests/analytics/yolox_package.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace VextoraAnalytics;
using namespace yoloxtest;

namespace {

YoloXOptions tinyOptions(std::optional<uint32_t> person = std::nullopt)
{
    YoloXOptions o;
    o.inputWidth = 64;
    o.inputHeight = 64;
    o.classes = 3;
    o.personClassId = person;
    return o;
}

// Gives a written head and keeps the input it was given.
class ScriptedRunner final : public YoloXRunner {
public:
    explicit ScriptedRunner(std::vector<float> head) : head_(std::move(head)) {}
    std::optional<std::vector<float>> infer(const std::vector<uint8_t>& pixels, int width, int height) override
    {
        seen = pixels;
        seenWidth = width;
        seenHeight = height;
        ++calls;
        return head_;
    }
    std::vector<uint8_t> seen;
    int seenWidth = 0, seenHeight = 0, calls = 0;

private:
    std::vector<float> head_;
};

// Passes everything to a real tracker and keeps what it was given and gave.
class RecordingTracker final : public DetectionTracker {
public:
    explicit RecordingTracker(std::unique_ptr<DetectionTracker> inner) : inner_(std::move(inner)) {}
    void reset() override { inner_->reset(); }
    std::vector<TrackedDetection> update(const std::vector<ObjectDetection>& detections, uint64_t timestamp) override
    {
        given.push_back(detections);
        timestamps.push_back(timestamp);
        returned.push_back(inner_->update(detections, timestamp));
        return returned.back();
    }
    std::vector<std::vector<ObjectDetection>> given;
    std::vector<uint64_t> timestamps;
    std::vector<std::vector<TrackedDetection>> returned;

private:
    std::unique_ptr<DetectionTracker> inner_;
};

void setRow(std::vector<float>& head, size_t anchor, std::vector<float> values)
{
    std::copy(values.begin(), values.end(), head.begin() + std::ptrdiff_t(anchor * 8));
}

bool sameBox(const ObjectDetection& a, const ObjectDetection& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.classId == b.classId && a.score == b.score && a.appearance.valid == b.appearance.valid &&
           a.appearance.bins == b.appearance.bins;
}

} // namespace

TEST(YoloXTracking, ScriptedHeadThroughTheLetterboxToTheTracker)
{
    // 128 x 72 red picture: fitted to 64 x 36 at the top of a 64 x 64 input.
    const OwnedFrame frame = uniformRgb(128, 72, 5, 200, 20, 10);
    std::vector<float> head(84 * 8, 0.f);
    // Stride 8, cell (2, 4): centre (20, 36), 32 pixels wide and 64 tall, a person.
    setRow(head, 4 * 8 + 2, {0.5f, 0.5f, 1.3862944f, 2.0794415f, 0.9f, 0.9f, 0.1f, 0.1f});
    // Stride 16, cell (0, 0): class 2, which the class list leaves out.
    setRow(head, 64, {0.5f, 0.5f, 0.f, 0.f, 0.9f, 0.f, 0.f, 0.9f});
    // Stride 32, cell (1, 0): class 1.
    setRow(head, 81, {0.5f, 0.5f, 0.f, 0.f, 0.8f, 0.f, 1.f, 0.f});
    auto runner = std::make_unique<ScriptedRunner>(head);
    auto tracker = std::make_unique<RecordingTracker>(makeNativeByteTracker(10, 0));
    ScriptedRunner* runnerSeen = runner.get();
    RecordingTracker* trackerSeen = tracker.get();
    YoloXTracking tracking(tinyOptions(0u), std::move(runner), std::move(tracker), {1, 0});
    EXPECT_EQ(tracking.classIds(), (std::vector<uint32_t>{0, 1}));

    std::vector<ObjectDetection> detections;
    const auto tracks = tracking.observe(*frame, 1000, &detections);
    ASSERT_TRUE(tracks);
    ASSERT_EQ(runnerSeen->calls, 1);
    EXPECT_EQ(runnerSeen->seenWidth, 64);
    EXPECT_EQ(runnerSeen->seenHeight, 64);
    ASSERT_EQ(runnerSeen->seen.size(), size_t(64) * 64 * 3);
    // Blue, green, red bytes of the picture above, grey below.
    const uint8_t* top = runnerSeen->seen.data() + (size_t(10) * 64 + 30) * 3;
    EXPECT_EQ(std::vector<int>(top, top + 3), (std::vector<int>{10, 20, 200}));
    const uint8_t* below = runnerSeen->seen.data() + (size_t(36) * 64 + 30) * 3;
    EXPECT_EQ(std::vector<int>(below, below + 3), (std::vector<int>{114, 114, 114}));
    EXPECT_EQ(runnerSeen->seen.back(), 114);

    // Fractions of the fitted 64 x 36 picture, so of the whole frame; class 2 filtered out.
    ASSERT_EQ(detections.size(), 2u);
    EXPECT_EQ(detections[0].classId, 0u);
    EXPECT_FLOAT_EQ(detections[0].score, 0.81f);
    EXPECT_NEAR(detections[0].left, 4 / 64.0, 1e-6);
    EXPECT_NEAR(detections[0].right, 36 / 64.0, 1e-6);
    EXPECT_NEAR(detections[0].top, 4 / 36.0, 1e-6);
    EXPECT_DOUBLE_EQ(detections[0].bottom, 1.0);
    // The person box is measured on the red picture; the other class is not.
    EXPECT_TRUE(detections[0].appearance.valid);
    EXPECT_NEAR(detections[0].appearance.bins[8], 0.52f, 1e-5);
    EXPECT_EQ(detections[1].classId, 1u);
    EXPECT_DOUBLE_EQ(detections[1].right, 1.0);
    EXPECT_FALSE(detections[1].appearance.valid);

    // The tracker got exactly these detections and the timestamp, and its answer is returned.
    ASSERT_EQ(trackerSeen->given.size(), 1u);
    ASSERT_EQ(trackerSeen->given[0].size(), detections.size());
    for (size_t i = 0; i < detections.size(); ++i)
        EXPECT_TRUE(sameBox(trackerSeen->given[0][i], detections[i])) << i;
    EXPECT_EQ(trackerSeen->timestamps, std::vector<uint64_t>{1000});
    // A tracker's first frame reports its confident detections at once.
    ASSERT_EQ(tracks->size(), 2u);
    EXPECT_EQ(tracks->size(), trackerSeen->returned[0].size());
    for (const TrackedDetection& t : *tracks) {
        EXPECT_EQ(t.trackId & 0xFF, t.detection.classId);
        EXPECT_FALSE(t.detection.appearance.valid);
    }

    // The same timestamp again: the tracker answers nothing, the detections still come.
    detections.clear();
    const auto again = tracking.observe(*frame, 1000, &detections);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(detections.size(), 2u);
    EXPECT_EQ(trackerSeen->timestamps, (std::vector<uint64_t>{1000, 1000}));
}

TEST(YoloXTracking, FramesThatCannotBeAnalysed)
{
    const OwnedFrame frame = uniformRgb(64, 48, 0, 50, 60, 70);
    const std::vector<float> quiet(84 * 8, 0.f);
    struct Case {
        const char* name;
        YoloXOptions options;
        bool runner, tracker;
        std::vector<uint32_t> classIds;
        std::vector<float> head;
        bool spoilFrame;
        bool analysed;
    };
    YoloXOptions badOptions = tinyOptions();
    badOptions.nmsOverlap = 1.f;
    std::vector<float> badHead = quiet;
    badHead[4] = 1.5f;
    const Case cases[] = {
        {"analysed", tinyOptions(), true, true, {0, 2}, quiet, false, true},
        {"no runner", tinyOptions(), false, true, {}, quiet, false, false},
        {"no tracker", tinyOptions(), true, false, {}, quiet, false, false},
        {"invalid options", badOptions, true, true, {}, quiet, false, false},
        {"a class beyond the head", tinyOptions(), true, true, {0, 3}, quiet, false, false},
        {"a frame without width", tinyOptions(), true, true, {}, quiet, true, false},
        {"a head that fails decoding", tinyOptions(), true, true, {}, badHead, false, false},
        {"a head of the wrong length", tinyOptions(), true, true, {}, std::vector<float>(83 * 8, 0.f), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YoloXTracking tracking(c.options, c.runner ? std::make_unique<ScriptedRunner>(c.head) : nullptr,
                               c.tracker ? makeNativeByteTracker(10, std::nullopt) : nullptr, c.classIds);
        AVFrame copy = *frame;
        if (c.spoilFrame)
            copy.width = 0;
        std::vector<ObjectDetection> detections(1);
        const auto result = tracking.observe(copy, 5, &detections);
        EXPECT_EQ(result.has_value(), c.analysed);
        if (c.analysed) {
            EXPECT_TRUE(detections.empty());
        }
    }
}

TEST(YoloXTracking, GeneratedPackageEndToEnd)
{
    vxtest::TempDir temp;
    const std::string dir = generatePackage(temp, "tiny", {"--seed", "11"});
    std::string error;
    YoloXOptions options = tinyOptions(0u);
    auto runner = loadNativeYoloXRunner(dir + "/yolox.param", dir + "/yolox.bin", "images", "output", options, error);
    ASSERT_TRUE(runner) << error;
    // The same runner's answer for the same prepared input, to compare with.
    auto reference = loadNativeYoloXRunner(dir + "/yolox.param", dir + "/yolox.bin", "images", "output", options,
                                           error);
    ASSERT_TRUE(reference) << error;
    auto tracker = std::make_unique<RecordingTracker>(makeNativeByteTracker(10, 0));
    RecordingTracker* trackerSeen = tracker.get();
    YoloXTracking tracking(options, std::move(runner), std::move(tracker), {});

    VideoFrameScaler scaler;
    size_t seenDetections = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const OwnedFrame frame = yuvFrame(1920, 1080, 20 + i);
        std::vector<ObjectDetection> detections;
        const auto tracks = tracking.observe(*frame, 100 * (i + 1), &detections);
        ASSERT_TRUE(tracks);

        // What the pieces give for the same frame.
        const OwnedFrame fitted = scaler.fitRgb(*frame, 64, 64, true);
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted->width, 64);
        EXPECT_EQ(fitted->height, 36);
        std::vector<uint8_t> input;
        ASSERT_TRUE(letterboxBgr(*fitted, 64, 64, input));
        const auto head = reference->infer(input, 64, 64);
        ASSERT_TRUE(head);
        const auto want = decodeYoloXOutput(*head, options, 64, 36, {});
        ASSERT_TRUE(want);
        ASSERT_EQ(detections.size(), want->size());
        for (size_t k = 0; k < detections.size(); ++k) {
            const ObjectDetection& d = detections[k];
            EXPECT_DOUBLE_EQ(d.left, (*want)[k].left);
            EXPECT_DOUBLE_EQ(d.bottom, (*want)[k].bottom);
            EXPECT_EQ(d.classId, (*want)[k].classId);
            EXPECT_TRUE(d.left >= 0 && d.left < d.right && d.right <= 1) << k;
            EXPECT_TRUE(d.top >= 0 && d.top < d.bottom && d.bottom <= 1) << k;
            EXPECT_LT(d.classId, 3u);
            EXPECT_GE(d.score, options.scoreFloor);
            if (d.classId == 0 && d.appearance.valid) {
                EXPECT_NEAR(std::accumulate(d.appearance.bins.begin(), d.appearance.bins.end(), 0.0), 1.0, 1e-5);
            }
        }
        seenDetections += detections.size();
        ASSERT_EQ(trackerSeen->given.size(), i + 1);
        EXPECT_EQ(trackerSeen->given.back().size(), detections.size());
        EXPECT_EQ(trackerSeen->timestamps.back(), 100 * (i + 1));
        EXPECT_EQ(tracks->size(), trackerSeen->returned.back().size());
        for (const TrackedDetection& t : *tracks) {
            EXPECT_EQ(t.trackId & 0xFF, t.detection.classId);
            EXPECT_GE(t.trackId >> 8, 1u);
        }
    }
    // Random weights still find something in random pictures: the tracker saw boxes.
    EXPECT_GT(seenDetections, 0u);
}
