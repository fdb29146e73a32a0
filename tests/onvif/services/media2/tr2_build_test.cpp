// Media 2.0 request bodies: golden texts for the conditional branches, each
// well-formed and checked against the ONVIF schema; counts outside the arrays
// and missing requests are refused.
#include "onvif/services/media2/tr2_build.h"

#include "tests/onvif/media_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Builder = vxtest::MediaBuilder;
using Case = vxtest::MediaBodyCase;

// Must agree with multicast() value for value: EncoderH265Full and
// AudioEncoderMulticastAfterSampleRate fill the record there and splice this text into their
// goldens. A new port or TTL in one place needs the same change in the other.
const char kMulticast[] = "<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.2.2.2</tt:IPv4Address>"
                          "</tt:Address><tt:Port>6000</tt:Port><tt:TTL>2</tt:TTL><tt:AutoStart>true</tt:AutoStart></tt:Multicast>";

// The record holds no address type of its own here, yet the golden expects IPv4 as the Type beside
// the filled IPv4Address. AutoStart is stored as 1 and written as the word true.
onvif_MulticastConfiguration multicast()
{
    onvif_MulticastConfiguration m = {};
    strcpy(m.IPv4Address, "239.2.2.2");
    m.Port = 6000;
    m.TTL = 2;
    m.AutoStart = 1;
    return m;
}

// Returns a fresh copy, so a case may change the count or add a colour without touching the
// others. ColorFlag stays 0 from the zero initialiser, which makes "no colour" the starting point
// for each mask case.
onvif_Mask mask()
{
    onvif_Mask m = {};
    strcpy(m.token, "mask1");
    strcpy(m.ConfigurationToken, "vsc0");
    // The count, not the filled slots, decides how many points are written: MaskColourWithoutSpace
    // sets it to 0 with both points still in place and expects an empty Polygon.
    m.Polygon.PointCount = 2;
    m.Polygon.Point[0].x = -0.25f;
    m.Polygon.Point[0].y = 0.5f;
    m.Polygon.Point[1].x = 1;
    m.Polygon.Point[1].y = -1;
    strcpy(m.Type, "Color");
    m.Enabled = 1;
    return m;
}

// Each row gives a name, a call that builds one body into the buffer b of n bytes, the exact text
// expected, and a flag that is false where the body departs from the schema. The text <refused>
// marks rows whose builder must fail instead of writing. Requests are built inside the captureless
// lambdas, so a row carries no state and can be called more than once.
std::vector<Case> cases()
{
    std::vector<Case> v;
    // Both tokens of this request are optional, so a null request means "no filter" and gives an
    // empty element. Compare RequiredRequestsRefuseNull, where null is an error.
    v.push_back({"PairWithoutRequest",
        [](char* b, int n) { return build_tr2_GetVideoEncoderConfigurations_xml(b, n, nullptr, nullptr); },
        "<tr2:GetVideoEncoderConfigurations></tr2:GetVideoEncoderConfigurations>", true});
    // The flag alone decides whether a token is written. ConfigurationToken holds text but its
    // flag is 0, so "ignored" must not show up in the body.
    v.push_back({"PairProfileOnly",
        [](char* b, int n) {
            tr2_GetConfiguration r = {};
            r.ProfileTokenFlag = 1;
            strcpy(r.ConfigurationToken, "ignored");
            strcpy(r.ProfileToken, "prof0");
            return build_tr2_GetAudioEncoderConfigurationOptions_xml(b, n, nullptr, &r);
        },
        "<tr2:GetAudioEncoderConfigurationOptions><tr2:ProfileToken>prof0</tr2:ProfileToken>"
        "</tr2:GetAudioEncoderConfigurationOptions>",
        true});
    // With both flags set the order is fixed: ConfigurationToken first, then ProfileToken, as the
    // schema sequence requires.
    v.push_back({"PairBoth",
        [](char* b, int n) {
            tr2_GetConfiguration r = {};
            r.ProfileTokenFlag = r.ConfigurationTokenFlag = 1;
            strcpy(r.ConfigurationToken, "meta0");
            strcpy(r.ProfileToken, "prof0");
            return build_tr2_GetMetadataConfigurations_xml(b, n, nullptr, &r);
        },
        "<tr2:GetMetadataConfigurations><tr2:ConfigurationToken>meta0</tr2:ConfigurationToken>"
        "<tr2:ProfileToken>prof0</tr2:ProfileToken></tr2:GetMetadataConfigurations>",
        true});
    // Separates fields that have a flag from those that don't. GovLength, AnchorFrameDistance,
    // Profile, RateControl and Multicast vanish when their flags are 0, while GuaranteedFrameRate,
    // Signed, UseCount and Quality are written even at zero, as false, false, 0 and 0.00.
    v.push_back({"EncoderFlagsZero",
        [](char* b, int n) {
            onvif_VideoEncoder2Configuration c = {};
            strcpy(c.token, "venc0");
            strcpy(c.Name, "Main");
            strcpy(c.Encoding, "H264");
            c.Resolution = {1280, 720};
            return build_tr2_SetVideoEncoderConfiguration_xml(b, n, nullptr, &c);
        },
        "<tr2:SetVideoEncoderConfiguration><tr2:Configuration token=\"venc0\" GuaranteedFrameRate=\"false\" "
        "Signed=\"false\"><tt:Name>Main</tt:Name><tt:UseCount>0</tt:UseCount><tt:Encoding>H264</tt:Encoding>"
        "<tt:Resolution><tt:Width>1280</tt:Width><tt:Height>720</tt:Height></tt:Resolution><tt:Quality>0.00</tt:Quality>"
        "</tr2:Configuration></tr2:SetVideoEncoderConfiguration>",
        true});
    // Turns on the optional parts together to pin their order: attributes first, then RateControl,
    // Multicast and Quality after Resolution. Float fields get two decimals, so a limit of 25
    // becomes 25.00 and a quality of 4.5 becomes 4.50, while the integer bitrate stays 1024.
    v.push_back({"EncoderH265Full",
        [](char* b, int n) {
            onvif_VideoEncoder2Configuration c = {};
            strcpy(c.token, "venc1");
            strcpy(c.Name, "Sub");
            c.UseCount = 1;
            strcpy(c.Encoding, "H265");
            c.Resolution = {640, 360};
            c.GovLengthFlag = 1;
            c.GovLength = 30;
            c.AnchorFrameDistanceFlag = 1;
            c.AnchorFrameDistance = 2;
            c.ProfileFlag = 1;
            strcpy(c.Profile, "Main");
            c.GuaranteedFrameRate = 1;
            c.RateControlFlag = 1;
            c.RateControl.FrameRateLimit = 25;
            c.RateControl.BitrateLimit = 1024;
            c.MulticastFlag = 1;
            c.Multicast = multicast();
            c.Quality = 4.5f;
            return build_tr2_SetVideoEncoderConfiguration_xml(b, n, nullptr, &c);
        },
        std::string("<tr2:SetVideoEncoderConfiguration><tr2:Configuration token=\"venc1\" GovLength=\"30\" "
                    "AnchorFrameDistance=\"2\" Profile=\"Main\" GuaranteedFrameRate=\"true\" Signed=\"false\">"
                    "<tt:Name>Sub</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H265</tt:Encoding><tt:Resolution>"
                    "<tt:Width>640</tt:Width><tt:Height>360</tt:Height></tt:Resolution><tt:RateControl>"
                    "<tt:FrameRateLimit>25.00</tt:FrameRateLimit><tt:BitrateLimit>1024</tt:BitrateLimit></tt:RateControl>") +
            kMulticast + "<tt:Quality>4.50</tt:Quality></tr2:Configuration></tr2:SetVideoEncoderConfiguration>",
        true});
    // ConstantBitRate needs two flags: RateControlFlag for the element and ConstantBitRateFlag for
    // its attribute, which EncoderH265Full leaves out. The row also shows that an empty token and
    // name are still written, and that a negative quality passes through unclamped as -0.50.
    v.push_back({"EncoderConstantBitRate",
        [](char* b, int n) {
            onvif_VideoEncoder2Configuration c = {};
            strcpy(c.Encoding, "JPEG");
            c.Signed = 1;
            c.RateControlFlag = 1;
            c.RateControl.ConstantBitRateFlag = 1;
            c.RateControl.ConstantBitRate = 1;
            c.RateControl.FrameRateLimit = 12.5f;
            c.Quality = -0.5f;
            return build_tr2_SetVideoEncoderConfiguration_xml(b, n, nullptr, &c);
        },
        "<tr2:SetVideoEncoderConfiguration><tr2:Configuration token=\"\" GuaranteedFrameRate=\"false\" Signed=\"true\">"
        "<tt:Name></tt:Name><tt:UseCount>0</tt:UseCount><tt:Encoding>JPEG</tt:Encoding><tt:Resolution><tt:Width>0</tt:Width>"
        "<tt:Height>0</tt:Height></tt:Resolution><tt:RateControl ConstantBitRate=\"true\"><tt:FrameRateLimit>12.50"
        "</tt:FrameRateLimit><tt:BitrateLimit>0</tt:BitrateLimit></tt:RateControl><tt:Quality>-0.50</tt:Quality>"
        "</tr2:Configuration></tr2:SetVideoEncoderConfiguration>",
        true});
    // Here the multicast block closes the configuration, after Bitrate and SampleRate, whereas the
    // video encoder puts it before Quality. The two builders therefore can't share one tail.
    v.push_back({"AudioEncoderMulticastAfterSampleRate",
        [](char* b, int n) {
            onvif_AudioEncoder2Configuration c = {};
            strcpy(c.token, "aenc0");
            strcpy(c.Name, "Audio");
            strcpy(c.Encoding, "MP4A-LATM");
            c.Bitrate = 64;
            c.SampleRate = 16;
            c.MulticastFlag = 1;
            c.Multicast = multicast();
            return build_tr2_SetAudioEncoderConfiguration_xml(b, n, nullptr, &c);
        },
        std::string("<tr2:SetAudioEncoderConfiguration><tr2:Configuration token=\"aenc0\"><tt:Name>Audio</tt:Name>"
                    "<tt:UseCount>0</tt:UseCount><tt:Encoding>MP4A-LATM</tt:Encoding><tt:Bitrate>64</tt:Bitrate>"
                    "<tt:SampleRate>16</tt:SampleRate>") +
            kMulticast + "</tr2:Configuration></tr2:SetAudioEncoderConfiguration>",
        true});
    v.push_back({"ProfilesWithoutRequest", [](char* b, int n) { return build_tr2_GetProfiles_xml(b, n, nullptr, nullptr); },
        "<tr2:GetProfiles></tr2:GetProfiles>", true});
    // Token is filled but TokenFlag is 0, so only the Type appears. TypeCount tells the builder
    // how many slots of Type to read.
    v.push_back({"ProfilesOneType",
        [](char* b, int n) {
            tr2_GetProfiles_REQ r = {};
            strcpy(r.Token, "unused");
            r.TypeCount = 1;
            strcpy(r.Type[0], "All");
            return build_tr2_GetProfiles_xml(b, n, nullptr, &r);
        },
        "<tr2:GetProfiles><tr2:Type>All</tr2:Type></tr2:GetProfiles>", true});
    // Token precedes the types, and the types keep their array order; a repeated element is
    // written once per entry instead of as one joined list.
    v.push_back({"ProfilesTokenAndTypes",
        [](char* b, int n) {
            tr2_GetProfiles_REQ r = {};
            r.TokenFlag = 1;
            strcpy(r.Token, "prof0");
            r.TypeCount = 2;
            strcpy(r.Type[0], "VideoSource");
            strcpy(r.Type[1], "VideoEncoder");
            return build_tr2_GetProfiles_xml(b, n, nullptr, &r);
        },
        "<tr2:GetProfiles><tr2:Token>prof0</tr2:Token><tr2:Type>VideoSource</tr2:Type><tr2:Type>VideoEncoder</tr2:Type>"
        "</tr2:GetProfiles>",
        true});
    // Eleven is more than the Type array holds. The builder has to refuse the whole request, since
    // writing a shortened list would ask the camera for something other than the caller meant.
    v.push_back({"ProfilesTooManyTypes",
        [](char* b, int n) {
            tr2_GetProfiles_REQ r = {};
            r.TypeCount = 11;
            return build_tr2_GetProfiles_xml(b, n, nullptr, &r);
        },
        "<refused>", true});
    // A count of zero is valid and simply leaves out the Configuration elements; compare the next
    // row, where the count is out of range.
    v.push_back({"CreateProfileNameOnly",
        [](char* b, int n) {
            tr2_CreateProfile_REQ r = {};
            strcpy(r.Name, "New");
            return build_tr2_CreateProfile_xml(b, n, nullptr, &r);
        },
        "<tr2:CreateProfile><tr2:Name>New</tr2:Name></tr2:CreateProfile>", true});
    // A check against the upper bound alone would let -1 through if the count is signed, and a
    // loop would then quietly write no configurations. The builder must report the bad count
    // instead.
    v.push_back({"CreateProfileNegativeCount",
        [](char* b, int n) {
            tr2_CreateProfile_REQ r = {};
            r.ConfigurationCount = -1;
            return build_tr2_CreateProfile_xml(b, n, nullptr, &r);
        },
        "<refused>", true});
    // Each entry has its own TokenFlag: the first gives Type and Token, the second only Type. The
    // optional Name sits between ProfileToken and the configurations.
    v.push_back({"AddConfigurationNamed",
        [](char* b, int n) {
            tr2_AddConfiguration_REQ r = {};
            strcpy(r.ProfileToken, "prof0");
            r.NameFlag = 1;
            strcpy(r.Name, "Renamed");
            r.ConfigurationCount = 2;
            strcpy(r.Configuration[0].Type, "VideoSource");
            r.Configuration[0].TokenFlag = 1;
            strcpy(r.Configuration[0].Token, "vsc0");
            strcpy(r.Configuration[1].Type, "Metadata");
            return build_tr2_AddConfiguration_xml(b, n, nullptr, &r);
        },
        "<tr2:AddConfiguration><tr2:ProfileToken>prof0</tr2:ProfileToken><tr2:Name>Renamed</tr2:Name><tr2:Configuration>"
        "<tr2:Type>VideoSource</tr2:Type><tr2:Token>vsc0</tr2:Token></tr2:Configuration><tr2:Configuration>"
        "<tr2:Type>Metadata</tr2:Type></tr2:Configuration></tr2:AddConfiguration>",
        true});
    // Same entry layout as for adding, with no Name in the request; the entry without a token is
    // written with its Type alone.
    v.push_back({"RemoveConfiguration",
        [](char* b, int n) {
            tr2_RemoveConfiguration_REQ r = {};
            strcpy(r.ProfileToken, "prof0");
            r.ConfigurationCount = 1;
            strcpy(r.Configuration[0].Type, "AudioEncoder");
            return build_tr2_RemoveConfiguration_xml(b, n, nullptr, &r);
        },
        "<tr2:RemoveConfiguration><tr2:ProfileToken>prof0</tr2:ProfileToken><tr2:Configuration><tr2:Type>AudioEncoder"
        "</tr2:Type></tr2:Configuration></tr2:RemoveConfiguration>",
        true});
    // The initialiser relies on member order, Protocol and then ProfileToken. Both are text, so
    // swapping the members in the struct would still compile, and this golden would be what
    // catches it.
    v.push_back({"StreamUriRtsps",
        [](char* b, int n) {
            tr2_GetStreamUri_REQ r = {"RtspsUnicast", "prof0"};
            return build_tr2_GetStreamUri_xml(b, n, nullptr, &r);
        },
        "<tr2:GetStreamUri><tr2:Protocol>RtspsUnicast</tr2:Protocol><tr2:ProfileToken>prof0</tr2:ProfileToken>"
        "</tr2:GetStreamUri>",
        true});
    // The request is the bare token text, not a struct with flags, so there is no way to mark it
    // absent short of passing null.
    v.push_back({"DeleteProfile",
        [](char* b, int n) {
            char token[100] = "prof9";
            return build_tr2_DeleteProfile_xml(b, n, nullptr, token);
        },
        "<tr2:DeleteProfile><tr2:Token>prof9</tr2:Token></tr2:DeleteProfile>", true});
    v.push_back({"OSDsWithoutRequest", [](char* b, int n) { return build_tr2_GetOSDs_xml(b, n, nullptr, nullptr); },
        "<tr2:GetOSDs></tr2:GetOSDs>", true});
    // Only the configuration filter is flagged, so the filled OSDToken must stay out of the body.
    v.push_back({"OSDsConfigurationOnly",
        [](char* b, int n) {
            tr2_GetOSDs_REQ r = {};
            r.ConfigurationTokenFlag = 1;
            strcpy(r.OSDToken, "ignored");
            strcpy(r.ConfigurationToken, "vsc0");
            return build_tr2_GetOSDs_xml(b, n, nullptr, &r);
        },
        "<tr2:GetOSDs><tr2:ConfigurationToken>vsc0</tr2:ConfigurationToken></tr2:GetOSDs>", true});
    // No line here sets the outer Type, so the expected Text belongs to an otherwise zeroed
    // record. The position and text types are enum values that must come out as their schema
    // names, UpperLeft and DateAndTime, and each format string follows its own flag.
    v.push_back({"CreateOSD",
        [](char* b, int n) {
            onvif_OSDConfiguration o = {};
            strcpy(o.token, "osdX");
            strcpy(o.VideoSourceConfigurationToken, "vsc0");
            o.Position.Type = OSDPosType_UpperLeft;
            o.TextStringFlag = 1;
            o.TextString.Type = OSDTextType_DateAndTime;
            o.TextString.DateFormatFlag = o.TextString.TimeFormatFlag = 1;
            strcpy(o.TextString.DateFormat, "yyyy-MM-dd");
            strcpy(o.TextString.TimeFormat, "HH:mm:ss");
            return build_tr2_CreateOSD_xml(b, n, nullptr, &o);
        },
        "<tr2:CreateOSD><tr2:OSD token=\"osdX\"><tt:VideoSourceConfigurationToken>vsc0</tt:VideoSourceConfigurationToken>"
        "<tt:Type>Text</tt:Type><tt:Position><tt:Type>UpperLeft</tt:Type></tt:Position><tt:TextString>"
        "<tt:Type>DateAndTime</tt:Type><tt:DateFormat>yyyy-MM-dd</tt:DateFormat><tt:TimeFormat>HH:mm:ss</tt:TimeFormat>"
        "</tt:TextString></tr2:OSD></tr2:CreateOSD>",
        true});
    // ColorFlag is 0, so Enabled follows Type directly. Point coordinates use two decimals like
    // the other floats: 0.5 becomes 0.50 and 1 becomes 1.00.
    v.push_back({"MaskWithoutColour",
        [](char* b, int n) {
            onvif_Mask m = mask();
            return build_tr2_SetMask_xml(b, n, nullptr, &m);
        },
        "<tr2:SetMask><tr2:Mask token=\"mask1\"><tr2:ConfigurationToken>vsc0</tr2:ConfigurationToken><tt:Polygon>"
        "<tt:Point x=\"-0.25\" y=\"0.50\" /><tt:Point x=\"1.00\" y=\"-1.00\" /></tt:Polygon><tr2:Type>Color</tr2:Type>"
        "<tr2:Enabled>true</tr2:Enabled></tr2:Mask></tr2:SetMask>",
        false}); // the schema names the polygon and colour in tr2; these bodies keep tt
    // An empty polygon still gets its opening and closing tags. The expected Color carries just X,
    // Y and Z: there is no Colorspace, whose flag is 0, and the golden has no Likelihood attribute
    // although the record sets one.
    v.push_back({"MaskColourWithoutSpace",
        [](char* b, int n) {
            onvif_Mask m = mask();
            m.Polygon.PointCount = 0;
            m.ColorFlag = 1;
            m.Color.X = 16;
            m.Color.Y = 128;
            m.Color.Z = 128;
            m.Color.LikelihoodFlag = 1;
            m.Color.Likelihood = 0.9f;
            return build_tr2_CreateMask_xml(b, n, nullptr, &m);
        },
        "<tr2:CreateMask><tr2:Mask token=\"mask1\"><tr2:ConfigurationToken>vsc0</tr2:ConfigurationToken><tt:Polygon>"
        "</tt:Polygon><tr2:Type>Color</tr2:Type><tt:Color X=\"16.00\" Y=\"128.00\" Z=\"128.00\" />"
        "<tr2:Enabled>true</tr2:Enabled></tr2:Mask></tr2:CreateMask>",
        false}); // tt:Polygon and tt:Color, as for MaskWithoutColour
    // One past the largest accepted count; CutBodyIsRefusedWithinTheBuffer builds a body with
    // exactly 100 points, so the two tests fix the limit from both sides.
    v.push_back({"MaskTooManyPoints",
        [](char* b, int n) {
            onvif_Mask m = mask();
            m.Polygon.PointCount = 101;
            return build_tr2_SetMask_xml(b, n, nullptr, &m);
        },
        "<refused>", true});
    // Another initialiser that depends on member order: the video source token first, then the
    // mode token.
    v.push_back({"SetVideoSourceMode",
        [](char* b, int n) {
            tr2_SetVideoSourceMode_REQ r = {"vs0", "mode2"};
            return build_tr2_SetVideoSourceMode_xml(b, n, nullptr, &r);
        },
        "<tr2:SetVideoSourceMode><tr2:VideoSourceToken>vs0</tr2:VideoSourceToken><tr2:VideoSourceModeToken>mode2"
        "</tr2:VideoSourceModeToken></tr2:SetVideoSourceMode>",
        true});
    // The initialiser fills Name, UseCount and token in that order, while the body needs the token
    // first, as an attribute of Configuration.
    v.push_back({"AudioDecoder",
        [](char* b, int n) {
            onvif_AudioDecoderConfiguration c = {"Dec", 1, "adec0"};
            return build_tr2_SetAudioDecoderConfiguration_xml(b, n, nullptr, &c);
        },
        "<tr2:SetAudioDecoderConfiguration><tr2:Configuration token=\"adec0\"><tt:Name>Dec</tt:Name>"
        "<tt:UseCount>1</tt:UseCount></tr2:Configuration></tr2:SetAudioDecoderConfiguration>",
        true});
    // SendPrimacy is the optional field here. When flagged it must land between OutputToken and
    // OutputLevel, not at the end.
    v.push_back({"AudioOutputSendPrimacy",
        [](char* b, int n) {
            onvif_AudioOutputConfiguration c = {};
            c.SendPrimacyFlag = 1;
            strcpy(c.Name, "Out");
            strcpy(c.token, "aout0");
            strcpy(c.OutputToken, "ao0");
            strcpy(c.SendPrimacy, "www.onvif.org/ver20/HalfDuplex/Auto");
            c.OutputLevel = 7;
            return build_tr2_SetAudioOutputConfiguration_xml(b, n, nullptr, &c);
        },
        "<tr2:SetAudioOutputConfiguration><tr2:Configuration token=\"aout0\"><tt:Name>Out</tt:Name><tt:UseCount>0</tt:UseCount>"
        "<tt:OutputToken>ao0</tt:OutputToken><tt:SendPrimacy>www.onvif.org/ver20/HalfDuplex/Auto</tt:SendPrimacy>"
        "<tt:OutputLevel>7</tt:OutputLevel></tr2:Configuration></tr2:SetAudioOutputConfiguration>",
        true});
    return v;
}

TEST(Tr2Build, GoldenBodies)
{
    vxtest::expect_media_golden_bodies(cases());
}

// These requests carry mandatory content, so null must give -1 and not an empty element as for
// GetProfiles or GetOSDs. The buffer is far larger than an empty element would need, so lack of
// room can't be the cause of the -1.
TEST(Tr2Build, RequiredRequestsRefuseNull)
{
    char buf[256];
    EXPECT_EQ(-1, build_tr2_GetStreamUri_xml(buf, int(sizeof(buf)), nullptr, nullptr));
    EXPECT_EQ(-1, build_tr2_SetVideoEncoderConfiguration_xml(buf, int(sizeof(buf)), nullptr, nullptr));
    EXPECT_EQ(-1, build_tr2_DeleteMask_xml(buf, int(sizeof(buf)), nullptr, nullptr));
    EXPECT_EQ(-1, build_tr2_SetMask_xml(buf, int(sizeof(buf)), nullptr, nullptr));
    EXPECT_EQ(-1, build_tr2_AddConfiguration_xml(buf, int(sizeof(buf)), nullptr, nullptr));
}

TEST(Tr2Build, CutBodyIsRefusedWithinTheBuffer)
{
    onvif_Mask m = mask();
    // The largest allowed polygon makes a long body. Points from index 2 on are zero from mask()
    // and are written as such.
    m.Polygon.PointCount = 100;
    char big[8192];
    int full = build_tr2_SetMask_xml(big, int(sizeof(big)), nullptr, &m);
    ASSERT_GT(full, 0);
    // Eight guard bytes follow the body length, filled with a character that shows any write past
    // the size passed to the builder.
    std::vector<char> buf(size_t(full) + 8, '#');
    // The returned length leaves out the terminating zero. A buffer of exactly that many bytes is
    // therefore one short and must be refused, even though the visible text would fit.
    EXPECT_EQ(-1, build_tr2_SetMask_xml(buf.data(), full, nullptr, &m));
    // Bytes below full may hold a partial body after the refusal; only those from full on, outside
    // the stated size, have to be untouched.
    for (size_t i = size_t(full); i < buf.size(); i++)
        ASSERT_EQ('#', buf[i]);
    // One byte more is enough, which proves that the refusal above came from the terminator alone
    // and that the limit isn't needlessly strict.
    EXPECT_EQ(full, build_tr2_SetMask_xml(buf.data(), full + 1, nullptr, &m));
}

} // namespace
