// Recency of a remote tile's decoded video on the steady clock.
#include "app/remote_video_recency.h"

namespace LiveDiagnostics {

bool remoteVideoRecent(int64_t lastFrameMs, int64_t nowMs, int64_t windowMs)
{
    return lastFrameMs > 0 && nowMs - lastFrameMs < windowMs;
}

} // namespace LiveDiagnostics
