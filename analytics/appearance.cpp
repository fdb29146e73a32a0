// Histogram intersection and slow learning of the clothing descriptor.
#include "analytics/appearance.h"

#include <algorithm>

namespace VextoraAnalytics {

namespace {
constexpr float kLearnRate = 0.12F;
constexpr float kLearnMinScore = 0.6F;
} // namespace

float Appearance::distance(const Appearance& other) const
{
    float shared = 0.0F;
    for (size_t k = 0; k < bins.size(); ++k)
        shared += std::min(bins[k], other.bins[k]);
    return std::clamp(1.0F - shared, 0.0F, 1.0F);
}

void Appearance::learn(const Appearance& observed, float score)
{
    // Only a clean view (nobody overlapping, confident box) may teach the track.
    if (!observed.valid || !observed.isolated || !(score >= kLearnMinScore))
        return;
    if (!valid) {
        *this = observed;
        return;
    }
    for (size_t k = 0; k < bins.size(); ++k)
        bins[k] += kLearnRate * (observed.bins[k] - bins[k]);
}

} // namespace VextoraAnalytics
