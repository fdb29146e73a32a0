// Whether a remote (P2P) tile's video is recent: the stream-details window shows
// "Live" for such video and "Waiting for P2P video" otherwise.
#pragma once

#include <cstdint>

namespace LiveDiagnostics {

// How long a decoded remote frame keeps the video recent.
constexpr int64_t kRecentRemoteVideoMs = 10000;

// True when a frame was decoded (lastFrameMs > 0) less than windowMs before nowMs;
// both on the player's steady clock in milliseconds.
bool remoteVideoRecent(int64_t lastFrameMs, int64_t nowMs, int64_t windowMs = kRecentRemoteVideoMs);

} // namespace LiveDiagnostics
