// The camera simulator's configuration pools through the kit's entry points: a
// profile refers to configurations by token, several profiles share one, and
// UseCount counts them; Media's Add/Remove/GetCompatible and Media2's profile
// operations change what a profile holds.
#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"

#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/onvif_schema_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A media2 add or remove request for one configuration of `type` in profile, of
// `token` where one is given.
template <class Req> void one_configuration(Req* req, const std::string& profile, const char* type, const char* token)
{
    // Req must have ProfileToken, ConfigurationCount and a Configuration array, as the Media2 add
    // and remove requests do. The caller passes a zeroed request, since a null token leaves
    // TokenFlag as it was. The strings are copied without a length check and must fit their
    // fields.
    strcpy(req->ProfileToken, profile.c_str());
    req->ConfigurationCount = 1;
    strcpy(req->Configuration[0].Type, type);
    // Null and empty are different inputs: null leaves the flag clear, while an empty string sets
    // the flag with an empty token. The add table below uses both and expects different outcomes.
    if (token != nullptr) {
        req->Configuration[0].TokenFlag = 1;
        strcpy(req->Configuration[0].Token, token);
    }
}

// Gives each test a started simulator and a device bound to it, with helpers that hide the request
// structs. add and stream reduce a call to success or failure and leave the details in dev_.fault,
// so a test that wants the fault must read it before the next call. profile returns data the
// caller has to free.
class MediaProfilesSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_.start());
        sim_.init_device(&dev_);
    }

    // Taking the operation as a pointer lets one helper serve each Add operation. The request goes
    // through a void pointer, so the compiler does not check that op expects this struct; pass
    // only operations that take a profile token and a configuration token.
    bool add(int (*op)(ONVIF_DEVICE*, void*, void*), const char* profile, const char* config)
    {
        trt_AddConfiguration_REQ req = {};
        strcpy(req.ProfileToken, profile);
        strcpy(req.ConfigurationToken, config);
        return op(&dev_, &req, nullptr) != 0;
    }
    // The media 1.0 profile with this token, as GetProfile answers it.
    ONVIF_PROFILE profile(const char* token)
    {
        trt_GetProfile_REQ req = {};
        strcpy(req.ProfileToken, token);
        trt_GetProfile_RES res = {};
        // EXPECT and not ASSERT, because gtest's fatal checks return without a value and cannot be
        // used in a function that returns one. After a failure the test goes on with whatever is
        // in res, which starts zeroed.
        EXPECT_EQ(1, onvif_trt_GetProfile(&dev_, &req, &res)) << token;
        // The struct is copied but the configurations it points to are not, so the caller now owns
        // them and ends with onvif_free_profile.
        return res.Profile;
    }
    bool stream(const char* token)
    {
        trt_GetStreamUri_REQ req = {};
        strcpy(req.ProfileToken, token);
        req.StreamSetup.Stream = StreamType_RTP_Unicast;
        req.StreamSetup.Protocol = TransportProtocol_RTSP;
        trt_GetStreamUri_RES res = {};
        // The address itself is dropped; what matters here is whether the camera grants one for
        // this profile.
        return onvif_trt_GetStreamUri(&dev_, &req, &res) != 0;
    }

    vxtest::CameraSim sim_;
    ONVIF_DEVICE dev_;
};

TEST_F(MediaProfilesSim, MediaBuildsAProfileFromThePools)
{
    trt_CreateProfile_REQ create = {};
    strcpy(create.Name, "extra");
    // With the flag set the client names the profile, and the camera is expected to keep that
    // name. The rest of the test finds the profile by it.
    create.TokenFlag = 1;
    strcpy(create.Token, "Mine");
    trt_CreateProfile_RES created = {};
    ASSERT_EQ(1, onvif_trt_CreateProfile(&dev_, &create, &created));
    EXPECT_STREQ(created.Profile.token, "Mine");
    EXPECT_EQ(created.Profile.VideoEncoderConfiguration, nullptr); // a new profile holds nothing
    onvif_free_profile(&created.Profile);
    // Without a video encoder there is no stream.
    EXPECT_FALSE(stream("Mine"));
    EXPECT_NE(std::string(dev_.fault.Subcode) + dev_.fault.Reason, "");
    // Subcode and reason are joined so the words may stand in either field. The bar between them
    // keeps a match from being pieced together across the two.
    EXPECT_NE((std::string(dev_.fault.Subcode) + "|" + dev_.fault.Reason).find("no video encoder"), std::string::npos)
        << dev_.fault.Subcode << dev_.fault.Reason;

    // Encoders are offered only once the profile has a video source.
    trt_ProfileToken_REQ byProfile = {};
    strcpy(byProfile.ProfileToken, "Mine");
    trt_GetCompatibleVideoEncoderConfigurations_RES none = {};
    ASSERT_EQ(1, onvif_trt_GetCompatibleVideoEncoderConfigurations(&dev_, &byProfile, &none));
    // Having nothing to offer is a successful answer with an empty list, not a fault.
    EXPECT_EQ(none.Configurations, nullptr);
    // Has to come before the second query: this source is what makes the encoders compatible with
    // the profile.
    ASSERT_TRUE(add(onvif_trt_AddVideoSourceConfiguration, "Mine", "VSC_1"));
    trt_GetCompatibleVideoEncoderConfigurations_RES offered = {};
    ASSERT_EQ(1, onvif_trt_GetCompatibleVideoEncoderConfigurations(&dev_, &byProfile, &offered));
    // Joining the tokens, each followed by a blank, lets one comparison check the members, their
    // order and their number. The expected text includes the spare encoder.
    std::string tokens;
    for (auto* n = offered.Configurations; n != nullptr; n = n->next)
        tokens += std::string(n->VideoEncoderConfiguration.token) + " ";
    onvif_free_VideoEncoderConfigurations(&offered.Configurations);
    EXPECT_EQ(tokens, "VE_Profile_1 VE_Profile_2 VE_Spare_1 ");

    // Every kind is added; the shared ones count each profile that holds them.
    ASSERT_TRUE(add(onvif_trt_AddVideoEncoderConfiguration, "Mine", "VE_Profile_1"));
    ASSERT_TRUE(add(onvif_trt_AddAudioSourceConfiguration, "Mine", "ASC_1"));
    ASSERT_TRUE(add(onvif_trt_AddAudioEncoderConfiguration, "Mine", "AE_1"));
    ASSERT_TRUE(add(onvif_trt_AddPTZConfiguration, "Mine", "PTZ_1"));
    ASSERT_TRUE(add(onvif_trt_AddVideoAnalyticsConfiguration, "Mine", "VAC_1"));
    ASSERT_TRUE(add(onvif_trt_AddMetadataConfiguration, "Mine", "MD_1"));
    EXPECT_FALSE(add(onvif_trt_AddMetadataConfiguration, "Mine", "MD_9")); // unknown token
    // The last body logged for this operation is the refused one with MD_9. It still fits the
    // schema, so the refusal was about the token and not about a malformed request.
    EXPECT_EQ(vxtest::onvif_schema_validate(sim_.last_body("AddMetadataConfiguration")), "valid");
    ONVIF_PROFILE p = profile("Mine");
    ASSERT_NE(p.VideoEncoderConfiguration, nullptr);
    // Profile "Mine" plus one other holder. After the removal below the count in the camera's
    // state is 1 again.
    EXPECT_EQ(p.VideoEncoderConfiguration->VideoEncoderConfiguration.UseCount, 2);
    ASSERT_NE(p.VideoSourceConfiguration, nullptr);
    // The two fixed profiles and "Mine" share this source, which makes three.
    EXPECT_EQ(p.VideoSourceConfiguration->VideoSourceConfiguration.UseCount, 3);
    ASSERT_NE(p.PTZConfiguration, nullptr);
    EXPECT_EQ(p.PTZConfiguration->PTZConfiguration.UseCount, 3);
    ASSERT_NE(p.VideoAnalyticsConfiguration, nullptr);
    // No fixed profile holds the analytics configuration, so "Mine" alone is counted.
    EXPECT_EQ(p.VideoAnalyticsConfiguration->VideoAnalyticsConfiguration.UseCount, 1);
    ASSERT_NE(p.MetadataConfiguration, nullptr);
    EXPECT_STREQ(p.MetadataConfiguration->MetadataConfiguration.token, "MD_1");
    onvif_free_profile(&p);
    // The same call failed earlier in this test; the added configurations are what changed in
    // between.
    EXPECT_TRUE(stream("Mine"));

    // Five removals leave the sources.
    for (auto* op : {onvif_trt_RemoveVideoEncoderConfiguration, onvif_trt_RemoveAudioEncoderConfiguration,
             onvif_trt_RemovePTZConfiguration, onvif_trt_RemoveVideoAnalyticsConfiguration,
             onvif_trt_RemoveMetadataConfiguration}) {
        // The removals name only the profile: a profile holds at most one configuration of each
        // kind, so no configuration token is needed. The operations must share one signature, or
        // the type of op could not be deduced from the list.
        trt_ProfileToken_REQ req = {};
        strcpy(req.ProfileToken, "Mine");
        EXPECT_EQ(1, op(&dev_, &req, nullptr));
    }
    // Reads the profile afresh. The earlier copy was freed above, so assigning over it loses
    // nothing.
    p = profile("Mine");
    EXPECT_EQ(p.VideoEncoderConfiguration, nullptr);
    EXPECT_EQ(p.AudioEncoderConfiguration, nullptr);
    EXPECT_EQ(p.PTZConfiguration, nullptr);
    EXPECT_EQ(p.VideoAnalyticsConfiguration, nullptr);
    EXPECT_EQ(p.MetadataConfiguration, nullptr);
    EXPECT_NE(p.VideoSourceConfiguration, nullptr);
    EXPECT_NE(p.AudioSourceConfiguration, nullptr);
    onvif_free_profile(&p);
    const std::string state = sim_.state();
    // The removal took the count from 2 back to 1. The whole entry is searched for, so the token
    // and its count have to stand together in the state.
    EXPECT_NE(state.find("{\"token\": \"VE_Profile_1\", \"use_count\": 1}"), std::string::npos) << state;

    // A fixed profile stays; the created one goes.
    trt_DeleteProfile_REQ del = {};
    strcpy(del.ProfileToken, "Profile_1");
    // A refused delete has to come back as a failure and not as a silent success.
    EXPECT_EQ(0, onvif_trt_DeleteProfile(&dev_, &del, nullptr));
    strcpy(del.ProfileToken, "Mine");
    EXPECT_EQ(1, onvif_trt_DeleteProfile(&dev_, &del, nullptr));
    // The quotes make this match the whole token, so a longer name that contains Mine would not
    // count.
    EXPECT_EQ(sim_.state().find("\"Mine\""), std::string::npos);
}

TEST_F(MediaProfilesSim, Media2CreatesAddsRemovesAndDeletes)
{
    tr2_CreateProfile_REQ create = {};
    strcpy(create.Name, "two");
    // Tells how many slots of the Configuration array are in use. Both configurations arrive with
    // the create request, so the profile has its source and encoder without a later add.
    create.ConfigurationCount = 2;
    strcpy(create.Configuration[0].Type, "VideoSource");
    create.Configuration[0].TokenFlag = 1;
    strcpy(create.Configuration[0].Token, "VSC_1");
    strcpy(create.Configuration[1].Type, "VideoEncoder");
    create.Configuration[1].TokenFlag = 1;
    strcpy(create.Configuration[1].Token, "VE_Spare_1");
    tr2_CreateProfile_RES created = {};
    ASSERT_EQ(1, onvif_tr2_CreateProfile(&dev_, &create, &created));
    // The request gave no token, so the camera has to make one up. An empty one would make the
    // steps below pointless, hence the fatal check.
    ASSERT_STRNE(created.Token, "");
    const std::string token = created.Token;

    // Refused rows cover a type that does not exist, a token that is not in the pool and an empty
    // token. Accepted rows leave the profile with metadata, analytics and PTZ, which the reads
    // below rely on.
    const struct {
        const char* type;
        const char* tokenText; // null: no Token element
        bool accepted;
    } adds[] = {
        {"Metadata", "MD_1", true},
        {"Analytics", "VAC_1", true},
        {"PTZ", nullptr, true}, // the camera picks one
        {"Bogus", "X", false},
        {"AudioEncoder", "AE_9", false},
        {"AudioEncoder", "", false},
    };
    for (const auto& a : adds) {
        SCOPED_TRACE(a.type);
        tr2_AddConfiguration_REQ req = {};
        // The request is zeroed anew in each round, so a token from an earlier row cannot leak
        // into the PTZ row, which has none.
        one_configuration(&req, token, a.type, a.tokenText);
        EXPECT_EQ(a.accepted, onvif_tr2_AddConfiguration(&dev_, &req, nullptr) != 0);
    }

    // The Type filter: only what is asked for comes along; "All" brings each kind.
    const struct {
        const char* type;
        // The "ALL" row shows that the filter is case sensitive: the call still succeeds and
        // returns the profile, but without these three configurations.
        bool encoder, metadata, ptz;
    } reads[] = {{"All", true, true, true}, {"Metadata", false, true, false}, {"ALL", false, false, false}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.type);
        tr2_GetProfiles_REQ req = {};
        req.TokenFlag = 1;
        strcpy(req.Token, token.c_str());
        req.TypeCount = 1;
        strcpy(req.Type[0], r.type);
        tr2_GetProfiles_RES res = {};
        ASSERT_EQ(1, onvif_tr2_GetProfiles(&dev_, &req, &res));
        ASSERT_NE(res.Profiles, nullptr);
        // A reference into the returned list, valid until the free at the end of the round.
        const onvif_ConfigurationSet& c = res.Profiles->MediaProfile.Configurations;
        EXPECT_EQ(bool(c.VideoEncoderFlag), r.encoder);
        EXPECT_EQ(bool(c.MetadataFlag), r.metadata);
        EXPECT_EQ(bool(c.PTZFlag), r.ptz);
        // The encoder is filled in only when its flag is set, which of these rows only "All"
        // expects. Its count is 1 because the new profile is the only one that holds the spare.
        if (c.VideoEncoderFlag) {
            EXPECT_STREQ(c.VideoEncoder.token, "VE_Spare_1");
            EXPECT_EQ(c.VideoEncoder.UseCount, 1);
        }
        // The request named one token, so exactly one profile may come back.
        EXPECT_EQ(res.Profiles->next, nullptr);
        onvif_free_MediaProfiles(&res.Profiles);
    }

    tr2_GetConfiguration byProfile = {};
    // Limits both queries below to the configurations that fit the new profile.
    byProfile.ProfileTokenFlag = 1;
    strcpy(byProfile.ProfileToken, token.c_str());
    tr2_GetMetadataConfigurations_RES metadata = {};
    ASSERT_EQ(1, onvif_tr2_GetMetadataConfigurations(&dev_, &byProfile, &metadata));
    ASSERT_NE(metadata.Configurations, nullptr);
    // Only the new profile holds MD_1, so the count is 1.
    EXPECT_EQ(metadata.Configurations->MetadataConfiguration.UseCount, 1);
    onvif_free_MetadataConfigurations(&metadata.Configurations);
    tr2_GetAnalyticsConfigurations_RES analytics = {};
    ASSERT_EQ(1, onvif_tr2_GetAnalyticsConfigurations(&dev_, &byProfile, &analytics));
    EXPECT_NE(analytics.Configurations, nullptr);
    onvif_free_VideoAnalyticsConfigurations(&analytics.Configurations);

    // The order of the rows matters. MD_2 is refused while the profile holds MD_1, which shows
    // that a given token has to match; the next row names no token and removes whatever metadata
    // is held. The encoder goes last and leaves the profile without one for the stream check.
    const struct {
        const char* type;
        const char* tokenText;
        bool accepted;
    } removes[] = {{"Bogus", nullptr, false}, {"Metadata", "MD_2", false}, {"Metadata", nullptr, true},
        {"VideoEncoder", "VE_Spare_1", true}};
    for (const auto& r : removes) {
        SCOPED_TRACE(r.type);
        tr2_RemoveConfiguration_REQ req = {};
        one_configuration(&req, token, r.type, r.tokenText);
        EXPECT_EQ(r.accepted, onvif_tr2_RemoveConfiguration(&dev_, &req, nullptr) != 0);
    }
    // The last logged body is the encoder removal, the row that carries both a type and a token.
    EXPECT_EQ(vxtest::onvif_schema_validate(sim_.last_body("RemoveConfiguration")), "valid");
    tr2_GetStreamUri_REQ uri = {};
    strcpy(uri.Protocol, "RtspUnicast");
    strcpy(uri.ProfileToken, token.c_str());
    tr2_GetStreamUri_RES uriRes = {};
    EXPECT_EQ(0, onvif_tr2_GetStreamUri(&dev_, &uri, &uriRes)); // no encoder any more

    char del[100] = {};
    strcpy(del, "Profile_2");
    // The delete takes the bare token text instead of a request struct. Profile_2 is one of the
    // fixed profiles and has to stay.
    EXPECT_EQ(0, onvif_tr2_DeleteProfile(&dev_, del, nullptr));
    strcpy(del, token.c_str());
    EXPECT_EQ(1, onvif_tr2_DeleteProfile(&dev_, del, nullptr));
    EXPECT_EQ(vxtest::onvif_schema_validate(sim_.last_body("DeleteProfile")), "valid");
    // The token was kept as a string of its own, so it can still be searched for after the profile
    // is gone.
    EXPECT_EQ(sim_.state().find("\"" + token + "\""), std::string::npos);
}

TEST_F(MediaProfilesSim, FixtureGivesEveryRowKind)
{
    // Has to precede the reads: it switches the camera to a richer data set in which the optional
    // parts tested below are filled.
    ASSERT_TRUE(sim_.control("{\"media_fixture\": true}"));
    ONVIF_PROFILE p = profile("Profile_1");
    ASSERT_NE(p.PTZConfiguration, nullptr);
    const onvif_PTZConfiguration& ptz = p.PTZConfiguration->PTZConfiguration;
    // Optional parts are marked by flags. The four are joined in one check, so a failure says that
    // one is missing but not which.
    EXPECT_TRUE(ptz.PanTiltLimitsFlag && ptz.ZoomLimitsFlag && ptz.DefaultPTZSpeedFlag && ptz.DefaultPTZTimeoutFlag);
    ASSERT_NE(p.MetadataConfiguration, nullptr);
    const onvif_MetadataConfiguration& md = p.MetadataConfiguration->MetadataConfiguration;
    EXPECT_TRUE(md.PTZStatusFlag && md.EventsFlag && md.AnalyticsFlag && md.CompressionTypeFlag);
    EXPECT_STREQ(md.Events.TopicExpression, "tns1:VideoSource/MotionAlarm");
    ASSERT_NE(p.VideoAnalyticsConfiguration, nullptr);
    // These are list heads, so a non-null pointer means at least one module, and on the next line
    // at least one rule.
    EXPECT_NE(p.VideoAnalyticsConfiguration->VideoAnalyticsConfiguration.AnalyticsEngineConfiguration, nullptr);
    EXPECT_NE(p.VideoAnalyticsConfiguration->VideoAnalyticsConfiguration.RuleEngineConfiguration, nullptr);
    onvif_free_profile(&p);

    trt_GetVideoSources_RES sources = {};
    ASSERT_EQ(1, onvif_trt_GetVideoSources(&dev_, nullptr, &sources));
    ASSERT_NE(sources.VideoSources, nullptr);
    // im points into the sources list, as ptz and md did into p, so the list is freed after the
    // last check on it.
    const onvif_ImagingSettings& im = sources.VideoSources->VideoSource.Imaging;
    EXPECT_TRUE(sources.VideoSources->VideoSource.ImagingFlag);
    EXPECT_TRUE(im.ExposureFlag && im.FocusFlag && im.WhiteBalanceFlag && im.BacklightCompensationFlag);
    // One gain is present and its sibling is absent, so a parser that set both flags together
    // would fail here.
    EXPECT_TRUE(im.WhiteBalance.CbGainFlag && !im.WhiteBalance.CrGainFlag);
    onvif_free_VideoSources(&sources.VideoSources);

    trt_GetVideoSourceConfigurations_RES vscs = {};
    ASSERT_EQ(1, onvif_trt_GetVideoSourceConfigurations(&dev_, nullptr, &vscs));
    bool rotated = false;
    for (auto* n = vscs.Configurations; n != nullptr; n = n->next)
        rotated = rotated || (n->VideoSourceConfiguration.Extension.RotateFlag && n->VideoSourceConfiguration.UseCount == 0);
    onvif_free_VideoSourceConfigurations(&vscs.Configurations);
    EXPECT_TRUE(rotated); // the spare, which no profile uses
}

} // namespace
