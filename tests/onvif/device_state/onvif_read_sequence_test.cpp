// The device read against a peer that accepts and never answers: the first
// receive time-out ends the read as unreachable, with no second request.
#include "onvif/device_state/onvif_read_sequence.h"

#include "onvif/core/onvif_transport.h"
#include "onvif/onvif_startup.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Counts finished lines: a last line without its newline is not included.
int line_count(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(DeviceReadSequence, ASilentCameraEndsTheReadAfterOneTimeOut)
{
    ASSERT_EQ(1, onvif_startup());
    vxtest::TempDir dir;
    const std::string log = dir.file("requests.jsonl");
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("hostile_http.py", {"--mode", "silent", "--log", log}));

    // The media choice could steer the read to different requests, so each one is tried; all must
    // stop at the first unanswered request.
    const struct {
        const char* name;
        MediaChoice media;
    } rows[] = {{"auto", MediaChoice::Auto}, {"media 1", MediaChoice::Media1}, {"media 2", MediaChoice::Media2}};
    // One peer and one log serve all rows, so the expected total grows 1, 2, 3 rather than
    // restarting.
    int expected_requests = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ONVIF_DEVICE device;
        memset(&device, 0, sizeof(device));
        onvif_initDevice(&device, "127.0.0.1", peer.port(), 0);
        onvif_SetAuthInfo(&device, "admin", "admin");
        // Kept short because every row waits for the time-out in full.
        onvif_SetReqTimeout(&device, 300);
        DeviceReadResult result = run_device_read(&device, row.media);
        EXPECT_FALSE(result.ok);
        // A silent peer must be told apart from one that answers and rejects the login, so
        // unreachable and refused are checked separately.
        EXPECT_TRUE(result.unreachable);
        EXPECT_FALSE(result.refused);
        EXPECT_EQ(result.error, "Receive timeout");
        expected_requests++;
        EXPECT_EQ(line_count(vxtest::read_file(log)), expected_requests) << "one request per read, then it ends";
        // The device is a local of the loop, so whatever the read attached to it is released
        // before the pass ends.
        release_device_read(&device);
    }
}

} // namespace
