// The recency rule of a remote tile's video on an injected steady clock: a frame
// decoded 9.9 s ago is recent, one decoded 10 s ago or earlier is not.
#include "app/remote_video_recency.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(RemoteVideoRecency, TenSecondWindowOnTheSteadyClock)
{
    // A steady clock far from 0, as the player's is after a long uptime.
    const int64_t now = 7'200'000;
    const struct {
        const char* what;
        int64_t lastFrameMs;
        bool recent;
    } rows[] = {
        {"no frame yet", 0, false},
        {"a frame just decoded", now, true},
        {"9.9 s ago", now - 9900, true},
        {"9.999 s ago", now - 9999, true},
        {"10 s ago", now - 10000, false},
        {"10.1 s ago", now - 10100, false},
        {"a negative time", -5, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(LiveDiagnostics::remoteVideoRecent(r.lastFrameMs, now), r.recent) << r.what;
    EXPECT_EQ(LiveDiagnostics::kRecentRemoteVideoMs, 10000);
    EXPECT_TRUE(LiveDiagnostics::remoteVideoRecent(now - 10000, now, 10001)) << "a longer window";
}

} // namespace
