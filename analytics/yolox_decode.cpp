/*
 * Turns a raw YOLOX head into object boxes in fractions of the picture. Rows are read grid by
 * grid, filtered by score and class, converted from grid offsets to corners, then sorted and
 * thinned by overlap. A malformed value met in a row voids the whole head with nullopt, whereas a
 * weak or unwanted row is just skipped; an empty vector thus means nothing found, not failure.
 */
#include "analytics/yolox_decode.h"

#include <algorithm>
#include <cmath>

namespace VextoraAnalytics {

namespace {

constexpr int kStrides[] = {8, 16, 32};

bool unitValue(float v)
{
    return std::isfinite(v) && v >= 0.f && v <= 1.f;
}

double clampUnit(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

int64_t yoloXAnchorCount(const YoloXOptions& options)
{
    if (!validYoloXOptions(options))
        return 0;
    int64_t anchors = 0;
    // A 640 by 640 input gives 80*80 + 40*40 + 20*20 = 8400 anchors; integer division drops a
    // partial cell at the edge.
    for (const int s : kStrides)
        anchors += int64_t{options.inputWidth / s} * (options.inputHeight / s);
    return anchors;
}

double boxOverlap(const ObjectDetection& a, const ObjectDetection& b)
{
    // Clamping at 0 keeps two separate boxes from yielding a positive area out of two negative
    // sides. Boxes spanning 0 to 0.4 and 0.2 to 0.6 across, both of height 1, share 0.2 of a union
    // of 0.6, so the result is 1/3.
    const double w = std::max(0.0, std::min(a.right, b.right) - std::max(a.left, b.left));
    const double h = std::max(0.0, std::min(a.bottom, b.bottom) - std::max(a.top, b.top));
    const double intersection = w * h;
    const double unionArea =
        (a.right - a.left) * (a.bottom - a.top) + (b.right - b.left) * (b.bottom - b.top) - intersection;
    return unionArea > 0 ? intersection / unionArea : 0.0;
}

std::optional<std::vector<ObjectDetection>> decodeYoloXOutput(const std::vector<float>& head,
                                                              const YoloXOptions& options, int imageWidth,
                                                              int imageHeight,
                                                              const std::vector<uint32_t>& classFilter)
{
    if (!validYoloXOptions(options) || imageWidth < 1 || imageWidth > options.inputWidth || imageHeight < 1 ||
        imageHeight > options.inputHeight)
        return std::nullopt;
    const size_t columns = static_cast<size_t>(options.classes) + 5;
    const auto anchors = static_cast<size_t>(yoloXAnchorCount(options));
    if (head.size() != anchors * columns)
        return std::nullopt;
    for (const uint32_t id : classFilter)
        if (id >= static_cast<uint32_t>(options.classes))
            return std::nullopt;

    // Candidates stay small records until the survivors are known: a head of random
    // or busy pictures passes thousands of anchors, and each detection carries its
    // appearance bins.
    struct Candidate {
        double left, top, right, bottom;
        float score;
        uint32_t classId;
    };
    std::vector<Candidate> boxes;
    size_t row = 0;
    for (const int s : kStrides) {
        const int gridW = options.inputWidth / s;
        const int gridH = options.inputHeight / s;
        for (int gy = 0; gy < gridH; ++gy) {
            // row advances in the loop header, so a continue still moves on to the next anchor's
            // floats.
            for (int gx = 0; gx < gridW; ++gx, ++row) {
                const float* r = head.data() + row * columns;
                const float objectness = r[4];
                if (!unitValue(objectness))
                    return std::nullopt;
                // Class values are at most 1, so the score cannot exceed objectness and nothing is
                // lost by skipping here.
                if (objectness < options.scoreFloor)
                    continue;
                float best = 0.f;
                uint32_t bestClass = 0;
                for (int c = 0; c < options.classes; ++c) {
                    const float p = r[5 + c];
                    if (!unitValue(p))
                        return std::nullopt;
                    const float score = objectness * p;
                    if (score > best) {
                        best = score;
                        bestClass = static_cast<uint32_t>(c);
                    }
                }
                if (best < options.scoreFloor)
                    continue;
                // The filter looks at the best class only; a wanted class in second place does not
                // rescue the row.
                if (!classFilter.empty() &&
                    std::find(classFilter.begin(), classFilter.end(), bestClass) == classFilter.end())
                    continue;
                const float tx = r[0], ty = r[1], tw = r[2], th = r[3];
                if (!std::isfinite(tx) || !std::isfinite(ty) || !std::isfinite(tw) || !std::isfinite(th) ||
                    std::fabs(tw) > 12.f || std::fabs(th) > 12.f)
                    return std::nullopt;
                // At stride 8, gx 10, tx 0.5 and tw 0 give cx 84 and halfW 4, so 80 to 88 pixels;
                // in a picture 640 wide that is 0.125 to 0.1375.
                const double cx = (gx + double(tx)) * s;
                const double cy = (gy + double(ty)) * s;
                const double halfW = std::exp(double(tw)) * s * 0.5;
                const double halfH = std::exp(double(th)) * s * 0.5;
                Candidate d;
                d.left = clampUnit((cx - halfW) / imageWidth);
                d.right = clampUnit((cx + halfW) / imageWidth);
                d.top = clampUnit((cy - halfH) / imageHeight);
                d.bottom = clampUnit((cy + halfH) / imageHeight);
                // A box wholly beyond the picture has both edges clamped to the same value and is
                // dropped here.
                if (!(d.right > d.left) || !(d.bottom > d.top))
                    continue;
                d.classId = bestClass;
                d.score = best;
                boxes.push_back(d);
            }
        }
    }

    // Best first, so the cut below drops the weakest; stable, so equal scores keep the head's row
    // order.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (boxes.size() > kYoloXMaxCandidates)
        boxes.resize(kYoloXMaxCandidates);

    std::vector<ObjectDetection> kept;
    for (const Candidate& c : boxes) {
        if (kept.size() >= kYoloXMaxBoxes)
            break;
        ObjectDetection box;
        box.left = c.left;
        box.top = c.top;
        box.right = c.right;
        box.bottom = c.bottom;
        box.classId = c.classId;
        box.score = c.score;
        // Only a box of the same class with an equal or higher score can suppress this one, and an
        // overlap of exactly nmsOverlap does not.
        const bool suppressed = std::any_of(kept.begin(), kept.end(), [&](const ObjectDetection& k) {
            return k.classId == box.classId && boxOverlap(k, box) > options.nmsOverlap;
        });
        if (!suppressed)
            kept.push_back(box);
    }
    return kept;
}

} // namespace VextoraAnalytics
