// Building the detector with its tracker from a package: the frame rate and classes
// are checked before any file is read, the runner's message is passed on, and a
// generated package's manifest gives a working detector.
#include "analytics/model_manifest.h"
#include "analytics/native_byte_tracker.h"

#include "tests/analytics/av_frames.h"
#include "tests/analytics/yolox_package.h"

#include <gtest/gtest.h>

#include <QString>

using namespace VextoraAnalytics;
using namespace yoloxtest;

namespace {

// The loader's messages are compared whole, so rewording one there means changing it here as well.
constexpr const char* kSettings = "The selected classes or tracking frame rate do not match the model settings.";
constexpr const char* kFiles = "The NCNN graph and weights must be readable local files within the size limits.";
constexpr const char* kNames = "Invalid YOLOX dimensions, thresholds or tensor names.";

// The 64 by 64 input and three classes agree with what the manifest of the generated "tiny"
// package states in the second test. With three classes the valid ids are 0 to 2, which is why the
// table uses 3 as the id that is out of range.
YoloXOptions tinyOptions()
{
    YoloXOptions o;
    o.inputWidth = 64;
    o.inputHeight = 64;
    o.classes = 3;
    o.personClassId = 0u;
    return o;
}

} // namespace

TEST(LoadNativeYoloX, SettingsFilesAndAWorkingDetector)
{
    vxtest::TempDir temp;
    const std::string dir = generatePackage(temp, "tiny", {"--seed", "12"});
    const std::string param = dir + "/yolox.param";
    const std::string weights = dir + "/yolox.bin";
    const std::string missing = temp.file("missing.param");
    // These options are invalid in themselves, which shows the order of the checks: with class 0
    // chosen the class check answers first, with no class chosen the call gets as far as the
    // runner and its message.
    YoloXOptions noClasses = tinyOptions();
    noClasses.classes = 0;
    struct Case {
        const char* name;
        std::string param;
        // An empty list means no filter, so detections of every class are accepted.
        std::vector<uint32_t> classIds;
        uint32_t fps;
        YoloXOptions options;
        const char* message;
    };
    // The first rows name a file that does not exist: their message shows it was never looked at.
    const Case cases[] = {
        {"frame rate 0", missing, {}, 0, tinyOptions(), kSettings},
        {"frame rate 31", missing, {}, 31, tinyOptions(), kSettings},
        {"a class beyond the model's", missing, {0, 3}, 10, tinyOptions(), kSettings},
        {"a class with a model of no classes", missing, {0}, 10, noClasses, kSettings},
        {"the runner's message", missing, {0}, 10, tinyOptions(), kFiles},
        {"invalid options without classes", missing, {}, 10, noClasses, kNames},
        {"frame rate 1", param, {2, 0}, 1, tinyOptions(), ""},
        {"frame rate 30, every class", param, {}, 30, tinyOptions(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is filled in beforehand so that the successful rows prove the loader clears it.
        std::string error = "left over";
        auto tracking = loadNativeYoloX(c.param, weights, "images", "output", c.options, c.classIds, c.fps, error);
        EXPECT_EQ(error, c.message);
        // A tracker must come back exactly when no message is expected. The check is fatal because
        // the lines below use the pointer.
        ASSERT_EQ(tracking != nullptr, std::string(c.message).empty());
        if (!tracking)
            continue;
        // The tracker gives its classes in ascending order, so {2, 0} comes back as {0, 2}.
        std::vector<uint32_t> sorted = c.classIds;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(tracking->classIds(), sorted);
        EXPECT_EQ(tracking->options().personClassId, c.options.personClassId);
        const OwnedFrame frame = yuvFrame(640, 480, 3);
        std::vector<ObjectDetection> detections;
        ASSERT_TRUE(tracking->observe(*frame, 1, &detections));
        for (const ObjectDetection& d : detections)
            EXPECT_TRUE(c.classIds.empty() || std::count(c.classIds.begin(), c.classIds.end(), d.classId) == 1);
    }
}

TEST(LoadNativeYoloX, FromTheGeneratedManifest)
{
    vxtest::TempDir temp;
    const std::string dir = generatePackage(temp, "tiny", {"--seed", "13"});
    QString failure;
    const auto manifest = diagnoseNativeModelManifest(QString::fromStdString(dir + "/model.json"), failure);
    ASSERT_TRUE(manifest) << failure.toStdString();
    EXPECT_EQ(manifest->options.inputWidth, 64);
    EXPECT_EQ(manifest->options.classes, 3);
    std::string error;
    // This overload takes paths, tensor names and options from the manifest but the frame rate
    // separately, so the same manifest can be tried again below with a rate of 0.
    auto tracking = loadNativeYoloX(*manifest, manifest->detectionFps, error);
    ASSERT_TRUE(tracking) << error;
    EXPECT_TRUE(error.empty());
    const OwnedFrame frame = yuvFrame(1280, 720, 4);
    // The detection list is optional: a null pointer is accepted.
    EXPECT_TRUE(tracking->observe(*frame, 1, nullptr));
    EXPECT_FALSE(loadNativeYoloX(*manifest, 0, error));
    EXPECT_EQ(error, kSettings);
}
