/*
 * Finds objects by comparing a frame with a stored reference picture and carries their ids from
 * one frame to the next. A reference must be captured first, and frames must have its size. Each
 * call marks differing pixels in a mask, flood-fills them into regions, keeps those of fitting
 * size near the line or zone, and pairs them with the tracks of the previous call. The mask and
 * queue are members only to reuse their memory; the tracks and the last issued id are what
 * persists between calls.
 */
#include "analytics/contrast_detector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/frame.h>
}

namespace VextoraAnalytics {

namespace {

struct Region {
    double x = 0;
    double y = 0;
    DetectionBounds bounds;
};

struct Candidate {
    double distanceSquared = 0;
    size_t blob = 0;
    size_t track = 0;
};

bool usableFrame(const AVFrame& frame)
{
    // Pixel indexes are 32-bit: a picture must stay well below 2^31 bytes.
    return frame.width > 0 && frame.height > 0 && frame.data[0] &&
           int64_t{frame.width} * frame.height * 3 <= std::numeric_limits<int32_t>::max() &&
           frame.linesize[0] >= frame.width * 3;
}

} // namespace

// An unusable frame keeps the old reference and tracks. nextId is not reset with the tracks, so
// ids issued before a new reference are not handed out again.
void ContrastDetector::captureReference(const AVFrame& rgbFrame)
{
    if (!usableFrame(rgbFrame))
        return;
    const size_t rowBytes = static_cast<size_t>(rgbFrame.width) * 3;
    reference.resize(rowBytes * static_cast<size_t>(rgbFrame.height));
    for (int row = 0; row < rgbFrame.height; ++row)
        std::memcpy(reference.data() + rowBytes * row, rgbFrame.data[0] + static_cast<ptrdiff_t>(rgbFrame.linesize[0]) * row,
                    rowBytes);
    referenceWidth = rgbFrame.width;
    referenceHeight = rgbFrame.height;
    tracks.clear();
}

// A zone takes precedence over a line. The zone is widened by kReach on every side; for the line,
// the distance to the nearest point of the segment counts. With neither set, no region passes.
bool ContrastDetector::nearCountingArea(double x, double y) const
{
    if (zone) {
        return zone->left - kReach <= x && x <= zone->right + kReach && zone->top - kReach <= y &&
               y <= zone->bottom + kReach;
    }
    if (!(lineLengthSquared > 0))
        return false;
    // u is the position of the projected point along the segment, 0 at its start and 1 at its end;
    // clamping makes points beyond an end measure to that end.
    double u = ((x - lineStart.x) * lineDelta.x + (y - lineStart.y) * lineDelta.y) / lineLengthSquared;
    u = std::clamp(u, 0.0, 1.0);
    const double dx = x - (lineStart.x + u * lineDelta.x);
    const double dy = y - (lineStart.y + u * lineDelta.y);
    return dx * dx + dy * dy <= kReach * kReach;
}

std::vector<PreviewDetection> ContrastDetector::track(const AVFrame& rgbFrame)
{
    if (referenceWidth == 0 || rgbFrame.width != referenceWidth || rgbFrame.height != referenceHeight ||
        !usableFrame(rgbFrame))
        return {};
    const int w = referenceWidth;
    const int h = referenceHeight;
    const int pixels = w * h;

    // Rows are read through the frame's line size: the scaler aligns its lines, so
    // a row of 900 bytes may sit in a line of 928.
    mask.assign(static_cast<size_t>(pixels), false);
    for (int row = 0; row < h; ++row) {
        const uint8_t* line = rgbFrame.data[0] + static_cast<ptrdiff_t>(rgbFrame.linesize[0]) * row;
        const uint8_t* ref = reference.data() + static_cast<size_t>(row) * w * 3;
        for (int col = 0; col < w; ++col) {
            const uint8_t* p = line + col * 3;
            const uint8_t* q = ref + col * 3;
            const int difference = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            // The three channel differences are summed, so 45 in each channel reaches the
            // threshold of 135 just as 135 in a single one does.
            mask[static_cast<size_t>(row) * w + col] = difference >= kForegroundThreshold;
        }
    }

    const int largest = pixels / 5;
    std::vector<Region> regions;
    queue.reserve(static_cast<size_t>(pixels));
    for (int i = 0; i < pixels; ++i) {
        // Only accepted regions count towards the limit. The scan runs from the top row down, so
        // in a crowded picture the regions met last are dropped.
        if (static_cast<int>(regions.size()) >= kMostObjects)
            break;
        if (!mask[i])
            continue;
        mask[i] = false;
        queue.clear();
        queue.push_back(i);
        int64_t sumX = 0;
        int64_t sumY = 0;
        int minX = w, minY = h, maxX = -1, maxY = -1;
        // The queue grows while it is walked, and its final content is the whole region. Pixels
        // are cleared from the mask as they are queued, so each enters once.
        for (size_t head = 0; head < queue.size(); ++head) {
            const int index = queue[head];
            const int c = index % w;
            const int r = index / w;
            sumX += c;
            sumY += r;
            minX = std::min(minX, c);
            maxX = std::max(maxX, c);
            minY = std::min(minY, r);
            maxY = std::max(maxY, r);
            auto visit = [this](int neighbour) {
                if (mask[neighbour]) {
                    mask[neighbour] = false;
                    queue.push_back(neighbour);
                }
            };
            // The column checks keep a region from running over the picture's side: index - 1 at
            // column 0 would be the last pixel of the row above.
            if (c > 0)
                visit(index - 1);
            if (c + 1 < w)
                visit(index + 1);
            if (r > 0)
                visit(index - w);
            if (r + 1 < h)
                visit(index + w);
        }
        const int n = static_cast<int>(queue.size());
        // A region outside the limits has already been cleared from the mask by the fill, so the
        // scan does not meet it again.
        if (n < kSmallestRegion || n > largest)
            continue;
        Region region;
        // The half pixel moves the mean from pixel corners to pixel centres: a region in column 0
        // alone of a picture 100 wide gets x = 0.005. The bounds add 1 to the maxima so that they
        // include the last pixel.
        region.x = (static_cast<double>(sumX) / n + 0.5) / w;
        region.y = (static_cast<double>(sumY) / n + 0.5) / h;
        region.bounds = {static_cast<double>(minX) / w, static_cast<double>(minY) / h,
                         static_cast<double>(maxX + 1) / w, static_cast<double>(maxY + 1) / h};
        if (!nearCountingArea(region.x, region.y))
            continue;
        regions.push_back(region);
    }

    std::vector<Candidate> candidates;
    for (size_t b = 0; b < regions.size(); ++b) {
        for (size_t t = 0; t < tracks.size(); ++t) {
            const double dx = regions[b].x - tracks[t].x;
            const double dy = regions[b].y - tracks[t].y;
            const double d2 = dx * dx + dy * dy;
            // The radius is 0.16 of the picture, since 0.16 squared is 0.0256.
            if (d2 < kMatchRadiusSquared)
                candidates.push_back({d2, b, t});
        }
    }
    // Pairs are taken nearest first, whatever the region order. If region 0 is 0.05 from track A
    // and 0.06 from B, while region 1 is 0.02 from A, region 1 takes A and region 0 gets B. Equal
    // distances keep the lower region, then the lower track.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distanceSquared < b.distanceSquared; });
    std::vector<int64_t> assigned(regions.size(), -1);
    std::vector<bool> used(tracks.size(), false);
    for (const Candidate& candidate : candidates) {
        if (assigned[candidate.blob] < 0 && !used[candidate.track]) {
            assigned[candidate.blob] = static_cast<int64_t>(candidate.track);
            used[candidate.track] = true;
        }
    }

    std::vector<PreviewDetection> detections;
    std::vector<Track> next;
    detections.reserve(regions.size());
    for (size_t b = 0; b < regions.size(); ++b) {
        const uint64_t id = assigned[b] >= 0 ? tracks[static_cast<size_t>(assigned[b])].id : ++nextId;
        detections.push_back({id, regions[b].x, regions[b].y, regions[b].bounds});
        next.push_back({id, regions[b].x, regions[b].y, false});
    }
    for (size_t t = 0; t < tracks.size(); ++t) {
        // An unmatched track waits one frame at its last position without being reported; if it is
        // unmatched again, it is dropped.
        if (!used[t] && !tracks[t].missed) {
            Track carried = tracks[t];
            carried.missed = true;
            next.push_back(carried);
        }
    }
    tracks = std::move(next);
    return detections;
}

} // namespace VextoraAnalytics
