// The model-free detector of the counting preview: pixels that differ clearly from a
// reference picture of the empty scene form regions; regions near the counting line
// or zone become objects that keep their id from frame to frame.
#pragma once

#include "analytics/counting_geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

struct AVFrame;

namespace VextoraAnalytics {

class ContrastDetector {
public:
    struct Track {
        uint64_t id = 0;
        double x = 0;
        double y = 0;
        bool missed = false;
    };

    static constexpr int kForegroundThreshold = 135;
    static constexpr int kSmallestRegion = 18;
    static constexpr int kMostObjects = 96;
    static constexpr double kReach = 0.22;
    static constexpr double kMatchRadiusSquared = 0.0256;

    // Stores an RGB24 frame as the reference and forgets the tracks.
    void captureReference(const AVFrame& rgbFrame);

    // The objects of an RGB24 frame of the reference size, in region order; an empty
    // list, with nothing changed, for a frame of another size.
    std::vector<PreviewDetection> track(const AVFrame& rgbFrame);

    // Set by the line form of the preview.
    Point lineStart;
    Point lineDelta;
    double lineLengthSquared = 0;
    // Set by the zone form of the preview.
    std::optional<CountingZone> zone;

    int32_t referenceWidth = 0;
    int32_t referenceHeight = 0;
    uint64_t nextId = 0;  // the last issued id
    std::vector<uint8_t> reference;  // RGB24, packed rows
    std::vector<bool> mask;
    std::vector<int32_t> queue;
    std::vector<Track> tracks;

private:
    bool nearCountingArea(double x, double y) const;
};

} // namespace VextoraAnalytics
