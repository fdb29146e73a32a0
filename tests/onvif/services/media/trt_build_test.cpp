// Media (ver10) request bodies: golden texts for the conditional branches, each
// well-formed and checked against the ONVIF schema; bounds, refusals and the
// write-back of encodings, multicast AutoStart and OSD colour spaces.
#include "onvif/services/media/trt_build.h"

#include "tests/onvif/media_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Builder = vxtest::MediaBuilder;
using Case = vxtest::MediaBodyCase;
using vxtest::media_run;

// Builds the base configuration for the encoder cases. The enum and the text are separate
// arguments so that a case can make them disagree or leave both without a value. The other values
// are repeated in encoder_body and kMulticast, so a change here needs the same change there.
onvif_VideoEncoderConfiguration encoder(onvif_VideoEncoding enc, const char* text)
{
    onvif_VideoEncoderConfiguration c = {};
    strcpy(c.Name, "Main");
    c.UseCount = 1;
    strcpy(c.token, "venc0");
    c.Encoding = enc;
    strcpy(c.EncodingText, text);
    c.Resolution = {1920, 1080};
    c.Quality = 5;
    c.RateControlFlag = 1;
    c.RateControl.FrameRateLimit = 25;
    c.RateControl.EncodingInterval = 1;
    c.RateControl.BitrateLimit = 4096;
    // The H264 and MPEG4 settings are both filled while their presence flags stay clear, so the
    // codec part that comes out depends on the encoding. The lengths differ, 50 and 30, so taking
    // the wrong one would show.
    c.H264.GovLength = 50;
    c.H264.H264Profile = H264Profile_High;
    c.MPEG4.GovLength = 30;
    c.MPEG4.Mpeg4Profile = Mpeg4Profile_ASP;
    strcpy(c.Multicast.IPv4Address, "239.1.1.1");
    c.Multicast.Port = 5000;
    c.Multicast.TTL = 4;
    c.Multicast.AutoStart = 1;
    // Seconds, written as an XML duration: 60 becomes PT60S, and the zero case further down
    // becomes PT0S.
    c.SessionTimeout = 60;
    return c;
}

// The multicast part that encoder() leads to. The audio encoder case sets the same address, port
// and TTL so that it can share this text.
const char kMulticast[] = "<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.1.1.1</tt:IPv4Address>"
                          "</tt:Address><tt:Port>5000</tt:Port><tt:TTL>4</tt:TTL><tt:AutoStart>true</tt:AutoStart></tt:Multicast>";

// Expected text for a request made from encoder(). Only the encoding name and the codec part vary;
// the codec part stands between the rate control and the multicast address, and is empty for
// encodings that have none.
std::string encoder_body(const char* encoding, const char* codec_part)
{
    return std::string("<trt:SetVideoEncoderConfiguration><trt:Configuration token=\"venc0\"><tt:Name>Main</tt:Name>"
                       "<tt:UseCount>1</tt:UseCount><tt:Encoding>") +
        encoding +
        "</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>"
        "<tt:Quality>5</tt:Quality><tt:RateControl><tt:FrameRateLimit>25</tt:FrameRateLimit>"
        "<tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl>" +
        codec_part + kMulticast +
        "<tt:SessionTimeout>PT60S</tt:SessionTimeout></trt:Configuration><trt:ForcePersistence>true</trt:ForcePersistence>"
        "</trt:SetVideoEncoderConfiguration>";
}

// Wraps a configuration in a request and returns the builder's result: the length of the body, or
// -1 when it refuses. The configuration is passed by value, so the buffer test can send the same
// one again and again.
int set_encoder(char* b, int n, onvif_VideoEncoderConfiguration cfg)
{
    trt_SetVideoEncoderConfiguration_REQ req = {};
    req.Configuration = cfg;
    req.ForcePersistence = 1;
    return build_trt_SetVideoEncoderConfiguration_xml(b, n, nullptr, &req);
}

// A text OSD that sets most of the optional parts, so a single golden body covers number formats,
// colours, transparency and escaping. The expected text in SetTextOSD spells out these values.
onvif_OSDConfiguration text_osd()
{
    onvif_OSDConfiguration osd = {};
    strcpy(osd.token, "osd1");
    strcpy(osd.VideoSourceConfigurationToken, "vsc0");
    osd.Type = OSDType_Text;
    osd.Position.Type = OSDPosType_Custom;
    osd.Position.PosFlag = 1;
    // Positions are written with two decimals and colours with six, so 0.5 is "0.50" here and
    // "0.500000" in the font colour.
    osd.Position.Pos.x = 0.5f;
    osd.Position.Pos.y = -0.25f;
    osd.TextStringFlag = 1;
    osd.TextString.Type = OSDTextType_Plain;
    osd.TextString.FontSizeFlag = 1;
    osd.TextString.FontSize = 32;
    osd.TextString.FontColorFlag = 1;
    osd.TextString.FontColor.X = 0.5f;
    osd.TextString.FontColor.Y = 0.25f;
    osd.TextString.FontColor.Z = 1;
    osd.TextString.FontColor.ColorspaceFlag = 1;
    strcpy(osd.TextString.FontColor.Colorspace, "http://www.onvif.org/ver10/colorspace/YCbCr");
    // The background sets only its transparency. Its colour is still written, with three zero
    // components and an empty colour space, although no colour space flag is set.
    osd.TextString.BackgroundColorFlag = 1;
    osd.TextString.BackgroundColor.TransparentFlag = 1;
    osd.TextString.BackgroundColor.Transparent = 7;
    osd.TextString.FontColor.Transparent = 3; // bit clear: not written
    osd.TextString.PlainTextFlag = 1;
    // The ampersand and the angle brackets must come out as entities, while the blanks stay as
    // they are.
    strcpy(osd.TextString.PlainText, "Gate A&B <east>");
    return osd;
}

// Each entry has a name, a lambda that builds into the given buffer, the exact body expected, and
// whether that body is checked against the schema. The text <refused> stands for a builder that
// gives no body. The comparison is by the whole text, so element order, empty elements and line
// ends all count.
std::vector<Case> cases()
{
    std::vector<Case> v;
    v.push_back({"CreateProfileWithToken",
        [](char* b, int n) {
            trt_CreateProfile_REQ r = {};
            r.TokenFlag = 1;
            strcpy(r.Name, "Extra");
            strcpy(r.Token, "p9");
            return build_trt_CreateProfile_xml(b, n, nullptr, &r);
        },
        "<trt:CreateProfile><trt:Name>Extra</trt:Name><trt:Token>p9</trt:Token></trt:CreateProfile>", true});
    v.push_back({"CreateProfileFlagWithEmptyToken",
        [](char* b, int n) {
            trt_CreateProfile_REQ r = {};
            // The flag is set but the token is empty. The element is left out, so the flag alone
            // is not enough here.
            r.TokenFlag = 1;
            strcpy(r.Name, "Extra");
            return build_trt_CreateProfile_xml(b, n, nullptr, &r);
        },
        "<trt:CreateProfile><trt:Name>Extra</trt:Name></trt:CreateProfile>", true});
    v.push_back({"AddVideoEncoder",
        [](char* b, int n) {
            // Filled by position: the profile token comes first, then the configuration token.
            // Swapped values would compile and show up only in the body.
            trt_AddVideoEncoderConfiguration_REQ r = {"prof0", "venc0"};
            return build_trt_AddVideoEncoderConfiguration_xml(b, n, nullptr, &r);
        },
        "<trt:AddVideoEncoderConfiguration><trt:ProfileToken>prof0</trt:ProfileToken>"
        "<trt:ConfigurationToken>venc0</trt:ConfigurationToken></trt:AddVideoEncoderConfiguration>",
        true});
    v.push_back({"RemovePTZ",
        [](char* b, int n) {
            trt_RemovePTZConfiguration_REQ r = {"prof0"};
            return build_trt_RemovePTZConfiguration_xml(b, n, nullptr, &r);
        },
        "<trt:RemovePTZConfiguration><trt:ProfileToken>prof0</trt:ProfileToken></trt:RemovePTZConfiguration>", true});
    // For this operation the whole request is optional. A null request gives an empty element,
    // unlike the builders in MissingRequestIsRefused.
    v.push_back({"EncoderOptionsWithoutRequest",
        [](char* b, int n) { return build_trt_GetVideoEncoderConfigurationOptions_xml(b, n, nullptr, nullptr); },
        "<trt:GetVideoEncoderConfigurationOptions></trt:GetVideoEncoderConfigurationOptions>", true});
    v.push_back({"EncoderOptionsBothTokensConfigurationFirst",
        [](char* b, int n) {
            trt_GetVideoEncoderConfigurationOptions_REQ r = {};
            // Both tokens are asked for. The configuration token has to come first in the body,
            // whatever order the fields are set in.
            r.ProfileTokenFlag = r.ConfigurationTokenFlag = 1;
            strcpy(r.ProfileToken, "prof0");
            strcpy(r.ConfigurationToken, "venc0");
            return build_trt_GetVideoEncoderConfigurationOptions_xml(b, n, nullptr, &r);
        },
        "<trt:GetVideoEncoderConfigurationOptions><trt:ConfigurationToken>venc0</trt:ConfigurationToken>"
        "<trt:ProfileToken>prof0</trt:ProfileToken></trt:GetVideoEncoderConfigurationOptions>",
        true});
    v.push_back({"SourceOptionsEmptyTokenSkipped",
        [](char* b, int n) {
            trt_GetVideoSourceConfigurationOptions_REQ r = {};
            // Both flags are set but only the profile token has text. The empty configuration
            // token is skipped and does not suppress the other one.
            r.ProfileTokenFlag = r.ConfigurationTokenFlag = 1;
            strcpy(r.ProfileToken, "prof0");
            return build_trt_GetVideoSourceConfigurationOptions_xml(b, n, nullptr, &r);
        },
        "<trt:GetVideoSourceConfigurationOptions><trt:ProfileToken>prof0</trt:ProfileToken>"
        "</trt:GetVideoSourceConfigurationOptions>",
        true});
    v.push_back({"AudioOutputOptionsBitOnly",
        [](char* b, int n) {
            trt_GetAudioOutputConfigurationOptions_REQ r = {};
            // The opposite of the two empty token cases above: for this operation the flag alone
            // decides, and an empty element is written. Sharing one helper between these builders
            // would change one of the bodies.
            r.ConfigurationTokenFlag = 1;
            return build_trt_GetAudioOutputConfigurationOptions_xml(b, n, nullptr, &r);
        },
        "<trt:GetAudioOutputConfigurationOptions><trt:ConfigurationToken></trt:ConfigurationToken>"
        "</trt:GetAudioOutputConfigurationOptions>",
        true});
    v.push_back({"MetadataOptionsWithoutRequest",
        [](char* b, int n) { return build_trt_GetMetadataConfigurationOptions_xml(b, n, nullptr, nullptr); },
        "<trt:GetMetadataConfigurationOptions></trt:GetMetadataConfigurationOptions>", true});
    // H264Flag is clear in the base configuration, yet the H264 part is written, because the
    // encoding selects it.
    v.push_back({"EncoderH264WithoutPresenceBit",
        [](char* b, int n) { return set_encoder(b, n, encoder(VideoEncoding_H264, "H264")); },
        encoder_body("H264", "<tt:H264><tt:GovLength>50</tt:GovLength><tt:H264Profile>High</tt:H264Profile></tt:H264>"),
        true});
    v.push_back({"EncoderJpegIgnoresPresenceBits",
        [](char* b, int n) {
            onvif_VideoEncoderConfiguration c = encoder(VideoEncoding_JPEG, "JPEG");
            // The flags claim two codec parts that JPEG does not have. The body must contain
            // neither.
            c.H264Flag = c.MPEG4Flag = 1;
            return set_encoder(b, n, c);
        },
        encoder_body("JPEG", ""), true});
    v.push_back({"EncoderMpeg4",
        [](char* b, int n) { return set_encoder(b, n, encoder(VideoEncoding_MPEG4, "MPEG4")); },
        encoder_body("MPEG4", "<tt:MPEG4><tt:GovLength>30</tt:GovLength><tt:Mpeg4Profile>ASP</tt:Mpeg4Profile></tt:MPEG4>"),
        true});
    // The media 1.0 schema knows no H265; the camera's own text goes back.
    v.push_back({"EncoderH265KeepsCameraText",
        [](char* b, int n) { return set_encoder(b, n, encoder(onvif_VideoEncoding(-1), "H265")); }, encoder_body("H265", ""),
        false});
    // The dialogs switch codecs through Encoding; its name wins over the old text.
    v.push_back({"EncoderDialogChoiceWinsOverText",
        [](char* b, int n) { return set_encoder(b, n, encoder(VideoEncoding_JPEG, "H265")); }, encoder_body("JPEG", ""),
        true});
    // No enum name and no text leaves nothing to write as the encoding, so the builder refuses
    // instead of sending an empty element.
    v.push_back({"EncoderWithoutAnyEncodingRefused",
        [](char* b, int n) { return set_encoder(b, n, encoder(onvif_VideoEncoding(-1), "")); }, "<refused>", true});
    v.push_back({"EncoderEmptyMulticastZeroTimeout",
        [](char* b, int n) {
            onvif_VideoEncoderConfiguration c = encoder(VideoEncoding_JPEG, "");
            // With the flag clear the whole rate control element disappears, although encoder()
            // filled its values.
            c.RateControlFlag = 0;
            // Multicast has no flag in this configuration. Even when zeroed it is written in full,
            // with an empty address, port 0, TTL 0 and AutoStart false.
            c.Multicast = {};
            c.SessionTimeout = 0;
            return set_encoder(b, n, c);
        },
        "<trt:SetVideoEncoderConfiguration><trt:Configuration token=\"venc0\"><tt:Name>Main</tt:Name>"
        "<tt:UseCount>1</tt:UseCount><tt:Encoding>JPEG</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width>"
        "<tt:Height>1080</tt:Height></tt:Resolution><tt:Quality>5</tt:Quality><tt:Multicast><tt:Address>"
        "<tt:Type>IPv4</tt:Type><tt:IPv4Address></tt:IPv4Address></tt:Address><tt:Port>0</tt:Port><tt:TTL>0</tt:TTL>"
        "<tt:AutoStart>false</tt:AutoStart></tt:Multicast><tt:SessionTimeout>PT0S</tt:SessionTimeout>"
        "</trt:Configuration><trt:ForcePersistence>true</trt:ForcePersistence></trt:SetVideoEncoderConfiguration>",
        true});
    v.push_back({"VideoSourceEmptyExtension",
        [](char* b, int n) {
            trt_SetVideoSourceConfiguration_REQ r = {};
            strcpy(r.Configuration.Name, "VS");
            strcpy(r.Configuration.token, "vsc0");
            strcpy(r.Configuration.SourceToken, "vs0");
            r.Configuration.Bounds = {0, 0, 1920, 1080};
            // The extension flag without a rotation gives an empty Extension element, so its
            // presence is carried back even when it holds nothing.
            r.Configuration.ExtensionFlag = 1;
            return build_trt_SetVideoSourceConfiguration_xml(b, n, nullptr, &r);
        },
        "<trt:SetVideoSourceConfiguration><trt:Configuration token=\"vsc0\"><tt:Name>VS</tt:Name><tt:UseCount>0</tt:UseCount>"
        "<tt:SourceToken>vs0</tt:SourceToken><tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"></tt:Bounds>"
        "<tt:Extension></tt:Extension></trt:Configuration><trt:ForcePersistence>false</trt:ForcePersistence>"
        "</trt:SetVideoSourceConfiguration>",
        true});
    v.push_back({"VideoSourceRotate",
        [](char* b, int n) {
            trt_SetVideoSourceConfiguration_REQ r = {};
            strcpy(r.Configuration.token, "vsc0");
            r.Configuration.ExtensionFlag = 1;
            r.Configuration.Extension.RotateFlag = 1;
            r.Configuration.Extension.Rotate.Mode = RotateMode_ON;
            // The degree has a flag of its own next to the mode. Name, source token and bounds are
            // left unset here and still appear, as empty elements and zeros.
            r.Configuration.Extension.Rotate.DegreeFlag = 1;
            r.Configuration.Extension.Rotate.Degree = 180;
            return build_trt_SetVideoSourceConfiguration_xml(b, n, nullptr, &r);
        },
        "<trt:SetVideoSourceConfiguration><trt:Configuration token=\"vsc0\"><tt:Name></tt:Name><tt:UseCount>0</tt:UseCount>"
        "<tt:SourceToken></tt:SourceToken><tt:Bounds x=\"0\" y=\"0\" width=\"0\" height=\"0\"></tt:Bounds>"
        "<tt:Extension><tt:Rotate><tt:Mode>ON</tt:Mode><tt:Degree>180</tt:Degree></tt:Rotate></tt:Extension>"
        "</trt:Configuration><trt:ForcePersistence>false</trt:ForcePersistence></trt:SetVideoSourceConfiguration>",
        true});
    v.push_back({"AudioEncoder",
        [](char* b, int n) {
            trt_SetAudioEncoderConfiguration_REQ r = {};
            strcpy(r.Configuration.Name, "Audio");
            strcpy(r.Configuration.token, "aenc0");
            r.Configuration.Encoding = AudioEncoding_AAC;
            r.Configuration.Bitrate = 64;
            r.Configuration.SampleRate = 16;
            // These multicast values match kMulticast. The use count and the persistence flag are
            // left at zero and come out as 0 and false.
            strcpy(r.Configuration.Multicast.IPv4Address, "239.1.1.1");
            r.Configuration.Multicast.Port = 5000;
            r.Configuration.Multicast.TTL = 4;
            r.Configuration.Multicast.AutoStart = 1;
            r.Configuration.SessionTimeout = 30;
            return build_trt_SetAudioEncoderConfiguration_xml(b, n, nullptr, &r);
        },
        std::string("<trt:SetAudioEncoderConfiguration><trt:Configuration token=\"aenc0\"><tt:Name>Audio</tt:Name>"
                    "<tt:UseCount>0</tt:UseCount><tt:Encoding>AAC</tt:Encoding><tt:Bitrate>64</tt:Bitrate>"
                    "<tt:SampleRate>16</tt:SampleRate>") +
            kMulticast +
            "<tt:SessionTimeout>PT30S</tt:SessionTimeout></trt:Configuration>"
            "<trt:ForcePersistence>false</trt:ForcePersistence></trt:SetAudioEncoderConfiguration>",
        true});
    v.push_back({"StreamUriUnicastRtsp",
        [](char* b, int n) {
            trt_GetStreamUri_REQ r = {};
            strcpy(r.ProfileToken, "prof0");
            // The enum value is written as RTP-Unicast, with a hyphen. The stream setup precedes
            // the profile token in the body, the reverse of the order in which the fields are set
            // here.
            r.StreamSetup.Stream = StreamType_RTP_Unicast;
            r.StreamSetup.Protocol = TransportProtocol_RTSP;
            return build_trt_GetStreamUri_xml(b, n, nullptr, &r);
        },
        "<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport><tt:Protocol>RTSP</tt:Protocol>"
        "</tt:Transport></trt:StreamSetup><trt:ProfileToken>prof0</trt:ProfileToken></trt:GetStreamUri>",
        true});
    v.push_back({"TextIsEscaped",
        [](char* b, int n) {
            trt_GetProfile_REQ r = {};
            // The input mixes a bare ampersand with one that already starts an entity. The one
            // before c becomes &amp; while the trailing &amp; stays as it is and is not escaped a
            // second time to &amp;amp;.
            strcpy(r.ProfileToken, "a<b&c\"d&amp;");
            return build_trt_GetProfile_xml(b, n, nullptr, &r);
        },
        "<trt:GetProfile><trt:ProfileToken>a&lt;b&amp;c&quot;d&amp;</trt:ProfileToken></trt:GetProfile>", true});
    v.push_back({"OSDsWithoutRequest", [](char* b, int n) { return build_trt_GetOSDs_xml(b, n, nullptr, nullptr); },
        "<trt:GetOSDs></trt:GetOSDs>", true});
    v.push_back({"OSDsEmptyTokenSkipped",
        [](char* b, int n) {
            trt_GetOSDs_REQ r = {};
            // The flag without a token acts like no filter, so the body equals the one for a null
            // request above.
            r.ConfigurationTokenFlag = 1;
            return build_trt_GetOSDs_xml(b, n, nullptr, &r);
        },
        "<trt:GetOSDs></trt:GetOSDs>", true});
    v.push_back({"SetTextOSD",
        [](char* b, int n) {
            // The request is filled through its first member, the OSD itself.
            trt_SetOSD_REQ r = {text_osd()};
            return build_trt_SetOSD_xml(b, n, nullptr, &r);
        },
        "<trt:SetOSD><trt:OSD token=\"osd1\"><tt:VideoSourceConfigurationToken>vsc0</tt:VideoSourceConfigurationToken>"
        "<tt:Type>Text</tt:Type><tt:Position><tt:Type>Custom</tt:Type><tt:Pos x=\"0.50\" y=\"-0.25\" /></tt:Position>"
        "<tt:TextString><tt:Type>Plain</tt:Type><tt:FontSize>32</tt:FontSize><tt:FontColor>"
        "<tt:Color X=\"0.500000\" Y=\"0.250000\" Z=\"1.000000\" Colorspace=\"http://www.onvif.org/ver10/colorspace/YCbCr\">"
        "</tt:Color></tt:FontColor><tt:BackgroundColor Transparent=\"7\"><tt:Color X=\"0.000000\" Y=\"0.000000\" "
        "Z=\"0.000000\" Colorspace=\"\"></tt:Color></tt:BackgroundColor><tt:PlainText>Gate A&amp;B &lt;east&gt;</tt:PlainText>"
        "</tt:TextString></trt:OSD></trt:SetOSD>",
        true});
    v.push_back({"CreateImageOSDWithoutPos",
        [](char* b, int n) {
            trt_CreateOSD_REQ r = {};
            strcpy(r.OSD.token, "new");
            strcpy(r.OSD.VideoSourceConfigurationToken, "vsc0");
            r.OSD.Type = OSDType_Image;
            // A corner position needs no coordinates. PosFlag stays clear, so no Pos element is
            // written, and the text part is absent because its flag is clear too.
            r.OSD.Position.Type = OSDPosType_LowerRight;
            r.OSD.ImageFlag = 1;
            strcpy(r.OSD.Image.ImgPath, "http://cam/logo.png");
            return build_trt_CreateOSD_xml(b, n, nullptr, &r);
        },
        "<trt:CreateOSD><trt:OSD token=\"new\"><tt:VideoSourceConfigurationToken>vsc0</tt:VideoSourceConfigurationToken>"
        "<tt:Type>Image</tt:Type><tt:Position><tt:Type>LowerRight</tt:Type></tt:Position><tt:Image>"
        "<tt:ImgPath>http://cam/logo.png</tt:ImgPath></tt:Image></trt:OSD></trt:CreateOSD>",
        true});
    v.push_back({"MetadataEventsOnly",
        [](char* b, int n) {
            trt_SetMetadataConfiguration_REQ r = {};
            strcpy(r.Configuration.Name, "Meta");
            strcpy(r.Configuration.token, "meta0");
            // Only events are switched on, so the body has no PTZ status or analytics element. The
            // CompressionType, GeoLocation and ShapePolygon attributes are written in any case:
            // the first empty, the last as false.
            r.Configuration.EventsFlag = 1;
            strcpy(r.Configuration.Events.Dialect, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
            strcpy(r.Configuration.Events.TopicExpression, "tns1:VideoAnalytics//.");
            r.Configuration.GeoLocation = 1;
            r.Configuration.SessionTimeout = 60;
            return build_trt_SetMetadataConfiguration_xml(b, n, nullptr, &r);
        },
        "<trt:SetMetadataConfiguration><trt:Configuration token=\"meta0\" CompressionType=\"\" GeoLocation=\"true\" "
        "ShapePolygon=\"false\"><tt:Name>Meta</tt:Name><tt:UseCount>0</tt:UseCount><tt:Events>\r\n<tt:Filter>\r\n"
        "<wsnt:TopicExpression Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">"
        "tns1:VideoAnalytics//.</wsnt:TopicExpression>\r\n</tt:Filter>\r\n</tt:Events>\r\n<tt:Multicast><tt:Address>"
        "<tt:Type>IPv4</tt:Type><tt:IPv4Address></tt:IPv4Address></tt:Address><tt:Port>0</tt:Port><tt:TTL>0</tt:TTL>"
        "<tt:AutoStart>false</tt:AutoStart></tt:Multicast><tt:SessionTimeout>PT60S</tt:SessionTimeout>"
        "</trt:Configuration><trt:ForcePersistence>false</trt:ForcePersistence></trt:SetMetadataConfiguration>",
        true});
    // Both lists are null. Their wrapper elements are still written, empty, and do not vanish with
    // the content.
    v.push_back({"AnalyticsEmptyLists",
        [](char* b, int n) {
            trt_SetVideoAnalyticsConfiguration_REQ r = {};
            strcpy(r.Configuration.Name, "VA");
            strcpy(r.Configuration.token, "va0");
            return build_trt_SetVideoAnalyticsConfiguration_xml(b, n, nullptr, &r);
        },
        "<trt:SetVideoAnalyticsConfiguration><trt:Configuration token=\"va0\"><tt:Name>VA</tt:Name><tt:UseCount>0</tt:UseCount>"
        "<tt:AnalyticsEngineConfiguration></tt:AnalyticsEngineConfiguration><tt:RuleEngineConfiguration>"
        "</tt:RuleEngineConfiguration></trt:Configuration><trt:ForcePersistence>false</trt:ForcePersistence>"
        "</trt:SetVideoAnalyticsConfiguration>",
        true});
    return v;
}

TEST(TrtBuild, GoldenBodies)
{
    // One test covers the whole table, so a new branch needs only another entry in cases().
    vxtest::expect_media_golden_bodies(cases());
}

TEST(TrtBuild, AnalyticsRuleAndModuleParameters)
{
    trt_SetVideoAnalyticsConfiguration_REQ r = {};
    strcpy(r.Configuration.token, "va0");
    // Adds a node to the list and returns it for filling. Both lists start as null heads in the
    // zeroed request, and the nodes come out in the order they were added, as the two element
    // items below show.
    _ConfigList* module = onvif_add_Config(&r.Configuration.AnalyticsEngineConfiguration);
    strcpy(module->Config.Name, "Motion");
    strcpy(module->Config.Type, "tt:CellMotionEngine");
    _SimpleItemList* item = onvif_add_SimpleItem(&module->Config.Parameters.SimpleItem);
    strcpy(item->SimpleItem.Name, "Sensitivity");
    strcpy(item->SimpleItem.Value, "50");
    _ElementItemList* el = onvif_add_ElementItem(&module->Config.Parameters.ElementItem);
    strcpy(el->ElementItem.Name, "Layout");
    el->ElementItem.AnyFlag = 1;
    // Any is a pointer and not an array to copy into, so it gets heap storage of its own. Its
    // markup goes into the body as it stands, without escaping, so it has to be well formed.
    el->ElementItem.Any = strdup("<tt:CellLayout Columns=\"22\" Rows=\"18\"></tt:CellLayout>");
    // An item without AnyFlag: the element is written with its name and nothing inside.
    _ElementItemList* bare = onvif_add_ElementItem(&module->Config.Parameters.ElementItem);
    strcpy(bare->ElementItem.Name, "Empty");
    _ConfigList* rule = onvif_add_Config(&r.Configuration.RuleEngineConfiguration);
    strcpy(rule->Config.Name, "Rule1");
    strcpy(rule->Config.Type, "tt:CellMotionDetector");
    rule->Config.AnyAttributeFlag = 1;
    // Goes into the Rule start tag after Name and Type, as raw attribute text. A namespace
    // declaration given this way reaches the body with its prefix.
    strcpy(rule->Config.AnyAttribute, "xmlns:ex=\"urn:ex\"");

    // The lambda holds r by reference, so the lists must live until the last build; they are freed
    // at the end of the test.
    std::string body = media_run([&](char* b, int n) { return build_trt_SetVideoAnalyticsConfiguration_xml(b, n, nullptr, &r); });
    EXPECT_EQ("<trt:SetVideoAnalyticsConfiguration><trt:Configuration token=\"va0\"><tt:Name></tt:Name><tt:UseCount>0</tt:UseCount>"
              "<tt:AnalyticsEngineConfiguration><tt:AnalyticsModule Name=\"Motion\" Type=\"tt:CellMotionEngine\">"
              "<tt:Parameters><tt:SimpleItem Name=\"Sensitivity\" Value=\"50\" /><tt:ElementItem Name=\"Layout\">"
              "<tt:CellLayout Columns=\"22\" Rows=\"18\"></tt:CellLayout></tt:ElementItem><tt:ElementItem Name=\"Empty\">"
              "</tt:ElementItem></tt:Parameters></tt:AnalyticsModule></tt:AnalyticsEngineConfiguration>"
              "<tt:RuleEngineConfiguration><tt:Rule Name=\"Rule1\" Type=\"tt:CellMotionDetector\" xmlns:ex=\"urn:ex\">"
              "<tt:Parameters></tt:Parameters></tt:Rule></tt:RuleEngineConfiguration></trt:Configuration>"
              "<trt:ForcePersistence>false</trt:ForcePersistence></trt:SetVideoAnalyticsConfiguration>",
        body);
    EXPECT_TRUE(vxtest::media_body_well_formed(body));

    // The metadata form puts CR LF after each module's start and end tags.
    char buf[2048];
    int len = build_AnalyticsEngineConfiguration_xml(buf, int(sizeof(buf)), r.Configuration.AnalyticsEngineConfiguration);
    // Has to stop the test here: a refusal gives -1, which would turn into a huge size in the
    // string built on the next line.
    ASSERT_GT(len, 0);
    std::string modules(buf, size_t(len));
    // A position of 0 means that the text starts with this tag and its line end.
    EXPECT_EQ(0u, modules.find("<tt:AnalyticsModule Name=\"Motion\" Type=\"tt:CellMotionEngine\">\r\n<tt:Parameters>"));
    // The last match must begin exactly its own length before the end, which means that nothing
    // follows the final CR LF.
    EXPECT_EQ(modules.size() - strlen("</tt:AnalyticsModule>\r\n"), modules.rfind("</tt:AnalyticsModule>\r\n"));

    onvif_free_Configs(&r.Configuration.AnalyticsEngineConfiguration);
    onvif_free_Configs(&r.Configuration.RuleEngineConfiguration);
}

TEST(TrtBuild, NeverWritesPastTheBuffer)
{
    onvif_VideoEncoderConfiguration cfg = encoder(VideoEncoding_H264, "H264");
    // Receives the length of the finished body without its closing NUL. The sizes below are
    // derived from it, so they follow when the body changes.
    int full = 0;
    std::string body = media_run([&](char* b, int n) { return set_encoder(b, n, cfg); }, &full);
    ASSERT_GT(full, 0);
    // Every size short of the body with its NUL is refused, and the bytes past
    // the size stay untouched.
    for (int size : {0, 1, 10, full / 2, full - 1, full}) {
        // The last size equals the body length and is still refused, since the NUL needs one more
        // byte. A body of 700 characters would fail with 700 bytes and fit in 701.
        SCOPED_TRACE(size);
        // Sixteen marker bytes stand behind the size the builder is told about, so a write past it
        // changes a marker and does not leave the vector.
        std::vector<char> buf(size_t(size) + 16, '#');
        // For size 0 the buffer is null, so the builder has to refuse before it writes even a
        // terminator.
        int len = set_encoder(size ? buf.data() : nullptr, size, cfg);
        EXPECT_EQ(-1, len);
        // Starts at the given size. What lies before it is not checked, since a refused build may
        // have written part of the body there.
        for (size_t i = size_t(size); i < buf.size(); i++)
            ASSERT_EQ('#', buf[i]);
    }
    std::vector<char> exact(size_t(full) + 1);
    // The smallest size that works, one byte more than the last refused one. The returned length
    // leaves out the NUL.
    EXPECT_EQ(full, set_encoder(exact.data(), full + 1, cfg));
    // The string is read up to the NUL, so this also shows that the builder terminated the text in
    // the last byte.
    EXPECT_EQ(body, std::string(exact.data()));
}

TEST(TrtBuild, MissingRequestIsRefused)
{
    char buf[256];
    // These operations need data from the request, so null is refused before any body is returned,
    // while GetOSDs and the video encoder and metadata options accept it. The buffer is large
    // enough for a short body, which keeps a lack of space from being the obvious cause.
    EXPECT_EQ(-1, build_trt_GetStreamUri_xml(buf, int(sizeof(buf)), nullptr, nullptr));
    EXPECT_EQ(-1, build_trt_SetVideoEncoderConfiguration_xml(buf, int(sizeof(buf)), nullptr, nullptr));
    EXPECT_EQ(-1, build_trt_SetOSD_xml(buf, int(sizeof(buf)), nullptr, nullptr));
    // An options query that does not accept null, unlike the video encoder and metadata ones in
    // cases(). The rule differs between operations and cannot be told from the name.
    EXPECT_EQ(-1, build_trt_GetAudioDecoderConfigurationOptions_xml(buf, int(sizeof(buf)), nullptr, nullptr));
}

} // namespace
