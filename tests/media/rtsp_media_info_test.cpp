// Media sections of DESCRIBE answers stored in the session's channels, and the
// codec parameters read back from their rtpmap and fmtp lines.
#include "media/rtsp/rtsp_media_info.h"

#include "tests/media/rtsp_fixture_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

class RtspMediaInfo : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rcua_init(&rua_), 1); }
    void TearDown() override { rcua_deinit(&rua_); }

    // The session after a DESCRIBE answer with this SDP.
    void described(const std::string& sdp)
    {
        std::string text =
            vxtest::rtsp_response("RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\n", sdp);
        RtspStreamMessage answer;
        ASSERT_GT(answer.parse(text.data(), static_cast<int>(text.size())), 0);
        ASSERT_EQ(rcua_get_media_info(&rua_, &answer.msg), 1);
    }

    static rtsp_client_user_agent rua_;
};

rtsp_client_user_agent RtspMediaInfo::rua_;

TEST_F(RtspMediaInfo, H264AndAac)
{
    described(vxtest::SDP_H264_AAC);
    EXPECT_EQ(rua_.channels[0].cap_count, 1);
    EXPECT_EQ(rua_.channels[0].cap[0], 96);
    EXPECT_STREQ(rua_.channels[0].cap_desc[0], "b=AS:5000");
    EXPECT_EQ(rua_.channels[1].cap[0], 97);
    EXPECT_EQ(rua_.channels[2].cap_count, 0);

    int pt = 0;
    char sets[256];
    ASSERT_EQ(rcua_get_sdp_h264_params(&rua_, &pt, sets, sizeof(sets)), 1);
    EXPECT_EQ(pt, 96);
    EXPECT_STREQ(sets, "Z2QAKKzZQHgCJ+XARAAAAwBAAAAPI8YMZYA=,aOvjyyLA");
    EXPECT_EQ(rcua_get_sdp_h264_params(&rua_, &pt, sets, 20), 0); // too long for the destination
    char desc[64];
    ASSERT_EQ(rcua_get_sdp_h264_desc(&rua_, &pt, desc, sizeof(desc)), 1);
    EXPECT_EQ(std::string(desc).substr(0, 18), "packetization-mode");
    EXPECT_EQ(rcua_get_sdp_h265_desc(&rua_, &pt, desc, sizeof(desc)), 0);

    int sizelength = 0;
    int indexlength = 0;
    int indexdeltalength = 0;
    char config[32];
    ASSERT_EQ(rcua_get_sdp_aac_params(&rua_, &pt, &sizelength, &indexlength, &indexdeltalength, config,
                                      sizeof(config)),
              1);
    EXPECT_EQ(pt, 97);
    EXPECT_STREQ(config, "1408");
    EXPECT_EQ(sizelength, 13);
    EXPECT_EQ(indexlength, 3);
    EXPECT_EQ(indexdeltalength, 3);
}

TEST_F(RtspMediaInfo, H265ParameterSets)
{
    described(vxtest::SDP_H265_PCMA);
    int pt = 0;
    int donl = -1;
    char vps[64];
    char sps[128];
    char pps[32];
    ASSERT_EQ(rcua_get_sdp_h265_params(&rua_, &pt, &donl, vps, sizeof(vps), sps, sizeof(sps), pps, sizeof(pps)), 1);
    EXPECT_EQ(pt, 98);
    EXPECT_EQ(donl, -1); // no sprop-depack-buf-nalus
    EXPECT_STREQ(vps, "QAEMAf//AWAAAAMAkAAAAwAAAwBdlZgJ");
    EXPECT_STREQ(sps, "QgEBAWAAAAMAkAAAAwAAAwBdoAKAgC0WWVmkkyvAQ");
    EXPECT_STREQ(pps, "RAHBcrRiQA==");
    EXPECT_EQ(rcua_get_sdp_h265_params(&rua_, &pt, &donl, vps, sizeof(vps), sps, 8, pps, sizeof(pps)), 0);
    // PCMA is a static type (8): found, with no fmtp.
    char desc[64] = "x";
    ASSERT_EQ(rcua_get_sdp_audio_desc(&rua_, "PCMA", &pt, desc, sizeof(desc)), 1);
    EXPECT_EQ(pt, 8);
    EXPECT_STREQ(desc, "");
}

TEST_F(RtspMediaInfo, FmtpOfThreeDigitTypesAndDonl)
{
    described("v=0\r\nm=video 0 RTP/AVP 9 99 100\r\n"
              "a=rtpmap:100 H265/90000\r\n"
              "a=fmtp:10 sprop-vps=WRONG\r\n"
              "a=fmtp:100 sprop-depack-buf-nalus=2;sprop-vps=AAAA\r\n"
              "m=audio 0 RTP/AVP 111\r\na=rtpmap:111 opus/48000/2\r\na=fmtp:111 sprop-stereo=1\r\n");
    int pt = 0;
    int donl = 0;
    char vps[16];
    char sps[16];
    char pps[16];
    ASSERT_EQ(rcua_get_sdp_h265_params(&rua_, &pt, &donl, vps, sizeof(vps), sps, sizeof(sps), pps, sizeof(pps)), 1);
    EXPECT_EQ(pt, 100);
    EXPECT_EQ(donl, 1);
    EXPECT_STREQ(vps, "AAAA");
    EXPECT_STREQ(sps, "");
    char desc[64];
    ASSERT_EQ(rcua_get_sdp_audio_desc(&rua_, "OPUS", &pt, desc, sizeof(desc)), 1);
    EXPECT_EQ(pt, 111);
    EXPECT_STREQ(desc, "sprop-stereo=1");
}

TEST_F(RtspMediaInfo, EmptyOrMissingParametersFail)
{
    described("v=0\r\nm=video 0 RTP/AVP 96 97\r\n"
              "a=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\n"
              "a=rtpmap:97 H265/90000\r\na=fmtp:97 sprop-vps=;sprop-sps=AB\r\n"
              "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n");
    int pt = 0;
    int donl = 0;
    char a[16];
    char b[16];
    char c[16];
    EXPECT_EQ(rcua_get_sdp_h264_params(&rua_, &pt, a, sizeof(a)), 0); // no sprop-parameter-sets
    EXPECT_EQ(rcua_get_sdp_h265_params(&rua_, &pt, &donl, a, sizeof(a), b, sizeof(b), c, sizeof(c)), 0);
    EXPECT_EQ(rcua_get_sdp_mp4_params(&rua_, &pt, a, sizeof(a)), 0);
    EXPECT_EQ(rcua_get_sdp_audio_desc(&rua_, "PCMU", &pt, nullptr, 0), 0); // type 0 is not accepted
}

TEST_F(RtspMediaInfo, BackChannelSectionsWhenTalkbackIsWanted)
{
    rua_.flags |= RCUA_FLAG_BACKCHANNEL;
    described(vxtest::SDP_ONVIF_BACKCHANNEL);
    EXPECT_EQ(rua_.channels[1].cap_count, 1);
    EXPECT_EQ(rua_.channels[1].cap[0], 0);
    EXPECT_EQ(rua_.channels[3].cap_count, 3);
    EXPECT_EQ(rua_.channels[3].cap[2], 97);
    EXPECT_STREQ(rua_.channels[3].cap_desc[2], "a=rtpmap:97 G726-32/8000");
    EXPECT_EQ(rua_.channels[2].cap[0], 107);
    EXPECT_STREQ(rua_.channels[2].cap_desc[0], "a=rtpmap:107 vnd.onvif.metadata/90000");

    rcua_reset(&rua_);
    described(vxtest::SDP_ONVIF_BACKCHANNEL);
    EXPECT_EQ(rua_.channels[3].cap_count, 0); // not wanted: the first audio section only
    EXPECT_EQ(rua_.channels[1].cap_count, 1);
}

TEST_F(RtspMediaInfo, MulticastPortsAndSecureProfiles)
{
    described(vxtest::SDP_MULTICAST);
    EXPECT_EQ(rua_.channels[0].media_port, 40100);
    EXPECT_EQ(rua_.channels[1].media_port, 40102);
    rcua_reset(&rua_);
    described(vxtest::SDP_SRTP);
    EXPECT_EQ(rua_.channels[0].savp, 1);
    EXPECT_EQ(rua_.channels[1].savp, 2);
}

TEST_F(RtspMediaInfo, NoSdpNoChannels)
{
    std::string text = "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n";
    RtspStreamMessage answer;
    ASSERT_GT(answer.parse(text.data(), static_cast<int>(text.size())), 0);
    EXPECT_EQ(rcua_get_media_info(&rua_, &answer.msg), 0);
    EXPECT_EQ(rcua_get_media_info(nullptr, &answer.msg), 0);
}

} // namespace
