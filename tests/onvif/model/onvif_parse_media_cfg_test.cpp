// Media configuration parsers over small fixtures written from the ONVIF schema;
// nested lists are released under the sanitizers.
#include "onvif/model/onvif_parse_media_cfg.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// Checks how media configurations, video sources and whole profiles are read from XML into structs
// and linked lists. Flat parsers fill a zeroed struct in which separate flags tell an absent
// optional element from a zero value. Rules, metadata and profiles also allocate nested list
// nodes, so those tests look at the nodes first and then hand the head to the matching free
// function. The template here is completed by encoder_xml, which lets one document serve every
// encoding case.
const char kVideoEncoder[] = R"(<trt:Configuration xmlns:tt="http://www.onvif.org/ver10/schema" token="venc0">
  <tt:Name>MainStream</tt:Name>
  <tt:UseCount>2</tt:UseCount>
  <tt:Encoding>%s</tt:Encoding>
  <tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>
  <tt:Quality>4.5</tt:Quality>
  <tt:RateControl ConstantBitRate="true"><tt:FrameRateLimit>29.97</tt:FrameRateLimit><tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl>
  <tt:MPEG4><tt:GovLength>30</tt:GovLength><tt:Mpeg4Profile>ASP</tt:Mpeg4Profile></tt:MPEG4>
  <tt:H264><tt:GovLength>50</tt:GovLength><tt:H264Profile>High</tt:H264Profile></tt:H264>
  <tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.1.1.1</tt:IPv4Address></tt:Address><tt:Port>5000</tt:Port><tt:TTL>4</tt:TTL><tt:AutoStart>true</tt:AutoStart></tt:Multicast>
  <tt:SessionTimeout>PT60S</tt:SessionTimeout>
</trt:Configuration>)";

// Puts the encoding name into the template. The %s has to stay its only percent sign, because
// snprintf treats the whole text as a format. The result is cut at 4095 characters, so a much
// longer template needs a larger buffer. The return copies the local array into a std::string
// before the array goes away.
std::string encoder_xml(const char* encoding)
{
    char buf[4096];
    snprintf(buf, sizeof(buf), kVideoEncoder, encoding);
    return buf;
}

// The template contains both an MPEG4 and an H264 block, whatever the encoding. Only the block
// that matches the Encoding text may be taken, as a device may send both.
TEST(OnvifParseMediaCfg, VideoEncoderCodecPartFollowsEncoding)
{
    // Each row gives the Encoding text, the expected enum value as an int and the two codec flags.
    // H265 stands for a name that this enum does not know, and is expected as -1 with neither
    // block taken.
    struct {
        const char* encoding;
        int value;
        unsigned h264_flag;
        unsigned mpeg4_flag;
    } cases[] = {
        {"H264", VideoEncoding_H264, 1, 0},
        {"MPEG4", VideoEncoding_MPEG4, 0, 1},
        {"JPEG", VideoEncoding_JPEG, 0, 0},
        {"H265", -1, 0, 0},
    };
    for (const auto& c : cases) {
        // Adds the encoding name to any failure message, since all rows share the same checks.
        SCOPED_TRACE(c.encoding);
        ParsedXml xml(encoder_xml(c.encoding));
        ASSERT_NE(nullptr, xml.root());
        onvif_VideoEncoderConfiguration cfg = {};
        // The result is 1 for H265 too: an unknown encoding does not make the parse fail, and the
        // other fields are still filled.
        EXPECT_EQ(1, parse_VideoEncoderConfiguration(xml.root(), &cfg));
        // The cast allows a comparison with -1, which is not one of the named encodings.
        EXPECT_EQ(c.value, int(cfg.Encoding));
        EXPECT_STREQ(c.encoding, cfg.EncodingText); // kept for write-back
        EXPECT_EQ(c.h264_flag, cfg.H264Flag);
        EXPECT_EQ(c.mpeg4_flag, cfg.MPEG4Flag);
        EXPECT_STREQ("venc0", cfg.token);
        EXPECT_STREQ("MainStream", cfg.Name);
        EXPECT_EQ(2, cfg.UseCount);
        EXPECT_EQ(1920, cfg.Resolution.Width);
        // Quality is a whole number here, so 4.5 loses its fraction and becomes 4. In the same way
        // the frame rate 29.97 becomes 29 below.
        EXPECT_EQ(4, cfg.Quality);
        EXPECT_EQ(1u, cfg.RateControlFlag);
        EXPECT_EQ(29, cfg.RateControl.FrameRateLimit);
        EXPECT_EQ(4096, cfg.RateControl.BitrateLimit);
        // ConstantBitRate is an attribute of RateControl, not a child element. Its flag records
        // that it was sent at all.
        EXPECT_EQ(1u, cfg.RateControl.ConstantBitRateFlag);
        EXPECT_EQ(1, cfg.RateControl.ConstantBitRate);
        EXPECT_STREQ("239.1.1.1", cfg.Multicast.IPv4Address);
        EXPECT_EQ(5000, cfg.Multicast.Port);
        EXPECT_EQ(4, cfg.Multicast.TTL);
        EXPECT_EQ(1, cfg.Multicast.AutoStart); // read, so a write-back keeps it
        // The duration PT60S is stored as a number of seconds.
        EXPECT_EQ(60, cfg.SessionTimeout);
        if (c.h264_flag) {
            EXPECT_EQ(50, cfg.H264.GovLength);
            EXPECT_EQ(H264Profile_High, cfg.H264.H264Profile);
            // The fixture has an MPEG4 GovLength of 30, so the 0 shows that the block was skipped
            // and not merely left unflagged.
            EXPECT_EQ(0, cfg.MPEG4.GovLength);
        }
        if (c.mpeg4_flag) {
            EXPECT_EQ(30, cfg.MPEG4.GovLength);
            EXPECT_EQ(Mpeg4Profile_ASP, cfg.MPEG4.Mpeg4Profile);
        }
    }
}

// Over-long texts are shortened to fit instead of being rejected: 150 characters of name become 99
// and 40 of encoding become 31. With the terminator that takes 100 and 32 bytes.
TEST(OnvifParseMediaCfg, LongTextsAreCut)
{
    std::string name(150, 'n');
    ParsedXml xml("<C token=\"t\"><Name>" + name + "</Name><Encoding>" + std::string(40, 'E')
        + "</Encoding></C>");
    onvif_VideoEncoderConfiguration cfg = {};
    parse_VideoEncoderConfiguration(xml.root(), &cfg);
    EXPECT_EQ(std::string(99, 'n'), cfg.Name);
    EXPECT_EQ(31u, strlen(cfg.EncodingText));
}

// Follows optional settings through several levels. Each level has its own flag, so a group can be
// present while some of its members are not.
TEST(OnvifParseMediaCfg, SourcesAndImaging)
{
    // Contrast, the exposure Priority, FarLimit, the wide dynamic range Level and CbGain are left
    // out on purpose. Each has a neighbour that is present, so the checks cover both states of the
    // flags.
    ParsedXml xml(R"(<trt:VideoSources xmlns:tt="http://www.onvif.org/ver10/schema" token="vs0">
  <tt:Framerate>25</tt:Framerate>
  <tt:Resolution><tt:Width>2560</tt:Width><tt:Height>1440</tt:Height></tt:Resolution>
  <tt:Imaging>
    <tt:BacklightCompensation><tt:Mode>ON</tt:Mode><tt:Level>5</tt:Level></tt:BacklightCompensation>
    <tt:Brightness>50</tt:Brightness>
    <tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:Window bottom="1" top="0" right="1" left="0"/><tt:MinGain>0</tt:MinGain><tt:ExposureTime>40</tt:ExposureTime></tt:Exposure>
    <tt:Focus><tt:AutoFocusMode>AUTO</tt:AutoFocusMode><tt:NearLimit>0.5</tt:NearLimit></tt:Focus>
    <tt:IrCutFilter>AUTO</tt:IrCutFilter>
    <tt:WideDynamicRange><tt:Mode>OFF</tt:Mode></tt:WideDynamicRange>
    <tt:WhiteBalance><tt:Mode>MANUAL</tt:Mode><tt:CrGain>10</tt:CrGain></tt:WhiteBalance>
  </tt:Imaging>
</trt:VideoSources>)");
    onvif_VideoSource vs = {};
    parse_VideoSource(xml.root(), &vs);
    EXPECT_STREQ("", vs.token); // read by the reply parser
    EXPECT_FLOAT_EQ(25.0f, vs.Framerate);
    EXPECT_EQ(1440, vs.Resolution.Height);
    // The imaging checks below mean nothing without this block, so the test stops here if it is
    // missing.
    ASSERT_EQ(1u, vs.ImagingFlag);
    const onvif_ImagingSettings& s = vs.Imaging;
    EXPECT_EQ(1u, s.BacklightCompensationFlag);
    EXPECT_EQ(BacklightCompensationMode_ON, s.BacklightCompensation.Mode);
    EXPECT_EQ(1u, s.BacklightCompensation.LevelFlag);
    EXPECT_EQ(1u, s.BrightnessFlag);
    EXPECT_EQ(0u, s.ContrastFlag);
    EXPECT_EQ(1u, s.ExposureFlag);
    EXPECT_EQ(ExposureMode_MANUAL, s.Exposure.Mode);
    // Window has only attributes and no text. The flag follows from the element being there.
    EXPECT_EQ(1u, s.Exposure.WindowFlag);
    EXPECT_FLOAT_EQ(1.0f, s.Exposure.Window.bottom);
    EXPECT_EQ(1u, s.Exposure.MinGainFlag);
    EXPECT_EQ(1u, s.Exposure.ExposureTimeFlag);
    EXPECT_EQ(0u, s.Exposure.PriorityFlag);
    EXPECT_EQ(1u, s.FocusFlag);
    EXPECT_EQ(1u, s.Focus.NearLimitFlag);
    EXPECT_EQ(0u, s.Focus.FarLimitFlag);
    EXPECT_EQ(1u, s.IrCutFilterFlag);
    EXPECT_EQ(IrCutFilterMode_AUTO, s.IrCutFilter);
    EXPECT_EQ(1u, s.WideDynamicRangeFlag);
    // The mode is given without a level, so the group counts as present while its level does not.
    EXPECT_EQ(0u, s.WideDynamicRange.LevelFlag);
    EXPECT_EQ(1u, s.WhiteBalance.CrGainFlag);
    EXPECT_EQ(0u, s.WhiteBalance.CbGainFlag);

    // Bounds keeps its numbers in attributes, while Rotate uses child elements inside Extension.
    ParsedXml vsc(R"(<tt:Configuration token="vsc0"><tt:Name>src</tt:Name><tt:UseCount>1</tt:UseCount><tt:SourceToken>vs0</tt:SourceToken><tt:Bounds x="0" y="0" width="1920" height="1080"/><tt:Extension><tt:Rotate><tt:Mode>ON</tt:Mode><tt:Degree>180</tt:Degree></tt:Rotate></tt:Extension></tt:Configuration>)");
    onvif_VideoSourceConfiguration c = {};
    parse_VideoSourceConfiguration(vsc.root(), &c);
    EXPECT_STREQ("vsc0", c.token);
    EXPECT_STREQ("vs0", c.SourceToken);
    EXPECT_EQ(1080, c.Bounds.height);
    // Three flags have to agree before the degree can be used: Extension, then Rotate, then
    // Degree.
    EXPECT_EQ(1u, c.ExtensionFlag);
    EXPECT_EQ(1u, c.Extension.RotateFlag);
    EXPECT_EQ(RotateMode_ON, c.Extension.Rotate.Mode);
    EXPECT_EQ(1u, c.Extension.Rotate.DegreeFlag);
    EXPECT_EQ(180, c.Extension.Rotate.Degree);
}

// Covers durations, an address element without an address, and limits given only in part.
TEST(OnvifParseMediaCfg, AudioEncoderAndPTZConfiguration)
{
    ParsedXml aenc(R"(<tt:Configuration token="aenc"><tt:Name>a</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>AAC</tt:Encoding><tt:Bitrate>64</tt:Bitrate><tt:SampleRate>16</tt:SampleRate><tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type></tt:Address><tt:Port>0</tt:Port><tt:TTL>1</tt:TTL><tt:AutoStart>false</tt:AutoStart></tt:Multicast><tt:SessionTimeout>PT1M</tt:SessionTimeout></tt:Configuration>)");
    onvif_AudioEncoderConfiguration a = {};
    parse_AudioEncoderConfiguration(aenc.root(), &a);
    EXPECT_EQ(AudioEncoding_AAC, a.Encoding);
    EXPECT_EQ(64, a.Bitrate);
    // PT1M has to be converted to 60 seconds and not read as 1.
    EXPECT_EQ(60, a.SessionTimeout);
    // The address has a Type but no IPv4Address, so the text stays empty.
    EXPECT_STREQ("", a.Multicast.IPv4Address);

    ParsedXml ptz(R"(<tt:PTZConfiguration token="ptz0" MoveRamp="2" PresetTourRamp="1">
  <tt:Name>PTZ</tt:Name><tt:UseCount>1</tt:UseCount><tt:NodeToken>node0</tt:NodeToken>
  <tt:DefaultPTZSpeed><tt:PanTilt x="0.5" y="0.5"/><tt:Zoom x="1"/></tt:DefaultPTZSpeed>
  <tt:DefaultPTZTimeout>PT10S</tt:DefaultPTZTimeout>
  <tt:PanTiltLimits><tt:Range><tt:URI>http://x</tt:URI><tt:XRange><tt:Min>-1</tt:Min><tt:Max>1</tt:Max></tt:XRange></tt:Range></tt:PanTiltLimits>
  <tt:ZoomLimits/>
</tt:PTZConfiguration>)");
    onvif_PTZConfiguration p = {};
    parse_PTZConfiguration(ptz.root(), &p);
    EXPECT_STREQ("ptz0", p.token);
    EXPECT_STREQ("node0", p.NodeToken);
    EXPECT_EQ(1u, p.MoveRampFlag);
    EXPECT_EQ(2, p.MoveRamp);
    // PresetRamp is missing between two ramp attributes that are present, so each needs its own
    // flag.
    EXPECT_EQ(0u, p.PresetRampFlag);
    EXPECT_EQ(1u, p.PresetTourRampFlag);
    EXPECT_EQ(1u, p.DefaultPTZSpeedFlag);
    EXPECT_FLOAT_EQ(1.0f, p.DefaultPTZSpeed.Zoom.x);
    EXPECT_EQ(1u, p.DefaultPTZTimeoutFlag);
    EXPECT_EQ(10, p.DefaultPTZTimeout);
    EXPECT_EQ(1u, p.PanTiltLimitsFlag);
    // In the XML the limits lie inside a Range element. The struct drops that level and holds
    // XRange directly.
    EXPECT_FLOAT_EQ(-1.0f, p.PanTiltLimits.XRange.Min);
    // The fixture has no YRange, so this is still the 0 of the zeroed struct. PanTiltLimitsFlag
    // therefore does not promise that both axes were sent.
    EXPECT_FLOAT_EQ(0.0f, p.PanTiltLimits.YRange.Max);
    // An empty ZoomLimits element is enough to set the flag. Code that sees it cannot assume that
    // the range holds real values.
    EXPECT_EQ(1u, p.ZoomLimitsFlag);
    EXPECT_EQ(0u, p.ExtensionFlag);
}

// Covers the one extra attribute that a rule keeps and the two item lists under Parameters,
// including where each list ends and who releases it.
TEST(OnvifParseMediaCfg, RuleAttributesAndItems)
{
    // The kept attribute is the one that comes after Type, whatever its name. Row one keeps extra,
    // row three keeps Name because Type stands first, and rows two and four have nothing after
    // Type or no Type at all.
    struct {
        const char* xml;
        unsigned flag;
        const char* any_attribute;
    } cases[] = {
        {R"(<tt:Rule Name="r1" Type="tt:LineDetector" extra="42"/>)", 1, "extra=\"42\""},
        {R"(<tt:Rule Name="r1" Type="tt:LineDetector"/>)", 0, ""},
        {R"(<tt:Rule Type="tt:LineDetector" Name="r1"/>)", 1, "Name=\"r1\""},
        {R"(<tt:Rule Name="r1"/>)", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        ParsedXml xml(c.xml);
        // A fresh struct for each row, so text kept by one row cannot make the next one pass.
        onvif_Config cfg = {};
        parse_Config(xml.root(), &cfg);
        // Name has to be found in any position, even in row three, where it is also stored as the
        // extra attribute.
        EXPECT_STREQ("r1", cfg.Name);
        EXPECT_EQ(c.flag, cfg.AnyAttributeFlag);
        EXPECT_STREQ(c.any_attribute, cfg.AnyAttribute);
    }

    // The two kinds of item alternate here. Each list takes only the first unbroken run of its own
    // kind, so "Late" and the later ElementItems do not appear.
    ParsedXml params(R"(<tt:Rule Name="line" Type="tt:LineDetector">
  <tt:Parameters>
    <tt:SimpleItem Name="Direction" Value="Any"/>
    <tt:ElementItem Name="Segments"><tt:Polyline><tt:Point x="0" y="0"/><tt:Point x="1" y="1"/></tt:Polyline><tt:Second/></tt:ElementItem>
    <tt:SimpleItem Name="Late" Value="ignored"/>
    <tt:ElementItem Value="no name"><tt:X/></tt:ElementItem>
    <tt:ElementItem Name="Empty"/>
  </tt:Parameters>
</tt:Rule>)");
    ASSERT_NE(nullptr, params.root());
    onvif_Config cfg = {};
    parse_Config(params.root(), &cfg);
    _SimpleItemList* s = cfg.Parameters.SimpleItem;
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("Direction", s->SimpleItem.Name);
    EXPECT_STREQ("Any", s->SimpleItem.Value);
    EXPECT_EQ(nullptr, s->next); // the run ended at the ElementItem
    _ElementItemList* e = cfg.Parameters.ElementItem;
    ASSERT_NE(nullptr, e);
    EXPECT_STREQ("Segments", e->ElementItem.Name);
    EXPECT_EQ(1u, e->ElementItem.AnyFlag);
    ASSERT_NE(nullptr, e->ElementItem.Any);
    std::string any = e->ElementItem.Any;
    // Position 0 means that the stored text begins with the child element itself, without the
    // ElementItem around it.
    EXPECT_EQ(0u, any.find("<tt:Polyline>"));
    // The child is stored as XML text, nested points included. This check depends on the exact
    // output format, with double quotes and no space before the closing slash.
    EXPECT_NE(std::string::npos, any.find("<tt:Point x=\"1\" y=\"1\"/>"));
    EXPECT_EQ(std::string::npos, any.find("Second")); // later children not included
    EXPECT_EQ(nullptr, e->next);                      // the run ended at the SimpleItem
    // The list nodes were allocated by the parser and belong to cfg. The pointers s and e refer to
    // them and must not be used after this call.
    onvif_free_ItemList(&cfg.Parameters);

    // The first item has a child but no name, and the second has a name but no child. They are
    // adjacent, so one run covers both.
    ParsedXml nameless(R"(<P><tt:ElementItem Value="x"><tt:X/></tt:ElementItem><tt:ElementItem Name="Empty"/></P>)");
    onvif_ItemList items = {};
    parse_ItemList(nameless.root(), &items);
    ASSERT_NE(nullptr, items.ElementItem);
    EXPECT_STREQ("", items.ElementItem->ElementItem.Name); // empty node stays
    // Without a name the content is not read either, although the item has a child element X.
    EXPECT_EQ(nullptr, items.ElementItem->ElementItem.Any);
    // An item without a name does not end the run, so the second one is linked behind it.
    ASSERT_NE(nullptr, items.ElementItem->next);
    EXPECT_STREQ("Empty", items.ElementItem->next->ElementItem.Name);
    // The flag needs a child element. A name alone leaves it at 0.
    EXPECT_EQ(0u, items.ElementItem->next->ElementItem.AnyFlag);
    onvif_free_ItemList(&items);
}

// Mixes attributes, child elements and a list of analytics modules in one configuration. Only the
// module list needs freeing at the end.
TEST(OnvifParseMediaCfg, MetadataConfiguration)
{
    ParsedXml xml(R"(<tt:Configuration token="meta0" CompressionType="GZIP" GeoLocation="true" ShapePolygon="false">
  <tt:Name>Metadata</tt:Name><tt:UseCount>3</tt:UseCount>
  <tt:PTZStatus><tt:Status>true</tt:Status><tt:Position>false</tt:Position></tt:PTZStatus>
  <tt:Events/>
  <tt:Analytics>true</tt:Analytics>
  <tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.0.0.9</tt:IPv4Address></tt:Address><tt:Port>6000</tt:Port><tt:TTL>2</tt:TTL><tt:AutoStart>false</tt:AutoStart></tt:Multicast>
  <tt:SessionTimeout>PT30S</tt:SessionTimeout>
  <tt:AnalyticsEngineConfiguration>
    <tt:AnalyticsModule Name="m1" Type="tt:CellMotionEngine"><tt:Parameters><tt:SimpleItem Name="Sensitivity" Value="50"/></tt:Parameters></tt:AnalyticsModule>
    <tt:AnalyticsModule Name="m2" Type="tt:Tamper"/>
  </tt:AnalyticsEngineConfiguration>
</tt:Configuration>)");
    ASSERT_NE(nullptr, xml.root());
    onvif_MetadataConfiguration m = {};
    parse_MetadataConfiguration(xml.root(), &m);
    EXPECT_STREQ("meta0", m.token);
    EXPECT_EQ(1u, m.CompressionTypeFlag);
    EXPECT_STREQ("GZIP", m.CompressionType);
    EXPECT_EQ(1u, m.GeoLocation);
    EXPECT_EQ(0u, m.ShapePolygon);
    EXPECT_EQ(1u, m.PTZStatusFlag);
    EXPECT_EQ(1u, m.PTZStatus.Status);
    EXPECT_EQ(0u, m.PTZStatus.Position);
    // The empty Events element still sets the flag, while its two texts stay empty. Presence and
    // content have to be tested separately.
    EXPECT_EQ(1u, m.EventsFlag);
    EXPECT_STREQ("", m.Events.Dialect);
    EXPECT_STREQ("", m.Events.TopicExpression);
    // The flag says that the element was sent and the next field holds its value, so an explicit
    // false would differ from a missing element.
    EXPECT_EQ(1u, m.AnalyticsFlag);
    EXPECT_EQ(1, m.Analytics);
    EXPECT_EQ(6000, m.Multicast.Port);
    EXPECT_EQ(30, m.SessionTimeout);
    EXPECT_EQ(1u, m.AnalyticsEngineConfigurationFlag);
    ASSERT_NE(nullptr, m.AnalyticsEngineConfiguration);
    // Modules are linked in document order: m1 is the head and m2 follows it.
    EXPECT_STREQ("m1", m.AnalyticsEngineConfiguration->Config.Name);
    ASSERT_NE(nullptr, m.AnalyticsEngineConfiguration->next);
    EXPECT_STREQ("tt:Tamper", m.AnalyticsEngineConfiguration->next->Config.Type);
    // Takes the address of the head pointer, because the caller owns the list that the parser
    // built.
    onvif_free_Configs(&m.AnalyticsEngineConfiguration);
}

// One profile can nest every kind of configuration, and some of those hold lists of their own.
// This also tests that freeing the profile reaches the deepest of them.
TEST(OnvifParseMediaCfg, ProfileTakesTheFirstOfEachConfiguration)
{
    // There are two video encoder entries, and only venc0 should be kept. The analytics part has
    // an element item with content, so text stored deep in the tree has to be released as well.
    ParsedXml xml(R"(<trt:Profiles xmlns:tt="http://www.onvif.org/ver10/schema" token="p0" fixed="true">
  <tt:Name>Profile_1</tt:Name>
  <tt:VideoSourceConfiguration token="vsc0"><tt:Name>v</tt:Name><tt:UseCount>1</tt:UseCount><tt:SourceToken>vs0</tt:SourceToken><tt:Bounds x="0" y="0" width="640" height="480"/></tt:VideoSourceConfiguration>
  <tt:AudioSourceConfiguration token="asc0"><tt:Name>a</tt:Name><tt:UseCount>1</tt:UseCount><tt:SourceToken>as0</tt:SourceToken></tt:AudioSourceConfiguration>
  <tt:VideoEncoderConfiguration token="venc0"><tt:Name>e</tt:Name><tt:Encoding>H264</tt:Encoding><tt:H264><tt:GovLength>25</tt:GovLength><tt:H264Profile>Main</tt:H264Profile></tt:H264></tt:VideoEncoderConfiguration>
  <tt:VideoEncoderConfiguration token="venc1"><tt:Name>second</tt:Name></tt:VideoEncoderConfiguration>
  <tt:AudioEncoderConfiguration token="aenc0"><tt:Name>ae</tt:Name><tt:Encoding>G711</tt:Encoding></tt:AudioEncoderConfiguration>
  <tt:VideoAnalyticsConfiguration token="va0"><tt:Name>va</tt:Name><tt:UseCount>1</tt:UseCount>
    <tt:AnalyticsEngineConfiguration><tt:AnalyticsModule Name="cell" Type="tt:CellMotionEngine"><tt:Parameters><tt:ElementItem Name="Layout"><tt:CellLayout Columns="22" Rows="18"/></tt:ElementItem></tt:Parameters></tt:AnalyticsModule></tt:AnalyticsEngineConfiguration>
    <tt:RuleEngineConfiguration><tt:Rule Name="motion" Type="tt:CellMotionDetector"/><tt:Rule Name="tamper" Type="tt:TamperDetector"/></tt:RuleEngineConfiguration>
  </tt:VideoAnalyticsConfiguration>
  <tt:PTZConfiguration token="ptz0"><tt:Name>ptz</tt:Name><tt:NodeToken>n</tt:NodeToken></tt:PTZConfiguration>
  <tt:MetadataConfiguration token="md0"><tt:Name>md</tt:Name><tt:AnalyticsEngineConfiguration/></tt:MetadataConfiguration>
  <tt:Extension><tt:AudioOutputConfiguration token="ao"/></tt:Extension>
</trt:Profiles>)");
    ASSERT_NE(nullptr, xml.root());
    ONVIF_PROFILE* list = nullptr;
    // The profile is created through the list, so that onvif_free_profiles can later release it
    // with everything attached.
    ONVIF_PROFILE* p = onvif_add_profile(&list);
    ASSERT_NE(nullptr, p);
    parse_Profile(xml.root(), p);
    EXPECT_STREQ("Profile_1", p->Name);
    EXPECT_STREQ("", p->token); // read by the reply parser
    ASSERT_NE(nullptr, p->VideoEncoderConfiguration);
    // A second encoder node would be linked here if venc1 had been taken too.
    EXPECT_EQ(nullptr, p->VideoEncoderConfiguration->next);
    EXPECT_STREQ("venc0", p->VideoEncoderConfiguration->VideoEncoderConfiguration.token);
    EXPECT_EQ(25, p->VideoEncoderConfiguration->VideoEncoderConfiguration.H264.GovLength);
    ASSERT_NE(nullptr, p->VideoSourceConfiguration);
    EXPECT_EQ(640, p->VideoSourceConfiguration->VideoSourceConfiguration.Bounds.width);
    ASSERT_NE(nullptr, p->AudioSourceConfiguration);
    ASSERT_NE(nullptr, p->AudioEncoderConfiguration);
    EXPECT_EQ(AudioEncoding_G711, p->AudioEncoderConfiguration->AudioEncoderConfiguration.Encoding);
    ASSERT_NE(nullptr, p->PTZConfiguration);
    EXPECT_STREQ("n", p->PTZConfiguration->PTZConfiguration.NodeToken);
    ASSERT_NE(nullptr, p->VideoAnalyticsConfiguration);
    const onvif_VideoAnalyticsConfiguration& va = p->VideoAnalyticsConfiguration->VideoAnalyticsConfiguration;
    EXPECT_STREQ("va0", va.token);
    ASSERT_NE(nullptr, va.AnalyticsEngineConfiguration);
    ASSERT_NE(nullptr, va.AnalyticsEngineConfiguration->Config.Parameters.ElementItem);
    // This text is the deepest allocation in the profile: it hangs from an item, in a module, in
    // the analytics configuration.
    EXPECT_NE(nullptr, va.AnalyticsEngineConfiguration->Config.Parameters.ElementItem->ElementItem.Any);
    ASSERT_NE(nullptr, va.RuleEngineConfiguration);
    // Rules are kept in a list separate from the modules, again in document order, so tamper comes
    // second.
    EXPECT_STREQ("tamper", va.RuleEngineConfiguration->next->Config.Name);
    ASSERT_NE(nullptr, p->MetadataConfiguration);
    // An empty engine element gives a set flag and a null list. Walking the modules has to start
    // from the pointer and not from the flag.
    EXPECT_EQ(1u, p->MetadataConfiguration->MetadataConfiguration.AnalyticsEngineConfigurationFlag);
    EXPECT_EQ(nullptr, p->MetadataConfiguration->MetadataConfiguration.AnalyticsEngineConfiguration);
    onvif_free_profiles(&list); // everything nested goes too (checked by ASan)
    // The free function also clears the head, so no pointer to released memory is left in list.
    EXPECT_EQ(nullptr, list);
}

// Sets apart two kinds of unusable input: an element without text keeps the old value, while text
// that is not a number overwrites it.
TEST(OnvifParseMediaCfg, AbsentValuesLeaveFieldsAlone)
{
    ParsedXml xml("<C><Name/><UseCount>abc</UseCount></C>");
    onvif_AudioSourceConfiguration c = {};
    strcpy(c.Name, "keep");
    // The planted 9 shows that UseCount is really written, since a zeroed field would end as 0
    // either way.
    c.UseCount = 9;
    parse_AudioSourceConfiguration(xml.root(), &c);
    EXPECT_STREQ("keep", c.Name); // present without text: no value
    EXPECT_EQ(0, c.UseCount);     // a number that does not parse becomes 0
}

} // namespace
