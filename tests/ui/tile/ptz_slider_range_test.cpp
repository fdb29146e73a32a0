// Camera ranges onto sliders: scaling by 100 in double, magnitudes from 0, and
// unusable bounds keeping the slider as it was.
#include "ui/tile/ptz_slider_range.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Each row gives a float range and what the slider must hold afterwards. An applied range is
// scaled by 100 with the fraction cut off and puts the value at the middle: 0.005 to 0.999 becomes
// 0 to 99 with value 49. With magnitude set, -1 to 1 becomes 0 to 100.
TEST(PtzSliderRange, CameraRangesOntoSliders)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float min, max;
        bool magnitude;
        bool applied;
        int lo, hi, value;
    };
    const std::vector<Case> cases = {
        {"pan position -1..1", -1, 1, false, true, -100, 100, 0},
        {"relative pan -1..1 as a magnitude", -1, 1, true, true, 0, 100, 50},
        {"speed 0..1", 0, 1, true, true, 0, 100, 50},
        {"odd midpoint truncates toward zero", -1, 0.5f, false, true, -100, 50, -25},
        {"fraction truncated", 0.005f, 0.999f, false, true, 0, 99, 49},
        {"NaN bound", nan, 1, false, false, 0, 100, 10},
        {"infinite bound", 0, inf, false, false, 0, 100, 10},
        {"beyond a million", -1e30f, 1, false, false, 0, 100, 10},
        {"just inside a million", -10000, 10000, false, true, -1000000, 1000000, 0},
        {"inverted", 1, -1, false, false, 0, 100, 10},
    };
    for (const Case& c : cases) {
        QSlider s;
        s.setRange(0, 100);
        // 10 is not the midpoint of 0 to 100, so a refused range, which must leave 10, can be told
        // from an applied speed range, which ends at 50 with the same bounds.
        s.setValue(10);
        EXPECT_EQ(applyPtzRange(&s, onvif_FloatRange {c.min, c.max}, c.magnitude), c.applied) << c.name;
        EXPECT_EQ(s.minimum(), c.lo) << c.name;
        EXPECT_EQ(s.maximum(), c.hi) << c.name;
        EXPECT_EQ(s.value(), c.value) << c.name;
    }
}

// Labels show the slider value divided by 100, padded on the left to at least four characters.
// 12345 stands for 123.45 and is shortened to three digits, while -0.25 needs five characters and
// is not cut.
TEST(PtzSliderRange, ValueLabels)
{
    EXPECT_EQ(ptzValueText(50), " 0.5");
    EXPECT_EQ(ptzValueText(-25), "-0.25");
    EXPECT_EQ(ptzValueText(100), "   1");
    EXPECT_EQ(ptzValueText(12345), " 123");
}
