// The camera simulator's encoder options and OSDs, Media and Media2: replies the
// schemas accept, writes outside the options refused with ter:ConfigModify, the
// options a control key replaces, and OSDs created, changed and deleted through
// the kit's own operations.
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/onvif_schema_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives a camera simulator in two ways: hand-written SOAP bodies, whose raw replies are checked
// against the schemas or searched as text, and the kit's typed calls, whose results land in
// response structs and whose refusals are read from dev_.fault. SetUp starts the simulator and
// binds dev_ to it before a test body runs. Tests reshape the camera through sim_.control and look
// at what it stored through sim_.state. Lists that a typed call hands back belong to the test and
// are freed with the matching onvif_free_ function after the last read.
const std::string kTrt = "http://www.onvif.org/ver10/media/wsdl";
const std::string kTr2 = "http://www.onvif.org/ver20/media/wsdl";

class EncoderOsdSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test talks to a simulator
        // that did not start.
        ASSERT_TRUE(sim_.start("none"));
        sim_.init_device(&dev_);
    }

    std::string media(const char* op, const std::string& body = "")
    {
        // The operation name serves as both the SOAP operation and the wrapper element, so
        // media("GetOSDs") sends <trt:GetOSDs></trt:GetOSDs>. The caller's body must carry its own
        // trt prefixes. The reply text is the second half of the returned pair; the status in the
        // first half is dropped here.
        return sim_.soap("/onvif/media_service", kTrt, "trt", op, "<trt:" + std::string(op) + ">" + body + "</trt:" + op + ">").second;
    }
    std::string media2(const char* op, const std::string& body = "")
    {
        return sim_.soap("/onvif/media2_service", kTr2, "tr2", op, "<tr2:" + std::string(op) + ">" + body + "</tr2:" + op + ">").second;
    }

    vxtest::CameraSim sim_;
    ONVIF_DEVICE dev_;
};

TEST_F(EncoderOsdSim, RepliesFollowTheSchemas)
{
    const std::string profile = "<trt:ProfileToken>Profile_1</trt:ProfileToken>";
    // A braced list is evaluated in order, so these requests run one after another before any
    // reply is validated. The label in front of each reply is what tells them apart in the one
    // validation call.
    const std::vector<std::pair<std::string, std::string>> replies = {
        {"VideoOptions", media("GetVideoEncoderConfigurationOptions", profile)},
        {"AudioOptions", media("GetAudioEncoderConfigurationOptions", profile)},
        {"Profile", media("GetProfile", profile)},
        {"OSDs", media("GetOSDs")},
        {"OSD", media("GetOSD", "<trt:OSDToken>OSD_2</trt:OSDToken>")},
        {"OSDOptions", media("GetOSDOptions", "<trt:ConfigurationToken>VSC_1</trt:ConfigurationToken>")},
        {"Video2Options", media2("GetVideoEncoderConfigurationOptions")},
        {"Video2", media2("GetVideoEncoderConfigurations")},
        {"Audio2Options", media2("GetAudioEncoderConfigurationOptions")},
        {"Audio2", media2("GetAudioEncoderConfigurations")},
        {"Profiles2", media2("GetProfiles")},
        {"OSDs2", media2("GetOSDs")},
    };
    EXPECT_EQ("valid", vxtest::onvif_schema_validate_all(replies));
}

TEST_F(EncoderOsdSim, OptionsAndWritesOutsideThemAreRefused)
{
    // Raw attribute texts come back as given.
    ASSERT_TRUE(sim_.control("{\"encoder_options\": {\"media2\": [{\"encoding\": \"H264\", \"quality\": [1, 9], "
                             "\"resolutions\": [[640, 360]], \"bitrate\": [64, 2048], \"framerates\": \"1 5 10  25\"}]}}"));
    // Zeroed, so no token flag is set and nothing is filtered. The same request serves the options
    // call and the configurations call below.
    tr2_GetConfiguration req = {};
    tr2_GetVideoEncoderConfigurationOptions_RES options = {};
    ASSERT_EQ(1, onvif_tr2_GetVideoEncoderConfigurationOptions(&dev_, &req, &options));
    ASSERT_NE(nullptr, options.Options);
    EXPECT_EQ(nullptr, options.Options->next);
    const onvif_VideoEncoder2ConfigurationOptions& o = options.Options->VideoEncoder2ConfigurationOptions;
    EXPECT_STREQ("H264", o.Encoding);
    EXPECT_STREQ("1 5 10  25", o.FrameRatesSupported);
    // The control entry gave no GOV length range, so the flag has to stay clear rather than report
    // a default.
    EXPECT_EQ(0u, o.GovLengthRangeFlag);
    EXPECT_EQ(640, o.ResolutionsAvailable[0].Width);
    // One resolution was offered, so the second slot of the array must be zero.
    EXPECT_EQ(0, o.ResolutionsAvailable[1].Width);
    // o refers into this list, so the free has to follow the last check on o.
    onvif_free_VideoEncoder2ConfigurationOptions(&options.Options);

    tr2_GetVideoEncoderConfigurations_RES configs = {};
    ASSERT_EQ(1, onvif_tr2_GetVideoEncoderConfigurations(&dev_, &req, &configs));
    ASSERT_NE(nullptr, configs.Configurations);
    // A copy of the first configuration, taken so that the list can be freed at once and each case
    // can start from the same values.
    onvif_VideoEncoder2Configuration cfg = configs.Configurations->VideoEncoder2Configuration;
    onvif_free_VideoEncoder2Configurations(&configs.Configurations);
    // Each row changes one configuration through a lambda without captures, which converts to the
    // plain function pointer. The reason is compared as a whole string, so the number format
    // counts too: 9.5 outside 1..9, not 9.50.
    const struct {
        const char* name;
        void (*change)(onvif_VideoEncoder2Configuration&);
        const char* reason; // null: taken
    } cases[] = {
        {"offered", [](onvif_VideoEncoder2Configuration& c) { c.Resolution = {640, 360}; c.RateControl.FrameRateLimit = 10; c.Quality = 4; c.RateControl.BitrateLimit = 512; }, nullptr},
        {"resolution", [](onvif_VideoEncoder2Configuration& c) { c.Resolution = {1920, 1080}; }, "refused: H264 resolution 1920x1080 not offered"},
        {"rate", [](onvif_VideoEncoder2Configuration& c) { c.RateControl.FrameRateLimit = 12.5f; }, "refused: FrameRateLimit 12.5 not offered"},
        {"quality", [](onvif_VideoEncoder2Configuration& c) { c.Quality = 9.5f; }, "refused: Quality 9.5 outside 1..9"},
        {"encoding", [](onvif_VideoEncoder2Configuration& c) { strcpy(c.Encoding, "H265"); }, "refused: encoding H265 not offered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onvif_VideoEncoder2Configuration sent = cfg;
        // A refused case first gets values inside the options, so that its one change is the sole
        // cause of the fault. For "quality" the size 640x360, rate 10 and bitrate 512 all fit, and
        // 9.5 alone breaks the 1 to 9 range. With the values read from the camera, another field
        // might be refused first and give a different reason.
        if (c.reason != nullptr) {
            sent.Resolution = {640, 360};
            sent.RateControl.FrameRateLimit = 10;
            sent.Quality = 4;
            sent.RateControl.BitrateLimit = 512;
        }
        // Must come after the base values, which would otherwise overwrite the bad resolution,
        // rate or quality.
        c.change(sent);
        const int ok = onvif_tr2_SetVideoEncoderConfiguration(&dev_, &sent, nullptr);
        if (c.reason == nullptr) {
            EXPECT_EQ(1, ok) << onvif_GetErrString(&dev_);
            continue;
        }
        EXPECT_EQ(0, ok);
        // The fault is read before the next call on dev_, while it still belongs to this refusal.
        EXPECT_STREQ(c.reason, dev_.fault.Reason);
        EXPECT_STREQ("ter:InvalidArgVal", dev_.fault.Subcode);
    }
    // The height of 360 was written by the "offered" row, so it shows that the accepted write was
    // stored.
    const std::string state = sim_.state();
    EXPECT_NE(std::string::npos, state.find("\"height\": 360")) << state;
    // The refusal's inner subcode says the configuration cannot be changed so.
    const auto [status, reply] = sim_.soap("/onvif/media_service", kTrt, "trt", "SetAudioEncoderConfiguration",
        "<trt:SetAudioEncoderConfiguration><trt:Configuration token=\"AE_1\"><tt:Name>AE_1</tt:Name><tt:UseCount>1"
        "</tt:UseCount><tt:Encoding>G711</tt:Encoding><tt:Bitrate>65</tt:Bitrate><tt:SampleRate>8</tt:SampleRate>"
        "</trt:Configuration><trt:ForcePersistence>true</trt:ForcePersistence></trt:SetAudioEncoderConfiguration>");
    EXPECT_EQ(400, status);
    EXPECT_NE(std::string::npos, reply.find("<env:Value>ter:ConfigModify</env:Value>")) << reply;
    EXPECT_NE(std::string::npos, reply.find("Bitrate 65 not offered")) << reply;
}

TEST_F(EncoderOsdSim, OsdsAreCreatedChangedAndDeleted)
{
    trt_GetOSDs_RES all = {};
    ASSERT_EQ(1, onvif_trt_GetOSDs(&dev_, nullptr, &all));
    int count = 0;
    for (_OSDConfigurationList* n = all.OSDs; n != nullptr; n = n->next)
        count++;
    // The simulator starts with two OSDs. The limit test further down counts on this number.
    EXPECT_EQ(2, count);
    onvif_free_OSDConfigurations(&all.OSDs);

    trt_CreateOSD_REQ create = {};
    strcpy(create.OSD.token, "mine");
    strcpy(create.OSD.VideoSourceConfigurationToken, "VSC_1");
    create.OSD.Type = OSDType_Text;
    create.OSD.Position.Type = OSDPosType_Custom;
    // Optional parts travel only when their flag is set, so the flag goes with the coordinates.
    // 0.25 and -0.5 are exact in binary and in two decimals, so they survive the trip through text
    // unchanged.
    create.OSD.Position.PosFlag = 1;
    create.OSD.Position.Pos.x = 0.25f;
    create.OSD.Position.Pos.y = -0.5f;
    create.OSD.TextStringFlag = 1;
    create.OSD.TextString.PlainTextFlag = 1;
    strcpy(create.OSD.TextString.PlainText, "Gate");
    create.OSD.TextString.FontColorFlag = 1;
    create.OSD.TextString.FontColor.X = 0.5f;
    trt_CreateOSD_RES created = {};
    ASSERT_EQ(1, onvif_trt_CreateOSD(&dev_, &create, &created)) << onvif_GetErrString(&dev_);
    EXPECT_STRNE("mine", created.OSDToken); // the camera names it

    // Media2 reads it by its token, colour kept.
    tr2_GetOSDs_REQ one = {};
    one.OSDTokenFlag = 1;
    // The camera chose this token, so it must be taken from the create reply and not from the
    // request.
    strcpy(one.OSDToken, created.OSDToken);
    tr2_GetOSDs_RES found = {};
    ASSERT_EQ(1, onvif_tr2_GetOSDs(&dev_, &one, &found));
    ASSERT_NE(nullptr, found.OSDs);
    EXPECT_EQ(nullptr, found.OSDs->next);
    EXPECT_STREQ("Gate", found.OSDs->OSDConfiguration.TextString.PlainText);
    EXPECT_EQ(1u, found.OSDs->OSDConfiguration.TextString.FontColorFlag);
    EXPECT_FLOAT_EQ(0.5f, found.OSDs->OSDConfiguration.TextString.FontColor.X);
    EXPECT_FLOAT_EQ(-0.5f, found.OSDs->OSDConfiguration.Position.Pos.y);
    onvif_free_OSDConfigurations(&found.OSDs);

    // At most MaximumNumberOfOSDs; an unknown token cannot be deleted.
    ASSERT_TRUE(sim_.control("{\"osd_options\": {\"max_total\": 3}}"));
    // Two OSDs at the start plus the created one make three, which is now the limit, so a fourth
    // is refused. The request is the one that succeeded before, which leaves the limit as the
    // difference. The delete must come later, or there would be room again.
    EXPECT_EQ(0, onvif_trt_CreateOSD(&dev_, &create, nullptr));
    ASSERT_EQ(1, onvif_tr2_DeleteOSD(&dev_, created.OSDToken, nullptr));
    char unknown[100] = "OSD_404";
    EXPECT_EQ(0, onvif_tr2_DeleteOSD(&dev_, unknown, nullptr));
    // Only the created OSD carried this text. Its absence shows that the delete removed it and
    // that the refused create stored nothing.
    EXPECT_EQ(std::string::npos, sim_.state().find("\"Gate\""));
}

} // namespace
