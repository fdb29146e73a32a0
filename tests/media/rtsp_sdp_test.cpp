// SDP look-ups over DESCRIBE answers: media sections with H.264, H.265, MJPEG,
// AAC, PCMA and Opus, ONVIF back-channel and metadata sections, multicast
// sessions and secure profiles.
#include "media/rtsp/rtsp_sdp.h"

#include "tests/base/kit_log_capture.h"
#include "tests/media/rtsp_fixture_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Wraps the SDP in a 200 answer and parses it into a heap message whose sdp_ctx the look-ups then
// walk. The parser must report every byte as consumed, header and body alike. This uses EXPECT
// because gtest's ASSERT macros can't be used in a function that returns a value, so after a
// mismatch the caller still gets the message. The text buffer is gone on return, so the tests use
// only the message.
std::unique_ptr<RtspStreamMessage> describe_answer(const char* sdp)
{
    std::string text =
        vxtest::rtsp_response("RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\n", sdp);
    auto m = std::make_unique<RtspStreamMessage>();
    EXPECT_EQ(m->parse(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    return m;
}

// One look-up and its expected results. A null attr leaves the section unfiltered, and the size of
// types doubles as the expected payload count. A null control or first_line skips that check, as
// the rows with ok 0 do.
struct CapCase {
    const char* name;
    const char* sdp;
    const char* media;
    const char* attr;
    int ok;
    std::vector<int> types;
    int port;
    // Expected profile class: 0 for the AVP forms, 1 for SAVP, 2 for SAVPF.
    int savp;
    const char* control;
    const char* first_line; // first line after the "m" line
};

TEST(RtspSdp, MediaSectionsTable)
{
    // "AUDIO" in capitals must still find the "m=audio" section. The two ONVIF audio rows differ
    // only in attr: recvonly selects the section with payload {0}, sendonly the one with {0, 8,
    // 97}.
    const CapCase cases[] = {
        {"H.264 video", vxtest::SDP_H264_AAC, "video", nullptr, 1, {96}, 0, 0, "trackID=1", "b=AS:5000"},
        {"AAC audio", vxtest::SDP_H264_AAC, "AUDIO", nullptr, 1, {97}, 0, 0, "trackID=2",
         "a=rtpmap:97 MPEG4-GENERIC/16000/1"},
        {"no metadata", vxtest::SDP_H264_AAC, "application", nullptr, 0, {}, 0, 0, nullptr, nullptr},
        {"H.265 over TCP profile", vxtest::SDP_H265_PCMA, "video", nullptr, 1, {98}, 0, 0,
         "rtsp://192.0.2.11/stream1/track1", "a=rtpmap:98 H265/90000"},
        {"PCMA audio", vxtest::SDP_H265_PCMA, "audio", nullptr, 1, {8}, 0, 0, "rtsp://192.0.2.11/stream1/track2",
         "a=rtpmap:8 PCMA/8000"},
        {"MJPEG video", vxtest::SDP_MJPEG_OPUS, "video", nullptr, 1, {26}, 0, 0, "track1", "a=x-dimensions:1280,720"},
        {"Opus audio", vxtest::SDP_MJPEG_OPUS, "audio", nullptr, 1, {111}, 0, 0, "track2",
         "a=rtpmap:111 opus/48000/2"},
        {"ONVIF audio from the camera", vxtest::SDP_ONVIF_BACKCHANNEL, "audio", "recvonly", 1, {0}, 0, 0, "audio",
         "a=rtpmap:0 PCMU/8000"},
        {"ONVIF back-channel", vxtest::SDP_ONVIF_BACKCHANNEL, "audio", "sendonly", 1, {0, 8, 97}, 0, 0,
         "backchannel", "a=rtpmap:0 PCMU/8000"},
        {"ONVIF metadata", vxtest::SDP_ONVIF_BACKCHANNEL, "application", nullptr, 1, {107}, 0, 0, "metadata",
         "a=rtpmap:107 vnd.onvif.metadata/90000"},
        {"no sendonly video", vxtest::SDP_ONVIF_BACKCHANNEL, "video", "sendonly", 0, {}, 0, 0, nullptr, nullptr},
        {"multicast video", vxtest::SDP_MULTICAST, "video", nullptr, 1, {96}, 40100, 0, "trackID=1",
         "c=IN IP4 239.1.2.3/64"},
        {"multicast audio", vxtest::SDP_MULTICAST, "audio", nullptr, 1, {8}, 40102, 0, "trackID=2",
         "c=IN IP4 239.1.2.4/64"},
        {"SAVP video", vxtest::SDP_SRTP, "video", nullptr, 1, {96}, 0, 1, "trackID=1", "a=rtpmap:96 H264/90000"},
        {"SAVPF over TCP audio", vxtest::SDP_SRTP, "audio", nullptr, 1, {0}, 0, 2, "trackID=2", "a=control:trackID=2"},
    };
    for (const CapCase& c : cases) {
        auto m = describe_answer(c.sdp);
        // The outputs start at values no row expects, which shows what the look-up writes. When no
        // section matches, count must become 0, savp must become 0 and port must keep its 1234.
        int count = -1;
        uint8_t types[RTSP_CAP_NUM] = {};
        uint16_t port = 1234;
        int savp = -1;
        EXPECT_EQ(rtsp_get_remote_cap(&m->msg, c.media, &count, types, &port, c.attr, &savp), c.ok) << c.name;
        EXPECT_EQ(count, static_cast<int>(c.types.size())) << c.name;
        // The second bound keeps a row with too many types from reading past the array.
        for (size_t i = 0; i < c.types.size() && i < RTSP_CAP_NUM; i++) {
            EXPECT_EQ(types[i], c.types[i]) << c.name;
        }
        EXPECT_EQ(port, c.ok ? c.port : 1234) << c.name;
        EXPECT_EQ(savp, c.ok ? c.savp : 0) << c.name;

        char control[128] = "";
        EXPECT_EQ(rtsp_find_sdp_control(&m->msg, control, c.media, sizeof(control), c.attr), c.ok) << c.name;
        if (c.control != nullptr) {
            EXPECT_STREQ(control, c.control) << c.name;
        }

        // Zero-filled so that a slot the call leaves alone reads as an empty string.
        char slots[RTSP_CAP_NUM][RTSP_CAP_DESC_LEN] = {};
        EXPECT_EQ(rtsp_get_remote_cap_desc(&m->msg, c.media, slots, c.attr), c.ok) << c.name;
        if (c.first_line != nullptr) {
            EXPECT_STREQ(slots[0], c.first_line) << c.name;
        }
    }
}

TEST(RtspSdp, SectionLinesStopAtTheNextMediaAndAtEight)
{
    // The video section has three lines, so slot 2 holds its last one. Slot 3 must stay empty
    // rather than take lines from the section that follows.
    auto m = describe_answer(vxtest::SDP_ONVIF_BACKCHANNEL);
    char slots[RTSP_CAP_NUM][RTSP_CAP_DESC_LEN] = {};
    ASSERT_EQ(rtsp_get_remote_cap_desc(&m->msg, "video", slots, nullptr), 1);
    EXPECT_STREQ(slots[2], "a=recvonly");
    EXPECT_STREQ(slots[3], "");

    // Ten payload types and twelve long lines both exceed the RTSP_CAP_NUM entries an output array
    // holds, so the surplus must be dropped without writing past the end.
    std::string many = "v=0\r\ns=x\r\nt=0 0\r\nm=video 0 RTP/AVP 96 97 98 99 100 101 102 103 104 105\r\n";
    for (int i = 0; i < 12; i++)
        many += "a=x-line" + std::to_string(i) + ":" + std::string(600, 'z') + "\r\n";
    std::string text =
        vxtest::rtsp_response("RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\n", many);
    RtspStreamMessage big;
    ASSERT_GT(big.parse(text.data(), static_cast<int>(text.size())), 0);
    char big_slots[RTSP_CAP_NUM][RTSP_CAP_DESC_LEN] = {};
    ASSERT_EQ(rtsp_get_remote_cap_desc(&big.msg, "video", big_slots, nullptr), 1);
    // Lines count from 0, so the eighth slot holds x-line7. That line is 610 characters long
    // ("a=x-line7:" plus 600 z) and must be cut to fit, leaving room for the terminating zero.
    EXPECT_EQ(std::string(big_slots[7]).substr(0, 10), "a=x-line7:");
    EXPECT_EQ(strlen(big_slots[7]), static_cast<size_t>(RTSP_CAP_DESC_LEN - 1));
    int count = 0;
    uint8_t types[RTSP_CAP_NUM];
    // Port, attribute and savp may all be null when the caller doesn't need them.
    ASSERT_EQ(rtsp_get_remote_cap(&big.msg, "video", &count, types, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(count, RTSP_CAP_NUM);
    // The first types are kept in order: 96 + 7 = 103 at index 7, while 104 and 105 are dropped.
    EXPECT_EQ(types[7], 103);
}

TEST(RtspSdp, TransportProfiles)
{
    // Refusals come in two kinds with different log texts: a transport that doesn't begin with
    // "RTP/", and an "RTP/" one with an unknown profile.
    const struct {
        const char* transport;
        int ok;
        int savp;
        const char* log;
    } cases[] = {
        {"RTP/AVP", 1, 0, nullptr},       {"RTP/AVPF", 1, 0, nullptr},    {"RTP/AVP/TCP", 1, 0, nullptr},
        {"RTP/AVP/UDP", 1, 0, nullptr},   {"RTP/SAVP", 1, 1, nullptr},    {"RTP/SAVPF", 1, 2, nullptr},
        {"TCP/RTP/AVP", 0, 0, "unsupport type TCP/RTP/AVP"},
        {"RTP/XYZ", 0, 0, "Unsupported SDP media profile"},
        {"udp", 0, 0, "unsupport type udp"},
    };
    for (const auto& c : cases) {
        std::string sdp = std::string("v=0\r\nm=video 0 ") + c.transport + " 96\r\na=control:t\r\n";
        auto m = describe_answer(sdp.c_str());
        // Created after the parse and anew for each case, so only this look-up's messages can
        // satisfy the check below.
        vxtest::KitLogCapture log(LL_ERROR);
        int count = 0;
        // Starting from -1 proves that savp is written as 0 even when the transport is refused.
        int savp = -1;
        uint8_t types[RTSP_CAP_NUM];
        EXPECT_EQ(rtsp_get_remote_cap(&m->msg, "video", &count, types, nullptr, nullptr, &savp), c.ok)
            << c.transport;
        EXPECT_EQ(savp, c.savp) << c.transport;
        if (c.log != nullptr) {
            EXPECT_TRUE(log.mentions(c.log)) << c.transport;
        }
    }
}

TEST(RtspSdp, Range)
{
    // Times come back in milliseconds: 3600.250 s gives 3600250 and 12.5 s gives 12500. An open
    // end gives 0, the same value a refused line leaves, so only the return value tells them
    // apart. Clock ranges, "now", exponents and numbers too large to hold are refused.
    const struct {
        const char* line;
        int ok;
        int start;
        int end;
    } cases[] = {
        {"a=range:npt=0-", 1, 0, 0},
        {"a=range:npt=0.000-3600.250", 1, 0, 3600250},
        {"a=range: npt = 12.5 - 60 ", 1, 12500, 60000},
        {"a=range:npt=now-", 0, 0, 0},
        {"a=range:clock=20240101T000000Z-", 0, 0, 0},
        {"a=range:npt=1e9-", 0, 0, 0},
        {"a=range:npt=99999999999999999999-", 0, 0, 0},
        {"a=tool:x", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The range after the "m" line belongs to the media section and must be ignored. If it
        // were picked up, the refused cases would return 5000 and 6000 instead of zeros.
        std::string sdp = std::string("v=0\r\n") + c.line + "\r\nm=video 0 RTP/AVP 96\r\na=range:npt=5-6\r\n";
        auto m = describe_answer(sdp.c_str());
        int start = -1;
        int end = -1;
        EXPECT_EQ(rtsp_get_sdp_range(&m->msg, &start, &end), c.ok) << c.line;
        EXPECT_EQ(start, c.start) << c.line;
        EXPECT_EQ(end, c.end) << c.line;
    }
}

TEST(RtspSdp, BroadcastIsSessionLevel)
{
    auto multicast = describe_answer(vxtest::SDP_MULTICAST);
    EXPECT_EQ(rtsp_is_support_mcast(&multicast->msg), 1);
    auto unicast = describe_answer(vxtest::SDP_H264_AAC);
    EXPECT_EQ(rtsp_is_support_mcast(&unicast->msg), 0);
    // The same attribute placed after an "m" line describes only that section, so it doesn't make
    // the session multicast.
    auto media_level = describe_answer("v=0\r\nm=video 0 RTP/AVP 96\r\na=type:broadcast\r\n");
    EXPECT_EQ(rtsp_is_support_mcast(&media_level->msg), 0);
}

TEST(RtspSdp, FindsSectionsFromAGivenLine)
{
    auto m = describe_answer(vxtest::SDP_ONVIF_BACKCHANNEL);
    HDRV* first = rtsp_find_mdesc_point(&m->msg, nullptr, "audio", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->value_string, "audio 0 RTP/AVP 0");
    // The search begins at the node it is given, so stepping past the first hit is what lets it
    // reach the second audio section. The payload lists tell the two apart.
    HDRV* after = static_cast<HDRV*>(pps_get_next_node(&m->msg.sdp_ctx, first));
    HDRV* second = rtsp_find_mdesc_point(&m->msg, after, "audio", nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->value_string, "audio 0 RTP/AVP 0 8 97");
    // The media name has to match as a whole word; a prefix finds nothing.
    EXPECT_EQ(rtsp_find_mdesc_point(&m->msg, nullptr, "aud", nullptr), nullptr);
    EXPECT_EQ(rtsp_msg_with_sdp(&m->msg), 1);
    // A message that was never parsed has no SDP lines, and the search must return null for it.
    RtspStreamMessage empty;
    EXPECT_EQ(rtsp_msg_with_sdp(&empty.msg), 0);
    EXPECT_EQ(rtsp_find_mdesc_point(&empty.msg, nullptr, "video", nullptr), nullptr);
}

} // namespace
