// Track lifecycle: activation, update and re-activation through the filter, and the motion
// history that lets a lost, steadily moving track be found again where it should be.
#include "analytics/byte_track/strack.h"

#include <algorithm>

namespace byte_track {

namespace {
// A history entry older than this restarts the history instead of joining it.
constexpr uint64_t kHistoryRestartFrames = 10;
// A height jump beyond these ratios is a different object or a bad box: not recorded.
constexpr float kMinHeightRatio = 0.65F;
constexpr float kMaxHeightRatio = 1.55F;
} // namespace

STrack::STrack(const Rect<float>& rect, float score)
    : filter_(1.0F / 20, 1.0F / 160), rect_(rect), score_(score)
{
    mean_.setZero();
    covariance_.setZero();
}

void STrack::activate(uint64_t frameId, uint64_t trackId)
{
    filter_.initiate(mean_, covariance_, rect_.getXyah());
    updateRect();
    state_ = STrackState::Tracked;
    activated_ = frameId == 1;
    trackId_ = trackId;
    // A descriptor measured in a crowd may hold someone else's colours.
    if (!appearance.isolated)
        appearance.valid = false;
    frameId_ = frameId;
    startFrameId_ = frameId;
    trackletLength_ = 0;
}

void STrack::absorb(const STrack& detection, uint64_t frameId)
{
    filter_.update(mean_, covariance_, detection.getRect().getXyah());
    updateRect();
    state_ = STrackState::Tracked;
    activated_ = true;
    score_ = detection.getScore();
    appearance.learn(detection.appearance, detection.getScore());
    recordMotion(detection, frameId);
    frameId_ = frameId;
}

void STrack::update(const STrack& detection, uint64_t frameId)
{
    absorb(detection, frameId);
    ++trackletLength_;
}

void STrack::reActivate(const STrack& detection, uint64_t frameId, int64_t trackId)
{
    absorb(detection, frameId);
    if (trackId >= 0)
        trackId_ = static_cast<uint64_t>(trackId);
    trackletLength_ = 0;
}

void STrack::recordMotion(const STrack& detection, uint64_t frameId)
{
    if (!detection.appearance.valid || !detection.appearance.isolated)
        return;
    const Rect<float>& box = detection.getRect();
    if (historyCount > 0) {
        const MotionEntry& newest = history[(historyNext + 4) % 5];
        if (newest.frame >= frameId)
            return;
        if (frameId - newest.frame < kHistoryRestartFrames) {
            if (box.height() < kMinHeightRatio * newest.height || box.height() > kMaxHeightRatio * newest.height)
                return;
        } else {
            historyCount = 0;
            historyNext = 0;
        }
    }
    history[historyNext] = MotionEntry {box.x() + box.width() / 2, box.y() + box.height() / 2, box.width(),
                                        box.height(), frameId};
    historyCount = std::min<size_t>(historyCount + 1, 5);
    historyNext = (historyNext + 1) % 5;
}

void STrack::predict()
{
    if (state_ != STrackState::Tracked)
        mean_[7] = 0;
    filter_.predict(mean_, covariance_);
}

void STrack::updateRect()
{
    rect_.height() = mean_[3];
    rect_.width() = mean_[2] * mean_[3];
    rect_.x() = mean_[0] - rect_.width() / 2;
    rect_.y() = mean_[1] - rect_.height() / 2;
}

} // namespace byte_track
