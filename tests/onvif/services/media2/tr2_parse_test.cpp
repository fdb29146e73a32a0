// Media 2.0 reply parsers over replies written from the ONVIF schema: a camera
// that speaks media 2.0 only, profiles with and without configurations,
// encoder attributes, masks and capped repeats.
#include "onvif/services/media2/tr2_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// Builds the response root around a fragment and declares both prefixes there, so fragments can
// use tr2 and tt without their own declarations. For example, op "GetMasks" gives a
// tr2:GetMasksResponse root.
std::string reply(const char* op, const std::string& inner)
{
    return std::string("<tr2:") + op +
        "Response xmlns:tr2=\"http://www.onvif.org/ver20/media/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">" +
        inner + "</tr2:" + op + "Response>";
}

// The first profile mixes attributes and child elements and adds an Extension that the parser must
// step over. It has no audio source or metadata, so those flags can be tested for 0. The second
// has neither a fixed attribute nor a Configurations element.
const char kProfiles[] = R"(<tr2:Profiles token="main" fixed="true"><tr2:Name>Main</tr2:Name>
  <tr2:Configurations>
    <tr2:VideoSource token="vsc0"><tt:Name>VS</tt:Name><tt:UseCount>2</tt:UseCount><tt:SourceToken>vs0</tt:SourceToken><tt:Bounds x="0" y="0" width="2560" height="1440"/></tr2:VideoSource>
    <tr2:VideoEncoder token="venc0" GovLength="50" Profile="Main" GuaranteedFrameRate="false" Signed="true">
      <tt:Name>H265 main</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H265</tt:Encoding>
      <tt:Resolution><tt:Width>2560</tt:Width><tt:Height>1440</tt:Height></tt:Resolution>
      <tt:RateControl ConstantBitRate="true"><tt:FrameRateLimit>29.97</tt:FrameRateLimit><tt:BitrateLimit>6144</tt:BitrateLimit></tt:RateControl>
      <tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.3.3.3</tt:IPv4Address></tt:Address><tt:Port>7000</tt:Port><tt:TTL>3</tt:TTL><tt:AutoStart>true</tt:AutoStart></tt:Multicast>
      <tt:Quality>4.5</tt:Quality>
    </tr2:VideoEncoder>
    <tr2:AudioEncoder token="aenc0"><tt:Name>A</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>MP4A-LATM</tt:Encoding><tt:Bitrate>64</tt:Bitrate><tt:SampleRate>16</tt:SampleRate></tr2:AudioEncoder>
    <tr2:Extension><tt:Vendor/></tr2:Extension>
  </tr2:Configurations>
</tr2:Profiles>
<tr2:Profiles token="bare"><tr2:Name>Empty</tr2:Name></tr2:Profiles>)";

TEST(Tr2Parse, Media2OnlyProfiles)
{
    ParsedXml xml(reply("GetProfiles", kProfiles));
    ASSERT_NE(nullptr, xml.root());
    tr2_GetProfiles_RES res = {};
    EXPECT_EQ(1, parse_tr2_GetProfiles(xml.root(), &res));
    ASSERT_NE(nullptr, res.Profiles);
    // A reference into the list that the parser allocated, as are the set, encoder and second
    // profile below. None of them may be used after the free call at the end.
    const onvif_MediaProfile& p = res.Profiles->MediaProfile;
    EXPECT_STREQ("main", p.token);
    EXPECT_EQ(1, p.fixed);
    EXPECT_STREQ("Main", p.Name);
    const onvif_ConfigurationSet& set = p.Configurations;
    // The flags tell "absent" from "present with zero values", so callers have to look at them
    // before they read the matching configuration.
    EXPECT_EQ(1u, set.VideoSourceFlag);
    EXPECT_EQ(1u, set.VideoEncoderFlag);
    EXPECT_EQ(1u, set.AudioEncoderFlag);
    EXPECT_EQ(0u, set.AudioSourceFlag);
    EXPECT_EQ(0u, set.MetadataFlag);
    EXPECT_EQ(2560, set.VideoSource.Bounds.width);
    const onvif_VideoEncoder2Configuration& e = set.VideoEncoder;
    EXPECT_STREQ("venc0", e.token);
    EXPECT_STREQ("H265", e.Encoding);
    EXPECT_EQ(1u, e.GovLengthFlag);
    EXPECT_EQ(50, e.GovLength);
    EXPECT_EQ(1u, e.ProfileFlag);
    EXPECT_STREQ("Main", e.Profile);
    EXPECT_EQ(0u, e.AnchorFrameDistanceFlag);
    EXPECT_EQ(0u, e.GuaranteedFrameRate);
    EXPECT_EQ(1u, e.Signed);
    EXPECT_EQ(1u, e.RateControlFlag);
    EXPECT_EQ(1u, e.RateControl.ConstantBitRateFlag);
    EXPECT_EQ(1, e.RateControl.ConstantBitRate);
    EXPECT_FLOAT_EQ(29.97f, e.RateControl.FrameRateLimit);
    EXPECT_EQ(1u, e.MulticastFlag);
    EXPECT_EQ(1, e.Multicast.AutoStart);
    EXPECT_STREQ("239.3.3.3", e.Multicast.IPv4Address);
    EXPECT_FLOAT_EQ(4.5f, e.Quality);
    EXPECT_STREQ("MP4A-LATM", set.AudioEncoder.Encoding);
    EXPECT_EQ(0u, set.AudioEncoder.MulticastFlag);

    ASSERT_NE(nullptr, res.Profiles->next);
    const onvif_MediaProfile& bare = res.Profiles->next->MediaProfile;
    EXPECT_STREQ("bare", bare.token);
    EXPECT_EQ(0, bare.fixed);
    onvif_ConfigurationSet zero = {};
    // Comparing the whole set bytewise covers every flag and field at once, including ones added
    // later. It holds only if the parser leaves the set of a profile without configurations
    // entirely zero.
    EXPECT_EQ(0, memcmp(&zero, &bare.Configurations, sizeof(zero)));
    onvif_free_MediaProfiles(&res.Profiles);
}

TEST(Tr2Parse, GuaranteedFrameRateFalseClearsItsBit)
{
    ParsedXml xml(reply("GetVideoEncoderConfigurations",
        "<tr2:Configurations token=\"a\" GuaranteedFrameRate=\"false\"><tt:Encoding>H264</tt:Encoding></tr2:Configurations>"
        "<tr2:Configurations token=\"b\"><tt:Encoding>H264</tt:Encoding></tr2:Configurations>"));
    tr2_GetVideoEncoderConfigurations_RES res = {};
    EXPECT_EQ(1, parse_tr2_GetVideoEncoderConfigurations(xml.root(), &res));
    ASSERT_NE(nullptr, res.Configurations);
    ASSERT_NE(nullptr, res.Configurations->next);
    // A record that held true reads false once the attribute says so.
    onvif_VideoEncoder2Configuration cfg = {};
    // Starts from 1 on purpose: in a zeroed record, a parser that skipped the value false would
    // look the same as one that stored it.
    cfg.GuaranteedFrameRate = 1;
    parse_VideoEncoder2Configuration(xml.root()->first_child, &cfg);
    EXPECT_EQ(0u, cfg.GuaranteedFrameRate);
    EXPECT_STREQ("b", res.Configurations->next->VideoEncoder2Configuration.token);
    onvif_free_VideoEncoder2Configurations(&res.Configurations);
}

// The same tree goes through both parsers although its root is named for the stream reply, so the
// snapshot parser evidently doesn't depend on the root's name. Each row shows which of the two
// fields keeps the address.
TEST(Tr2Parse, StreamAndSnapshotUris)
{
    // The first row checks that the XML entity is decoded to a plain ampersand. The second has a
    // scheme with no host and is dropped by both parsers. The third is 307 characters long and
    // must leave the stream field empty, because a cut address would point somewhere else.
    struct {
        std::string uri;
        const char* stream;
        bool snapshot_kept;
    } rows[] = {
        {"rtsps://127.0.0.1:8322/main?x=1&amp;y=2", "rtsps://127.0.0.1:8322/main?x=1&y=2", true},
        {"rtsp://", "", false},
        {"rtsp://" + std::string(300, 'p'), "", true}, // too long for the stream field, fits the snapshot one
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.uri);
        ParsedXml xml(reply("GetStreamUri", "<tr2:Uri>" + r.uri + "</tr2:Uri>"));
        tr2_GetStreamUri_RES s = {};
        EXPECT_EQ(1, parse_tr2_GetStreamUri(xml.root(), &s));
        EXPECT_STREQ(r.stream, s.Uri);
        tr2_GetSnapshotUri_RES snap = {};
        EXPECT_EQ(1, parse_tr2_GetSnapshotUri(xml.root(), &snap));
        EXPECT_EQ(r.snapshot_kept, snap.Uri[0] != '\0');
    }
    // A reply without a Uri still parses with result 1. Callers must test the string itself, since
    // the return value doesn't say whether an address arrived.
    ParsedXml none(reply("GetStreamUri", ""));
    tr2_GetStreamUri_RES s = {};
    EXPECT_EQ(1, parse_tr2_GetStreamUri(none.root(), &s));
    EXPECT_STREQ("", s.Uri);
}

TEST(Tr2Parse, MasksPointCapAndOptions)
{
    // Each x equals its index, so the value 99 in the last slot proves that the first 100 of the
    // 150 points were kept in order and the rest dropped, without failing the reply.
    std::string points;
    for (int i = 0; i < 150; i++)
        points += "<tt:Point x=\"" + std::to_string(i) + "\" y=\"1\"/>";
    ParsedXml xml(reply("GetMasks",
        "<tr2:Masks token=\"m1\"><tr2:ConfigurationToken>vsc0</tr2:ConfigurationToken><tr2:Polygon>" + points +
        "</tr2:Polygon><tr2:Type>Color</tr2:Type><tr2:Color X=\"16\" Y=\"128\" Z=\"128\" Likelihood=\"0.5\"/>"
        "<tr2:Enabled>true</tr2:Enabled></tr2:Masks><tr2:Masks token=\"m2\"><tr2:Polygon><tt:Point x=\"0.5\"/>"
        "</tr2:Polygon><tr2:Enabled>1</tr2:Enabled></tr2:Masks>"));
    tr2_GetMasks_RES res = {};
    EXPECT_EQ(1, parse_tr2_GetMasks(xml.root(), &res));
    ASSERT_NE(nullptr, res.Masks);
    const onvif_Mask& a = res.Masks->Mask;
    EXPECT_STREQ("m1", a.token);
    EXPECT_EQ(100u, a.Polygon.PointCount);
    EXPECT_FLOAT_EQ(99, a.Polygon.Point[99].x);
    EXPECT_EQ(1u, a.ColorFlag);
    // Optional colour attributes have separate flags: Likelihood is given and Colorspace isn't, so
    // only the first is set.
    EXPECT_EQ(1u, a.Color.LikelihoodFlag);
    EXPECT_EQ(0u, a.Color.ColorspaceFlag);
    EXPECT_EQ(1, a.Enabled);
    ASSERT_NE(nullptr, res.Masks->next);
    const onvif_Mask& b = res.Masks->next->Mask;
    EXPECT_EQ(1u, b.Polygon.PointCount);
    EXPECT_FLOAT_EQ(0, b.Polygon.Point[0].y); // no y attribute
    EXPECT_EQ(0, b.Enabled);                  // "1" is not "true"
    EXPECT_EQ(0u, b.ColorFlag);
    onvif_free_Masks(&res.Masks);

    // Twelve types meet an array that keeps ten, T0 to T9. The surplus is ignored and the
    // remaining options are still read.
    std::string types;
    for (int i = 0; i < 12; i++)
        types += "<tr2:Types>T" + std::to_string(i) + "</tr2:Types>";
    ParsedXml opt(reply("GetMaskOptions", "<tr2:Options RectangleOnly=\"true\"><tr2:MaxMasks>4</tr2:MaxMasks>"
                                          "<tr2:MaxPoints>8</tr2:MaxPoints>" + types + "</tr2:Options>"));
    tr2_GetMaskOptions_RES o = {};
    EXPECT_EQ(1, parse_tr2_GetMaskOptions(opt.root(), &o));
    EXPECT_EQ(10u, o.Options.sizeTypes);
    EXPECT_STREQ("T9", o.Options.Types[9]);
    EXPECT_EQ(1, o.Options.RectangleOnly);
    EXPECT_EQ(0, o.Options.SingleColorOnly);
    EXPECT_EQ(8, o.Options.MaxPoints);
}

TEST(Tr2Parse, EncoderOptionsListsAndInstances)
{
    // Items run from 32 to 384 in steps of 32; only ten of the twelve are counted, which is again
    // a cap and not an error.
    std::string items;
    for (int i = 0; i < 12; i++)
        items += "<tt:Items>" + std::to_string(32 * (i + 1)) + "</tt:Items>";
    ParsedXml xml(reply("GetAudioEncoderConfigurationOptions",
        "<tr2:Options><tt:Encoding>PCMU</tt:Encoding><tt:BitrateList>" + items +
        "</tt:BitrateList><tt:SampleRateList><tt:Items>8</tt:Items><tt:Items/><tt:Items>16</tt:Items></tt:SampleRateList>"
        "</tr2:Options><tr2:Options><tt:Encoding>MP4A-LATM</tt:Encoding></tr2:Options>"));
    tr2_GetAudioEncoderConfigurationOptions_RES res = {};
    EXPECT_EQ(1, parse_tr2_GetAudioEncoderConfigurationOptions(xml.root(), &res));
    ASSERT_NE(nullptr, res.Options);
    EXPECT_STREQ("PCMU", res.Options->AudioEncoder2ConfigurationOptions.Encoding);
    EXPECT_EQ(10u, res.Options->AudioEncoder2ConfigurationOptions.BitrateList.sizeItems);
    EXPECT_EQ(1u, res.Options->AudioEncoder2ConfigurationOptions.SampleRateList.sizeItems); // ends at the empty Items
    ASSERT_NE(nullptr, res.Options->next);
    onvif_free_AudioEncoder2ConfigurationOptions(&res.Options);

    // Space-separated attributes such as ProfilesSupported are kept as one string, so splitting
    // them is left to the caller. Attributes missing from the reply, such as
    // GuaranteedFrameRatesSupported, leave their fields or flags at 0.
    ParsedXml vopt(reply("GetVideoEncoderConfigurationOptions",
        "<tr2:Options GovLengthRange=\"1 300\" FrameRatesSupported=\"30 25 15\" ProfilesSupported=\"Main Main10\" "
        "ConstantBitRateSupported=\"true\"><tt:Encoding>H265</tt:Encoding><tt:QualityRange><tt:Min>0</tt:Min>"
        "<tt:Max>10.5</tt:Max></tt:QualityRange><tt:ResolutionsAvailable><tt:Width>3840</tt:Width><tt:Height>2160"
        "</tt:Height></tt:ResolutionsAvailable><tt:BitrateRange><tt:Min>32</tt:Min><tt:Max>16384</tt:Max></tt:BitrateRange>"
        "</tr2:Options>"));
    tr2_GetVideoEncoderConfigurationOptions_RES v = {};
    EXPECT_EQ(1, parse_tr2_GetVideoEncoderConfigurationOptions(vopt.root(), &v));
    ASSERT_NE(nullptr, v.Options);
    const onvif_VideoEncoder2ConfigurationOptions& o = v.Options->VideoEncoder2ConfigurationOptions;
    EXPECT_STREQ("H265", o.Encoding);
    EXPECT_FLOAT_EQ(10.5f, o.QualityRange.Max);
    EXPECT_EQ(2160, o.ResolutionsAvailable[0].Height);
    EXPECT_EQ(16384, o.BitrateRange.Max);
    EXPECT_EQ(1u, o.GovLengthRangeFlag);
    EXPECT_EQ(1u, o.FrameRatesSupportedFlag);
    EXPECT_STREQ("Main Main10", o.ProfilesSupported);
    EXPECT_EQ(1u, o.ConstantBitRateSupported);
    EXPECT_EQ(0u, o.GuaranteedFrameRateSupported);
    EXPECT_EQ(0u, o.MaxAnchorFrameDistanceFlag);
    onvif_free_VideoEncoder2ConfigurationOptions(&v.Options);

    // Codecs land in an array inside the result, counted by sizeCodec, and not in a linked list as
    // the options do, so this part has nothing to free.
    ParsedXml inst(reply("GetVideoEncoderInstances",
        "<tr2:Info><tr2:Codec><tt:Encoding>H264</tt:Encoding><tt:Number>2</tt:Number></tr2:Codec>"
        "<tr2:Codec><tt:Encoding>H265</tt:Encoding><tt:Number>1</tt:Number></tr2:Codec><tr2:Total>3</tr2:Total></tr2:Info>"));
    tr2_GetVideoEncoderInstances_RES i = {};
    EXPECT_EQ(1, parse_tr2_GetVideoEncoderInstances(inst.root(), &i));
    EXPECT_EQ(2u, i.Info.sizeCodec);
    EXPECT_STREQ("H265", i.Info.Codec[1].Encoding);
    EXPECT_EQ(3, i.Info.Total);
}

TEST(Tr2Parse, TokensRebootAndCapabilities)
{
    // An overlong token is cut to 99 characters plus the terminator, unlike an overlong stream
    // address, which is dropped whole.
    ParsedXml create(reply("CreateProfile", "<tr2:Token>" + std::string(120, 't') + "</tr2:Token>"));
    tr2_CreateProfile_RES c = {};
    EXPECT_EQ(1, parse_tr2_CreateProfile(create.root(), &c));
    EXPECT_EQ(std::string(99, 't'), c.Token);

    // The capital T is deliberate: the word is matched here regardless of that capital, and the
    // next reply shows that a missing Reboot reads as 0 with the parse still succeeding.
    ParsedXml mode(reply("SetVideoSourceMode", "<tr2:Reboot>True</tr2:Reboot>"));
    tr2_SetVideoSourceMode_RES m = {};
    EXPECT_EQ(1, parse_tr2_SetVideoSourceMode(mode.root(), &m));
    EXPECT_EQ(1, m.Reboot);
    ParsedXml quiet(reply("SetVideoSourceMode", ""));
    tr2_SetVideoSourceMode_RES q = {};
    EXPECT_EQ(1, parse_tr2_SetVideoSourceMode(quiet.root(), &q));
    EXPECT_EQ(0, q.Reboot);

    // An empty reply is a failure for this parser, unlike for the stream address or the mode
    // change, so callers can't treat the result as zeroed capabilities.
    ParsedXml caps(reply("GetServiceCapabilities", ""));
    tr2_GetServiceCapabilities_RES r = {};
    EXPECT_EQ(0, parse_tr2_GetServiceCapabilities(caps.root(), &r));

    // The mode mixes attributes (token, Enabled) with child elements. Description is left out to
    // check that its flag stays 0, and the Encodings list stays a single unsplit string.
    ParsedXml modes(reply("GetVideoSourceModes",
        "<tr2:VideoSourceModes token=\"m0\" Enabled=\"true\"><tt:MaxFramerate>30</tt:MaxFramerate><tt:MaxResolution>"
        "<tt:Width>3840</tt:Width><tt:Height>2160</tt:Height></tt:MaxResolution><tt:Encodings>H264 H265</tt:Encodings>"
        "<tt:Reboot>true</tt:Reboot></tr2:VideoSourceModes>"));
    tr2_GetVideoSourceModes_RES vm = {};
    EXPECT_EQ(1, parse_tr2_GetVideoSourceModes(modes.root(), &vm));
    ASSERT_NE(nullptr, vm.VideoSourceModes);
    const onvif_VideoSourceMode& sm = vm.VideoSourceModes->VideoSourceMode;
    EXPECT_STREQ("m0", sm.token);
    EXPECT_EQ(1u, sm.Enabled);
    EXPECT_EQ(1u, sm.Reboot);
    EXPECT_EQ(0u, sm.DescriptionFlag);
    EXPECT_EQ(2160, sm.MaxResolution.Height);
    EXPECT_STREQ("H264 H265", sm.Encodings);
    onvif_free_VideoSourceModes(&vm.VideoSourceModes);
}

} // namespace
