// The per-class ByteTrack behind NativeByteTracker: its edge cases as tables, the box and
// descriptor arithmetic, and the filter.
#include "analytics/byte_track/byte_tracker.h"
#include "analytics/byte_track/kalman_filter.h"
#include "analytics/native_byte_tracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using VextoraAnalytics::Appearance;
using VextoraAnalytics::NativeByteTracker;
using VextoraAnalytics::ObjectDetection;
using VextoraAnalytics::TrackedDetection;

// A clean descriptor concentrated in one bin (two descriptors in different bins are 1 apart).
Appearance clothing(int bin)
{
    Appearance a;
    // All the weight sits in one bin, so the same bin gives distance 0 and another bin gives 1,
    // with nothing in between.
    a.bins[static_cast<size_t>(bin)] = 1.0F;
    a.valid = true;
    a.isolated = true;
    return a;
}

ObjectDetection box(double left, double top, double width, double height, uint32_t classId = 0, float score = 0.9F,
                    Appearance appearance = {})
{
    ObjectDetection d;
    d.left = left;
    d.top = top;
    // Callers give a corner and a size as fractions of the picture; the detection itself stores
    // edges. A left of 0.1 with a width of 0.1 becomes the span 0.1 to 0.2.
    d.right = left + width;
    d.bottom = top + height;
    d.classId = classId;
    d.score = score;
    d.appearance = appearance;
    return d;
}

std::vector<uint64_t> ids(const std::vector<TrackedDetection>& tracks)
{
    std::vector<uint64_t> out;
    for (const auto& t : tracks)
        out.push_back(t.trackId);
    return out;
}

TEST(Rect, InclusivePixelIou)
{
    struct Case {
        byte_track::Rect<float> a;
        byte_track::Rect<float> b;
        float iou;
    };
    // A width of 9 covers the ten columns 0 to 9. A box starting at 9 therefore still shares one
    // column of ten pixels, giving 10 / (100 + 100 - 10), while one starting at 11 shares none.
    const Case cases[] = {
        {{0, 0, 9, 9}, {0, 0, 9, 9}, 1.0F},
        // 10 x 10 pixels each, overlapping 5 x 10: 50 / (100 + 100 - 50).
        {{0, 0, 9, 9}, {5, 0, 9, 9}, 50.0F / 150.0F},
        // Touching edges share one pixel column.
        {{0, 0, 9, 9}, {9, 0, 9, 9}, 10.0F / 190.0F},
        {{0, 0, 9, 9}, {11, 0, 9, 9}, 0.0F},
        {{0, 0, 9, 9}, {0, 20, 9, 9}, 0.0F},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.a.calcIoU(c.b), c.iou);
        // The overlap must not depend on which box is asked.
        EXPECT_FLOAT_EQ(c.b.calcIoU(c.a), c.iou);
    }
    const byte_track::Rect<float> r(10, 20, 30, 60);
    // The conversions use the plain width and height without the extra pixel of the IoU: right is
    // 10 + 30 and bottom 20 + 60. The centre is 10 + 15 and 20 + 30, and the aspect is width over
    // height, 30 / 60.
    EXPECT_EQ(r.getTlbr(), byte_track::Tlbr<float>(10, 20, 40, 80));
    EXPECT_EQ(r.getXyah(), byte_track::Xyah<float>(25, 50, 0.5F, 60));
}

TEST(Appearance, DistanceAndLearning)
{
    Appearance half;
    half.bins[0] = 0.5F;
    half.bins[1] = 0.5F;
    half.valid = half.isolated = true;
    EXPECT_FLOAT_EQ(clothing(0).distance(clothing(0)), 0.0F);
    EXPECT_FLOAT_EQ(clothing(0).distance(clothing(1)), 1.0F);
    EXPECT_FLOAT_EQ(clothing(0).distance(half), 0.5F);

    struct Case {
        const char* name;
        Appearance start;
        Appearance observed;
        float score;
        float bin0; // expected bin 0 after learning
        float bin1;
        bool valid;
    };
    Appearance crowded = clothing(1);
    crowded.isolated = false;
    // One step of learning keeps 0.88 of the old bins and adds 0.12 of the new, so weight moves
    // from bin 0 to bin 1 and the sum stays 1. The fourth row uses a score of exactly 0.6, which
    // shows that the limit itself still teaches.
    const Case cases[] = {
        {"moves 12 % toward a clean view", clothing(0), clothing(1), 0.9F, 0.88F, 0.12F, true},
        {"score below 0.6 teaches nothing", clothing(0), clothing(1), 0.59F, 1.0F, 0.0F, true},
        {"a crowded view teaches nothing", clothing(0), crowded, 0.9F, 1.0F, 0.0F, true},
        {"an unmeasured track takes the view whole", Appearance {}, clothing(1), 0.6F, 0.0F, 1.0F, true},
        {"an unmeasured view teaches nothing", clothing(0), Appearance {}, 0.9F, 1.0F, 0.0F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Learning changes the descriptor in place, so each case works on a copy of its constant
        // table row.
        Appearance a = c.start;
        a.learn(c.observed, c.score);
        EXPECT_FLOAT_EQ(a.bins[0], c.bin0);
        EXPECT_FLOAT_EQ(a.bins[1], c.bin1);
        EXPECT_EQ(a.valid, c.valid);
    }
}

TEST(KalmanFilter, FollowsAConstantVelocity)
{
    const byte_track::KalmanFilter filter;
    byte_track::KalmanFilter::StateMean mean;
    byte_track::KalmanFilter::StateCov cov;
    filter.initiate(mean, cov, byte_track::KalmanFilter::DetectBox(100, 100, 0.5F, 80));
    // The starting spread grows with the box height. For height 80 the position deviates by 2 *
    // 0.05 * 80 = 8, a variance of 64, and the velocity by 10 * 0.00625 * 80 = 5, a variance of
    // 25.
    EXPECT_FLOAT_EQ(cov(0, 0), (2 * 0.05F * 80) * (2 * 0.05F * 80));
    EXPECT_FLOAT_EQ(cov(4, 4), (10 * 0.00625F * 80) * (10 * 0.00625F * 80));
    // Each frame predicts first and then corrects with the measured box. The centre moves 5 to the
    // right per frame and ends at 250, while the other three values stay fixed.
    for (int frame = 1; frame <= 30; ++frame) {
        filter.predict(mean, cov);
        filter.update(mean, cov, byte_track::KalmanFilter::DetectBox(100 + 5.0F * frame, 100, 0.5F, 80));
    }
    EXPECT_NEAR(mean[4], 5.0F, 0.2F) << "x velocity learned";
    filter.predict(mean, cov);
    // The last measurement was at 250, so one more prediction without a correction should add the
    // learned velocity and land near 255.
    EXPECT_NEAR(mean[0], 255.0F, 1.0F) << "prediction one step ahead";
    EXPECT_NEAR(mean[1], 100.0F, 0.5F);
}

TEST(NativeByteTracker, FrameRateRange)
{
    // The accepted rates are 1 to 30, and these are the first values outside either end. The
    // factory reports a bad rate with a null pointer.
    for (uint32_t fps : {0U, 31U})
        EXPECT_EQ(VextoraAnalytics::makeNativeByteTracker(fps, std::nullopt), nullptr) << fps;
    for (uint32_t fps : {1U, 10U, 30U})
        EXPECT_NE(VextoraAnalytics::makeNativeByteTracker(fps, 0U), nullptr) << fps;
}

TEST(NativeByteTracker, DropsDetectionsOutsideItsRanges)
{
    struct Case {
        const char* name;
        ObjectDetection d;
        bool reaches;
    };
    // Every row but the plain one changes a single property and sits on or just past a limit, so a
    // failure points at one range check. The edges 1 for bottom and 255 for the class are still
    // inside.
    const Case cases[] = {
        {"plain", box(0.1, 0.1, 0.1, 0.2), true},
        {"score 0", box(0.1, 0.1, 0.1, 0.2, 0, 0.0F), false},
        {"score above 1", box(0.1, 0.1, 0.1, 0.2, 0, 1.01F), false},
        {"bottom 1.0001", box(0.1, 0.8, 0.1, 0.2001), false},
        {"bottom exactly 1", box(0.1, 0.8, 0.1, 0.2), true},
        {"left below 0", box(-0.01, 0.1, 0.1, 0.2), false},
        {"empty width", box(0.1, 0.1, 0.0, 0.2), false},
        {"class 256", box(0.1, 0.1, 0.1, 0.2, 256), false},
        {"class 255", box(0.1, 0.1, 0.1, 0.2, 255), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeByteTracker tracker(10, std::nullopt);
        const auto out = tracker.update({c.d}, 1);
        // Class 256 has no tracker to ask for, so class 0 is asked instead; it must have none
        // either, because the refused detection was the only one.
        const uint32_t cls = c.d.classId < 256 ? c.d.classId : 0;
        // A class gets its tracker only when a detection of it passes the range checks, so a
        // missing tracker shows that the box was dropped before tracking and not merely left
        // unreported.
        EXPECT_EQ(tracker.classTracker(cls) != nullptr, c.reaches);
        EXPECT_EQ(out.size(), c.reaches ? 1U : 0U);
    }
}

TEST(NativeByteTracker, SameTimestampChangesNothing)
{
    NativeByteTracker tracker(10, std::nullopt);
    ASSERT_EQ(tracker.update({box(0.1, 0.1, 0.1, 0.2)}, 100).size(), 1U);
    // A time equal to the last accepted one is refused as well as an earlier one. Both calls
    // return nothing and leave the frame count at 1, so the next accepted frame is number 2.
    EXPECT_TRUE(tracker.update({box(0.1, 0.1, 0.1, 0.2)}, 100).empty());
    EXPECT_TRUE(tracker.update({box(0.1, 0.1, 0.1, 0.2)}, 99).empty());
    EXPECT_EQ(tracker.classTracker(0)->frameId(), 1U) << "the refused frames aged the tracks";
    EXPECT_EQ(tracker.update({box(0.1, 0.1, 0.1, 0.2)}, 101).size(), 1U);
    EXPECT_EQ(tracker.classTracker(0)->frameId(), 2U);
    tracker.reset();
    EXPECT_EQ(tracker.classTracker(0), nullptr);
    EXPECT_EQ(ids(tracker.update({box(0.1, 0.1, 0.1, 0.2)}, 50)), std::vector<uint64_t> {256U})
        << "after reset an earlier time is accepted and ids restart at 1";
}

TEST(NativeByteTracker, AClassTrackerAgesItsTracksWithoutDetections)
{
    const uint32_t fps = 5;
    NativeByteTracker tracker(fps, std::nullopt);
    ASSERT_EQ(tracker.update({box(0.1, 0.1, 0.1, 0.2, 3)}, 1).size(), 1U);
    // Kept across the following updates to watch the same tracker age; the last check compares it
    // with a fresh lookup.
    const byte_track::BYTETracker* classTracker = tracker.classTracker(3);
    ASSERT_NE(classTracker, nullptr);
    // The number of frames a lost track survives equals the frame rate, about one second of video,
    // and the loop bounds below rely on it.
    ASSERT_EQ(classTracker->maxTimeLost(), fps);
    uint64_t t = 2;
    EXPECT_TRUE(tracker.update({box(0.5, 0.5, 0.1, 0.2, 7)}, t++).size() == 1U);
    EXPECT_EQ(classTracker->frameId(), 2U) << "a frame with only other classes still runs the tracker";
    EXPECT_EQ(classTracker->lostStracks().size(), 1U);
    // Lost at frame 2 with its last update at frame 1: dropped once more than fps frames passed.
    for (uint64_t frame = 3; frame <= 1 + fps; ++frame) {
        // At frame 6 the track was last updated 5 frames ago, which is not yet more than 5, so it
        // is still held. The call after the loop is frame 7, where 6 is more than 5 and the track
        // goes.
        tracker.update({}, t++);
        EXPECT_EQ(classTracker->lostStracks().size(), 1U) << "frame " << frame;
    }
    tracker.update({}, t++);
    EXPECT_TRUE(classTracker->lostStracks().empty());
    EXPECT_TRUE(classTracker->trackedStracks().empty());
    EXPECT_EQ(tracker.classTracker(3), classTracker) << "the class keeps its tracker";
}

TEST(NativeByteTracker, FirstFrameReportsAtOnceLaterTracksWhenMatchedAgain)
{
    NativeByteTracker tracker(10, std::nullopt);
    // Other classes: highThresh 0.6.
    const auto first = tracker.update({box(0.1, 0.1, 0.1, 0.2, 0, 0.6F), box(0.4, 0.1, 0.1, 0.2, 0, 0.59F)}, 1);
    // The score 0.6 is enough to start a track and 0.59 is not. The id is the track number 1
    // shifted left by 8 bits, with class 0 in the low byte.
    EXPECT_EQ(ids(first), std::vector<uint64_t> {1U << 8});
    const auto second = tracker.update({box(0.1, 0.1, 0.1, 0.2), box(0.7, 0.1, 0.1, 0.2)}, 2);
    EXPECT_EQ(ids(second), std::vector<uint64_t> {1U << 8}) << "track 2 is born but not yet confirmed";
    const auto third = tracker.update({box(0.1, 0.1, 0.1, 0.2), box(0.7, 0.1, 0.1, 0.2)}, 3);
    EXPECT_EQ(ids(third), (std::vector<uint64_t> {1U << 8, 2U << 8}));
    // Born and never seen again: removed, never reported.
    tracker.update({box(0.1, 0.1, 0.1, 0.2), box(0.7, 0.1, 0.1, 0.2), box(0.4, 0.6, 0.1, 0.2)}, 4);
    // The third box of frame 4 began a track that needed a second match to be confirmed. It is
    // absent here, so that track is dropped at once and does not wait among the lost ones.
    const auto fifth = tracker.update({box(0.1, 0.1, 0.1, 0.2), box(0.7, 0.1, 0.1, 0.2)}, 5);
    EXPECT_EQ(ids(fifth), (std::vector<uint64_t> {1U << 8, 2U << 8}));
    // A box back at the dropped track's place counts as a new birth and again has to wait for a
    // second match, so the report still holds two ids.
    const auto sixth = tracker.update({box(0.1, 0.1, 0.1, 0.2), box(0.7, 0.1, 0.1, 0.2), box(0.4, 0.6, 0.1, 0.2)}, 6);
    EXPECT_EQ(ids(sixth), (std::vector<uint64_t> {1U << 8, 2U << 8})) << "ids are never reused";
}

TEST(NativeByteTracker, ScoreThresholdDependsOnThePersonClass)
{
    // A box shifted so that 1 - IoU lies between the second association's 0.5 and the
    // first association's limit: only a high-score box can keep the track.
    struct Case {
        const char* name;
        std::optional<uint32_t> person;
        float score;
        bool kept;
    };
    // The boxes are of class 0 in all rows and only the person setting differs. Keeping a track
    // takes less than starting one: 0.55 holds on to it here, though even 0.59 is too low to begin
    // a track for other classes.
    const Case cases[] = {
        {"0.35 is high for persons", 0U, 0.35F, true},
        {"0.35 is low for other classes", std::nullopt, 0.35F, false},
        {"0.55 is high for other classes", std::nullopt, 0.55F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeByteTracker tracker(10, c.person);
        ASSERT_EQ(tracker.update({box(0.1, 0.1, 0.1, 0.2)}, 1).size(), 1U);
        // Same height, shifted right by 45 % of the width: IoU about 0.38.
        const auto out = tracker.update({box(0.145, 0.1, 0.1, 0.2, 0, c.score)}, 2);
        // The overlap is 0.055 and the union 0.145, so the cost is about 0.62. That is too much
        // for the second association, which leaves a low box unmatched and the output empty.
        EXPECT_EQ(ids(out), c.kept ? std::vector<uint64_t> {256U} : std::vector<uint64_t> {});
    }
}

TEST(NativeByteTracker, ClothingGatesTheMatch)
{
    struct Case {
        const char* name;
        int secondBin; // clothing of the second frame's box
        bool kept;
    };
    // The box is the same in both frames, so position alone would always match. Different bins are
    // 1 apart, which is over the limit and cancels the perfect overlap.
    const Case cases[] = {
        {"same clothing", 0, true},
        {"clothing more than 0.65 apart", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeByteTracker tracker(10, 0U);
        ASSERT_EQ(tracker.update({box(0.1, 0.1, 0.1, 0.2, 0, 0.9F, clothing(0))}, 1).size(), 1U);
        const auto out = tracker.update({box(0.1, 0.1, 0.1, 0.2, 0, 0.9F, clothing(c.secondBin))}, 2);
        // A refused match leaves the box to start a track of its own, which is not reported on its
        // first frame, so the expected output is empty and not a second id.
        EXPECT_EQ(ids(out), c.kept ? std::vector<uint64_t> {256U} : std::vector<uint64_t> {});
    }
}

TEST(NativeByteTracker, LostWalkerFoundAgainAtItsExtrapolatedPlace)
{
    // fps 10: window 6 frames. A walker moves 0.012 per frame for five frames, is missed
    // for three, and reappears where its motion puts it, not overlapping its last box.
    struct Case {
        const char* name;
        bool clothed;     // valid, isolated descriptors (the history is recorded)
        double offset;    // reappearance relative to the extrapolated place
        int reappearBin;  // clothing at the reappearance
        bool sameId;
    };
    // Every row but the first changes one thing. An offset of 0.01 still overlaps the expected
    // place for three quarters of the 0.04 width, while 0.06 is wider than the whole box and
    // leaves no overlap.
    const Case cases[] = {
        {"steady walker, same clothing", true, 0.0, 0, true},
        {"small error is still accepted", true, 0.01, 0, true},
        {"far from the extrapolated place", true, 0.06, 0, false},
        {"different clothing", true, 0.0, 1, false},
        {"no descriptor, no history", false, 0.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeByteTracker tracker(10, 0U);
        const Appearance own = c.clothed ? clothing(0) : Appearance {};
        uint64_t t = 1;
        for (int frame = 1; frame <= 5; ++frame) {
            const auto out = tracker.update({box(0.1 + 0.012 * (frame - 1), 0.3, 0.04, 0.08, 0, 0.9F, own)}, t++);
            ASSERT_EQ(ids(out), std::vector<uint64_t> {256U}) << "frame " << frame;
        }
        // The empty frames must still be passed in, since they advance the frame count and turn
        // the walker's track into a lost one. The gap from frame 5 to frame 9 is 4, inside the
        // window of 6.
        for (int frame = 6; frame <= 8; ++frame)
            EXPECT_TRUE(tracker.update({}, t++).empty());
        // Frame 9: last seen at frame 5 (x 0.148), history from frame 1: r = 4 / 4.
        const double x = 0.148 + 0.048 + c.offset;
        const Appearance seen = c.clothed ? clothing(c.reappearBin) : Appearance {};
        const auto out = tracker.update({box(x, 0.3, 0.04, 0.08, 0, 0.9F, seen)}, t++);
        EXPECT_EQ(ids(out), c.sameId ? std::vector<uint64_t> {256U} : std::vector<uint64_t> {});
    }
}

TEST(NativeByteTracker, LowBoxUnmatchedInTheFirstAssociationIsTriedInTheSecond)
{
    // Walker A moves steadily and disappears; B stands still. With A lost (history of
    // four), low boxes join the first association under the low-score gate; B's low box
    // must still reach the second association.
    NativeByteTracker tracker(10, std::nullopt);
    uint64_t t = 1;
    for (int frame = 1; frame <= 4; ++frame) {
        // A and B wear different bins and stand far apart, so neither can take the other's track.
        const auto out = tracker.update({box(0.1 + 0.012 * (frame - 1), 0.3, 0.04, 0.08, 0, 0.9F, clothing(0)),
                                         box(0.6, 0.6, 0.05, 0.1, 0, 0.9F, clothing(5))},
                                        t++);
        ASSERT_EQ(out.size(), 2U) << "frame " << frame;
    }
    ASSERT_EQ(ids(tracker.update({box(0.6, 0.6, 0.05, 0.1, 0, 0.9F, clothing(5))}, t++)),
              std::vector<uint64_t> {2U << 8});
    const byte_track::BYTETracker* classTracker = tracker.classTracker(0);
    ASSERT_EQ(classTracker->lostStracks().size(), 1U);
    // Checks the setup before the real step: with a shorter history on the lost track, the low box
    // might not enter the first association, and the test would pass without trying the path it is
    // meant for.
    ASSERT_GE(classTracker->lostStracks().front()->historyCount, 3U);
    // B has not moved, so its cost in the second association is 0 and the score of 0.4 is enough
    // to keep its id.
    const auto out = tracker.update({box(0.6, 0.6, 0.05, 0.1, 0, 0.4F, clothing(5))}, t++);
    EXPECT_EQ(ids(out), std::vector<uint64_t> {2U << 8});
}

TEST(NativeByteTracker, AssociationCapacityOverflowRaises)
{
    NativeByteTracker tracker(10, std::nullopt);
    std::vector<ObjectDetection> grid;
    // The 600 boxes lie 0.033 apart across and 0.05 down, more than their size of 0.02 by 0.03, so
    // none overlap, and the last one ends at about 0.987 and 0.98, inside the picture.
    for (int row = 0; row < 20; ++row)
        for (int col = 0; col < 30; ++col)
            grid.push_back(box(col / 30.0, row / 20.0, 0.02, 0.03));
    // The first frame has no tracks to match against, so all the boxes become tracks; only the
    // second frame has to assign 600 boxes to 600 tracks.
    ASSERT_EQ(tracker.update(grid, 1).size(), 600U);
    try {
        tracker.update(grid, 2);
        ADD_FAILURE() << "600 tracks and 600 boxes fitted";
    } catch (const std::length_error& e) {
        // Caught by hand and not with a throw macro because the message text is part of what is
        // checked.
        EXPECT_STREQ(e.what(), "ByteTrack assignment capacity exceeded.");
    }
}

TEST(NativeByteTracker, PacksTheClassIntoTheIdAndKeepsClassOrder)
{
    NativeByteTracker tracker(10, std::nullopt);
    const auto out = tracker.update({box(0.1, 0.1, 0.1, 0.1, 2), box(0.3, 0.1, 0.1, 0.1, 2),
                                     box(0.5, 0.1, 0.1, 0.1, 1), box(0.5, 0.5, 0.1, 0.1, 2)},
                                    1);
    // Class 1 comes first although its box was third in the input, and each class numbers its
    // tracks from 1. The last id is 3 * 256 + 2 = 770, the third track of class 2.
    EXPECT_EQ(ids(out), (std::vector<uint64_t> {1 + 256, 2 + 256, 2 + 512, 770}));
    ASSERT_EQ(out.size(), 4U);
    // The fourth result must carry the fourth input box, which shows that boxes keep their input
    // order within a class and stay with their ids.
    EXPECT_EQ(out[3].detection.classId, 2U);
    EXPECT_NEAR(out[3].detection.left, 0.5, 1e-6);
    EXPECT_NEAR(out[3].detection.bottom, 0.6, 1e-6);
    EXPECT_FALSE(out[3].detection.appearance.valid);
}

} // namespace
