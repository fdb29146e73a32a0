// The media roads against the camera simulator: profiles to stream addresses
// over media 1.0 and 2.0, and video encoder write-back (H.264 and H.265, with
// multicast AutoStart on) that gives the camera back what it reported.
#include "onvif/core/onvif_ops.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"

#include "tests/onvif/camera_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Follows the path from a profile list to stream addresses over Media and Media2, and checks that
// a video encoder configuration written back to the camera reads the same afterwards. The round
// trips read with get_encoder, write with set_encoder, look at the request text through
// sim_.last_body, and compare a fresh read with the first one in expect_same_encoder. That covers
// both what was sent and what was stored. SetUp must have started the simulator and bound dev_
// before any helper is used.
class MediaSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_.start());
        sim_.init_device(&dev_);
    }

    onvif_VideoEncoderConfiguration get_encoder(const char* token)
    {
        trt_GetVideoEncoderConfiguration_REQ req = {};
        // The lookup goes by the encoder configuration's own token, such as VE_Profile_1, and not
        // by the profile's token Profile_1.
        strcpy(req.ConfigurationToken, token);
        trt_GetVideoEncoderConfiguration_RES res = {};
        // A fatal check is not possible in a function that returns a value. On failure the error
        // code is printed and the caller gets what res holds, which starts zeroed; the round trip
        // tests therefore check the encoding with ASSERT before they go on.
        EXPECT_EQ(1, onvif_trt_GetVideoEncoderConfiguration(&dev_, &req, &res)) << dev_.errCode;
        return res.Configuration;
    }

    void set_encoder(const onvif_VideoEncoderConfiguration& cfg)
    {
        trt_SetVideoEncoderConfiguration_REQ req = {};
        // The configuration goes out as the caller gave it, with nothing adjusted, so a difference
        // found later comes from the kit or the camera.
        req.Configuration = cfg;
        req.ForcePersistence = 1;
        EXPECT_EQ(1, onvif_trt_SetVideoEncoderConfiguration(&dev_, &req, nullptr)) << dev_.errCode;
    }

    vxtest::CameraSim sim_;
    ONVIF_DEVICE dev_;
};

// The fields a write-back carries, compared one by one.
void expect_same_encoder(const onvif_VideoEncoderConfiguration& a, const onvif_VideoEncoderConfiguration& b)
{
    EXPECT_STREQ(a.token, b.token);
    EXPECT_STREQ(a.Name, b.Name);
    // Both the enum and the text are compared. A codec without an enum value is read as -1, so the
    // enum alone could not tell two such codecs apart.
    EXPECT_EQ(a.Encoding, b.Encoding);
    EXPECT_STREQ(a.EncodingText, b.EncodingText);
    EXPECT_EQ(a.Resolution.Width, b.Resolution.Width);
    EXPECT_EQ(a.Resolution.Height, b.Resolution.Height);
    EXPECT_EQ(a.Quality, b.Quality);
    EXPECT_EQ(a.RateControlFlag, b.RateControlFlag);
    EXPECT_EQ(a.RateControl.FrameRateLimit, b.RateControl.FrameRateLimit);
    EXPECT_EQ(a.RateControl.EncodingInterval, b.RateControl.EncodingInterval);
    EXPECT_EQ(a.RateControl.BitrateLimit, b.RateControl.BitrateLimit);
    EXPECT_EQ(a.H264Flag, b.H264Flag);
    EXPECT_EQ(a.H264.GovLength, b.H264.GovLength);
    EXPECT_EQ(a.H264.H264Profile, b.H264.H264Profile);
    EXPECT_STREQ(a.Multicast.IPv4Address, b.Multicast.IPv4Address);
    EXPECT_EQ(a.Multicast.Port, b.Multicast.Port);
    EXPECT_EQ(a.Multicast.TTL, b.Multicast.TTL);
    EXPECT_EQ(a.Multicast.AutoStart, b.Multicast.AutoStart);
    EXPECT_EQ(a.SessionTimeout, b.SessionTimeout);
}

TEST_F(MediaSim, ProfilesToStreamUriOverMedia)
{
    trt_GetProfiles_RES profiles = {};
    ASSERT_EQ(1, onvif_trt_GetProfiles(&dev_, nullptr, &profiles)) << dev_.errCode;
    std::vector<std::string> tokens;
    for (ONVIF_PROFILE* p = profiles.Profiles; p; p = p->next)
        tokens.push_back(p->token);
    // Checks the order as well as the names. It is fatal because the next lines dereference the
    // first profile, which would be null for an empty list.
    ASSERT_EQ((std::vector<std::string>{"Profile_1", "Profile_2"}), tokens);
    ASSERT_NE(nullptr, profiles.Profiles->VideoEncoderConfiguration);
    EXPECT_EQ(VideoEncoding_H264, profiles.Profiles->VideoEncoderConfiguration->VideoEncoderConfiguration.Encoding);

    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        trt_GetStreamUri_REQ req = {};
        strcpy(req.ProfileToken, token.c_str());
        req.StreamSetup.Stream = StreamType_RTP_Unicast;
        req.StreamSetup.Protocol = TransportProtocol_RTSP;
        trt_GetStreamUri_RES res = {};
        ASSERT_EQ(1, onvif_trt_GetStreamUri(&dev_, &req, &res)) << dev_.errCode;
        EXPECT_EQ("rtsp://127.0.0.1:8554/" + token, std::string(res.MediaUri.Uri));
        EXPECT_EQ(0, res.MediaUri.InvalidAfterConnect);
        // Fetched in each round, so it is the request just sent for this token.
        std::string body = sim_.last_body("GetStreamUri");
        // Adjoining tags are searched for as one string, which also pins their order: the stream
        // type first, then the transport.
        EXPECT_NE(std::string::npos, body.find("<tt:Stream>RTP-Unicast</tt:Stream><tt:Transport><tt:Protocol>RTSP"))
            << body;
    }
    onvif_free_profiles(&profiles.Profiles);
}

TEST_F(MediaSim, ProfilesToStreamUriOverMedia2)
{
    tr2_GetProfiles_RES profiles = {};
    ASSERT_EQ(1, onvif_tr2_GetProfiles(&dev_, nullptr, &profiles)) << dev_.errCode;
    ASSERT_NE(nullptr, profiles.Profiles);
    // Asks for a second profile, so the loop below covers more than one.
    ASSERT_NE(nullptr, profiles.Profiles->next);
    EXPECT_EQ(1u, profiles.Profiles->MediaProfile.Configurations.VideoEncoderFlag);
    EXPECT_EQ(1, profiles.Profiles->MediaProfile.Configurations.VideoEncoder.Multicast.AutoStart);
    // A null request has to give an empty operation element, with no token or type filter inside.
    EXPECT_NE(std::string::npos, sim_.last_body("GetProfiles").find("<s:Body><tr2:GetProfiles></tr2:GetProfiles></s:Body>"));

    // The secure protocol is expected to change the scheme alone; host, port and path stay the
    // same.
    struct {
        const char* protocol;
        const char* scheme;
    } rows[] = {{"RtspUnicast", "rtsp://"}, {"RtspsUnicast", "rtsps://"}};
    for (_MediaProfileList* p = profiles.Profiles; p; p = p->next) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(p->MediaProfile.token) + " " + row.protocol);
            tr2_GetStreamUri_REQ req = {};
            strcpy(req.Protocol, row.protocol);
            strcpy(req.ProfileToken, p->MediaProfile.token);
            tr2_GetStreamUri_RES res = {};
            ASSERT_EQ(1, onvif_tr2_GetStreamUri(&dev_, &req, &res)) << dev_.errCode;
            EXPECT_EQ(std::string(row.scheme) + "127.0.0.1:8554/" + p->MediaProfile.token, std::string(res.Uri));
        }
    }
    // The loop walks this list and uses its tokens to the end, so it can be freed only now.
    onvif_free_MediaProfiles(&profiles.Profiles);
}

TEST_F(MediaSim, H264EncoderRoundTrips)
{
    onvif_VideoEncoderConfiguration before = get_encoder("VE_Profile_1");
    // Fatal, because the text checks below look for H264 and AutoStart and would mean nothing if
    // the camera had reported something else at the start.
    ASSERT_EQ(VideoEncoding_H264, before.Encoding);
    ASSERT_EQ(1, before.Multicast.AutoStart);
    set_encoder(before);
    std::string body = sim_.last_body("SetVideoEncoderConfiguration");
    EXPECT_NE(std::string::npos, body.find("<tt:Encoding>H264</tt:Encoding>")) << body;
    EXPECT_NE(std::string::npos, body.find("<tt:AutoStart>true</tt:AutoStart>")) << body;
    // The test never sets this profile. It was read from the camera, so its presence shows that
    // the codec part survives the read and the write.
    EXPECT_NE(std::string::npos, body.find("<tt:H264Profile>High</tt:H264Profile>")) << body;
    expect_same_encoder(before, get_encoder("VE_Profile_1"));
}

TEST_F(MediaSim, H265EncoderRoundTripsWithItsOwnName)
{
    // The sub stream switched to H.265 (as the camera would report it).
    onvif_VideoEncoderConfiguration sub = get_encoder("VE_Profile_2");
    ASSERT_EQ(VideoEncoding_H264, sub.Encoding);
    // Both fields have to change. The enum's name wins over the text when it has one, so leaving
    // H264 here would send H264 whatever EncodingText says. With -1 there is no name, and the text
    // is used.
    sub.Encoding = onvif_VideoEncoding(-1);
    strcpy(sub.EncodingText, "H265");
    set_encoder(sub);

    onvif_VideoEncoderConfiguration before = get_encoder("VE_Profile_2");
    // The camera's answer has to parse back into the same pair: no enum value, and the name kept
    // as text.
    ASSERT_EQ(-1, int(before.Encoding));
    ASSERT_STREQ("H265", before.EncodingText);
    ASSERT_EQ(1, before.Multicast.AutoStart);
    EXPECT_EQ(0u, before.H264Flag);

    // The first write used the same operation. Clearing the log keeps last_body from returning
    // that older request if the second one did not arrive.
    sim_.clear_log();
    set_encoder(before);
    std::string body = sim_.last_body("SetVideoEncoderConfiguration");
    EXPECT_NE(std::string::npos, body.find("<tt:Encoding>H265</tt:Encoding>")) << body;
    // Searching for the bare name covers the encoding, the H264 element and its profile at once;
    // none may be left from the configuration's earlier codec.
    EXPECT_EQ(std::string::npos, body.find("H264")) << body;
    EXPECT_NE(std::string::npos, body.find("<tt:AutoStart>true</tt:AutoStart>")) << body;
    expect_same_encoder(before, get_encoder("VE_Profile_2"));
}

} // namespace
