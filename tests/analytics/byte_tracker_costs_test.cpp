// The tracker's cost matrix rules and its track list operations, one table each.
#include "analytics/byte_track/byte_tracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using byte_track::BYTETracker;
using byte_track::Rect;
using byte_track::STrack;
using VextoraAnalytics::Appearance;

// Two bins shared so that the distance between descriptors a and b is exactly 1 - overlap.
Appearance split(float share)
{
    Appearance a;
    // The shares add up to 1, so split(1.0F) against split(0.5F) has 0.5 in common in the first
    // bin and nothing in the second, a distance of 0.5.
    a.bins[0] = share;
    a.bins[1] = 1.0F - share;
    a.valid = true;
    a.isolated = true;
    return a;
}

TEST(ByteTrackCosts, AppearanceAndScoreRules)
{
    // 100 x 100 boxes: identical (cost 0), shifted by 50 (IoU 51*101 / (2*101*101 - 51*101)),
    // and apart (cost 1).
    const Rect<float> base(100, 100, 100, 100);
    const Rect<float> shifted(150, 100, 100, 100);
    const Rect<float> apart(400, 400, 100, 100);
    // Edges count as pixels, so a side of 100 covers 101 of them. The overlap is 51 columns by 101
    // rows, 5151, the union is 20402 - 5151 = 15251, and the cost comes to about 0.662.
    const float shiftedCost = 1.0F - (51.0F * 101) / (2.0F * 101 * 101 - 51.0F * 101);
    const Appearance none;
    struct Case {
        const char* name;
        Rect<float> detectionRect;
        Appearance trackLooks;
        Appearance detectionLooks;
        float detectionScore;
        bool useAppearance;
        bool gateLowScore;
        float cost;
    };
    // The rows come in pairs around each limit. Distances 0.65 and 0.7 differ only in whether the
    // blend still applies, 0.3 and 0.4 do the same for the stricter limit used without appearance,
    // and scores 0.4 and 0.5 fall on either side of the low-score gate.
    const Case cases[] = {
        {"no descriptors: 1 - IoU", shifted, none, none, 0.9F, true, false, shiftedCost},
        {"one descriptor only: 1 - IoU", shifted, split(1.0F), none, 0.9F, true, false, shiftedCost},
        {"blend 0.62 IoU cost + 0.38 distance", shifted, split(1.0F), split(0.5F), 0.9F, true, false,
         0.62F * shiftedCost + 0.38F * 0.5F},
        {"same box, distance 0.5", base, split(1.0F), split(0.5F), 0.9F, true, false, 0.38F * 0.5F},
        {"distance above 0.65 never matches", base, split(1.0F), split(0.3F), 0.9F, true, false, 1.0F},
        {"distance 0.65 still blends", base, split(1.0F), split(0.35F), 0.9F, true, false, 0.38F * 0.65F},
        {"no overlap is left as it is", apart, split(1.0F), split(0.9F), 0.9F, true, false, 1.0F},
        {"without appearance: distance above 0.35 rejects", base, split(1.0F), split(0.6F), 0.9F, false, false,
         1.0F},
        {"without appearance: distance 0.3 leaves 1 - IoU", shifted, split(1.0F), split(0.7F), 0.9F, false, false,
         shiftedCost},
        {"low score under the gate", base, none, none, 0.4F, true, true, 1.0F},
        {"low score without the gate", base, none, none, 0.4F, true, false, 0.0F},
        {"high score under the gate", base, none, none, 0.5F, true, true, 0.0F},
        {"low score under the gate, without appearance", base, split(1.0F), split(1.0F), 0.4F, false, true, 1.0F},
    };
    const BYTETracker tracker(10, 30, 0.5F, 0.6F, 0.8F);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto track = std::make_shared<STrack>(base, 0.9F);
        track->appearance = c.trackLooks;
        auto detection = std::make_shared<STrack>(c.detectionRect, c.detectionScore);
        detection->appearance = c.detectionLooks;
        // One track and one detection give a one by one matrix, so each rule is read from a single
        // cell without any assignment step.
        const auto cost = tracker.calcIouDistance({track}, {detection}, c.useAppearance, c.gateLowScore);
        ASSERT_EQ(cost.size(), 1U);
        ASSERT_EQ(cost[0].size(), 1U);
        EXPECT_NEAR(cost[0][0], c.cost, 1e-6);
    }
    // Without tracks the matrix has no rows at all, even though a detection was passed.
    EXPECT_TRUE(tracker.calcIouDistance({}, {std::make_shared<STrack>(base, 0.9F)}, true, false).empty());
}

std::shared_ptr<STrack> trackWithId(uint64_t id, const Rect<float>& rect, uint64_t born, uint64_t lastSeen)
{
    auto track = std::make_shared<STrack>(rect, 0.9F);
    track->activate(born, id);
    // A track's life runs from born to lastSeen. When both are equal, activation alone sets it and
    // no update is made; otherwise one update with the same box moves the last frame on without
    // moving the track.
    if (lastSeen > born)
        track->update(STrack(rect, 0.9F), lastSeen);
    return track;
}

std::vector<uint64_t> idsOf(const std::vector<BYTETracker::STrackPtr>& tracks)
{
    std::vector<uint64_t> out;
    for (const auto& t : tracks)
        out.push_back(t->getTrackId());
    return out;
}

TEST(ByteTrackLists, JoinSubtractAndDeduplicate)
{
    const Rect<float> r(0, 0, 50, 100);
    auto t3 = trackWithId(3, r, 1, 1);
    auto t1 = trackWithId(1, Rect<float>(200, 0, 50, 100), 1, 1);
    auto t2 = trackWithId(2, Rect<float>(400, 0, 50, 100), 1, 1);
    auto t1Again = trackWithId(1, Rect<float>(600, 0, 50, 100), 1, 1);

    // The first list keeps its order and the second adds only ids not seen yet: 2 is appended,
    // while 1 and 3 are skipped.
    EXPECT_EQ(idsOf(BYTETracker::jointStracks({t3, t1}, {t2, t1Again, t3})), (std::vector<uint64_t> {3, 1, 2}));
    // Compares pointers, because t1Again carries the same id at another place and an id check
    // could not tell the two apart.
    EXPECT_EQ(BYTETracker::jointStracks({t3, t1}, {t1Again})[1], t1) << "the first of an id is kept";
    // The input order is 3, 2, 1, so the expected 1, 3 shows that the result is sorted by id and
    // does not follow the input.
    EXPECT_EQ(idsOf(BYTETracker::subStracks({t3, t2, t1}, {t2})), (std::vector<uint64_t> {1, 3}))
        << "ascending ids";
    EXPECT_TRUE(BYTETracker::subStracks({t3}, {t3}).empty());

    // Duplicates: cost below 0.15 (here the same box); the shorter life goes.
    struct Case {
        const char* name;
        uint64_t aBorn, aSeen, bBorn, bSeen;
        bool keepA, keepB;
    };
    // Life is last seen minus born: 9 frames against 2 in the first row, 2 against 9 in the
    // second, and 5 against 5 in the tie, where the track of the second list stays.
    const Case cases[] = {
        {"a lived longer: b goes", 1, 10, 8, 10, true, false},
        {"b lived longer: a goes", 8, 10, 1, 10, false, true},
        {"equal lives: a goes", 5, 10, 5, 10, false, true},
    };
    const BYTETracker tracker(10, 30, 0.5F, 0.6F, 0.8F);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = trackWithId(7, r, c.aBorn, c.aSeen);
        auto b = trackWithId(8, r, c.bBorn, c.bSeen);
        // Overlaps neither a nor b, so it must stay in aKept whichever of the two is dropped.
        auto other = trackWithId(9, Rect<float>(500, 500, 50, 100), 1, 10);
        std::vector<BYTETracker::STrackPtr> aKept;
        std::vector<BYTETracker::STrackPtr> bKept;
        tracker.removeDuplicateStracks({a, other}, {b}, aKept, bKept);
        EXPECT_EQ(idsOf(aKept), c.keepA ? (std::vector<uint64_t> {7, 9}) : (std::vector<uint64_t> {9}));
        EXPECT_EQ(idsOf(bKept), c.keepB ? std::vector<uint64_t> {8} : std::vector<uint64_t> {});
    }
    // Different clothing on the same box is not a duplicate (the 0.35 gate).
    auto a = trackWithId(7, r, 1, 10);
    // The lives are 9 and 2 frames, as in the first row above, so b would go if the boxes alone
    // decided. The descriptors are 0.5 apart, which raises the cost to 1 and keeps both.
    auto b = trackWithId(8, r, 8, 10);
    a->appearance = split(1.0F);
    b->appearance = split(0.5F);
    std::vector<BYTETracker::STrackPtr> aKept;
    std::vector<BYTETracker::STrackPtr> bKept;
    tracker.removeDuplicateStracks({a}, {b}, aKept, bKept);
    EXPECT_EQ(aKept.size(), 1U);
    EXPECT_EQ(bKept.size(), 1U);
}

} // namespace
