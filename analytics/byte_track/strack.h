// One track of the ByteTrack tracker: filter state, box, lifecycle, clothing and motion history.
#pragma once

#include "analytics/appearance.h"
#include "analytics/byte_track/kalman_filter.h"
#include "analytics/byte_track/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace byte_track {

enum class STrackState { New = 0, Tracked = 1, Lost = 2, Removed = 3 };

// One entry of the motion history: centre, size and the frame it was seen in.
struct MotionEntry {
    float x = 0.0F;
    float y = 0.0F;
    float width = 0.0F;
    float height = 0.0F;
    uint64_t frame = 0;
};

class STrack {
public:
    STrack(const Rect<float>& rect, float score);

    VextoraAnalytics::Appearance appearance;

    // Ring of the last five positions recorded from clean (valid, isolated) views.
    std::array<MotionEntry, 5> history {};
    size_t historyCount = 0;
    size_t historyNext = 0;

    const Rect<float>& getRect() const { return rect_; }
    STrackState getSTrackState() const { return state_; }
    bool isActivated() const { return activated_; }
    float getScore() const { return score_; }
    uint64_t getTrackId() const { return trackId_; }
    uint64_t getFrameId() const { return frameId_; }
    uint64_t getStartFrameId() const { return startFrameId_; }
    uint64_t getTrackletLength() const { return trackletLength_; }

    void activate(uint64_t frameId, uint64_t trackId);
    // trackId < 0 keeps the current id.
    void reActivate(const STrack& detection, uint64_t frameId, int64_t trackId = -1);
    void update(const STrack& detection, uint64_t frameId);
    void predict();
    void updateRect();
    void markAsLost() { state_ = STrackState::Lost; }
    void markAsRemoved() { state_ = STrackState::Removed; }

    const KalmanFilter::StateMean& mean() const { return mean_; }

private:
    void absorb(const STrack& detection, uint64_t frameId);
    void recordMotion(const STrack& detection, uint64_t frameId);

    KalmanFilter filter_;
    KalmanFilter::StateMean mean_;
    KalmanFilter::StateCov covariance_;
    Rect<float> rect_;
    STrackState state_ = STrackState::New;
    bool activated_ = false;
    float score_ = 0.0F;
    uint64_t trackId_ = 0;
    uint64_t frameId_ = 0;
    uint64_t startFrameId_ = 0;
    uint64_t trackletLength_ = 0;
};

} // namespace byte_track
