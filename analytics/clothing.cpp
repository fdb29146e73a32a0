/*
 * Turns the middle of each person box into a normalised histogram of brightness and hue. The box
 * fractions are cut to pixel limits, a sparse grid inside them is read, and each sample spreads a
 * fixed weight over brightness bins 0 to 7 and hue bins 8 to 23. A crowd check against the other
 * boxes of the same list marks whether the view is isolated. An unusable frame leaves every
 * detection as it was, including an earlier appearance.
 */
#include "analytics/clothing.h"

#include "analytics/yolox_decode.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>

namespace VextoraAnalytics {

namespace {

// The two weights add up to 1, so each sample contributes 1 and the finished bins sum to 1.
constexpr float kLuminanceWeight = 0.48f;
constexpr float kColourWeight = 0.52f;
constexpr float kCrowdScore = 0.25f;
constexpr double kCrowdOverlap = 0.18;

// The result may equal size because it also serves as an exclusive end; boxes reaching past the
// picture are cut here.
int column(double fraction, int size)
{
    return std::clamp(static_cast<int>(fraction * size), 0, size);
}

bool isolatedPerson(const std::vector<ObjectDetection>& detections, size_t index, uint32_t personClassId)
{
    for (size_t j = 0; j < detections.size(); ++j) {
        if (j == index)
            continue;
        const ObjectDetection& other = detections[j];
        if (other.classId == personClassId && other.score >= kCrowdScore &&
            boxOverlap(detections[index], other) >= kCrowdOverlap)
            return false;
    }
    return true;
}

} // namespace

void measureClothing(const AVFrame& rgbFrame, std::vector<ObjectDetection>& detections, uint32_t personClassId)
{
    if (rgbFrame.format != AV_PIX_FMT_RGB24 || !rgbFrame.data[0] || rgbFrame.width <= 0 || rgbFrame.height <= 0 ||
        rgbFrame.linesize[0] < rgbFrame.width * 3)
        return;
    const int W = rgbFrame.width;
    const int H = rgbFrame.height;
    for (size_t index = 0; index < detections.size(); ++index) {
        ObjectDetection& d = detections[index];
        if (d.classId != personClassId)
            continue;
        d.appearance = Appearance{};
        const double w = d.right - d.left;
        const double h = d.bottom - d.top;
        const int x0 = column(d.left + 0.3 * w, W);
        const int x1 = column(d.right - 0.3 * w, W);
        const int y0 = column(d.top + 0.27 * h, H);
        const int y1 = column(d.top + 0.59 * h, H);
        const int torsoWidth = x1 - x0;
        const int torsoHeight = y1 - y0;
        if (torsoWidth < 6 || torsoHeight < 8)
            continue;
        Appearance a;
        a.isolated = isolatedPerson(detections, index, personClassId);
        // A torso 40 wide is read at every second column, 20 per row; below 36 every column is
        // read.
        const int stepX = std::max(1, torsoWidth / 18);
        const int stepY = std::max(1, torsoHeight / 20);
        int samples = 0;
        for (int y = y0; y < y1; y += stepY) {
            // Rows through the line size: the fitted picture's rows are padded.
            const uint8_t* line = rgbFrame.data[0] + ptrdiff_t(y) * rgbFrame.linesize[0];
            for (int x = x0; x < x1; x += stepX) {
                const int R = line[x * 3], G = line[x * 3 + 1], B = line[x * 3 + 2];
                const int Y = (54 * R + 183 * G + 19 * B) >> 8;
                // The factor is 7 / 255, so a sample is shared by two neighbouring bins: Y = 100
                // gives p = 2.745, putting 0.255 of the weight in bin 2 and 0.745 in bin 3.
                const float p = static_cast<float>(Y) * 0.02745098f;
                const int i = std::min(static_cast<int>(p), 7);
                const float f = p - static_cast<float>(static_cast<int>(p));
                const int next = std::min(i + 1, 7);
                a.bins[size_t(i)] += kLuminanceWeight * (1.f - f);
                a.bins[size_t(next)] += kLuminanceWeight * f;
                const int high = std::max({R, G, B});
                const int low = std::min({R, G, B});
                const int c = high - low;
                // Dark or nearly grey pixels have no dependable hue, so their colour share goes to
                // the brightness bins as well.
                if (high < 48 || c < 18 || 5 * c < high) {
                    a.bins[size_t(i)] += kColourWeight * (1.f - f);
                    a.bins[size_t(next)] += kColourWeight * f;
                } else {
                    float hue;
                    if (high == R)
                        hue = float(G - B) / float(c);
                    else if (high == G)
                        hue = float(B - R) / float(c) + 2.f;
                    else
                        hue = float(R - G) / float(c) + 4.f;
                    if (hue < 0.f)
                        hue += 6.f;
                    // Hue lies between 0 and 6 and is stretched onto 8 bins: pure blue, 4, lands
                    // in bin 5. The mask wraps a value rounded up to 8 back to 0.
                    const int hueBin = static_cast<int>(hue * 1.3333334f) & 7;
                    a.bins[size_t((Y < 110 ? 8 : 16) + hueBin)] += kColourWeight;
                }
                ++samples;
            }
        }
        for (float& bin : a.bins)
            bin /= static_cast<float>(samples);
        a.valid = true;
        d.appearance = a;
    }
}

} // namespace VextoraAnalytics
