// Decoding the raw YOLOX head: the anchors' order and geometry, the whole-frame
// failures, the score floor and class filter, the best-class rule, the caps and the
// per-class suppression.
#include "analytics/yolox_decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace VextoraAnalytics;

namespace {

// Square input only: side sets both width and height, and fields not set here keep their defaults.
// Side 64 with 3 classes gives 84 anchors of 3 + 5 = 8 columns.
YoloXOptions options(int side, int classes, float nms = 0.55f)
{
    YoloXOptions o;
    o.inputWidth = side;
    o.inputHeight = side;
    o.classes = classes;
    o.nmsOverlap = nms;
    return o;
}

// A head of quiet anchors that rows are written into by stride and grid cell.
class Head {
public:
    // Zero-filled, so every anchor starts with objectness 0 and yields no box until a test writes
    // its row.
    explicit Head(const YoloXOptions& o) : o_(o), values_(size_t(yoloXAnchorCount(o)) * size_t(o.classes + 5), 0.f) {}

    // Anchors lie stride by stride, 8 then 16 then 32, and row by row inside each grid, so whole
    // grids are skipped until the stride matches. At side 64 the grids hold 64, 16 and 4 cells,
    // which makes row(16, 3, 0) anchor 64 + 0 * 4 + 3 = 67. gx and gy must lie inside the grid of
    // that stride, or the pointer lands on another anchor.
    float* row(int stride, int gx, int gy)
    {
        size_t index = 0;
        for (const int s : {8, 16, 32}) {
            if (s == stride)
                return values_.data() + (index + size_t(gy) * size_t(o_.inputWidth / s) + size_t(gx)) * columns();
            index += size_t(o_.inputWidth / s) * size_t(o_.inputHeight / s);
        }
        // Reports the failure without stopping the test, so a writable row still has to be
        // returned.
        ADD_FAILURE() << "no stride " << stride;
        return values_.data();
    }
    float* row(size_t anchor) { return values_.data() + anchor * columns(); }
    // Offsets, objectness and class probabilities of one anchor.
    void set(float* r, float tx, float ty, float tw, float th, float objectness, std::vector<float> classes)
    {
        r[0] = tx;
        r[1] = ty;
        r[2] = tw;
        r[3] = th;
        r[4] = objectness;
        // Writes just the classes it is given; later columns of the row keep their values. More
        // entries than o_.classes would run on into the next anchor.
        for (size_t c = 0; c < classes.size(); ++c)
            r[5 + c] = classes[c];
    }
    // Four offsets and the objectness come before the classes.
    size_t columns() const { return size_t(o_.classes) + 5; }
    std::vector<float>& values() { return values_; }

private:
    YoloXOptions o_;
    std::vector<float> values_;
};

// Edges are fractions of the picture, not pixels.
struct Box {
    uint32_t classId;
    float score;
    double left, top, right, bottom;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST(YoloXDecode, EdgeCases)
{
    // The rows below are filled by position, so the order of these members matters. Those with a
    // default come last and may be left out.
    struct Case {
        const char* name;
        std::function<void(Head&)> write;
        std::optional<std::vector<Box>> want;  // nothing: the whole frame fails
        int imageWidth = 64;
        int imageHeight = 64;
        std::vector<uint32_t> filter = {};
        float nms = 0.55f;
    };
    // A box at stride 8, cell (2, 3), centred in its cell, 8 pixels wide: 16..24 x 24..32.
    auto centred = [](Head& h, std::vector<float> classes, float objectness = 0.9f) {
        // Offsets add to the cell and are scaled by the stride; sizes are exponentials times the
        // stride. Centre x is (2 + 0.5) * 8 = 20, centre y is (3 + 0.5) * 8 = 28, and both sides
        // are e^0 * 8 = 8.
        h.set(h.row(8, 2, 3), 0.5f, 0.5f, 0.f, 0.f, objectness, std::move(classes));
    };
    // Score is objectness times class probability. The edges are 16/64, 24/64, 24/64 and 32/64.
    const std::vector<Box> one = {{1, 0.9f * 0.8f, 0.25, 0.375, 0.375, 0.5}};
    // std::nullopt expects the whole frame to be refused, while an empty vector expects a good
    // frame without boxes. In the case outside the picture, tx of 2 at stride 32 puts the centre
    // at (1 + 2) * 32 = 96, so the box spans 80..112 and misses the 64 pixels. With a picture 32
    // high, the usual box at 24..32 becomes 0.75..1.0, as fractions are taken of the picture and
    // not of the input.
    const Case cases[] = {
        {"quiet head: no boxes", [](Head&) {}, std::vector<Box>{}},
        {"one box in picture fractions", [&](Head& h) { centred(h, {0.1f, 0.8f, 0.2f}); }, one},
        {"objectness 1.2 fails the frame though its classes are low",
         [&](Head& h) { centred(h, {0.f, 0.f, 0.f}, 1.2f); }, std::nullopt},
        {"objectness below 0 fails the frame", [&](Head& h) { centred(h, {0.f, 0.f, 0.f}, -0.01f); }, std::nullopt},
        {"objectness NaN fails the frame", [&](Head& h) { centred(h, {0.f, 0.f, 0.f}, kNaN); }, std::nullopt},
        {"an anchor below the floor is not examined further",
         [&](Head& h) {
             // Each of the bad values here would fail the frame on an anchor above the floor.
             // Objectness 0.05 ends the look at this anchor first, so the good box written next
             // must still come out.
             h.set(h.row(8, 0, 0), kNaN, 0.f, 40.f, 0.f, 0.05f, {2.f, kNaN, -1.f});
             centred(h, {0.1f, 0.8f, 0.2f});
         },
         one},
        {"class probability NaN fails the frame", [&](Head& h) { centred(h, {0.1f, kNaN, 0.2f}); }, std::nullopt},
        {"class probability above 1 fails the frame", [&](Head& h) { centred(h, {0.1f, 1.01f, 0.2f}); },
         std::nullopt},
        {"tw above 12 fails the frame",
         [&](Head& h) { h.set(h.row(8, 2, 3), 0.5f, 0.5f, 12.01f, 0.f, 0.9f, {0.f, 0.8f, 0.f}); }, std::nullopt},
        {"th below -12 fails the frame",
         [&](Head& h) { h.set(h.row(8, 2, 3), 0.5f, 0.5f, 0.f, -12.01f, 0.9f, {0.f, 0.8f, 0.f}); }, std::nullopt},
        {"tx infinite fails the frame",
         [&](Head& h) { h.set(h.row(8, 2, 3), kInf, 0.5f, 0.f, 0.f, 0.9f, {0.f, 0.8f, 0.f}); }, std::nullopt},
        {"tw of exactly 12 covers the picture",
         [&](Head& h) { h.set(h.row(8, 2, 3), 0.5f, 0.5f, 12.f, 12.f, 0.9f, {0.f, 0.8f, 0.f}); },
         std::vector<Box>{{1, 0.72f, 0, 0, 1, 1}}},
        {"score below the floor is skipped", [&](Head& h) { centred(h, {0.05f, 0.1f, 0.0f}); }, std::vector<Box>{}},
        {"a box outside the picture is dropped",
         [&](Head& h) { h.set(h.row(32, 1, 1), 2.f, 0.5f, 0.f, 0.f, 0.9f, {0.f, 0.8f, 0.f}); }, std::vector<Box>{}},
        {"best class: the first of equal scores",
         [&](Head& h) { centred(h, {0.3f, 0.6f, 0.6f}); },
         std::vector<Box>{{1, 0.9f * 0.6f, 0.25, 0.375, 0.375, 0.5}}},
        {"class filter drops other classes", [&](Head& h) { centred(h, {0.1f, 0.8f, 0.2f}); }, std::vector<Box>{},
         64, 64, {0, 2}},
        {"class filter keeps its classes", [&](Head& h) { centred(h, {0.1f, 0.8f, 0.2f}); }, one, 64, 64, {1}},
        {"the filter looks at the best class only", [&](Head& h) { centred(h, {0.7f, 0.8f, 0.2f}); },
         std::vector<Box>{}, 64, 64, {0}},
        {"a filter entry beyond the classes fails", [](Head&) {}, std::nullopt, 64, 64, {3}},
        {"picture of half the height: bottom edge is 1",
         [&](Head& h) { h.set(h.row(8, 2, 3), 0.5f, 0.5f, 0.f, 0.f, 0.9f, {0.f, 0.8f, 0.f}); },
         std::vector<Box>{{1, 0.72f, 0.25, 0.75, 0.375, 1.0}}, 64, 32},
        {"picture wider than the input fails", [](Head&) {}, std::nullopt, 65, 64},
        {"picture of no height fails", [](Head&) {}, std::nullopt, 64, 0},
        {"highest score first, equal scores in anchor order",
         [&](Head& h) {
             // Written against anchor order on purpose: this is anchor 6 * 8 + 6 = 54, the next is
             // anchor 0. Both score 0.5, so anchor 0 must come out ahead.
             h.set(h.row(8, 6, 6), 0.5f, 0.5f, 0.f, 0.f, 0.5f, {1.f, 0.f, 0.f});
             h.set(h.row(8, 0, 0), 0.5f, 0.5f, 0.f, 0.f, 0.5f, {0.f, 0.f, 1.f});
             // Anchor 67 is the last of the three, but its 0.9 puts it first.
             h.set(h.row(16, 3, 0), 0.5f, 0.5f, 0.f, 0.f, 0.9f, {0.f, 1.f, 0.f});
         },
         std::vector<Box>{{1, 0.9f, 0.75, 0, 1.0, 0.25},
                          {2, 0.5f, 0, 0, 0.125, 0.125},
                          {0, 0.5f, 0.75, 0.75, 0.875, 0.875}}},
        {"boxes of different classes overlapping whole are both kept",
         [&](Head& h) {
             h.set(h.row(8, 2, 3), 0.5f, 0.5f, 0.f, 0.f, 0.9f, {0.f, 0.8f, 0.f});
             // Centre x is (3 - 0.5) * 8 = 20, the same box as from cell 2 above. The IoU is 1, so
             // just the difference in class can save the lower score.
             h.set(h.row(8, 3, 3), -0.5f, 0.5f, 0.f, 0.f, 0.9f, {0.7f, 0.f, 0.f});
         },
         std::vector<Box>{{1, 0.72f, 0.25, 0.375, 0.375, 0.5}, {0, 0.63f, 0.25, 0.375, 0.375, 0.5}}},
        {"the same class overlapping above the limit: the lower score goes",
         [&](Head& h) {
             h.set(h.row(8, 2, 3), 0.5f, 0.5f, 0.f, 0.f, 0.9f, {0.f, 0.8f, 0.f});
             // Centre x is (3 - 0.25) * 8 = 22, so 18..26 meets 16..24 over 6 of 8 pixels. The IoU
             // is 6 / 10 = 0.6, above the default limit of 0.55 used here.
             h.set(h.row(8, 3, 3), -0.25f, 0.5f, 0.f, 0.f, 0.9f, {0.f, 0.7f, 0.f});
         },
         std::vector<Box>{{1, 0.72f, 0.25, 0.375, 0.375, 0.5}}},
        // A 16-pixel box holding an 8-pixel one: IoU exactly 0.25.
        {"the same class at exactly the limit: both kept",
         [&](Head& h) {
             h.set(h.row(16, 1, 1), 0.5f, 0.5f, 0.f, 0.f, 0.9f, {0.f, 1.f, 0.f});
             // Both boxes are centred on 24: 16..32 and 20..28, so the IoU is 64 / 256. The value
             // 0.25 is exact in binary, which lets this case tell "above the limit" from "at the
             // limit".
             h.set(h.row(8, 2, 2), 1.f, 1.f, 0.f, 0.f, 0.9f, {0.f, 0.5f, 0.f});
         },
         std::vector<Box>{{1, 0.9f, 0.25, 0.25, 0.5, 0.5}, {1, 0.45f, 0.3125, 0.3125, 0.4375, 0.4375}}, 64, 64, {},
         0.25f},
        {"the same class just above the limit: the lower score goes",
         [&](Head& h) {
             // The same two boxes as in the case before; only the limit moves, from 0.25 to 0.24.
             h.set(h.row(16, 1, 1), 0.5f, 0.5f, 0.f, 0.f, 0.9f, {0.f, 1.f, 0.f});
             h.set(h.row(8, 2, 2), 1.f, 1.f, 0.f, 0.f, 0.9f, {0.f, 0.5f, 0.f});
         },
         std::vector<Box>{{1, 0.9f, 0.25, 0.25, 0.5, 0.5}}, 64, 64, {}, 0.24f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const YoloXOptions o = options(64, 3, c.nms);
        // A new head for each case, so that no row written by one case reaches the next.
        Head head(o);
        c.write(head);
        const auto got = decodeYoloXOutput(head.values(), o, c.imageWidth, c.imageHeight, c.filter);
        // Fatal, because the lines below read both optionals. Once past the next check, both are
        // known to hold a value.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got)
            continue;
        ASSERT_EQ(got->size(), c.want->size());
        for (size_t i = 0; i < got->size(); ++i) {
            SCOPED_TRACE(i);
            const ObjectDetection& d = (*got)[i];
            const Box& w = (*c.want)[i];
            EXPECT_EQ(d.classId, w.classId);
            EXPECT_FLOAT_EQ(d.score, w.score);
            EXPECT_DOUBLE_EQ(d.left, w.left);
            EXPECT_DOUBLE_EQ(d.top, w.top);
            EXPECT_DOUBLE_EQ(d.right, w.right);
            EXPECT_DOUBLE_EQ(d.bottom, w.bottom);
            // Decoding sees no pixels, so the appearance must come back unset: not valid, not
            // isolated and with zero bins.
            EXPECT_FALSE(d.appearance.valid);
            EXPECT_FALSE(d.appearance.isolated);
            for (const float bin : d.appearance.bins)
                EXPECT_EQ(bin, 0.f);
        }
    }
}

TEST(YoloXDecode, HeadAndOptionsMustAgree)
{
    const YoloXOptions o = options(64, 3);
    // 8 * 8 + 4 * 4 + 2 * 2 = 84.
    EXPECT_EQ(yoloXAnchorCount(o), 84);
    // 52 * 52 + 26 * 26 + 13 * 13 = 2704 + 676 + 169 = 3549.
    EXPECT_EQ(yoloXAnchorCount(options(416, 80)), 3549);
    EXPECT_EQ(yoloXAnchorCount(options(640, 80)), 8400);
    // 48 is a multiple of 8 and 16 but not of 32, so there is no whole grid at the last stride and
    // the count is 0.
    EXPECT_EQ(yoloXAnchorCount(options(48, 3)), 0);
    std::vector<float> head(84 * 8, 0.f);
    EXPECT_TRUE(decodeYoloXOutput(head, o, 64, 64, {}));
    head.pop_back();
    EXPECT_FALSE(decodeYoloXOutput(head, o, 64, 64, {}));
    // A whole anchor is missing, so the length still divides by 8 columns; the row count itself
    // has to be checked.
    head.resize(83 * 8);
    EXPECT_FALSE(decodeYoloXOutput(head, o, 64, 64, {}));
    YoloXOptions bad = o;
    // The head passed with these options has the right size, so the refusal can come from the
    // floor of 0 alone.
    bad.scoreFloor = 0.f;
    EXPECT_FALSE(decodeYoloXOutput(std::vector<float>(84 * 8, 0.f), bad, 64, 64, {}));
}

TEST(YoloXDecode, CandidatesAndResultAreCapped)
{
    // One class at 640: 6400 anchors of stride 8 side by side, 8 pixels each.
    const YoloXOptions o = options(640, 1);
    {
        SCOPED_TRACE("at most 300 boxes, the first anchors of equal score");
        Head head(o);
        // 400 anchors fill the first five rows of 80 cells. Neighbours touch but share no area, so
        // suppression removes none and the cap alone cuts the result.
        for (size_t a = 0; a < 400; ++a)
            head.set(head.row(a), 0.5f, 0.5f, 0.f, 0.f, 0.8f, {1.f});
        const auto got = decodeYoloXOutput(head.values(), o, 640, 640, {});
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), kYoloXMaxBoxes);
        EXPECT_DOUBLE_EQ(got->back().left, 59 * 8 / 640.0);  // anchor 299: row 3, column 59
    }
    {
        // 1000 boxes over the whole picture outrank a small one that no box overlaps:
        // the small one is past the 1000 candidates and never reaches suppression.
        SCOPED_TRACE("at most 1000 candidates");
        Head head(o);
        for (size_t a = 0; a < 1000; ++a)
            head.set(head.row(a), 0.5f, 0.5f, 12.f, 12.f, 0.9f, {1.f});
        // Anchor 5000 is row 62, column 40 of stride 8. Its 64 pixels give an IoU of 64 / 409600
        // with a whole-picture box, far under the limit, so suppression would keep it. If it is
        // missing from the result, the candidate cap dropped it.
        head.set(head.row(5000), 0.5f, 0.5f, 0.f, 0.f, 0.5f, {1.f});
        auto got = decodeYoloXOutput(head.values(), o, 640, 640, {});
        ASSERT_TRUE(got);
        // The 1000 large boxes cover the same picture, so they suppress each other down to one.
        ASSERT_EQ(got->size(), 1u);
        EXPECT_FLOAT_EQ(got->front().score, 0.9f);
        // With one whole-picture box fewer, the small box is a candidate and survives.
        head.set(head.row(999), 0.f, 0.f, 0.f, 0.f, 0.f, {0.f});
        // Anchor 999 is quiet now, which leaves 999 large boxes and the small one: exactly 1000
        // candidates.
        got = decodeYoloXOutput(head.values(), o, 640, 640, {});
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), 2u);
        EXPECT_FLOAT_EQ(got->back().score, 0.5f);
    }
}
