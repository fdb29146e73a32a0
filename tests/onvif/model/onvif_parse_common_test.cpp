// Common reply parsers over small fixtures written from the ONVIF schema.
#include "onvif/model/onvif_parse_common.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// Runs small XML documents through the shared reply parsers and compares the filled structs field
// by field. Each case wraps its text in a ParsedXml, hands the root or an element found with
// xml_node_soap_get to one parser, and checks the return code where it matters. Two large fixtures
// fill the same capability structs by different routes: kGetCapabilities carries values as child
// elements, while kGetServices carries them mostly as attributes and is addressed by position
// through service_at. Structs start zeroed or with planted values, so the checks can tell a
// written field from an untouched one.
TEST(OnvifParseCommon, DeviceType)
{
    // The argument is a space-separated list of names with optional prefixes. The codes expected
    // below are 1 for transmitter, 2 for display, 3 for storage, 4 for analytics and 0 for no
    // match.
    EXPECT_EQ(1, parse_DeviceType("wsdp:Device dn:NetworkVideoTransmitter"));
    EXPECT_EQ(0, parse_DeviceType("dn:Unknown"));
    // The storage name comes first, so the tds:Device after it must not change the result from 3.
    EXPECT_EQ(3, parse_DeviceType("dn:NetworkVideoStorage tds:Device"));
    // A name without any prefix has to match as well.
    EXPECT_EQ(4, parse_DeviceType("NetworkVideoAnalytics"));
    // An unknown token and a double space precede the real name, so neither a miss nor an empty
    // item may end the scan.
    EXPECT_EQ(2, parse_DeviceType("x  dn:NetworkVideoDisplay"));
    // The single token is 307 characters long, 300 of prefix plus ":Device", and is expected to
    // match nothing. The temporary string lives until the end of the full expression, so the
    // c_str() pointer stays valid during the call.
    EXPECT_EQ(0, parse_DeviceType((std::string(300, 'a') + ":Device").c_str()));
    EXPECT_EQ(0, parse_DeviceType(nullptr));
    // parse_DeviceType1 judges the list by another rule: tds:Device alone gives 1, but adding a
    // display type gives 0.
    EXPECT_EQ(1, parse_DeviceType1("tds:Device"));
    EXPECT_EQ(0, parse_DeviceType1("tds:Device dn:NetworkVideoDisplay"));
}

TEST(OnvifParseCommon, Fault)
{
    // There are two Value elements at different depths, one directly in Code and one in Subcode.
    // The parser has to keep them apart, since a search by name alone could return the outer one
    // for both.
    ParsedXml xml(R"(<s:Body xmlns:s="http://www.w3.org/2003/05/soap-envelope">
  <s:Fault>
    <s:Code><s:Value>s:Sender</s:Value>
      <s:Subcode><s:Value>ter:NotAuthorized</s:Value></s:Subcode></s:Code>
    <s:Reason><s:Text xml:lang="en">Sender not authorized</s:Text></s:Reason>
  </s:Fault>
</s:Body>)");
    ASSERT_NE(nullptr, xml.root());
    onvif_Fault f = {};
    // The node passed in is the Body, so the parser itself has to find the Fault below it.
    EXPECT_EQ(1, parse_Fault(xml.root(), &f));
    EXPECT_STREQ("s:Sender", f.Code);
    EXPECT_STREQ("ter:NotAuthorized", f.Subcode);
    EXPECT_STREQ("Sender not authorized", f.Reason);

    // A Body without a Fault is reported by the result 0. The struct still comes in with the texts
    // of the first reply, so callers have to go by the return value and not by the contents.
    ParsedXml none("<s:Body><x/></s:Body>");
    EXPECT_EQ(0, parse_Fault(none.root(), &f));
}

// Covers the small value types that other parsers build on: capped lists, ranges, speeds and
// versions. Element names appear both with and without the tt: prefix, and both forms have to be
// found.
TEST(OnvifParseCommon, ValueRecords)
{
    std::string items = "<L>";
    // Twelve entries are two more than the ten that the lists are expected to keep.
    for (int i = 1; i <= 12; i++)
        items += "<tt:Items>" + std::to_string(i) + "</tt:Items>";
    items += "</L>";
    ParsedXml list(items);
    onvif_IntList il = {};
    // The stale count shows that parsing starts again from zero. If it appended after 7 entries,
    // the values 1, 2 and 3 would land in slots 7 to 9, and Items[9] would be 3 instead of 10.
    il.sizeItems = 7;
    parse_IntList(list.root(), &il);
    EXPECT_EQ(10u, il.sizeItems);
    EXPECT_EQ(10, il.Items[9]);
    onvif_FloatList fl = {};
    // The same twelve elements go through the float variant, which has to stop at ten too.
    parse_FloatList(list.root(), &fl);
    EXPECT_EQ(10u, fl.sizeItems);

    // Only the unbroken run of Items at the start counts. Other ends it after two entries, so the
    // value 3 is not read, and the count left in il by the first parse drops from 10 to 2.
    ParsedXml stop("<L><Items>1</Items><Items>2</Items><Other>9</Other><Items>3</Items></L>");
    parse_IntList(stop.root(), &il);
    EXPECT_EQ(2u, il.sizeItems);

    // "12abc" is expected to give 12: the leading digits are used and the rest is ignored.
    ParsedXml range("<R><tt:Min>-5</tt:Min><tt:Max>12abc</tt:Max></R>");
    // Both bounds start at 1, a value found nowhere in the fixture, so each check proves a write.
    onvif_IntRange ir = {1, 1};
    parse_IntRange(range.root(), &ir);
    EXPECT_EQ(-5, ir.Min);
    EXPECT_EQ(12, ir.Max);
    ParsedXml half("<R><Max>2.5</Max></R>");
    // Starting at 7 rather than 0 makes an untouched Min distinguishable from one that was reset.
    onvif_FloatRange fr = {7, 7};
    parse_FloatRange(half.root(), &fr);
    EXPECT_FLOAT_EQ(7.0f, fr.Min); // absent: unchanged
    EXPECT_FLOAT_EQ(2.5f, fr.Max);

    // PanTilt and Zoom carry their numbers as attributes. The space attribute is there to show
    // that it leaves spaceFlag at 0.
    ParsedXml speed(R"(<tt:Speed><tt:PanTilt x="0.5" y="-1" space="http://x/space"/><tt:Zoom x="0.25"/></tt:Speed>)");
    onvif_PTZSpeed sp = {};
    parse_PTZSpeed(speed.root(), &sp);
    // The flags record that the element was present, which a coordinate of 0 could not show.
    EXPECT_EQ(1u, sp.PanTiltFlag);
    EXPECT_EQ(1u, sp.ZoomFlag);
    EXPECT_FLOAT_EQ(0.5f, sp.PanTilt.x);
    EXPECT_FLOAT_EQ(-1.0f, sp.PanTilt.y);
    EXPECT_FLOAT_EQ(0.25f, sp.Zoom.x);
    EXPECT_EQ(0u, sp.PanTilt.spaceFlag); // written by request builders only

    ParsedXml version("<V><Major>2</Major><Minor>60</Minor></V>");
    onvif_Version v = {};
    parse_Version(version.root(), &v);
    EXPECT_EQ(2, v.Major);
    EXPECT_EQ(60, v.Minor);
}

TEST(OnvifParseCommon, PTZFilterAndEvents)
{
    // The upper-case TRUE has to count as true, so the comparison ignores case.
    ParsedXml filter("<tt:PTZStatus><tt:Status>TRUE</tt:Status></tt:PTZStatus>");
    onvif_PTZFilter f = {};
    f.Position = 1;
    parse_PTZFilter(filter.root(), &f);
    EXPECT_EQ(1u, f.Status);
    EXPECT_EQ(1u, f.Position); // absent: unchanged
    // The text "1" is expected to read as 0, unlike TRUE above. Both fields hold 1 from the steps
    // before, so the zeros show that they were really written.
    ParsedXml clear("<tt:PTZStatus><tt:Status>1</tt:Status><tt:Position>false</tt:Position></tt:PTZStatus>");
    parse_PTZFilter(clear.root(), &f);
    EXPECT_EQ(0u, f.Status);
    EXPECT_EQ(0u, f.Position);

    // The topic is the text of TopicExpression and the dialect is an attribute of the same
    // element. The parser gets the outer Events node and has to go down through Filter.
    ParsedXml events(R"(<tt:Events><tt:Filter><wsnt:TopicExpression Dialect="http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet">tns1:VideoSource/MotionAlarm</wsnt:TopicExpression></tt:Filter></tt:Events>)");
    onvif_EventSubscription e = {};
    parse_EventSubscription(events.root(), &e);
    EXPECT_STREQ("tns1:VideoSource/MotionAlarm", e.TopicExpression);
    EXPECT_STREQ("http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet", e.Dialect);
}

// Reply with values as child elements, read by GetCapabilitiesChildren. Some gaps are deliberate:
// Events has no XAddr, the XAddr of PTZ is empty, and HttpSystemBackup and SerialPorts do not
// occur. Filling them in would remove the cases that the test relies on.
const char kGetCapabilities[] = R"(<tds:Capabilities xmlns:tds="http://www.onvif.org/ver10/device/wsdl" xmlns:tt="http://www.onvif.org/ver10/schema">
  <tt:Analytics><tt:XAddr>http://192.168.1.20/onvif/analytics</tt:XAddr><tt:RuleSupport>true</tt:RuleSupport><tt:AnalyticsModuleSupport>false</tt:AnalyticsModuleSupport></tt:Analytics>
  <tt:Device>
    <tt:XAddr>http://192.168.1.20/onvif/device_service</tt:XAddr>
    <tt:Network><tt:IPFilter>true</tt:IPFilter><tt:ZeroConfiguration>false</tt:ZeroConfiguration><tt:IPVersion6>true</tt:IPVersion6><tt:DynDNS>false</tt:DynDNS>
      <tt:Extension><tt:Dot11Configuration>true</tt:Dot11Configuration></tt:Extension></tt:Network>
    <tt:System><tt:DiscoveryResolve>true</tt:DiscoveryResolve><tt:DiscoveryBye>true</tt:DiscoveryBye><tt:RemoteDiscovery>false</tt:RemoteDiscovery><tt:SystemBackup>false</tt:SystemBackup><tt:SystemLogging>true</tt:SystemLogging><tt:FirmwareUpgrade>true</tt:FirmwareUpgrade>
      <tt:SupportedVersions><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tt:SupportedVersions>
      <tt:SupportedVersions><tt:Major>2</tt:Major><tt:Minor>40</tt:Minor></tt:SupportedVersions>
      <tt:Extension><tt:HttpFirmwareUpgrade>true</tt:HttpFirmwareUpgrade><tt:HttpSystemLogging>true</tt:HttpSystemLogging></tt:Extension></tt:System>
    <tt:IO><tt:InputConnectors>2</tt:InputConnectors><tt:RelayOutputs>1</tt:RelayOutputs>
      <tt:Extension><tt:Auxiliary>true</tt:Auxiliary><tt:AuxiliaryCommands>tt:Wiper|On</tt:AuxiliaryCommands><tt:AuxiliaryCommands>tt:IRLamp|Auto</tt:AuxiliaryCommands></tt:Extension></tt:IO>
    <tt:Security><tt:TLS1.1>false</tt:TLS1.1><tt:TLS1.2>true</tt:TLS1.2><tt:OnboardKeyGeneration>false</tt:OnboardKeyGeneration><tt:AccessPolicyConfig>false</tt:AccessPolicyConfig><tt:X.509Token>false</tt:X.509Token><tt:SAMLToken>false</tt:SAMLToken><tt:KerberosToken>false</tt:KerberosToken><tt:RELToken>true</tt:RELToken>
      <tt:Extension><tt:TLS1.0>true</tt:TLS1.0><tt:Extension><tt:Dot1X>true</tt:Dot1X><tt:SupportedEAPMethod>13</tt:SupportedEAPMethod><tt:RemoteUserHandling>true</tt:RemoteUserHandling></tt:Extension></tt:Extension></tt:Security>
  </tt:Device>
  <tt:Events><tt:WSSubscriptionPolicySupport>true</tt:WSSubscriptionPolicySupport><tt:WSPullPointSupport>true</tt:WSPullPointSupport><tt:WSPausableSubscriptionManagerInterfaceSupport>false</tt:WSPausableSubscriptionManagerInterfaceSupport></tt:Events>
  <tt:Imaging><tt:XAddr>http://192.168.1.20/onvif/imaging</tt:XAddr></tt:Imaging>
  <tt:Media><tt:XAddr>https://192.168.1.20:8443/onvif/media</tt:XAddr>
    <tt:StreamingCapabilities><tt:RTPMulticast>true</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP></tt:StreamingCapabilities>
    <tt:Extension><tt:ProfileCapabilities><tt:MaximumNumberOfProfiles>6</tt:MaximumNumberOfProfiles></tt:ProfileCapabilities></tt:Extension></tt:Media>
  <tt:PTZ><tt:XAddr></tt:XAddr></tt:PTZ>
  <tt:Extension>
    <tt:DeviceIO><tt:XAddr>http://192.168.1.20/onvif/deviceio</tt:XAddr><tt:VideoSources>1</tt:VideoSources><tt:VideoOutputs>0</tt:VideoOutputs><tt:AudioSources>1</tt:AudioSources><tt:AudioOutputs>1</tt:AudioOutputs><tt:RelayOutputs>1</tt:RelayOutputs></tt:DeviceIO>
    <tt:Recording><tt:XAddr>http://192.168.1.20/onvif/recording</tt:XAddr><tt:ReceiverSource>false</tt:ReceiverSource><tt:MediaProfileSource>true</tt:MediaProfileSource><tt:DynamicRecordings>true</tt:DynamicRecordings><tt:DynamicTracks>false</tt:DynamicTracks><tt:MaxStringLength>64</tt:MaxStringLength></tt:Recording>
    <tt:Search><tt:XAddr>http://192.168.1.20/onvif/search</tt:XAddr><tt:MetadataSearch>true</tt:MetadataSearch></tt:Search>
  </tt:Extension>
</tds:Capabilities>)";

// Every parser gets its own element and its own member of one zeroed struct, so the blocks below
// do not depend on each other. A field that the fixture leaves out therefore stays 0.
TEST(OnvifParseCommon, GetCapabilitiesChildren)
{
    ParsedXml xml(kGetCapabilities);
    ASSERT_NE(nullptr, xml.root());
    XMLN* root = xml.root();
    onvif_Capabilities caps = {};

    ASSERT_EQ(1, parse_DeviceCapabilities(xml_node_soap_get(root, "Device"), &caps.Device));
    const onvif_DevicesCapabilities& d = caps.Device;
    // The address is stored in parts rather than as one string: host and path here, the https mark
    // and port in the media block below.
    EXPECT_STREQ("192.168.1.20", d.XAddr.host);
    EXPECT_STREQ("/onvif/device_service", d.XAddr.path);
    EXPECT_EQ(1u, d.IPFilter);
    EXPECT_EQ(0u, d.ZeroConfiguration);
    EXPECT_EQ(1u, d.IPVersion6);
    // Dot11Configuration sits in the Extension inside Network, yet it lands in the same flat
    // struct as its neighbours.
    EXPECT_EQ(1u, d.Dot11Configuration);
    EXPECT_EQ(1u, d.DiscoveryResolve);
    EXPECT_EQ(1u, d.SystemLogging);
    EXPECT_EQ(0u, d.SystemBackup);
    // Both SupportedVersions elements are kept in document order, so index 1 is version 2.40.
    EXPECT_EQ(2u, d.sizeSupportedVersions);
    EXPECT_EQ(40, d.SupportedVersions[1].Minor);
    EXPECT_EQ(1u, d.HttpFirmwareUpgrade);
    // This element is absent while its two siblings in the same Extension are present. The 0 comes
    // from the zeroed struct.
    EXPECT_EQ(0u, d.HttpSystemBackup);
    EXPECT_EQ(1u, d.HttpSystemLogging);
    EXPECT_EQ(2, d.InputConnectors);
    EXPECT_EQ(1, d.RelayOutputs);
    EXPECT_EQ(1u, d.Auxiliary);
    // Each command is followed by one space, including the last, hence the blank at the end. The
    // attribute form in GetServicesAttributes has no such blank.
    EXPECT_STREQ("tt:Wiper|On tt:IRLamp|Auto ", d.AuxiliaryCommands);
    // The dot in the element name TLS1.2 becomes an underscore in the field name.
    EXPECT_EQ(1u, d.TLS1_2);
    EXPECT_EQ(1u, d.RELToken);
    // TLS1.0 is one Extension deep within Security. Dot1X, the EAP method and RemoteUserHandling
    // are one deeper, in an Extension inside that Extension.
    EXPECT_EQ(1u, d.TLS1_0);
    EXPECT_EQ(1u, d.Dot1X);
    // The element is named SupportedEAPMethod in the singular, while the field uses the plural.
    EXPECT_EQ(13, d.SupportedEAPMethods);
    EXPECT_EQ(1u, d.RemoteUserHandling);

    // Events without XAddr: nothing touched, result 0.
    caps.Events.WSPullPointSupport = 0;
    EXPECT_EQ(0, parse_EventsCapabilities(xml_node_soap_get(root, "Events"), &caps.Events));
    // The fixture says true for this element, so a 0 here means that the parser gave up before
    // reading the flags.
    EXPECT_EQ(0u, caps.Events.WSPullPointSupport);

    ASSERT_EQ(1, parse_MediaCapabilities(xml_node_soap_get(root, "Media"), &caps.Media));
    // This address uses https with an explicit port, so the scheme and the number after the colon
    // are both checked.
    EXPECT_EQ(1, caps.Media.XAddr.https);
    EXPECT_EQ(8443, caps.Media.XAddr.port);
    EXPECT_EQ(1u, caps.Media.RTPMulticast);
    EXPECT_EQ(1u, caps.Media.RTP_RTSP_TCP);
    // The limit is nested under Extension and then ProfileCapabilities, not directly under Media.
    EXPECT_EQ(6, caps.Media.MaximumNumberOfProfiles);

    EXPECT_EQ(1, parse_AnalyticsCapabilities(xml_node_soap_get(root, "Analytics"), &caps.Analytics));
    EXPECT_EQ(1u, caps.Analytics.RuleSupport);
    EXPECT_EQ(0u, caps.Analytics.AnalyticsModuleSupport);
    EXPECT_EQ(1, parse_ImageCapabilities(xml_node_soap_get(root, "Imaging"), &caps.Imaging));
    EXPECT_STREQ("/onvif/imaging", caps.Imaging.XAddr.path);
    EXPECT_EQ(0, parse_PTZCapabilities(xml_node_soap_get(root, "PTZ"), &caps.PTZ)); // empty XAddr

    // DeviceIO, Recording and Search are children of the top-level Extension, so they are looked
    // up from there and not from the root.
    XMLN* ext = xml_node_soap_get(root, "Extension");
    ASSERT_EQ(1, parse_DeviceIOCapabilities(xml_node_soap_get(ext, "DeviceIO"), &caps.DeviceIO));
    EXPECT_EQ(1u, caps.DeviceIO.VideoSourcesFlag);
    // VideoOutputs is present with the value 0. Only its flag separates that from SerialPorts,
    // which is absent and whose flag stays 0.
    EXPECT_EQ(1u, caps.DeviceIO.VideoOutputsFlag);
    EXPECT_EQ(0, caps.DeviceIO.VideoOutputs);
    EXPECT_EQ(0u, caps.DeviceIO.SerialPortsFlag);
    EXPECT_EQ(0u, caps.DeviceIO.DigitalInputOptionsFlag);
    ASSERT_EQ(1, parse_RecordingCapabilities(xml_node_soap_get(ext, "Recording"), &caps.Recording));
    EXPECT_EQ(1u, caps.Recording.MediaProfileSource);
    EXPECT_EQ(1u, caps.Recording.DynamicRecordings);
    EXPECT_EQ(64, caps.Recording.MaxStringLength);
    ASSERT_EQ(1, parse_SearchCapabilities(xml_node_soap_get(ext, "Search"), &caps.Search));
    EXPECT_EQ(1u, caps.Search.MetadataSearch);
}

// Reply with eight services that service_at picks by position: 0 device, 1 media2, 2 media, 3
// events, 4 ptz, 5 imaging, 6 analytics, 7 a bare namespace without address. Append new entries at
// the end, because inserting one would shift every later index in the test. Imaging has no
// Capabilities element on purpose.
const char kGetServices[] = R"(<tds:GetServicesResponse xmlns:tds="http://www.onvif.org/ver10/device/wsdl" xmlns:tt="http://www.onvif.org/ver10/schema">
  <tds:Service>
    <tds:Namespace>http://www.onvif.org/ver10/device/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.7/onvif/device_service</tds:XAddr>
    <tds:Capabilities><tds:Capabilities>
      <tds:Network IPFilter="true" ZeroConfiguration="false" IPVersion6="true" DynDNS="false" Dot11Configuration="false" HostnameFromDHCP="true" NTP="2" Dot1XConfigurations="0"/>
      <tds:Security TLS1.0="false" TLS1.2="true" UsernameToken="true" HttpDigest="TRUE" X.509Token="false" MaxUsers="16" MaxUserNameLength="32" MaxPasswordLength="16" SecurityPolicies="PolicyA" HashingAlgorithms="MD5 SHA-256"/>
      <tds:System DiscoveryResolve="true" DiscoveryBye="true" SystemLogging="true" HttpSupportInformation="true" StorageConfiguration="false" MaxStorageConfigurations="3" Addons="Toolkit" HardwareType="Camera"/>
      <tds:Misc AuxiliaryCommands="tt:Wiper|On tt:Wiper|Off"/>
    </tds:Capabilities></tds:Capabilities>
    <tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version>
  </tds:Service>
  <tds:Service>
    <tds:Namespace>http://www.onvif.org/ver20/media/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.7/onvif/media2</tds:XAddr>
    <tds:Capabilities><tr2:Capabilities xmlns:tr2="http://www.onvif.org/ver20/media/wsdl" SnapshotUri="true" Rotation="false" OSD="true" Mask="true">
      <tr2:ProfileCapabilities MaximumNumberOfProfiles="8" ConfigurationsSupported="VideoSource VideoEncoder AudioSource"/>
      <tr2:StreamingCapabilities RTSPStreaming="true" RTPMulticast="false" RTP_RTSP_TCP="true" AutoStartMulticast="true" SecureRTSPStreaming="true" RTSPWebSocketUri="ws://10.0.0.7/rtsp-over-ws"/>
      <tr2:MediaSigningCapabilities MediaSigningSupported="true"/>
    </tr2:Capabilities></tds:Capabilities>
    <tds:Version><tt:Major>2</tt:Major><tt:Minor>40</tt:Minor></tds:Version>
  </tds:Service>
  <tds:Service>
    <tds:Namespace>http://www.onvif.org/ver10/media/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.7/onvif/media</tds:XAddr>
    <tds:Capabilities><trt:Capabilities xmlns:trt="http://www.onvif.org/ver10/media/wsdl" SnapshotUri="true" VideoSourceMode="true">
      <trt:ProfileCapabilities MaximumNumberOfProfiles="4"/>
      <trt:StreamingCapabilities RTPMulticast="true" RTP_TCP="false" RTP_RTSP_TCP="true" NonAggregateControl="false" NoRTSPStreaming="false"/>
    </trt:Capabilities></tds:Capabilities>
    <tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version>
  </tds:Service>
  <tds:Service>
    <tds:Namespace>http://www.onvif.org/ver10/events/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.7/onvif/events</tds:XAddr>
    <tds:Capabilities><tev:Capabilities xmlns:tev="http://www.onvif.org/ver10/events/wsdl" WSSubscriptionPolicySupport="true" WSPullPointSupport="true" MaxNotificationProducers="10" MaxPullPoints="4" PersistentNotificationStorage="false" EventBrokerProtocols="mqtt" MaxEventBrokers="2"/></tds:Capabilities>
    <tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version>
  </tds:Service>
  <tds:Service>
    <tds:Namespace>http://www.onvif.org/ver20/ptz/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.7/onvif/ptz</tds:XAddr>
    <tds:Capabilities><tptz:Capabilities xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl" EFlip="true" Reverse="false" MoveStatus="true" StatusPosition="true" MoveAndTrack="PresetToken GeoLocation"/></tds:Capabilities>
    <tds:Version><tt:Major>2</tt:Major><tt:Minor>50</tt:Minor></tds:Version>
  </tds:Service>
  <tds:Service>
    <tds:Namespace>http://www.onvif.org/ver20/imaging/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.7/onvif/imaging</tds:XAddr>
    <tds:Version><tt:Major>2</tt:Major><tt:Minor>30</tt:Minor></tds:Version>
  </tds:Service>
  <tds:Service>
    <tds:Namespace>http://www.onvif.org/ver20/analytics/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.7/onvif/analytics</tds:XAddr>
    <tds:Capabilities><tan:Capabilities xmlns:tan="http://www.onvif.org/ver20/analytics/wsdl" RuleSupport="true" AnalyticsModuleSupport="true" CellBasedSceneDescriptionSupported="false" RuleOptionsSupported="true" ImageSendingType="Embedded"/></tds:Capabilities>
    <tds:Version><tt:Major>2</tt:Major><tt:Minor>20</tt:Minor></tds:Version>
  </tds:Service>
  <tds:Service>
    <tds:Namespace>http://www.onvif.org/ver10/deviceIO/wsdl</tds:Namespace>
  </tds:Service>
</tds:GetServicesResponse>)";

// Returns the service at a zero-based position, or null when the list is too short. Index 2 takes
// two steps, as the loop tests 2 and 1 and stops at 0. It follows sibling links without checking
// names, so the Service elements have to stay next to each other.
XMLN* service_at(XMLN* root, int index)
{
    XMLN* s = xml_node_soap_get(root, "Service");
    while (s != nullptr && index-- > 0)
        s = s->next;
    return s;
}

// Fills the same structs as the GetCapabilities test, this time from attributes. The shared caps
// is filled one service at a time, each into a separate member.
TEST(OnvifParseCommon, GetServicesAttributes)
{
    ParsedXml xml(kGetServices);
    ASSERT_NE(nullptr, xml.root());
    XMLN* root = xml.root();
    onvif_Capabilities caps = {};

    // The device parser takes the whole capabilities struct and fills its Device member. The
    // parsers for the other services below take their own member directly.
    ASSERT_EQ(1, parse_DeviceService(service_at(root, 0), &caps));
    const onvif_DevicesCapabilities& d = caps.Device;
    EXPECT_STREQ("10.0.0.7", d.XAddr.host);
    EXPECT_EQ(2, d.Version.Major);
    EXPECT_EQ(60, d.Version.Minor);
    EXPECT_EQ(1u, d.IPFilter);
    EXPECT_EQ(1u, d.HostnameFromDHCP);
    EXPECT_EQ(2, d.NTP);
    EXPECT_EQ(1u, d.TLS1_2);
    // TLS1.0 and TLS1.2 differ in the fixture, so mixing up the two attributes would show here.
    EXPECT_EQ(0u, d.TLS1_0);
    EXPECT_EQ(1u, d.UsernameToken);
    // The fixture writes TRUE in capitals, so attributes need the same case-insensitive reading as
    // elements.
    EXPECT_EQ(1u, d.HttpDigest);
    EXPECT_EQ(16, d.MaxUsers);
    EXPECT_STREQ("PolicyA", d.SecurityPolicies);
    EXPECT_STREQ("MD5 SHA-256", d.HashingAlgorithms);
    EXPECT_EQ(1u, d.HttpSupportInformation);
    EXPECT_EQ(3, d.MaxStorageConfigurations);
    EXPECT_STREQ("Toolkit", d.Addons);
    EXPECT_STREQ("Camera", d.HardwareType);
    // The attribute is copied as it stands, without the trailing space that joined elements get.
    EXPECT_STREQ("tt:Wiper|On tt:Wiper|Off", d.AuxiliaryCommands);

    ASSERT_EQ(1, parse_Media2Service(service_at(root, 1), &caps.Media2));
    const onvif_Media2Capabilities& m2 = caps.Media2;
    EXPECT_STREQ("/onvif/media2", m2.XAddr.path);
    EXPECT_EQ(1u, m2.SnapshotUri);
    EXPECT_EQ(1u, m2.OSD);
    EXPECT_EQ(1u, m2.Mask);
    EXPECT_EQ(0u, m2.Rotation);
    EXPECT_EQ(1u, m2.ProfileCapabilities.MaximumNumberOfProfilesFlag);
    // Media2 reports 8 profiles and the older media service reports 4, so reading the wrong
    // service or member would show.
    EXPECT_EQ(8, m2.ProfileCapabilities.MaximumNumberOfProfiles);
    EXPECT_STREQ("VideoSource VideoEncoder AudioSource", m2.ProfileCapabilities.ConfigurationsSupported);
    EXPECT_EQ(1u, m2.StreamingCapabilities.RTSPStreaming);
    EXPECT_EQ(1u, m2.StreamingCapabilities.AutoStartMulticast);
    EXPECT_EQ(1u, m2.StreamingCapabilities.SecureRTSPStreaming);
    EXPECT_STREQ("ws://10.0.0.7/rtsp-over-ws", m2.StreamingCapabilities.RTSPWebSocketUri);
    EXPECT_EQ(1u, m2.MediaSigningCapabilities.MediaSigningSupported);
    EXPECT_EQ(40, m2.Version.Minor);
    EXPECT_EQ(0u, m2.support); // set by the GetServices reply parser, not here

    ASSERT_EQ(1, parse_MediaService(service_at(root, 2), &caps.Media));
    EXPECT_EQ(1u, caps.Media.SnapshotUri);
    EXPECT_EQ(1u, caps.Media.VideoSourceMode);
    EXPECT_EQ(4, caps.Media.MaximumNumberOfProfiles);
    EXPECT_EQ(1u, caps.Media.RTPMulticast);
    EXPECT_EQ(0u, caps.Media.RTP_TCP);

    ASSERT_EQ(1, parse_EventsService(service_at(root, 3), &caps.Events));
    EXPECT_EQ(1u, caps.Events.WSPullPointSupport);
    EXPECT_EQ(10, caps.Events.MaxNotificationProducers);
    EXPECT_EQ(4, caps.Events.MaxPullPoints);
    EXPECT_EQ(2, caps.Events.MaxEventBrokers);
    EXPECT_STREQ("mqtt", caps.Events.EventBrokerProtocols);

    ASSERT_EQ(1, parse_PTZService(service_at(root, 4), &caps.PTZ));
    EXPECT_EQ(1u, caps.PTZ.EFlip);
    EXPECT_EQ(1u, caps.PTZ.StatusPosition);
    EXPECT_STREQ("PresetToken GeoLocation", caps.PTZ.MoveAndTrack);

    // A service without Capabilities still gets its address and version.
    caps.Imaging.Presets = 1;
    ASSERT_EQ(1, parse_ImagingService(service_at(root, 5), &caps.Imaging));
    EXPECT_STREQ("/onvif/imaging", caps.Imaging.XAddr.path);
    EXPECT_EQ(30, caps.Imaging.Version.Minor);
    // The planted 1 has to survive, since there is no Capabilities element to read it from. A
    // parser that cleared the struct first would leave 0.
    EXPECT_EQ(1u, caps.Imaging.Presets);

    ASSERT_EQ(1, parse_AnalyticsService(service_at(root, 6), &caps.Analytics));
    EXPECT_EQ(1u, caps.Analytics.RuleOptionsSupported);
    EXPECT_STREQ("Embedded", caps.Analytics.ImageSendingType);

    // No XAddr: 0.
    onvif_AnalyticsCapabilities none = {};
    EXPECT_EQ(0, parse_AnalyticsService(service_at(root, 7), &none));
}

// Twenty commands of 20 characters need 21 each with their separating space. Twelve take 252
// characters and a thirteenth would make 273, past the limit of 255, so it has to be left out
// whole rather than cut.
TEST(OnvifParseCommon, LongAuxiliaryCommandsStayWithinTheField)
{
    std::string xml = "<IO><Extension>";
    // Each command repeats its own letter, from a to t, so the start of the result shows which one
    // came first.
    for (int i = 0; i < 20; i++)
        xml += "<AuxiliaryCommands>" + std::string(20, char('a' + i)) + "</AuxiliaryCommands>";
    xml += "</Extension></IO>";
    ParsedXml parsed(xml);
    onvif_DevicesCapabilities d = {};
    // The old text has to be replaced. If the commands were appended to it, twelve would still
    // fit, but the length would be 3 + 252 = 255 instead of 252.
    strcpy(d.AuxiliaryCommands, "old");
    parse_IOCapabilities(parsed.root(), &d);
    EXPECT_LE(strlen(d.AuxiliaryCommands), 255u);
    EXPECT_EQ(12u * 21u, strlen(d.AuxiliaryCommands)); // twelve whole commands fit
    EXPECT_EQ(0, strncmp(d.AuxiliaryCommands, "aaaa", 4));
}

} // namespace
