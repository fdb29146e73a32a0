// ByteTrack for one object class: two-stage association of high- and low-score detections,
// gated and blended by the clothing descriptor, with motion re-association of lost tracks.
#pragma once

#include "analytics/appearance.h"
#include "analytics/byte_track/rect.h"
#include "analytics/byte_track/strack.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace byte_track {

// One detection handed to the tracker, in tracker pixels.
struct Object {
    Rect<float> rect;
    int label = 0;
    float prob = 0.0F;
    VextoraAnalytics::Appearance appearance;

    Object(const Rect<float>& rect_, int label_, float prob_) : rect(rect_), label(label_), prob(prob_) {}
};

// The solver's n x n matrix: rows + columns may not exceed this.
constexpr size_t kAssignmentCapacity = 1024;

class BYTETracker {
public:
    using STrackPtr = std::shared_ptr<STrack>;

    BYTETracker(const int& frameRate, const int& trackBuffer, const float& trackThresh, const float& highThresh,
                const float& matchThresh);

    // Returns the activated tracks of the tracked list after this frame.
    std::vector<STrackPtr> update(const std::vector<Object>& objects);

    std::vector<std::vector<float>> calcIouDistance(const std::vector<STrackPtr>& a, const std::vector<STrackPtr>& b,
                                                    bool useAppearance, bool gateLowScore) const;
    static std::vector<std::vector<float>> calcIous(const std::vector<Rect<float>>& a,
                                                    const std::vector<Rect<float>>& b);
    static void linearAssignment(const std::vector<std::vector<float>>& cost, size_t rows, size_t cols, float thresh,
                                 std::vector<std::pair<int, int>>& matches, std::vector<int>& unmatchedRows,
                                 std::vector<int>& unmatchedCols);
    // Solves cost (rows x cols); rowSol/colSol get the partner or -1. Throws on capacity
    // overflow (std::length_error) and on solver faults (std::runtime_error).
    static double execLapjv(const std::vector<std::vector<float>>& cost, std::vector<int>& rowSol,
                            std::vector<int>& colSol, bool extendCost = false,
                            float costLimit = std::numeric_limits<float>::max(), bool returnCost = true);

    static std::vector<STrackPtr> jointStracks(const std::vector<STrackPtr>& a, const std::vector<STrackPtr>& b);
    static std::vector<STrackPtr> subStracks(const std::vector<STrackPtr>& a, const std::vector<STrackPtr>& b);
    void removeDuplicateStracks(const std::vector<STrackPtr>& a, const std::vector<STrackPtr>& b,
                                std::vector<STrackPtr>& aKept, std::vector<STrackPtr>& bKept) const;

    uint64_t maxTimeLost() const { return maxTimeLost_; }
    uint64_t frameId() const { return frameId_; }
    const std::vector<STrackPtr>& trackedStracks() const { return trackedStracks_; }
    const std::vector<STrackPtr>& lostStracks() const { return lostStracks_; }

private:
    float pairCost(float iouCost, const STrack& track, const STrack& detection, bool useAppearance,
                   bool gateLowScore) const;
    bool motionMatches(const STrack& track, const STrack& detection, float& cost) const;

    float trackThresh_;
    float highThresh_;
    float matchThresh_;
    uint64_t maxTimeLost_;
    uint64_t frameId_ = 0;
    uint64_t trackIdCount_ = 0;
    std::vector<STrackPtr> trackedStracks_;
    std::vector<STrackPtr> lostStracks_;
};

} // namespace byte_track
