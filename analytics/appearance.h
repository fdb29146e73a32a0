// Clothing colour descriptor of a person box, compared and learned by the tracker.
#pragma once

#include <array>

namespace VextoraAnalytics {

// 24 bins: 0-7 luminance, 8-15 hue of dark chromatic pixels, 16-23 hue of bright
// chromatic pixels. A measured descriptor sums to 1; a zeroed record means "not measured".
struct Appearance {
    std::array<float, 24> bins {};
    bool valid = false;    // the descriptor was measured
    bool isolated = false; // no other confident person box overlapped the box

    // 1 - histogram intersection, clamped to 0..1.
    float distance(const Appearance& other) const;
    // Moves toward a valid, isolated observation scored at least 0.6; an unmeasured
    // descriptor takes the observation whole.
    void learn(const Appearance& observed, float score);
};

} // namespace VextoraAnalytics
