// The model-free contrast detector: regions against the reference, the filters of
// size and distance, id matching, and rows read through the frame's line size.
#include "analytics/contrast_detector.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>
#include <random>
#include <vector>

using namespace VextoraAnalytics;

namespace {

// An RGB24 picture whose lines may be longer than its rows; the padding holds noise
// that must never be read as pixels.
class Picture {
public:
    // A lineSize of 0 means packed rows of width * 3 bytes. The seed only affects bytes past the
    // end of each row, so two pictures with different seeds still have equal pixels.
    Picture(int width, int height, int lineSize = 0, uint32_t paddingSeed = 7)
        : width_(width), height_(height), lineSize_(lineSize ? lineSize : width * 3),
          bytes_(static_cast<size_t>(lineSize_) * height)
    {
        // The noise goes over the whole buffer first; the background fill then overwrites just the
        // first width * 3 bytes of each line, which leaves the noise standing in the padding.
        std::mt19937 random(paddingSeed);
        for (auto& b : bytes_)
            b = static_cast<uint8_t>(random());
        fill(0, 0, width, height, 40, 60, 50);
    }
    // Nothing is clipped here: the rectangle has to lie inside the picture, or the writes land in
    // padding, in the next line or past the buffer.
    void fill(int left, int top, int w, int h, uint8_t r, uint8_t g, uint8_t b)
    {
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) {
                // Rows are stepped by lineSize_, not by width * 3. With lines of 928 bytes, pixel
                // (2, 1) starts at byte 928 + 6 = 934.
                uint8_t* p = &bytes_[static_cast<size_t>(y) * lineSize_ + x * 3];
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    }
    // Against the background the channels differ by 190, 160 and 150, a sum of 500, so an object
    // is far above the foreground threshold of 135.
    void object(int left, int top, int w, int h) { fill(left, top, w, h, 230, 220, 200); }
    // The frame borrows bytes_ and owns no buffer, so it must not outlive the Picture and needs no
    // unref. It is rebuilt on each call, which keeps data[0] right even after the Picture was
    // copied.
    const AVFrame& frame()
    {
        frame_ = AVFrame{};
        frame_.width = width_;
        frame_.height = height_;
        frame_.format = AV_PIX_FMT_RGB24;
        frame_.data[0] = bytes_.data();
        frame_.linesize[0] = lineSize_;
        return frame_;
    }

private:
    int width_;
    int height_;
    int lineSize_;
    std::vector<uint8_t> bytes_;
    AVFrame frame_{};
};

// Sets the line fields directly, so start, delta and squared length have to agree with each other.
// For y from 0.1 to 0.5 the delta is (0, 0.4) and the squared length 0.16.
ContrastDetector verticalLineDetector(double x = 0.5, double y0 = 0.0, double y1 = 1.0)
{
    ContrastDetector detector;
    detector.lineStart = {x, y0};
    detector.lineDelta = {0.0, y1 - y0};
    detector.lineLengthSquared = (y1 - y0) * (y1 - y0);
    return detector;
}

} // namespace

TEST(ContrastDetector, RegionCentreBoundsAndFirstId)
{
    Picture picture(100, 100);
    ContrastDetector detector = verticalLineDetector();
    // The reference is taken while the picture is still empty; an object painted before this would
    // become part of the background.
    detector.captureReference(picture.frame());
    EXPECT_EQ(detector.referenceWidth, 100);
    EXPECT_EQ(detector.referenceHeight, 100);
    // Columns 47 to 52 and rows 20 to 29 are covered. The right and bottom bounds are exclusive,
    // hence 0.53 and 0.30, and the centre is their middle: (0.47 + 0.53) / 2 = 0.5.
    picture.object(47, 20, 6, 10);
    const auto detections = detector.track(picture.frame());
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].id, 1u);
    EXPECT_DOUBLE_EQ(detections[0].x, 0.5);
    EXPECT_DOUBLE_EQ(detections[0].y, 0.25);
    EXPECT_DOUBLE_EQ(detections[0].bounds.left, 0.47);
    EXPECT_DOUBLE_EQ(detections[0].bounds.top, 0.20);
    EXPECT_DOUBLE_EQ(detections[0].bounds.right, 0.53);
    EXPECT_DOUBLE_EQ(detections[0].bounds.bottom, 0.30);
}

TEST(ContrastDetector, ForegroundThreshold)
{
    // The sum of the three differences decides: 134 is background, 135 foreground.
    for (const auto& [delta, found] : {std::pair{134, false}, std::pair{135, true}}) {
        SCOPED_TRACE(delta);
        Picture picture(100, 100);
        ContrastDetector detector = verticalLineDetector();
        detector.captureReference(picture.frame());
        // Red and green differ by 45 each and blue takes the rest: 44 for a sum of 134, 45 for
        // 135. The 100 pixels on the line pass the other filters, so the threshold alone decides.
        picture.fill(45, 45, 10, 10, 40 + 45, 60 + 45, 50 + (delta - 90));
        EXPECT_EQ(detector.track(picture.frame()).size(), found ? 1u : 0u);
    }
}

TEST(ContrastDetector, FiltersTable)
{
    // Distances run from the object's centre: left 68 with width 6 has its centre at 0.71, which
    // is 0.21 from the line, and left 70 gives 0.23. The size limits are inclusive: 18 pixels are
    // kept, and so are 50 * 40 = 2000 of 10000.
    struct FilterCase {
        const char* name;
        int left, top, w, h;  // one object on a 100 x 100 picture
        bool zoneForm;
        bool kept;
    };
    // Line: x = 0.5 from y 0.1 to 0.5. Zone: 0.4..0.6 on both axes.
    const FilterCase cases[] = {
        {"17 pixels", 49, 30, 1, 17, false, false},
        {"18 pixels", 49, 30, 1, 18, false, true},
        {"more than a fifth", 0, 0, 50, 41, false, false},
        {"exactly a fifth", 25, 0, 50, 40, false, true},
        {"0.21 beside the line", 68, 20, 6, 6, false, true},
        {"0.23 beside the line", 70, 20, 6, 6, false, false},
        {"0.21 beyond its end", 47, 68, 6, 6, false, true},
        {"0.23 beyond its end", 47, 70, 6, 6, false, false},
        {"inside the grown zone", 78, 47, 6, 6, true, true},
        {"outside the grown zone", 80, 47, 6, 6, true, false},
        {"above the grown zone", 47, 12, 6, 6, true, false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture(100, 100);
        ContrastDetector detector = verticalLineDetector(0.5, 0.1, 0.5);
        // The line stays set as well, yet the zone takes its place. The case above the grown zone
        // shows it: its centre (0.5, 0.15) lies right on the line and is still dropped.
        if (c.zoneForm)
            detector.zone = CountingZone{0.4, 0.4, 0.6, 0.6};
        detector.captureReference(picture.frame());
        picture.object(c.left, c.top, c.w, c.h);
        EXPECT_EQ(detector.track(picture.frame()).size(), c.kept ? 1u : 0u);
    }
}

TEST(ContrastDetector, NoLineAndNoZoneKeepsNothing)
{
    Picture picture(100, 100);
    // Neither a line nor a zone is set, so even a large object in the middle of the picture has
    // nothing to be near to.
    ContrastDetector detector;
    detector.captureReference(picture.frame());
    picture.object(45, 45, 10, 10);
    EXPECT_TRUE(detector.track(picture.frame()).empty());
}

TEST(ContrastDetector, GrownZoneReachesBeyondTheFrame)
{
    Picture picture(100, 100);
    ContrastDetector detector;
    // The growth is 0.22 on each side, so the far edges come to 0.27 and the near ones to -0.17,
    // outside the picture.
    detector.zone = CountingZone{0.0, 0.0, 0.05, 0.05};
    detector.captureReference(picture.frame());
    picture.object(0, 0, 6, 6);     // centre 0.03, inside the zone
    picture.object(20, 20, 6, 6);   // centre 0.23, inside the grown zone (0.27)
    picture.object(30, 30, 6, 6);   // centre 0.33, outside
    EXPECT_EQ(detector.track(picture.frame()).size(), 2u);
}

TEST(ContrastDetector, IdsFollowObjectsAndSurviveOneMissedFrame)
{
    Picture background(100, 100);
    ContrastDetector detector = verticalLineDetector();
    detector.captureReference(background.frame());

    Picture first(100, 100);
    first.object(40, 40, 6, 6);
    auto detections = detector.track(first.frame());
    ASSERT_EQ(detections.size(), 1u);
    const uint64_t id = detections[0].id;

    Picture moved(100, 100);
    // The centre moves from (0.43, 0.43) to (0.47, 0.45), close enough to be matched to the same
    // track.
    moved.object(44, 42, 6, 6);
    detections = detector.track(moved.frame());
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].id, id);

    // Blinks out for one frame: the track is carried as missed and then matched again.
    EXPECT_TRUE(detector.track(background.frame()).empty());
    // A missed track is absent from the returned detections but stays in the detector's list,
    // which is what lets the next frame find the id again.
    ASSERT_EQ(detector.tracks.size(), 1u);
    EXPECT_TRUE(detector.tracks[0].missed);
    detections = detector.track(moved.frame());
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].id, id);

    // Two empty frames drop it; the object then gets a new id, never a reused one.
    EXPECT_TRUE(detector.track(background.frame()).empty());
    EXPECT_TRUE(detector.track(background.frame()).empty());
    EXPECT_TRUE(detector.tracks.empty());
    detections = detector.track(moved.frame());
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].id, id + 1);
}

TEST(ContrastDetector, EquallyCloseRegionsEarlierWins)
{
    // Sides of 128 keep the distances exact: both regions lie 8/128 from the track.
    Picture background(128, 128);
    ContrastDetector detector = verticalLineDetector();
    detector.captureReference(background.frame());
    Picture one(128, 128);
    one.object(61, 61, 6, 6);  // centre (0.5, 0.5)
    ASSERT_EQ(detector.track(one.frame()).size(), 1u);
    Picture two(128, 128);
    // The centres are at y 56/128 and 72/128, around the track at 64/128. The tie goes to the
    // upper region, which keeps id 1, and the lower one opens a new track.
    two.object(61, 53, 6, 6);  // above, earlier in scan order
    two.object(61, 69, 6, 6);  // below, equally far
    const auto detections = detector.track(two.frame());
    ASSERT_EQ(detections.size(), 2u);
    EXPECT_LT(detections[0].y, detections[1].y);
    EXPECT_EQ(detections[0].id, 1u);
    EXPECT_EQ(detections[1].id, 2u);
}

TEST(ContrastDetector, OtherSizeChangesNothing)
{
    Picture background(100, 100);
    ContrastDetector detector = verticalLineDetector();
    detector.captureReference(background.frame());
    Picture first(100, 100);
    first.object(47, 47, 6, 6);
    ASSERT_EQ(detector.track(first.frame()).size(), 1u);
    // The height differs from the reference's 100, so the frame cannot be compared with it.
    Picture other(100, 80);
    other.object(47, 47, 6, 6);
    EXPECT_TRUE(detector.track(other.frame()).empty());
    ASSERT_EQ(detector.tracks.size(), 1u);
    // An empty frame of the right size would have marked the track as missed; a frame of another
    // size must leave it untouched.
    EXPECT_FALSE(detector.tracks[0].missed);
    // nextId holds the last id handed out: it is 1 after the first object got id 1.
    EXPECT_EQ(detector.nextId, 1u);
}

TEST(ContrastDetector, StopsAtNinetySixObjects)
{
    Picture background(320, 240);
    ContrastDetector detector;
    detector.zone = CountingZone{0, 0, 1, 1};
    detector.captureReference(background.frame());
    Picture crowd(320, 240);
    // Paints 120 separate objects, with 20 pixels between columns and 17 between rows so that none
    // merge. All lie inside the zone, so only the cap brings the count down to 96.
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 12; ++col)
            crowd.object(col * 26 + 2, row * 23 + 2, 6, 6);
    EXPECT_EQ(detector.track(crowd.frame()).size(), 96u);
}

TEST(ContrastDetector, PaddedLinesGiveThePackedResult)
{
    // A 5:4 camera fits to 300 x 240: rows of 900 bytes in lines of 928. Walkers
    // cross the picture; the padded and the packed copies must give the same objects.
    struct Walker {
        int x0, y, dx;
    };
    const Walker walkers[] = {{20, 60, 9}, {270, 120, 7}, {40, 180, -0}, {150, 30, 5}};
    Picture paddedReference(300, 240, 928, 1);
    Picture packedReference(300, 240);
    ContrastDetector padded;
    padded.zone = CountingZone{0, 0, 1, 1};
    // Copied before any reference is captured, so both detectors start with equal settings and
    // then keep their own state.
    ContrastDetector packed = padded;
    padded.captureReference(paddedReference.frame());
    packed.captureReference(packedReference.frame());
    size_t seen = 0;
    for (int step = 0; step < 25; ++step) {
        SCOPED_TRACE(step);
        // The padding differs from the reference's and changes with each step, so padding read as
        // pixels would show up as foreground.
        Picture paddedFrame(300, 240, 928, 100 + step);
        Picture packedFrame(300, 240);
        for (const Walker& w : walkers) {
            // Walkers starting right of 150 go left, the others right; the one at exactly 150 goes
            // right. Their rows do not overlap, so regions never merge.
            const int x = w.x0 + (w.x0 > 150 ? -1 : 1) * w.dx * step;
            if (x < 0 || x + 8 > 300)
                continue;
            paddedFrame.object(x, w.y, 8, 16);
            packedFrame.object(x, w.y, 8, 16);
        }
        const auto a = padded.track(paddedFrame.frame());
        const auto b = packed.track(packedFrame.frame());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].id, b[i].id);
            EXPECT_DOUBLE_EQ(a[i].x, b[i].x);
            EXPECT_DOUBLE_EQ(a[i].y, b[i].y);
        }
        seen += a.size();
    }
    // Two detectors that found nothing would also agree, so a minimum number of sightings is
    // required.
    EXPECT_GT(seen, 50u);
    // Four ids for four walkers: each kept its id through all the steps.
    EXPECT_EQ(padded.nextId, 4u);
    EXPECT_EQ(packed.nextId, 4u);
}
