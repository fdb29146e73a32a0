// The progress slider's pacing: a drag seeks when let go and at most every
// 250 ms (of the pacing's own clock) before; keys and the wheel seek at once.
#include "app/seek_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Move = SeekPacing::Move;

struct Step {
    Move move;
    int position;
    int64_t atMs;
    bool seek;
};

TEST(SeekPacing, ADragSeeksWhenLetGoAndAtMostEvery250Ms)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a quick drag: one seek, on release",
            {{Move::Held, 11, 0, false}, {Move::Held, 12, 10, false}, {Move::Held, 30, 20, false},
                {Move::Held, 57, 240, false}, {Move::Released, 57, 245, true}}},
        {"a slow drag: every 250 ms from its first move, then the end",
            {{Move::Held, 1, 1000, false}, {Move::Held, 2, 1100, false}, {Move::Held, 3, 1249, false},
                {Move::Held, 4, 1250, true}, {Move::Held, 5, 1300, false}, {Move::Held, 6, 1499, false},
                {Move::Held, 7, 1500, true}, {Move::Held, 8, 1600, false}, {Move::Released, 8, 1650, true}}},
        {"let go where its last seek went: nothing more",
            {{Move::Held, 10, 0, false}, {Move::Held, 20, 300, true}, {Move::Released, 20, 400, false}}},
        {"held still at the last seek's place: no second seek",
            {{Move::Held, 10, 0, false}, {Move::Held, 20, 300, true}, {Move::Held, 20, 900, false},
                {Move::Held, 21, 901, true}, {Move::Released, 21, 950, false}}},
        {"pressed and let go without a move",
            {{Move::Released, 40, 0, false}}},
        {"keys and the wheel seek at once",
            {{Move::Jump, 41, 0, true}, {Move::Jump, 42, 1, true}, {Move::Jump, 42, 2, true}}},
        {"a new drag after a release starts its own clock",
            {{Move::Held, 1, 0, false}, {Move::Released, 1, 10, true}, {Move::Held, 2, 20, false},
                {Move::Held, 3, 200, false}, {Move::Released, 3, 210, true}, {Move::Released, 3, 211, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t now = 0;
        SeekPacing pacing([&now] { return now; });
        int seeks = 0;
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step& s = c.steps[i];
            now = s.atMs;
            EXPECT_EQ(pacing.decide(s.move, s.position), s.seek) << "step " << i;
            seeks += s.seek ? 1 : 0;
        }
        EXPECT_EQ(pacing.seeks(), seeks);
        ASSERT_EQ(pacing.decisions().size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); i++) {
            const SeekPacing::Decision& d = pacing.decisions()[i];
            EXPECT_EQ(d.move, c.steps[i].move) << "step " << i;
            EXPECT_EQ(d.position, c.steps[i].position) << "step " << i;
            EXPECT_EQ(d.atMs, c.steps[i].atMs) << "step " << i;
            EXPECT_EQ(d.seek, c.steps[i].seek) << "step " << i;
        }
    }
}

// A drag of a hundred steps in one instant: one seek; the record keeps only the
// latest decisions.
TEST(SeekPacing, AHundredStepsAtOnceAreOneSeekAndTheRecordIsBounded)
{
    SeekPacing pacing([] { return int64_t(5000); });
    for (int round = 0; round < 5; round++) {
        for (int p = 0; p <= 100; p++)
            EXPECT_FALSE(pacing.decide(Move::Held, p));
        EXPECT_TRUE(pacing.decide(Move::Released, 100));
    }
    EXPECT_EQ(pacing.seeks(), 5);
    EXPECT_EQ(pacing.decisions().size(), SeekPacing::kKeptDecisions);
    EXPECT_EQ(pacing.decisions().back().move, Move::Released);
}

} // namespace
