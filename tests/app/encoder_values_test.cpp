// The bit rate ranges the video encoder dialogs offer: around the configured
// limit on Media, the options' range on Media2, and a usable range when the
// camera gives none (a limit or a maximum of 0 or less).
#include "app/encoder_values.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(EncoderValues, MediaBitrateRangeAroundTheLimit)
{
    const struct {
        int limit;
        int min, max;
    } rows[] = {
        {4096, 409, 40960},
        {5, 0, 50},
        {300000000, 30000000, INT_MAX},
        // No limit given: the value read fits and another can be set.
        {0, 0, kFallbackBitrateMax},
        {-1, 0, kFallbackBitrateMax},
        {INT_MIN, 0, kFallbackBitrateMax},
    };
    for (const auto& r : rows) {
        const auto [min, max] = mediaBitrateRange(r.limit);
        EXPECT_EQ(min, r.min) << r.limit;
        EXPECT_EQ(max, r.max) << r.limit;
        EXPECT_LT(min, max) << r.limit;
    }
}

TEST(EncoderValues, Media2BitrateRangeFromTheOptions)
{
    const struct {
        int rangeMin, rangeMax, read;
        int min, max;
    } rows[] = {
        {32, 16384, 4096, 32, 16384},
        {16384, 32, 4096, 32, 16384},
        // The camera gave no range: 0 up to 100 Mbit/s, or up to the value read.
        {0, 0, 4096, 0, kFallbackBitrateMax},
        {0, 0, 0, 0, kFallbackBitrateMax},
        {64, 0, 4096, 0, kFallbackBitrateMax},
        {0, -5, 4096, 0, kFallbackBitrateMax},
        {0, 0, 250000, 0, 250000},
        {0, 0, -3, 0, kFallbackBitrateMax},
    };
    for (const auto& r : rows) {
        const auto [min, max] = media2BitrateRange(r.rangeMin, r.rangeMax, r.read);
        EXPECT_EQ(min, r.min) << r.rangeMin << ".." << r.rangeMax << " read " << r.read;
        EXPECT_EQ(max, r.max) << r.rangeMin << ".." << r.rangeMax << " read " << r.read;
    }
}

// A refilled list shows the same value when offered, else the nearest (ties to
// the lower); -1 leaves the list at its first item.
TEST(EncoderValues, RefilledListsKeepTheNearestOffered)
{
    enum Kind { Rate, Profile };
    const struct {
        Kind kind;
        const char* offered;
        const char* shown;
        int index;
    } rows[] = {
        {Rate, "1 5 10 15 25 30", "25", 4},
        {Rate, "1 5 10 20", "25", 3},
        {Rate, "1 5 10 20", "15", 2}, // 10 and 20 tie: the lower
        {Rate, "1 12.5 25", "12.5", 1},
        {Rate, "1 x 25", "20", 2}, // an item that is no rate is skipped
        {Rate, "1 5 10", "", -1},
        {Rate, "1 5 10", "fast", -1},
        {Rate, "", "25", -1},
        {Profile, "Baseline Main High", "Main", 1},
        {Profile, "Main10 Main", "High", 1}, // Main10 is no step from High
        {Profile, "Baseline Main", "Extended", 1},
        {Profile, "Baseline High", "Main", 0}, // a tie: the lower profile
        {Profile, "Main10", "High", -1},
        {Profile, "Main Main10", "Custom", -1},
        {Profile, "Main Main10", "Main10", 1},
        {Profile, "Main High", "", -1},
    };
    for (const auto& r : rows) {
        const QStringList offered = optionParts(QString::fromLatin1(r.offered));
        const QString shown = QString::fromLatin1(r.shown);
        const int index = r.kind == Rate ? keptFrameRateIndex(offered, shown) : keptProfileIndex(offered, shown);
        EXPECT_EQ(index, r.index) << r.offered << " / " << r.shown;
    }
}

} // namespace
