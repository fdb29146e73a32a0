// The torso colour descriptor: which boxes are measured, the crowd rule, the bins of
// known colours, and rows read through the fitted picture's line size.
#include "analytics/clothing.h"

#include "tests/analytics/av_frames.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace VextoraAnalytics;
using namespace yoloxtest;

namespace {

ObjectDetection box(double left, double top, double right, double bottom, uint32_t classId = 0, float score = 0.9f)
{
    ObjectDetection d;
    d.left = left;
    d.top = top;
    d.right = right;
    d.bottom = bottom;
    d.classId = classId;
    d.score = score;
    return d;
}

bool zeroed(const Appearance& a)
{
    return !a.valid && !a.isolated && std::all_of(a.bins.begin(), a.bins.end(), [](float b) { return b == 0.f; });
}

} // namespace

TEST(Clothing, WhichBoxesAreMeasured)
{
    // 100 x 100 pixels: a torso is 0.4 of the box wide and 0.32 of it tall.
    const OwnedFrame picture = uniformRgb(100, 100, 4, 128, 128, 128);
    struct Case {
        const char* name;
        std::vector<ObjectDetection> boxes;
        std::vector<int> measured;  // per box: 1 measured, 0 zeroed, -1 left alone (another class)
        std::vector<int> isolated;
    };
    const Case cases[] = {
        {"a wide person", {box(0.2, 0.1, 0.8, 0.9)}, {1}, {1}},
        {"torso 5 columns wide", {box(0.3, 0.1, 0.425, 0.9)}, {0}, {0}},
        {"torso 6 columns wide", {box(0.3, 0.1, 0.45, 0.9)}, {1}, {1}},
        {"torso 6 rows tall", {box(0.2, 0.1, 0.8, 0.3)}, {0}, {0}},
        {"torso 8 rows tall", {box(0.2, 0.1, 0.8, 0.34)}, {1}, {1}},
        {"another class is not measured", {box(0.2, 0.1, 0.8, 0.9, 2)}, {-1}, {0}},
        // [0, 0.6] and [0.4, 1.0] of equal height: IoU 0.2; with [0.45, 1.0]: 0.15.
        {"overlapped at IoU 0.2 by a person of score 0.3", {box(0.0, 0.1, 0.6, 0.9), box(0.4, 0.1, 1.0, 0.9, 0, 0.3f)},
         {1, 1}, {0, 0}},
        {"the other person scored below 0.25", {box(0.0, 0.1, 0.6, 0.9), box(0.4, 0.1, 1.0, 0.9, 0, 0.2f)},
         {1, 1}, {1, 0}},
        {"the overlapping box is another class", {box(0.0, 0.1, 0.6, 0.9), box(0.4, 0.1, 1.0, 0.9, 1, 0.9f)},
         {1, -1}, {1, 0}},
        {"overlap below 0.18", {box(0.0, 0.1, 0.6, 0.9), box(0.45, 0.1, 1.0, 0.9, 0, 0.9f)}, {1, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ObjectDetection> boxes = c.boxes;
        measureClothing(*picture, boxes, 0);
        for (size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            const Appearance& a = boxes[i].appearance;
            if (c.measured[i] == 1) {
                EXPECT_TRUE(a.valid);
                EXPECT_EQ(a.isolated, c.isolated[i] == 1);
                EXPECT_NEAR(std::accumulate(a.bins.begin(), a.bins.end(), 0.0), 1.0, 1e-5);
            } else {
                EXPECT_TRUE(zeroed(a));
            }
            EXPECT_EQ(boxes[i].left, c.boxes[i].left);
            EXPECT_EQ(boxes[i].score, c.boxes[i].score);
        }
    }
}

TEST(Clothing, BinsOfKnownColours)
{
    struct Case {
        const char* name;
        uint8_t r, g, b;
        std::vector<std::pair<int, float>> bins;  // the bins that are not 0
    };
    const Case cases[] = {
        // Y 128, p 3.5137: luminance and the achromatic share split over bins 3 and 4.
        {"grey", 128, 128, 128, {{3, 1.f - 128 * 0.02745098f + 3}, {4, 128 * 0.02745098f - 3}}},
        // Y 42, p 1.1529; chromatic, hue 0, dark.
        {"dark red", 200, 0, 0, {{1, 0.48f * (2 - 42 * 0.02745098f)}, {2, 0.48f * (42 * 0.02745098f - 1)}, {8, 0.52f}}},
        // Y 112, p 3.0745; hue 3.6 -> bin 4, bright.
        {"bright blue", 40, 120, 240,
         {{3, 0.48f * (4 - 112 * 0.02745098f)}, {4, 0.48f * (112 * 0.02745098f - 3)}, {20, 0.52f}}},
        // Spread below 18 is achromatic however bright.
        {"pale", 230, 220, 215, {{6, 1.f - (221 * 0.02745098f - 6)}, {7, 221 * 0.02745098f - 6}}},
        // Y 255, p 7: bin 7 takes everything.
        {"white", 255, 255, 255, {{7, 1.f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 37 columns in lines padded with green: a packed read would sample the padding.
        const OwnedFrame picture = uniformRgb(37, 60, 19, c.r, c.g, c.b);
        std::vector<ObjectDetection> boxes = {box(0.0, 0.0, 1.0, 1.0)};
        measureClothing(*picture, boxes, 0);
        const Appearance& a = boxes[0].appearance;
        ASSERT_TRUE(a.valid);
        std::array<float, 24> want{};
        for (const auto& [bin, value] : c.bins)
            want[size_t(bin)] = value;
        for (size_t i = 0; i < 24; ++i)
            EXPECT_NEAR(a.bins[i], want[i], 2e-5) << "bin " << i;
    }
}
