// Media (ver10) reply parsers over small replies written from the ONVIF schema:
// a camera with a main H.264 and a sub H.265 profile, missing optional parts,
// unknown extensions, capped repeats and over-long texts.
#include "onvif/services/media/trt_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// Both prefixes are declared once on the root element, so the fragments in the tests can use trt:
// and tt: names without declarations of their own.
const char kNs[] = "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\"";

// Wraps inner in a bare Response element, with no SOAP envelope around it: op "GetOSDs" gives a
// trt:GetOSDsResponse root. The text goes in verbatim, so a caller must escape XML characters
// itself, as the stream URI test does with its ampersand.
std::string reply(const char* op, const std::string& inner)
{
    return std::string("<trt:") + op + "Response " + kNs + ">" + inner + "</trt:" + op + "Response>";
}

// Only a fragment: it uses the tt: prefix without declaring it, so it has to be embedded through
// reply() before it can be parsed.
const char kEncoderH264[] = R"(<tt:VideoEncoderConfiguration token="venc0">
  <tt:Name>MainStream</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding>
  <tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>
  <tt:Quality>5</tt:Quality>
  <tt:RateControl><tt:FrameRateLimit>25</tt:FrameRateLimit><tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl>
  <tt:H264><tt:GovLength>50</tt:GovLength><tt:H264Profile>High</tt:H264Profile></tt:H264>
  <tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.1.1.1</tt:IPv4Address></tt:Address><tt:Port>5000</tt:Port><tt:TTL>4</tt:TTL><tt:AutoStart>true</tt:AutoStart></tt:Multicast>
  <tt:SessionTimeout>PT60S</tt:SessionTimeout>
</tt:VideoEncoderConfiguration>)";

// Differs from the main encoder in having no RateControl and no codec block, and in an Encoding
// that ends up outside the enum. The profile test uses it to see that the parser still keeps the
// profile.
const char kEncoderH265[] = R"(<tt:VideoEncoderConfiguration token="venc1">
  <tt:Name>SubStream</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H265</tt:Encoding>
  <tt:Resolution><tt:Width>640</tt:Width><tt:Height>360</tt:Height></tt:Resolution>
  <tt:Quality>3</tt:Quality>
  <tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.1.1.2</tt:IPv4Address></tt:Address><tt:Port>5002</tt:Port><tt:TTL>1</tt:TTL><tt:AutoStart>false</tt:AutoStart></tt:Multicast>
  <tt:SessionTimeout>PT30S</tt:SessionTimeout>
</tt:VideoEncoderConfiguration>)";

// Builds a reply whose two profiles are separated by an unknown Extension element. The second one
// has no fixed attribute and no video source configuration, and carries an unknown extension of
// its own, so the defaults and the skipping are covered by one document.
std::string two_profiles()
{
    // The first piece is made a std::string because two raw character arrays cannot be joined with
    // +.
    return reply("GetProfiles",
        std::string(R"(<trt:Profiles token="prof0" fixed="true"><tt:Name>Main</tt:Name>
  <tt:VideoSourceConfiguration token="vsc0"><tt:Name>VS</tt:Name><tt:UseCount>2</tt:UseCount><tt:SourceToken>vs0</tt:SourceToken><tt:Bounds x="0" y="0" width="1920" height="1080"/></tt:VideoSourceConfiguration>)") +
            kEncoderH264 + R"(</trt:Profiles>
<trt:Extension><tt:Vendor>unknown</tt:Vendor></trt:Extension>
<trt:Profiles token="prof1"><tt:Name>Sub</tt:Name>)" +
            kEncoderH265 + R"(<tt:Extension><tt:Unknown/></tt:Extension></trt:Profiles>)");
}

TEST(TrtParse, ProfilesMainH264AndSubH265)
{
    ParsedXml xml(two_profiles());
    ASSERT_NE(nullptr, xml.root());
    // Value-initialised so that the list head starts as null and the fields start at zero instead
    // of holding stack garbage.
    trt_GetProfiles_RES res = {};
    EXPECT_EQ(1, parse_trt_GetProfiles(xml.root(), &res));
    ONVIF_PROFILE* p = res.Profiles;
    // ASSERT is used where the next lines dereference the pointer, since EXPECT would report the
    // failure and then carry on into a null access.
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("prof0", p->token);
    EXPECT_EQ(1, p->fixed);
    EXPECT_STREQ("Main", p->Name);
    ASSERT_NE(nullptr, p->VideoSourceConfiguration);
    // This is the text of the SourceToken child, which names the source vs0; the configuration's
    // own token attribute, vsc0, is a different value.
    EXPECT_STREQ("vs0", p->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken);
    ASSERT_NE(nullptr, p->VideoEncoderConfiguration);
    // A reference into the list node, not a copy, so it must not be used after the list is freed
    // at the end of the test.
    const onvif_VideoEncoderConfiguration& main = p->VideoEncoderConfiguration->VideoEncoderConfiguration;
    EXPECT_EQ(VideoEncoding_H264, main.Encoding);
    EXPECT_EQ(H264Profile_High, main.H264.H264Profile);
    EXPECT_EQ(1, main.Multicast.AutoStart);

    p = p->next; // the Extension between the two is not a profile
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("prof1", p->token);
    // The second profile has no fixed attribute, and that must read as 0.
    EXPECT_EQ(0, p->fixed);
    EXPECT_EQ(nullptr, p->VideoSourceConfiguration);
    ASSERT_NE(nullptr, p->VideoEncoderConfiguration);
    const onvif_VideoEncoderConfiguration& sub = p->VideoEncoderConfiguration->VideoEncoderConfiguration;
    // H265 has no matching value in the Encoding enum, so the parser reports -1 there and keeps
    // the original word in EncodingText. Code that switches on Encoding has to expect -1 and look
    // at the text to learn the real codec.
    EXPECT_STREQ("H265", sub.EncodingText);
    EXPECT_EQ(-1, int(sub.Encoding));
    EXPECT_EQ(0u, sub.H264Flag);
    // The duration PT30S is stored as a plain number of seconds.
    EXPECT_EQ(30, sub.SessionTimeout);
    // The list ends after two nodes, so neither the Extension between the profiles nor the one
    // inside the second became a node.
    EXPECT_EQ(nullptr, p->next);
    // Frees the nodes through the address of the head. It has to stay last because p, main and sub
    // all point into those nodes.
    onvif_free_profiles(&res.Profiles);
}

// Pins down the return value for replies that lack their main element. Most parsers return 0 then,
// but the audio source configuration and the audio encoder options count as success with 1, so a
// caller cannot take 1 as proof that those elements were present.
TEST(TrtParse, ProfileAndConfigurationsPresentOrMissing)
{
    // The parser is held as a function taking void* so that parsers with different result types
    // fit in one table.
    struct Row {
        const char* name;
        std::string xml;
        int (*parse)(XMLN*, void*);
        int result;
    };
    // These lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in Row. Each casts the shared buffer back to its own result type, so a row must pair a
    // lambda with a reply for the same operation.
    auto vec = [](XMLN* n, void* r) { return parse_trt_GetVideoEncoderConfiguration(n, (trt_GetVideoEncoderConfiguration_RES*)r); };
    auto vsc = [](XMLN* n, void* r) { return parse_trt_GetVideoSourceConfiguration(n, (trt_GetVideoSourceConfiguration_RES*)r); };
    auto asc = [](XMLN* n, void* r) { return parse_trt_GetAudioSourceConfiguration(n, (trt_GetAudioSourceConfiguration_RES*)r); };
    auto aec = [](XMLN* n, void* r) { return parse_trt_GetAudioEncoderConfiguration(n, (trt_GetAudioEncoderConfiguration_RES*)r); };
    auto vso = [](XMLN* n, void* r) {
        return parse_trt_GetVideoSourceConfigurationOptions(n, (trt_GetVideoSourceConfigurationOptions_RES*)r);
    };
    auto veo = [](XMLN* n, void* r) {
        return parse_trt_GetVideoEncoderConfigurationOptions(n, (trt_GetVideoEncoderConfigurationOptions_RES*)r);
    };
    auto su = [](XMLN* n, void* r) { return parse_trt_GetStreamUri(n, (trt_GetStreamUri_RES*)r); };
    auto aeo = [](XMLN* n, void* r) {
        return parse_trt_GetAudioEncoderConfigurationOptions(n, (trt_GetAudioEncoderConfigurationOptions_RES*)r);
    };
    // In the MediaUriMissing row the Uri sits directly under the response instead of inside
    // MediaUri, and the parser must not pick it up from there. The last row is the counterpart
    // with the element present: a configuration holding nothing but an Encoding is enough for 1.
    Row rows[] = {
        {"VideoEncoderMissing", reply("GetVideoEncoderConfiguration", ""), vec, 0},
        {"VideoSourceMissing", reply("GetVideoSourceConfiguration", ""), vsc, 0},
        {"AudioSourceMissing", reply("GetAudioSourceConfiguration", ""), asc, 1},
        {"AudioEncoderMissing", reply("GetAudioEncoderConfiguration", ""), aec, 0},
        {"SourceOptionsMissing", reply("GetVideoSourceConfigurationOptions", ""), vso, 0},
        {"EncoderOptionsMissing", reply("GetVideoEncoderConfigurationOptions", ""), veo, 0},
        {"MediaUriMissing", reply("GetStreamUri", "<trt:Uri>rtsp://x/y</trt:Uri>"), su, 0},
        {"AudioOptionsMissing", reply("GetAudioEncoderConfigurationOptions", ""), aeo, 1},
        {"VideoEncoderPresent",
            reply("GetVideoEncoderConfiguration",
                std::string("<trt:Configuration token=\"venc1\">") + "<tt:Encoding>H265</tt:Encoding></trt:Configuration>"),
            vec, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ParsedXml xml(r.xml);
        ASSERT_NE(nullptr, xml.root());
        // One buffer serves as the result record for every row. Its size is the sum of two of the
        // result types, so a row added with a larger type needs a larger buffer. The alignment
        // makes the casts to the structs valid for members that need up to 16 bytes.
        alignas(16) static char record[sizeof(trt_GetVideoSourceConfigurationOptions_RES) + sizeof(trt_GetVideoEncoderConfigurationOptions_RES)];
        // The buffer is static and shared, so without this a row would start with the values left
        // by the row before it. That matters because a parser may read its record as well as fill
        // it, as the capabilities parser does with support.
        memset(record, 0, sizeof(record));
        // Only the return value is compared here; the stored fields are covered by the other
        // tests.
        EXPECT_EQ(r.result, r.parse(xml.root(), record));
    }
}

// A URI that is too short or too long is stored as an empty string, yet the call still returns 1
// and the other MediaUri fields are filled. Callers therefore have to check for an empty Uri
// themselves.
TEST(TrtParse, StreamUriAmpersandShortAndLong)
{
    // uri is the text as written in the XML, with the ampersand escaped; stored is what the result
    // must hold after decoding. The 300-character URI is dropped whole rather than cut, because a
    // shortened address would point somewhere else.
    struct {
        std::string uri;
        const char* stored;
    } rows[] = {
        {"rtsp://127.0.0.1:8554/main?a=1&amp;b=2", "rtsp://127.0.0.1:8554/main?a=1&b=2"},
        {"rtsp://", ""},          // 7 characters
        {std::string(300, 'u'), ""}, // longer than the field
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.uri);
        ParsedXml xml(reply("GetStreamUri", "<trt:MediaUri><tt:Uri>" + r.uri +
                                                "</tt:Uri><tt:InvalidAfterConnect>TRUE</tt:InvalidAfterConnect>"
                                                "<tt:InvalidAfterReboot>1</tt:InvalidAfterReboot><tt:Timeout>PT60S</tt:Timeout>"
                                                "</trt:MediaUri>"));
        trt_GetStreamUri_RES res = {};
        EXPECT_EQ(1, parse_trt_GetStreamUri(xml.root(), &res));
        EXPECT_STREQ(r.stored, res.MediaUri.Uri);
        // The reply says TRUE in capitals, so the word is matched without regard to case.
        EXPECT_EQ(1, res.MediaUri.InvalidAfterConnect);
        EXPECT_EQ(0, res.MediaUri.InvalidAfterReboot); // "1" is not "true"
        EXPECT_EQ(60, res.MediaUri.Timeout);
    }
}

TEST(TrtParse, EncoderOptionsProfilesAndResolutionCap)
{
    // Width and height grow with the index, so a stored value shows which entry it came from:
    // entry 0 is 100x50 and entry 39 is 139x89.
    std::string res;
    for (int i = 0; i < 40; i++)
        res += "<tt:ResolutionsAvailable><tt:Width>" + std::to_string(100 + i) + "</tt:Width><tt:Height>" +
            std::to_string(50 + i) + "</tt:Height></tt:ResolutionsAvailable>";
    // The profile names mix an exact match, a lower-case one and an unknown one. The H264 block
    // under Extension is separate from the main one and carries only a bitrate range.
    ParsedXml xml(reply("GetVideoEncoderConfigurationOptions",
        "<trt:Options><tt:QualityRange><tt:Min>1</tt:Min><tt:Max>10</tt:Max></tt:QualityRange>"
        "<tt:JPEG><tt:ResolutionsAvailable><tt:Width>640</tt:Width></tt:ResolutionsAvailable></tt:JPEG>"
        "<tt:H264>" + res +
        "<tt:GovLengthRange><tt:Min>1</tt:Min><tt:Max>300</tt:Max></tt:GovLengthRange>"
        "<tt:FrameRateRange><tt:Min>1</tt:Min><tt:Max>30</tt:Max></tt:FrameRateRange>"
        "<tt:H264ProfilesSupported>Main</tt:H264ProfilesSupported><tt:H264ProfilesSupported>high</tt:H264ProfilesSupported>"
        "<tt:H264ProfilesSupported>Constrained</tt:H264ProfilesSupported></tt:H264>"
        "<tt:Extension><tt:H264><tt:BitrateRange><tt:Min>64</tt:Min><tt:Max>8192</tt:Max></tt:BitrateRange></tt:H264>"
        "<tt:Vendor/></tt:Extension></trt:Options>"));
    trt_GetVideoEncoderConfigurationOptions_RES out = {};
    ASSERT_EQ(1, parse_trt_GetVideoEncoderConfigurationOptions(xml.root(), &out));
    const onvif_VideoEncoderConfigurationOptions& o = out.Options;
    EXPECT_EQ(10, o.QualityRange.Max);
    EXPECT_EQ(1u, o.JPEGFlag);
    EXPECT_EQ(640, o.JPEG.ResolutionsAvailable[0].Width);
    EXPECT_EQ(0, o.JPEG.ResolutionsAvailable[0].Height); // no Height: the pair is still used
    // Only one JPEG resolution was sent, so the next slot is still zero from the initialisation of
    // out.
    EXPECT_EQ(0, o.JPEG.ResolutionsAvailable[1].Width);
    EXPECT_EQ(0u, o.MPEG4Flag);
    ASSERT_EQ(1u, o.H264Flag);
    // Index 31 is the last slot filled, and its width is 100 + 31 = 131. The range checked next
    // comes after all 40 entries in the XML, so reaching the cap must not end the parsing of the
    // H264 element.
    EXPECT_EQ(131, o.H264.ResolutionsAvailable[31].Width); // first 32 of 40
    EXPECT_EQ(300, o.H264.GovLengthRange.Max);
    // Each supported profile sets its own flag. The lower-case "high" still sets High, while
    // "Constrained" is ignored and must not be taken for Baseline or Extended.
    EXPECT_EQ(0u, o.H264.H264Profile_Baseline);
    EXPECT_EQ(1u, o.H264.H264Profile_Main);
    EXPECT_EQ(0u, o.H264.H264Profile_Extended);
    EXPECT_EQ(1u, o.H264.H264Profile_High);
    // The unknown Vendor element beside the H264 block does not stop the extension from being
    // accepted.
    EXPECT_EQ(1u, o.ExtensionFlag);
    EXPECT_EQ(1u, o.Extension.H264Flag);
    EXPECT_EQ(8192, o.Extension.H264.BitrateRange.Max);
}

TEST(TrtParse, SourceOptionsTokensCapAndRotate)
{
    // Twelve tokens, vs0 to vs11, are sent to go past the limit of ten.
    std::string tokens;
    for (int i = 0; i < 12; i++)
        tokens += "<tt:VideoSourceTokensAvailable>vs" + std::to_string(i) + "</tt:VideoSourceTokensAvailable>";
    ParsedXml xml(reply("GetVideoSourceConfigurationOptions",
        "<trt:Options MaximumNumberOfProfiles=\"4\"><tt:BoundsRange><tt:XRange><tt:Min>0</tt:Min><tt:Max>1919</tt:Max>"
        "</tt:XRange></tt:BoundsRange>" + tokens +
        "<tt:Extension><tt:Rotate Reboot=\"true\"><tt:Mode>ON</tt:Mode><tt:DegreeList><tt:Items>90</tt:Items>"
        "<tt:Items>180</tt:Items></tt:DegreeList></tt:Rotate></tt:Extension></trt:Options>"));
    trt_GetVideoSourceConfigurationOptions_RES out = {};
    ASSERT_EQ(1, parse_trt_GetVideoSourceConfigurationOptions(xml.root(), &out));
    const onvif_VideoSourceConfigurationOptions& o = out.Options;
    // The flag records that the optional attribute was present, separately from its value.
    EXPECT_EQ(1u, o.MaximumNumberOfProfilesFlag);
    EXPECT_EQ(4, o.MaximumNumberOfProfiles);
    EXPECT_EQ(1919, o.BoundsRange.XRange.Max);
    // The count stops at the number stored, not the number sent, so it is a valid loop bound for
    // the array. The first ten are kept in order, which makes vs9 the last.
    EXPECT_EQ(10u, o.sizeVideoSourceTokensAvailable);
    EXPECT_STREQ("vs9", o.VideoSourceTokensAvailable[9]);
    EXPECT_EQ(1u, o.ExtensionFlag);
    EXPECT_EQ(1u, o.Extension.RotateFlag);
    // The mode is held as one flag per value, so ON sets its own flag and leaves OFF at zero.
    EXPECT_EQ(1u, o.Extension.Rotate.RotateMode_ON);
    EXPECT_EQ(1u, o.Extension.Rotate.Reboot);
    EXPECT_EQ(0u, o.Extension.Rotate.RotateMode_OFF);
    EXPECT_EQ(2u, o.Extension.Rotate.DegreeList.sizeItems);
}

TEST(TrtParse, AudioEncoderOptionsKeepThree)
{
    std::string inner;
    // Four entries for three places. The order puts AAC at index 1, which shows that the reply
    // order is kept, and the second G711 is the one dropped.
    const char* enc[] = {"G711", "AAC", "G726", "G711"};
    for (const char* e : enc)
        inner += std::string("<tt:Options><tt:Encoding>") + e +
            "</tt:Encoding><tt:BitrateList><tt:Items>64</tt:Items></tt:BitrateList>"
            "<tt:SampleRateList><tt:Items>8</tt:Items><tt:Items>16</tt:Items></tt:SampleRateList></tt:Options>";
    ParsedXml xml(reply("GetAudioEncoderConfigurationOptions", "<trt:Options>" + inner + "</trt:Options>"));
    trt_GetAudioEncoderConfigurationOptions_RES out = {};
    ASSERT_EQ(1, parse_trt_GetAudioEncoderConfigurationOptions(xml.root(), &out));
    EXPECT_EQ(3u, out.Options.sizeOptions);
    EXPECT_EQ(AudioEncoding_AAC, out.Options.Options[1].Encoding);
    // Index 2 is the last entry kept, and its nested list must still be complete.
    EXPECT_EQ(2u, out.Options.Options[2].SampleRateList.sizeItems);
}

TEST(TrtParse, OSDOptionsAndOSDs)
{
    // The type words are written in mixed forms on purpose: with and without the tt: prefix, and
    // in different letter case. The unknown text type "Other" must be passed over.
    ParsedXml opt(reply("GetOSDOptions",
        "<trt:OSDOptions><tt:MaximumNumberOfOSDs Total=\"4\" PlainText=\"2\"/><tt:Type>Text</tt:Type><tt:Type>tt:Image</tt:Type>"
        "<tt:PositionOption>LowerLeft</tt:PositionOption><tt:PositionOption>custom</tt:PositionOption>"
        "<tt:TextOption><tt:Type>tt:Plain</tt:Type><tt:Type>DATE</tt:Type><tt:Type>Other</tt:Type>"
        "<tt:DateFormat>yyyy-MM-dd</tt:DateFormat><tt:FontColor><tt:Color><tt:ColorList X=\"1\" Y=\"2\" Z=\"3\"/>"
        "</tt:Color></tt:FontColor></tt:TextOption><tt:ImageOption/></trt:OSDOptions>"));
    trt_GetOSDOptions_RES o = {};
    ASSERT_EQ(1, parse_trt_GetOSDOptions(opt.root(), &o));
    EXPECT_EQ(4, o.OSDOptions.MaximumNumberOfOSDs.Total);
    // PlainText was given as an attribute and Image was not, so only the first has its flag set.
    EXPECT_EQ(1u, o.OSDOptions.MaximumNumberOfOSDs.PlainTextFlag);
    EXPECT_EQ(0u, o.OSDOptions.MaximumNumberOfOSDs.ImageFlag);
    EXPECT_EQ(1u, o.OSDOptions.OSDType_Text);
    // Sent as "tt:Image", so the prefix must not prevent the match.
    EXPECT_EQ(1u, o.OSDOptions.OSDType_Image);
    EXPECT_EQ(1u, o.OSDOptions.OSDPosType_LowerLeft);
    // Sent as "custom" in lower case, while LowerLeft was sent in its exact form; both count.
    EXPECT_EQ(1u, o.OSDOptions.OSDPosType_Custom);
    EXPECT_EQ(0u, o.OSDOptions.OSDPosType_UpperLeft);
    EXPECT_EQ(1u, o.OSDOptions.TextOptionFlag);
    EXPECT_EQ(1u, o.OSDOptions.TextOption.OSDTextType_Plain);
    EXPECT_EQ(1u, o.OSDOptions.TextOption.OSDTextType_Date);
    EXPECT_EQ(0u, o.OSDOptions.TextOption.OSDTextType_Time);
    EXPECT_EQ(1u, o.OSDOptions.TextOption.sizeDateFormat);
    EXPECT_EQ(1u, o.OSDOptions.TextOption.FontColorFlag);
    EXPECT_EQ(1u, o.OSDOptions.TextOption.FontColor.Color.sizeColorList);
    EXPECT_FLOAT_EQ(3, o.OSDOptions.TextOption.FontColor.Color.ColorList[0].Z);
    // An empty ImageOption element still sets the flag, with zero paths. The flag means that the
    // element was present, not that it holds anything.
    EXPECT_EQ(1u, o.OSDOptions.ImageOptionFlag);
    EXPECT_EQ(0u, o.OSDOptions.ImageOption.sizeImagePath);

    // The first OSD is a text at a custom position with coordinates; the second is an image at a
    // named corner, without a Pos element. Together they cover both content kinds and the order of
    // the list.
    ParsedXml osds(reply("GetOSDs",
        "<trt:OSDs token=\"osd1\"><tt:VideoSourceConfigurationToken>vsc0</tt:VideoSourceConfigurationToken>"
        "<tt:Type>Text</tt:Type><tt:Position><tt:Type>Custom</tt:Type><tt:Pos x=\"0.5\" y=\"-0.25\"/></tt:Position>"
        "<tt:TextString><tt:Type>Plain</tt:Type><tt:FontColor Transparent=\"2\"><tt:Color X=\"0.1\" Y=\"0.2\" Z=\"0.3\" "
        "Colorspace=\"http://www.onvif.org/ver10/colorspace/YCbCr\"/></tt:FontColor><tt:PlainText>Gate</tt:PlainText>"
        "</tt:TextString></trt:OSDs><trt:OSDs token=\"osd2\"><tt:Type>Image</tt:Type><tt:Position><tt:Type>UpperLeft"
        "</tt:Type></tt:Position><tt:Image><tt:ImgPath>logo.png</tt:ImgPath></tt:Image></trt:OSDs>"));
    trt_GetOSDs_RES list = {};
    ASSERT_EQ(1, parse_trt_GetOSDs(osds.root(), &list));
    ASSERT_NE(nullptr, list.OSDs);
    const onvif_OSDConfiguration& a = list.OSDs->OSDConfiguration;
    EXPECT_STREQ("osd1", a.token);
    EXPECT_EQ(OSDPosType_Custom, a.Position.Type);
    // Pos is optional and has its own flag; the coordinates are signed, so -0.25 must keep its
    // sign.
    EXPECT_EQ(1u, a.Position.PosFlag);
    EXPECT_FLOAT_EQ(-0.25f, a.Position.Pos.y);
    EXPECT_EQ(1u, a.TextStringFlag);
    EXPECT_EQ(1u, a.TextString.FontColorFlag);
    EXPECT_EQ(1u, a.TextString.FontColor.TransparentFlag);
    EXPECT_EQ(2, a.TextString.FontColor.Transparent);
    EXPECT_EQ(1u, a.TextString.FontColor.ColorspaceFlag);
    EXPECT_STREQ("http://www.onvif.org/ver10/colorspace/YCbCr", a.TextString.FontColor.Colorspace);
    // The text has a font colour but no background colour, and the two are flagged independently.
    EXPECT_EQ(0u, a.TextString.BackgroundColorFlag);
    ASSERT_NE(nullptr, list.OSDs->next);
    EXPECT_EQ(OSDType_Image, list.OSDs->next->OSDConfiguration.Type);
    EXPECT_EQ(1u, list.OSDs->next->OSDConfiguration.ImageFlag);
    EXPECT_STREQ("logo.png", list.OSDs->next->OSDConfiguration.Image.ImgPath);
    // The reference a points into the first node, so the list is freed only after the last check.
    onvif_free_OSDConfigurations(&list.OSDs);
}

TEST(TrtParse, SmallRepliesAndTextCut)
{
    ParsedXml mode(reply("SetVideoSourceMode", "<trt:Reboot>TRUE</trt:Reboot>"));
    trt_SetVideoSourceMode_RES m = {};
    EXPECT_EQ(1, parse_trt_SetVideoSourceMode(mode.root(), &m));
    EXPECT_EQ(1, m.Reboot);

    // The 150-character token is cut to its first 99 characters and the call still succeeds. This
    // differs from the stream URI, where a text that is too long is dropped entirely.
    std::string longtoken(150, 'k');
    ParsedXml osd(reply("CreateOSD", "<trt:OSDToken>" + longtoken + "</trt:OSDToken>"));
    trt_CreateOSD_RES c = {};
    EXPECT_EQ(1, parse_trt_CreateOSD(osd.root(), &c));
    EXPECT_EQ(std::string(99, 'k'), c.OSDToken);

    // H264 has a number, JPEG is an empty element and MPEG4 is absent. The last two must give the
    // same result, a flag of 0, so a set flag means that a number was sent.
    ParsedXml inst(reply("GetGuaranteedNumberOfVideoEncoderInstances",
        "<trt:TotalNumber>4</trt:TotalNumber><trt:H264>2</trt:H264><trt:JPEG></trt:JPEG>"));
    trt_GetGuaranteedNumberOfVideoEncoderInstances_RES g = {};
    EXPECT_EQ(1, parse_trt_GetGuaranteedNumberOfVideoEncoderInstances(inst.root(), &g));
    EXPECT_EQ(4, g.TotalNumber);
    EXPECT_EQ(1u, g.H264Flag);
    EXPECT_EQ(0u, g.JPEGFlag); // present without text
    EXPECT_EQ(0u, g.MPEG4Flag);

    // The support field is input as well as output. With no Capabilities element the parser
    // returns 0 if support was 0 on entry, and 1 if the caller had already set it, so the record
    // must be initialised before the call.
    ParsedXml caps_missing(reply("GetServiceCapabilities", ""));
    trt_GetServiceCapabilities_RES caps = {};
    EXPECT_EQ(0, parse_trt_GetServiceCapabilities(caps_missing.root(), &caps));
    caps.support = 1;
    EXPECT_EQ(1, parse_trt_GetServiceCapabilities(caps_missing.root(), &caps));
    // An empty Capabilities element is enough to set support, even from a record that starts at
    // zero.
    ParsedXml caps_empty(reply("GetServiceCapabilities", "<trt:Capabilities/>"));
    trt_GetServiceCapabilities_RES caps2 = {};
    EXPECT_EQ(1, parse_trt_GetServiceCapabilities(caps_empty.root(), &caps2));
    EXPECT_EQ(1u, caps2.support);
}

TEST(TrtParse, SourcesAndAudioOutputs)
{
    // The second source has only a token, without frame rate or resolution, and must still become
    // a list node.
    ParsedXml vs(reply("GetVideoSources",
        "<trt:VideoSources token=\"vs0\"><tt:Framerate>25</tt:Framerate><tt:Resolution><tt:Width>1920</tt:Width>"
        "<tt:Height>1080</tt:Height></tt:Resolution></trt:VideoSources><trt:VideoSources token=\"vs1\"/>"));
    trt_GetVideoSources_RES v = {};
    EXPECT_EQ(1, parse_trt_GetVideoSources(vs.root(), &v));
    ASSERT_NE(nullptr, v.VideoSources);
    EXPECT_STREQ("vs0", v.VideoSources->VideoSource.token);
    EXPECT_EQ(1080, v.VideoSources->VideoSource.Resolution.Height);
    ASSERT_NE(nullptr, v.VideoSources->next);
    EXPECT_STREQ("vs1", v.VideoSources->next->VideoSource.token);
    // Each list has its own free function, matching the node type that its parser allocated.
    onvif_free_VideoSources(&v.VideoSources);

    ParsedXml ao(reply("GetAudioOutputConfigurations",
        "<trt:Configurations token=\"aoc0\"><tt:Name>Out</tt:Name><tt:UseCount>1</tt:UseCount><tt:OutputToken>ao0"
        "</tt:OutputToken><tt:SendPrimacy>www.onvif.org/ver20/HalfDuplex/Server</tt:SendPrimacy><tt:OutputLevel>8"
        "</tt:OutputLevel></trt:Configurations>"));
    trt_GetAudioOutputConfigurations_RES a = {};
    EXPECT_EQ(1, parse_trt_GetAudioOutputConfigurations(ao.root(), &a));
    ASSERT_NE(nullptr, a.Configurations);
    EXPECT_STREQ("aoc0", a.Configurations->AudioOutputConfiguration.token);
    // SendPrimacy is optional, so its presence is flagged, whereas OutputLevel is checked by its
    // value alone.
    EXPECT_EQ(1u, a.Configurations->AudioOutputConfiguration.SendPrimacyFlag);
    EXPECT_EQ(8, a.Configurations->AudioOutputConfiguration.OutputLevel);
    onvif_free_AudioOutputConfigurations(&a.Configurations);
}

} // namespace
