// Face-masked snapshots: which packages are face models, the exact black rectangles
// painted for a package whose head marks faces at known boxes, and the refusals.
#include "analytics/face_snapshot.h"

#include "tests/analytics/av_frames.h"
#include "tests/analytics/yolox_package.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace VextoraAnalytics;

namespace {

// 64 x 64 input: 64 + 16 + 4 anchors of one class (6 values each).
constexpr int kAnchors = 84;
constexpr int kColumns = 6;

// A face of 16 x 16 network pixels centred in the stride-8 cell (cx, cy).
std::vector<float> faceHead(const std::vector<std::pair<int, int>>& cells)
{
    std::vector<float> head(kAnchors * kColumns, 0.0F);
    for (const auto& [cx, cy] : cells) {
        const float row[] = {0.5F, 0.5F, std::log(2.0F), std::log(2.0F), 0.9F, 1.0F};
        std::copy(std::begin(row), std::end(row), head.begin() + (cy * 8 + cx) * kColumns);
    }
    return head;
}

std::string writeFacePackage(const vxtest::TempDir& dir, const std::string& name,
                             const std::vector<std::pair<int, int>>& cells, const std::string& purpose = "face-redaction",
                             int classes = 1, const std::string& extra = "")
{
    const std::string folder = dir.file(name);
    std::filesystem::create_directories(folder);
    const int columns = classes + 5;
    std::vector<float> head = faceHead(cells);
    if (columns != kColumns)
        head.assign(size_t(kAnchors) * size_t(columns), 0.0F);
    yoloxtest::writeTablePackage(folder, "face", kAnchors, columns, head);
    yoloxtest::writeFile(folder + "/model.json",
                         "{\"schema\":1,\"format\":\"yolox-raw-ncnn\",\"purpose\":\"" + purpose +
                             "\",\"param\":\"face.param\",\"weights\":\"face.bin\",\"input_blob\":\"images\","
                             "\"output_blob\":\"output\",\"input_width\":64,\"input_height\":64,\"classes\":" +
                             std::to_string(classes) + extra + "}");
    return folder + "/model.json";
}

constexpr uint8_t kR = 200, kG = 150, kB = 100;

} // namespace

// Every face of the head becomes exactly its widened, outward-rounded and clipped
// rectangle of black; every other pixel keeps the frame's colour.
TEST(FaceSnapshot, PaintsExactlyTheWidenedBoxes)
{
    vxtest::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        int width, height;
        std::vector<QRect> black;
    };
    // The 16 x 16 box of cell (3, 3) spans 20..36 of the input. On a 128 x 128 frame
    // (fitted as 64 x 64) it is 40..72: widened 8 left and right, 9.6 up and down.
    // Cell (3, 0) spans -4..12, clamped at the top: 0..24 on the frame, widened 7.2
    // above the picture. A 256 x 144 frame fits as 64 x 36: box 80..144 wide and
    // 80..144 (clamped) high, widened 19.2 up and clipped at the bottom.
    const std::vector<Case> cases = {
        {"one face", {{3, 3}}, 128, 128, {QRect(32, 30, 48, 52)}},
        {"a face touching the top edge", {{3, 0}}, 128, 128, {QRect(32, 0, 48, 32)}},
        {"a wide frame, clipped at the bottom", {{3, 3}}, 256, 144, {QRect(64, 60, 96, 84)}},
        {"two faces", {{3, 3}, {6, 0}}, 128, 128, {QRect(32, 30, 48, 52), QRect(80, 0, 48, 32)}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto manifest = readFaceModel(QString::fromStdString(
            writeFacePackage(dir, "face" + std::to_string(index++), c.cells)));
        ASSERT_TRUE(manifest.has_value());
        const OwnedFrame frame = yoloxtest::uniformRgb(c.width, c.height, 7, kR, kG, kB);
        const FaceSnapshot shot = makeFaceSnapshot(*frame, *manifest);
        ASSERT_FALSE(shot.image.isNull());
        EXPECT_EQ(shot.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(shot.image.size(), QSize(c.width, c.height));
        EXPECT_EQ(shot.maskedFaces, int(c.black.size()));
        int wrong = 0;
        for (int y = 0; y < shot.image.height(); ++y)
            for (int x = 0; x < shot.image.width(); ++x) {
                bool inside = false;
                for (const QRect& r : c.black)
                    inside = inside || r.contains(x, y);
                const QRgb want = inside ? qRgb(0, 0, 0) : qRgb(kR, kG, kB);
                if (shot.image.pixel(x, y) != want && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shot.image.pixel(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The rectangle of one box, as fractions of the picture.
TEST(FaceSnapshot, MaskRectangles)
{
    struct Case {
        const char* name;
        ObjectDetection face;
        int width, height;
        QRect want;
    };
    const std::vector<Case> cases = {
        // 50..100 x 25..75 on 200 x 100: x 37.5..112.5 rounded out to 37..113, y 10..90.
        {"inside", {0.25, 0.25, 0.5, 0.75}, 200, 100, QRect(37, 10, 76, 80)},
        // 10.3..20.3 on 100 x 100: x 7.8..22.8 gives 7..23, y 7.3..23.3 gives 7..24.
        {"rounded outwards", {0.103, 0.103, 0.203, 0.203}, 100, 100, QRect(7, 7, 16, 17)},
        {"clipped on every side", {0.0, 0.0, 1.0, 1.0}, 64, 48, QRect(0, 0, 64, 48)},
        {"entirely left of the picture", {-2.0, 0.2, -1.0, 0.4}, 100, 100, QRect()},
        {"no width", {0.5, 0.2, 0.5, 0.4}, 100, 100, QRect()},
        {"no picture", {0.2, 0.2, 0.4, 0.4}, 0, 100, QRect()},
        {"not finite", {0.2, 0.2, std::nan(""), 0.4}, 100, 100, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect got = faceMaskRect(c.face, c.width, c.height);
        if (c.want.isNull())
            EXPECT_TRUE(got.isEmpty()) << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
        else
            EXPECT_EQ(got, c.want);
    }
}

// Only a one-class "face-redaction" package without a person class is a face model;
// any other package, a head without faces or a graph that does not load masks nothing.
TEST(FaceSnapshot, RefusedPackagesMaskNothing)
{
    vxtest::TempDir dir;
    const OwnedFrame frame = yoloxtest::uniformRgb(128, 128, 0, kR, kG, kB);
    struct Case {
        const char* name;
        std::string path;
        bool acceptable;
    };
    const std::string broken = writeFacePackage(dir, "broken", {{3, 3}});
    yoloxtest::writeFile(dir.file("broken") + "/face.param", "7767517\n");
    const std::vector<Case> cases = {
        {"two classes", writeFacePackage(dir, "two", {{3, 3}}, "face-redaction", 2), false},
        {"another purpose", writeFacePackage(dir, "people", {{3, 3}}, "people"), false},
        {"a person class", writeFacePackage(dir, "person", {{3, 3}}, "face-redaction", 1, ",\"person_class_id\":0"),
         false},
        {"no face in the head", writeFacePackage(dir, "empty", {}), true},
        {"a graph that does not load", broken, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readNativeModelManifest(QString::fromStdString(c.path));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(acceptableFaceModel(*read), c.acceptable);
        EXPECT_EQ(readFaceModel(QString::fromStdString(c.path)).has_value(), c.acceptable);
        const FaceSnapshot shot = makeFaceSnapshot(*frame, *read);
        EXPECT_TRUE(shot.image.isNull());
        EXPECT_EQ(shot.maskedFaces, 0);
    }
}
