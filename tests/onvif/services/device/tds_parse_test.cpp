// Device service reply parsers over small replies written from the ONVIF schema:
// missing, malformed, unknown and over-long elements.
#include "onvif/services/device/tds_parse.h"
#include "onvif/services/device/tds_parse_elem.h"
#include "onvif/services/device/tds_parse_net.h"
#include "onvif/model/tds_parse_svc.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// At 150 characters this is longer than what the parsers keep of the fields it is fed to:
// Manufacturer comes back with 63 characters, Username and the host Name with 99. One constant can
// therefore show the cut in each of them.
const std::string kLong(150, 'x');

// Covers the reply form in which each service has its own named element. Services nested under
// Extension end up in the same flat onvif_Capabilities as the top-level ones, so both levels are
// checked on one result.
TEST(TdsParse, GetCapabilities)
{
    // The addresses differ on purpose: Events has an explicit port, Media uses https, Imaging and
    // Recording are empty. The Unknown element stands before Extension, so the later DeviceIO and
    // Replay checks also show that an unrecognised name does not end the reading.
    ParsedXml xml(R"(<tds:GetCapabilitiesResponse><tds:Capabilities>
  <tt:Analytics><tt:XAddr>http://10.0.0.2/onvif/analytics</tt:XAddr><tt:RuleSupport>true</tt:RuleSupport>
    <tt:AnalyticsModuleSupport>true</tt:AnalyticsModuleSupport></tt:Analytics>
  <tt:Device><tt:XAddr>http://10.0.0.2/onvif/device_service</tt:XAddr></tt:Device>
  <tt:Events><tt:XAddr>http://10.0.0.2:8080/onvif/events</tt:XAddr>
    <tt:WSPullPointSupport>TRUE</tt:WSPullPointSupport></tt:Events>
  <tt:Imaging><tt:XAddr></tt:XAddr></tt:Imaging>
  <tt:Media><tt:XAddr>https://10.0.0.2/onvif/media</tt:XAddr></tt:Media>
  <tt:PTZ><tt:XAddr>http://10.0.0.2/onvif/ptz</tt:XAddr></tt:PTZ>
  <tt:Unknown><tt:XAddr>http://10.0.0.2/x</tt:XAddr></tt:Unknown>
  <tt:Extension>
    <tt:DeviceIO><tt:XAddr>http://10.0.0.2/onvif/deviceio</tt:XAddr><tt:RelayOutputs>2</tt:RelayOutputs></tt:DeviceIO>
    <tt:Recording><tt:XAddr></tt:XAddr></tt:Recording>
    <tt:Replay><tt:XAddr>http://10.0.0.2/onvif/replay</tt:XAddr></tt:Replay>
  </tt:Extension>
</tds:Capabilities></tds:GetCapabilitiesResponse>)");
    onvif_Capabilities caps = {};
    caps.Imaging.support = 1; // an Imaging element without address clears it
    // Recording sits inside Extension with an empty address, so presetting it to 1 shows that
    // nested services are cleared by the same rule as Imaging.
    caps.Recording.support = 1;
    caps.Search.support = 1; // absent: kept
    ASSERT_EQ(1, parse_tds_GetCapabilities(xml.root(), &caps));
    EXPECT_EQ(1u, caps.Analytics.support);
    EXPECT_EQ(1u, caps.Analytics.RuleSupport);
    EXPECT_STREQ("/onvif/device_service", caps.Device.XAddr.path);
    EXPECT_EQ(1u, caps.Events.support);
    // The port is taken out of the address text, and path and host are split off in the same way,
    // as the Device, PTZ and Replay checks show.
    EXPECT_EQ(8080, caps.Events.XAddr.port);
    // The reply spells this value TRUE, while RuleSupport is written in lower case. Both must read
    // as 1.
    EXPECT_EQ(1u, caps.Events.WSPullPointSupport);
    EXPECT_EQ(0u, caps.Imaging.support);
    EXPECT_EQ(1u, caps.Media.support);
    // Masking with 1 looks at the lowest bit alone, so a field that holds 1 and one that holds -1
    // both pass.
    EXPECT_EQ(1, caps.Media.XAddr.https & 1);
    EXPECT_EQ(1u, caps.PTZ.support);
    EXPECT_STREQ("/onvif/ptz", caps.PTZ.XAddr.path);
    EXPECT_EQ(1u, caps.DeviceIO.support);
    EXPECT_EQ(2, caps.DeviceIO.RelayOutputs);
    EXPECT_EQ(0u, caps.Recording.support);
    EXPECT_EQ(1u, caps.Search.support);
    EXPECT_EQ(1u, caps.Replay.support);
    EXPECT_STREQ("10.0.0.2", caps.Replay.XAddr.host);

    // The response element is there but has no Capabilities child, which makes the parser return 0
    // instead of handing back an empty result as a success.
    ParsedXml none("<tds:GetCapabilitiesResponse><tds:Other/></tds:GetCapabilitiesResponse>");
    onvif_Capabilities empty = {};
    EXPECT_EQ(0, parse_tds_GetCapabilities(none.root(), &empty));
}

// Covers the reply form in which all services share the element name Service and only the
// Namespace text tells them apart. The result type is the same as in GetCapabilities, with
// attributes of the nested Capabilities element read into it as well.
TEST(TdsParse, GetServices)
{
    // Three children cannot be assigned to a known service: one Service lacks a namespace, one has
    // a vendor namespace, and Other is not a Service at all. The parser still has to return 1 and
    // fill the rest. Device and Media2 carry no Capabilities or Version, so an address alone must
    // be enough.
    ParsedXml xml(R"(<tds:GetServicesResponse>
  <tds:Service><tds:Namespace>http://www.onvif.org/ver10/deviceIO/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.2/onvif/deviceio_service</tds:XAddr>
    <tds:Capabilities><tmd:Capabilities VideoSources="1" RelayOutputs="2" DigitalInputOptions="true"/></tds:Capabilities>
    <tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>
  <tds:Service><tds:Namespace>http://www.onvif.org/ver10/device/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.2/onvif/device_service</tds:XAddr></tds:Service>
  <tds:Service><tds:Namespace>http://www.onvif.org/ver20/media/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.2/onvif/media2</tds:XAddr></tds:Service>
  <tds:Service><tds:Namespace>http://www.onvif.org/ver10/recording/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.2/onvif/recording</tds:XAddr>
    <tds:Capabilities><trc:Capabilities DynamicRecordings="true" Encoding="H264 G711 bogus" MaxRate="12.5"
      SupportedTargetFormats="CMAF" MaxRecordings="8"/></tds:Capabilities></tds:Service>
  <tds:Service><tds:Namespace>http://www.onvif.org/ver10/replay/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.2/onvif/replay</tds:XAddr>
    <tds:Capabilities><trp:Capabilities ReversePlayback="true" SessionTimeoutRange="0    3600"/></tds:Capabilities></tds:Service>
  <tds:Service><tds:Namespace>http://www.onvif.org/ver10/search/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.2/onvif/search</tds:XAddr>
    <tds:Capabilities><tse:Capabilities GeneralStartEvents="true"/></tds:Capabilities></tds:Service>
  <tds:Service><tds:Namespace>http://www.onvif.org/ver10/credential/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.2/onvif/credential</tds:XAddr>
    <tds:Capabilities><tcr:Capabilities MaxCredentials="5" DefaultCredentialSuspensionDuration="PT1H2M3S-much-too-long">
      <tcr:SupportedIdentifierType>pt:Card</tcr:SupportedIdentifierType>
      <tcr:SupportedIdentifierType>pt:PIN</tcr:SupportedIdentifierType>
      <tcr:Extension><tcr:SupportedExemptionType>pt:ExemptFromAuthentication</tcr:SupportedExemptionType></tcr:Extension>
    </tcr:Capabilities></tds:Capabilities></tds:Service>
  <tds:Service><tds:Namespace>http://www.onvif.org/ver10/thermal/wsdl</tds:Namespace><tds:XAddr></tds:XAddr></tds:Service>
  <tds:Service><tds:XAddr>http://10.0.0.2/no-namespace</tds:XAddr></tds:Service>
  <tds:Service><tds:Namespace>http://example.com/vendor/wsdl</tds:Namespace>
    <tds:XAddr>http://10.0.0.2/vendor</tds:XAddr></tds:Service>
  <tds:Other/>
</tds:GetServicesResponse>)");
    onvif_Capabilities caps = {};
    // Without this preset the final check on Thermal would pass even if the entry were skipped,
    // because the structure starts out as zero.
    caps.Thermal.support = 1;
    ASSERT_EQ(1, parse_tds_GetServices(xml.root(), &caps));
    EXPECT_EQ(1u, caps.DeviceIO.support);
    EXPECT_STREQ("/onvif/deviceio_service", caps.DeviceIO.XAddr.path);
    EXPECT_EQ(2, caps.DeviceIO.RelayOutputs);
    // The flag records that the attribute was present, separately from its value. RelayOutputs is
    // in the reply and AudioSources is not, so a caller can tell a missing count from a count of
    // 0.
    EXPECT_EQ(1u, caps.DeviceIO.RelayOutputsFlag);
    EXPECT_EQ(0u, caps.DeviceIO.AudioSourcesFlag);
    EXPECT_EQ(1, caps.DeviceIO.DigitalInputOptions);
    EXPECT_EQ(60, caps.DeviceIO.Version.Minor);
    EXPECT_STREQ("/onvif/device_service", caps.Device.XAddr.path);
    // The media namespace with ver20 belongs to Media2. Media has to stay at 0, which guards
    // against matching on the media/wsdl ending alone.
    EXPECT_EQ(1u, caps.Media2.support);
    EXPECT_EQ(0u, caps.Media.support);
    EXPECT_EQ(1u, caps.Recording.support);
    EXPECT_EQ(1u, caps.Recording.DynamicRecordings);
    // Encoding is one attribute holding a list split by blanks. From "H264 G711 bogus" the two
    // known names each set their own field, the unknown word is passed over, and JPEG stays 0
    // because it is not listed.
    EXPECT_EQ(1u, caps.Recording.H264);
    EXPECT_EQ(1u, caps.Recording.G711);
    EXPECT_EQ(0u, caps.Recording.JPEG);
    EXPECT_FLOAT_EQ(12.5f, caps.Recording.MaxRate);
    EXPECT_EQ(8, caps.Recording.MaxRecordings);
    EXPECT_EQ(1u, caps.Recording.SupportedTargetFormatsFlag);
    EXPECT_STREQ("CMAF", caps.Recording.SupportedTargetFormats);
    EXPECT_EQ(1u, caps.Replay.ReversePlayback);
    // The range is written as "0    3600", with several blanks between the numbers. The split must
    // skip the whole run of blanks to get 0 as Min and 3600 as Max.
    EXPECT_FLOAT_EQ(0.0f, caps.Replay.SessionTimeoutRange.Min);
    EXPECT_FLOAT_EQ(3600.0f, caps.Replay.SessionTimeoutRange.Max);
    EXPECT_EQ(1u, caps.Search.support);
    EXPECT_EQ(1u, caps.Search.GeneralStartEvents);
    EXPECT_EQ(0u, caps.Search.MetadataSearch);
    EXPECT_EQ(1u, caps.Credential.support);
    // The flag comes from the tcr:Extension element. The exemption type inside it is stored in the
    // same credential structure, which is why its count is checked below next to the plain
    // members.
    EXPECT_EQ(1u, caps.Credential.ExtensionFlag);
    EXPECT_EQ(5, caps.Credential.MaxCredentials);
    EXPECT_EQ(2u, caps.Credential.sizeSupportedIdentifierType);
    // Repeated elements are stored in document order, so index 1 holds the second identifier type.
    EXPECT_STREQ("pt:PIN", caps.Credential.SupportedIdentifierType[1]);
    EXPECT_EQ(1u, caps.Credential.sizeSupportedExemptionType);
    // This duration is kept as text and not turned into seconds. The input has 22 characters and
    // the first 19 survive, so the word "long" is cut after its first letter.
    EXPECT_STREQ("PT1H2M3S-much-too-l", caps.Credential.DefaultCredentialSuspensionDuration);
    EXPECT_EQ(0u, caps.Thermal.support); // its address is empty
}

// Calls the readers of single services directly on a Capabilities element, without a GetServices
// reply around it. This allows odd attribute values and a dirty result structure to be tried one
// service at a time.
TEST(TdsParse, ServiceCapabilityReaders)
{
    // The value has leading blanks and one number instead of two. The number becomes Min, and Max
    // keeps its zero.
    ParsedXml single(R"(<trp:Capabilities SessionTimeoutRange="  30"/>)");
    onvif_ReplayCapabilities replay = {};
    parse_ReplayServiceCapabilities(single.root(), &replay);
    EXPECT_FLOAT_EQ(30.0f, replay.SessionTimeoutRange.Min);
    EXPECT_FLOAT_EQ(0.0f, replay.SessionTimeoutRange.Max);
    EXPECT_EQ(1u, replay.support);

    std::string sources = "<tpv:Capabilities><tpv:DefaultTimeout>PT1M</tpv:DefaultTimeout>";
    // Six sources are built and the expected count is 4, so the last two, vs4 and vs5, must be
    // dropped without touching the entries already stored.
    for (int i = 0; i < 6; i++)
        sources += "<tpv:Source VideoSourceToken=\"vs" + std::to_string(i) + "\" MaximumPanMoves=\"3\" AutoFocus=\"true\"/>";
    sources += "</tpv:Capabilities>";
    ParsedXml prov(sources);
    onvif_ProvisioningCapabilities p = {};
    // A stale count checks that the reader starts again from zero. If it went on counting from 3,
    // the first source would land in Source[3] and the check below would find vs0 there in place
    // of vs3.
    p.sizeSource = 3;
    parse_ProvisioningServiceCapabilities(prov.root(), &p);
    // PT1M is converted to seconds, so one minute gives 60.
    EXPECT_EQ(60, p.DefaultTimeout);
    EXPECT_EQ(4u, p.sizeSource);
    EXPECT_STREQ("vs3", p.Source[3].VideoSourceToken);
    // Each optional attribute has a flag of its own. MaximumPanMoves is in the built text and
    // MaximumTiltMoves is not, so only the first flag may be set.
    EXPECT_EQ(1u, p.Source[0].MaximumPanMovesFlag);
    EXPECT_EQ(0u, p.Source[0].MaximumTiltMovesFlag);
    EXPECT_EQ(1, p.Source[0].AutoFocus);

    ParsedXml sched(R"(<tsc:Capabilities SpecialDaysSupported="true" MaxSchedules="9" MaxSpecialDaysSchedules="x"/>)");
    onvif_ScheduleCapabilities s = {};
    parse_ScheduleServiceCapabilities(sched.root(), &s);
    EXPECT_EQ(1u, s.SpecialDaysSupported);
    EXPECT_EQ(1u, s.support);
    EXPECT_EQ(9, s.MaxSchedules);
    // The attribute holds "x", which has no digits and reads as 0. The bad value must not disturb
    // MaxSchedules, which is read as 9 from the same element.
    EXPECT_EQ(0, s.MaxSpecialDaysSchedules);
}

// Besides the cut, this shows that MODEL in upper case still fills Model, that the unknown Vendor
// is passed over, and that an empty SerialNumber and an absent FirmwareVersion both end as empty
// text without failing the parse.
TEST(TdsParse, DeviceInformationCutsLongTexts)
{
    std::string text = "<tds:GetDeviceInformationResponse><tds:Manufacturer>" + kLong +
        "</tds:Manufacturer><tds:MODEL>M-1</tds:MODEL><tds:SerialNumber></tds:SerialNumber>"
        "<tds:Vendor>ignored</tds:Vendor></tds:GetDeviceInformationResponse>";
    ParsedXml xml(text);
    onvif_DeviceInformation info = {};
    ASSERT_EQ(1, parse_tds_GetDeviceInformation(xml.root(), &info));
    // Comparing with a std::string checks content and length together: of the 150 characters
    // exactly the first 63 remain.
    EXPECT_EQ(std::string(63, 'x'), info.Manufacturer);
    EXPECT_STREQ("M-1", info.Model);
    EXPECT_STREQ("", info.SerialNumber);
    EXPECT_STREQ("", info.FirmwareVersion);
}

// The users come back as a linked list in document order, which the test walks through its next
// pointers and frees at the end.
TEST(TdsParse, GetUsersAppendsEverySibling)
{
    // The second user has its tag name in upper case, an over-long name, an empty Password and a
    // level in lower case. The third entry has a different element name and an unknown level.
    std::string text = "<tds:GetUsersResponse>"
                       "<tds:User><tt:Username>admin</tt:Username><tt:Password>pw</tt:Password>"
                       "<tt:UserLevel>Administrator</tt:UserLevel><tt:Extension><x/></tt:Extension></tds:User>"
                       "<tds:User><tt:USERNAME>" + kLong + "</tt:USERNAME><tt:Password/>"
                       "<tt:UserLevel>operator</tt:UserLevel></tds:User>"
                       "<tds:Vendor><tt:Username>v</tt:Username><tt:UserLevel>bogus</tt:UserLevel></tds:Vendor>"
                       "</tds:GetUsersResponse>";
    ParsedXml xml(text);
    // Zeroing the result makes the list head null before the parser runs, so the check for a
    // non-null User after it means that a node was really added.
    tds_GetUsers_RES res = {};
    ASSERT_EQ(1, parse_tds_GetUsers(xml.root(), &res));
    ASSERT_NE(nullptr, res.User);
    EXPECT_STREQ("admin", res.User->User.Username);
    // Password has text here, so its flag is set. The second user has the element without text,
    // and its flag stays 0: an empty password counts as none given.
    EXPECT_EQ(1u, res.User->User.PasswordFlag);
    EXPECT_EQ(UserLevel_Administrator, res.User->User.UserLevel);
    _UserList* second = res.User->next;
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(std::string(99, 'x'), second->User.Username);
    EXPECT_EQ(0u, second->User.PasswordFlag);
    // Level names are compared without regard to case, so "operator" matches. An unknown name such
    // as "bogus" in the last entry ends as UserLevel_User.
    EXPECT_EQ(UserLevel_Operator, second->User.UserLevel);
    // The walk takes every sibling after the first User, whatever its name.
    ASSERT_NE(nullptr, second->next);
    EXPECT_STREQ("v", second->next->User.Username);
    EXPECT_EQ(UserLevel_User, second->next->User.UserLevel);
    EXPECT_EQ(nullptr, second->next->next);
    // The test owns the list nodes and releases them through the address of the head pointer. The
    // pointer second refers into this list and must not be used after this line.
    onvif_free_Users(&res.User);
}

// The flags of the two date-times depend on which parts are present. UTCDateTime has only a Time
// and LocalDateTime has Time and Date, so the two outcomes can be compared within one reply.
TEST(TdsParse, SystemDateAndTime)
{
    ParsedXml xml(R"(<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>
  <tt:DateTimeType>NTP</tt:DateTimeType><tt:DaylightSavings>1</tt:DaylightSavings>
  <tt:TimeZone><tt:TZ>CET-1</tt:TZ></tt:TimeZone>
  <tt:UTCDateTime><tt:Time><tt:Hour>20</tt:Hour><tt:Minute>5x</tt:Minute><tt:Second>9</tt:Second></tt:Time></tt:UTCDateTime>
  <tt:LocalDateTime><tt:Time><tt:Hour>21</tt:Hour><tt:Minute>5</tt:Minute><tt:Second>9</tt:Second></tt:Time>
    <tt:Date><tt:Year>2026</tt:Year><tt:Month>12</tt:Month><tt:Day>13</tt:Day></tt:Date></tt:LocalDateTime>
</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>)");
    tds_GetSystemDateAndTime_RES res = {};
    ASSERT_EQ(1, parse_tds_GetSystemDateAndTime(xml.root(), &res));
    EXPECT_EQ(SetDateTimeType_NTP, res.DateTimeType);
    EXPECT_EQ(0, res.DaylightSavings); // "1" is not "true"
    EXPECT_EQ(1u, res.TimeZoneFlag);
    EXPECT_STREQ("CET-1", res.TZ);
    EXPECT_EQ(0u, res.UTCDateTimeFlag); // no Date: time kept, bit clear
    EXPECT_EQ(20, res.UTCDateTime.Time.Hour);
    // The reply holds "5x". The digits at the front are used and the rest is ignored, which gives
    // 5 and not an error.
    EXPECT_EQ(5, res.UTCDateTime.Time.Minute);
    EXPECT_EQ(0, res.UTCDateTime.Date.Year);
    // Both Time and Date are present here, so the flag is set, unlike the one for UTC above.
    EXPECT_EQ(1u, res.LocalDateTimeFlag);
    EXPECT_EQ(13, res.LocalDateTime.Date.Day);

    // A reply without the SystemDateAndTime element must return 0, so the caller does not take the
    // zeroed fields for a real clock reading.
    ParsedXml none("<tds:GetSystemDateAndTimeResponse/>");
    tds_GetSystemDateAndTime_RES empty = {};
    EXPECT_EQ(0, parse_tds_GetSystemDateAndTime(none.root(), &empty));
}

// Rows share one loop, so a further parser needs only its name, the two snippets and a small
// adapter.
TEST(TdsParse, RequiredElementsTable)
{
    // Each parser returns 0 without its required element and 1 with it.
    struct {
        const char* name;
        // For GetNTP this snippet is not empty but holds an NTP element. The name is only the
        // start of NTPInformation, so the row also shows that a partial name match is not
        // accepted.
        const char* missing;
        // The required element is empty in each row. Its presence alone decides the return value,
        // and missing content inside it is not a failure.
        const char* present;
        // The parsers take different result types, so they do not fit one function pointer type
        // directly. Each lambda captures nothing and therefore converts to this pointer, with its
        // own zeroed result hidden inside.
        int (*parse)(XMLN*);
    } cases[] = {
        {"GetNTP", "<r><tds:NTP/></r>", "<r><tds:NTPInformation/></r>",
            [](XMLN* n) { tds_GetNTP_RES r = {}; return parse_tds_GetNTP(n, &r); }},
        {"GetHostname", "<r/>", "<r><tds:HostnameInformation/></r>",
            [](XMLN* n) { tds_GetHostname_RES r = {}; return parse_tds_GetHostname(n, &r); }},
        {"GetDNS", "<r/>", "<r><tds:DNSInformation/></r>",
            [](XMLN* n) { tds_GetDNS_RES r = {}; return parse_tds_GetDNS(n, &r); }},
        {"GetDynamicDNS", "<r/>", "<r><tds:DynamicDNSInformation/></r>",
            [](XMLN* n) { tds_GetDynamicDNS_RES r = {}; return parse_tds_GetDynamicDNS(n, &r); }},
        {"GetServiceCapabilities", "<r/>", "<r><tds:Capabilities/></r>",
            [](XMLN* n) { tds_GetServiceCapabilities_RES r = {}; return parse_tds_GetServiceCapabilities(n, &r); }},
        {"GetSystemLog", "<r/>", "<r><tds:SystemLog/></r>",
            [](XMLN* n) {
                // The zeroed start matters: if the parser returns 0 before it sets String, the
                // free call below gets a null pointer, which does nothing. The return value is
                // held in ok so that the memory can be released first.
                tds_GetSystemLog_RES r = {};
                int ok = parse_tds_GetSystemLog(n, &r);
                free(r.String);
                return ok;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The snippets use r as their root name. The parsers look at the children of the node they
        // are given and do not require a particular name for the node itself.
        ParsedXml missing(c.missing), present(c.present);
        // EXPECT is used here, not ASSERT, so a failing row does not hide the rows after it. The
        // trace set above names the row in the message.
        EXPECT_EQ(0, c.parse(missing.root()));
        EXPECT_EQ(1, c.parse(present.root()));
    }
}

TEST(TdsParse, SystemLogScopesAndUris)
{
    // Binary comes before String and has to be passed over. The character reference in the text is
    // expected back as written, not turned into a line break.
    ParsedXml log("<r><tds:SystemLog><tt:Binary><tt:Include/></tt:Binary><tt:String>line 1&#10;line 2</tt:String>"
                  "</tds:SystemLog></r>");
    tds_GetSystemLog_RES lr = {};
    lr.String = reinterpret_cast<char*>(0x1); // set to null first
    ASSERT_EQ(1, parse_tds_GetSystemLog(log.root(), &lr));
    ASSERT_NE(nullptr, lr.String);
    EXPECT_STREQ("line 1&#10;line 2", lr.String);
    // The log text is a separate heap block owned by the caller, so it is freed here before the
    // same structure is used again.
    free(lr.String);
    ParsedXml nolog("<r><tds:SystemLog/></r>");
    // The pointer is made invalid again for a reply whose SystemLog has no String. The parser must
    // replace it with null and still return 1, otherwise a caller that frees String afterwards
    // would pass on a bad pointer.
    lr.String = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(1, parse_tds_GetSystemLog(nolog.root(), &lr));
    EXPECT_EQ(nullptr, lr.String);

    std::string scopes = "<r>";
    // The result keeps 100 scopes. With 120 sent, the checks below show that the count stops at
    // 100 and that the last slot holds item 99, not one of the twenty surplus items.
    for (int i = 0; i < 120; i++)
        scopes += "<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/s/" +
            std::to_string(i) + "</tt:ScopeItem></tds:Scopes>";
    scopes += "</r>";
    ParsedXml sx(scopes);
    // The result holds an array of at least 100 scopes, so it is placed on the heap to keep it out
    // of the stack frame.
    auto* sr = new tds_GetScopes_RES();
    // A stale count must be reset by the parser. If filling went on from 7, item 0 would land at
    // index 7 and index 99 would hold item 92.
    sr->sizeScopes = 7;
    ASSERT_EQ(1, parse_tds_GetScopes(sx.root(), sr));
    EXPECT_EQ(100u, sr->sizeScopes);
    EXPECT_EQ(ScopeDefinition_Fixed, sr->Scopes[99].ScopeDef);
    EXPECT_STREQ("onvif://www.onvif.org/s/99", sr->Scopes[99].ScopeItem);
    delete sr;

    // The four log entries cover a type with a tt: prefix, an unknown type, a type without a Uri,
    // and a second entry for a type already seen.
    ParsedXml uris(R"(<r><tds:SystemLogUris>
  <tt:SystemLog><tt:Type>tt:Access</tt:Type><tt:Uri>http://c/access1</tt:Uri></tt:SystemLog>
  <tt:SystemLog><tt:Type>Debug</tt:Type><tt:Uri>http://c/debug</tt:Uri></tt:SystemLog>
  <tt:SystemLog><tt:Type>system</tt:Type></tt:SystemLog>
  <tt:SystemLog><tt:Type>Access</tt:Type><tt:Uri>http://c/access2</tt:Uri></tt:SystemLog>
</tds:SystemLogUris><tds:SystemBackupUri>http://c/backup</tds:SystemBackupUri></r>)");
    tds_GetSystemUris_RES ur = {};
    ASSERT_EQ(1, parse_tds_GetSystemUris(uris.root(), &ur));
    // The system entry names its type but brings no Uri, so the flag stays clear.
    EXPECT_EQ(0u, ur.SystemLogUriFlag);
    EXPECT_EQ(1u, ur.AccessLogUriFlag);
    // Two Access entries are in the reply and the later one wins, so access2 replaces access1. The
    // prefix on the first type makes no difference to the outcome.
    EXPECT_STREQ("http://c/access2", ur.AccessLogUri);
    EXPECT_EQ(0u, ur.SupportInfoUriFlag);
    EXPECT_EQ(1u, ur.SystemBackupUriFlag);
    EXPECT_STREQ("http://c/backup", ur.SystemBackupUri);

    // Here the elements are direct children of the root. Both durations are turned into seconds:
    // PT5S gives 5 and PT2M gives 2 * 60 = 120.
    ParsedXml fw("<r><tds:UploadUri>http://c/up</tds:UploadUri><tds:UploadDelay>PT5S</tds:UploadDelay>"
                 "<tds:ExpectedDownTime>PT2M</tds:ExpectedDownTime></r>");
    tds_StartFirmwareUpgrade_RES fr = {};
    parse_tds_StartFirmwareUpgrade(fw.root(), &fr);
    EXPECT_STREQ("http://c/up", fr.UploadUri);
    EXPECT_EQ(5, fr.UploadDelay);
    EXPECT_EQ(120, fr.ExpectedDownTime);
}

// Manual servers and those learned from DHCP share the two slots of NTPManual. FromDHCP decides
// which kind of element is read into them.
TEST(TdsParse, NtpServers)
{
    // Row one has FromDHCP true, so the DHCP server is taken and the manual one left out. Row two
    // has no FromDHCP and three manual servers: two fit, and the third and the DHCP entry are
    // dropped. Row three has an invalid IPv4 address and an unknown Type, so both slots stay
    // empty. Row four has no Type, so the address and the name of one element are both taken.
    struct {
        const char* body;
        int from_dhcp;
        const char* first;
        const char* second;
    } cases[] = {
        {"<tds:FromDHCP>true</tds:FromDHCP><tds:NTPManual><tt:Type>DNS</tt:Type><tt:DNSname>manual</tt:DNSname>"
         "</tds:NTPManual><tds:NTPFromDHCP><tt:Type>IPv4</tt:Type><tt:IPv4Address>10.0.0.1</tt:IPv4Address>"
         "</tds:NTPFromDHCP>",
            1, "10.0.0.1", ""},
        {"<tds:NTPManual><tt:Type>DNS</tt:Type><tt:DNSname>a.ntp</tt:DNSname></tds:NTPManual>"
         "<tds:NTPManual><tt:Type>IPv6</tt:Type><tt:IPv6Address>fd00::1</tt:IPv6Address></tds:NTPManual>"
         "<tds:NTPManual><tt:Type>DNS</tt:Type><tt:DNSname>c.ntp</tt:DNSname></tds:NTPManual>"
         "<tds:NTPFromDHCP><tt:Type>DNS</tt:Type><tt:DNSname>dhcp</tt:DNSname></tds:NTPFromDHCP>",
            0, "a.ntp", "fd00::1"},
        {"<tds:FromDHCP>false</tds:FromDHCP><tds:NTPManual><tt:Type>IPv4</tt:Type>"
         "<tt:IPv4Address>999.1.1.1</tt:IPv4Address></tds:NTPManual><tds:NTPManual><tt:Type>Other</tt:Type>"
         "<tt:DNSname>skipped</tt:DNSname></tds:NTPManual>",
            0, "", ""},
        {"<tds:NTPManual><tt:IPv4Address>10.1.1.1</tt:IPv4Address><tt:DNSname>both</tt:DNSname></tds:NTPManual>",
            0, "10.1.1.1", "both"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ParsedXml xml(std::string("<r><tds:NTPInformation>") + c.body + "</tds:NTPInformation></r>");
        tds_GetNTP_RES res = {};
        // The return value is 1 even for the row that yields no usable server. A caller has to
        // look at the slots to find out whether there is one.
        ASSERT_EQ(1, parse_tds_GetNTP(xml.root(), &res));
        EXPECT_EQ(c.from_dhcp, res.FromDHCP);
        EXPECT_STREQ(c.first, res.NTPManual[0]);
        EXPECT_STREQ(c.second, res.NTPManual[1]);
    }
}

TEST(TdsParse, DnsHostnameAndDynamicDns)
{
    std::string dns = "<r><tds:DNSInformation><tt:FromDHCP>false</tt:FromDHCP>";
    // Five domains are sent and index 3 is checked afterwards, so the fifth, d4.example, must not
    // overwrite the fourth.
    for (int i = 0; i < 5; i++)
        dns += "<tt:SearchDomain>d" + std::to_string(i) + ".example</tt:SearchDomain>";
    dns += "<tt:DNSManual><tt:Type>DNS</tt:Type><tt:IPv4Address>1.1.1.1</tt:IPv4Address></tt:DNSManual>"
           "<tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>8.8.8.8</tt:IPv4Address>"
           "<tt:IPv6Address>2001:db8::53</tt:IPv6Address></tt:DNSManual>"
           "<tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>9.9.9.9</tt:IPv4Address></tt:DNSManual>"
           "</tds:DNSInformation></r>";
    ParsedXml dx(dns);
    tds_GetDNS_RES d = {};
    ASSERT_EQ(1, parse_tds_GetDNS(dx.root(), &d));
    EXPECT_EQ(1u, d.SearchDomainFlag);
    EXPECT_STREQ("d3.example", d.SearchDomain[3]);
    EXPECT_STREQ("8.8.8.8", d.DNSManual[0]);
    EXPECT_STREQ("2001:db8::53", d.DNSManual[1]);

    std::string host = "<r><tds:HostnameInformation><tt:FromDHCP>TRUE</tt:FromDHCP><tt:Name>" + kLong +
        "</tt:Name></tds:HostnameInformation></r>";
    ParsedXml hx(host);
    tds_GetHostname_RES h = {};
    ASSERT_EQ(1, parse_tds_GetHostname(hx.root(), &h));
    EXPECT_EQ(1, h.FromDHCP);
    EXPECT_EQ(1u, h.NameFlag);
    // The name is cut from 150 to 99 characters and its flag is still set, so the flag gives no
    // sign that text was lost.
    EXPECT_EQ(std::string(99, 'x'), h.Name);

    // Name is present but empty, which leaves its flag clear. TTL is written as "60s" and read up
    // to the first character that is not a digit, giving 60.
    ParsedXml ddx("<r><tds:DynamicDNSInformation><tt:Type>ServerUpdates</tt:Type><tt:Name/><tt:TTL>60s</tt:TTL>"
                  "</tds:DynamicDNSInformation></r>");
    tds_GetDynamicDNS_RES dd = {};
    ASSERT_EQ(1, parse_tds_GetDynamicDNS(ddx.root(), &dd));
    EXPECT_EQ(DynamicDNSType_ServerUpdates, dd.Type);
    EXPECT_EQ(0u, dd.NameFlag);
    EXPECT_EQ(1u, dd.TTLFlag);
    EXPECT_EQ(60, dd.TTL);
}

// The first interface fills nearly every branch and the second has only a token and Enabled.
// Together they show that optional parts are flagged for each interface separately.
TEST(TdsParse, NetworkInterfaces)
{
    ParsedXml xml(R"(<r>
<tds:NetworkInterfaces token="eth0"><tt:Enabled>true</tt:Enabled>
  <tt:Info><tt:Name>eth0</tt:Name><tt:HwAddress>00:11:22:33:44:55</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info>
  <tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config>
    <tt:Manual><tt:Address>10.0.0.1</tt:Address><tt:PrefixLength>8</tt:PrefixLength></tt:Manual>
    <tt:Manual><tt:Address>10.0.0.2</tt:Address><tt:PrefixLength>8</tt:PrefixLength></tt:Manual>
    <tt:Manual><tt:Address>10.0.0.3</tt:Address><tt:PrefixLength>8</tt:PrefixLength></tt:Manual>
    <tt:LinkLocal><tt:Address>169.254.3.4</tt:Address><tt:PrefixLength>16</tt:PrefixLength></tt:LinkLocal>
    <tt:FromDHCP><tt:Address>192.168.0.9</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:FromDHCP>
    <tt:FromDHCP><tt:Address>192.168.0.10</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:FromDHCP>
    <tt:DHCP>false</tt:DHCP></tt:Config></tt:IPv4>
  <tt:IPv6><tt:Enabled>1</tt:Enabled><tt:Config><tt:AcceptRouterAdvert>true</tt:AcceptRouterAdvert>
    <tt:DHCP>Stateless</tt:DHCP>
    <tt:LinkLocal><tt:Address>fe80::1</tt:Address><tt:PrefixLength>64</tt:PrefixLength></tt:LinkLocal>
    <tt:LinkLocal><tt:Address>fe80::2</tt:Address><tt:PrefixLength>64</tt:PrefixLength></tt:LinkLocal>
  </tt:Config></tt:IPv6>
  <tt:Extension><tt:InterfaceType>71</tt:InterfaceType>
    <tt:Dot11><tt:SSID>lab</tt:SSID><tt:Mode>Infrastructure</tt:Mode><tt:Alias>a</tt:Alias><tt:Priority>1</tt:Priority>
      <tt:Security><tt:Mode>PSK</tt:Mode><tt:PSK><tt:Passphrase>secret</tt:Passphrase></tt:PSK></tt:Security></tt:Dot11>
  </tt:Extension>
</tds:NetworkInterfaces>
<tds:NetworkInterfaces token="wlan0"><tt:Enabled>false</tt:Enabled></tds:NetworkInterfaces>
</r>)");
    tds_GetNetworkInterfaces_RES res = {};
    ASSERT_EQ(1, parse_tds_GetNetworkInterfaces(xml.root(), &res));
    ASSERT_NE(nullptr, res.NetworkInterfaces);
    // This reference points into the first list node, so it is valid only until the list is freed
    // at the end of the test.
    const onvif_NetworkInterface& n = res.NetworkInterfaces->NetworkInterface;
    EXPECT_STREQ("eth0", n.token);
    EXPECT_EQ(1, n.Enabled);
    EXPECT_EQ(1u, n.InfoFlag);
    EXPECT_EQ(1u, n.Info.MTUFlag);
    EXPECT_EQ(1500, n.Info.MTU);
    EXPECT_STREQ("00:11:22:33:44:55", n.Info.HwAddress);
    EXPECT_EQ(4u, n.IPv4.ManualCount);
    EXPECT_STREQ("10.0.0.3", n.IPv4.Manual[2].Address);
    EXPECT_STREQ("192.168.0.9", n.IPv4.Manual[3].Address);
    // IPv4 has a single link-local address with a flag, kept apart from the Manual array. For IPv6
    // the link-local addresses are counted, as both entries are kept there.
    EXPECT_EQ(1u, n.IPv4.LinkLocalFlag);
    EXPECT_STREQ("169.254.3.4", n.IPv4.LinkLocal.Address);
    EXPECT_EQ(16, n.IPv4.LinkLocal.PrefixLength);
    // The reply says "1", which is not read as true. AcceptRouterAdvert in the same block is
    // written as "true" and gives 1.
    EXPECT_EQ(0, n.IPv6.Enabled);
    EXPECT_EQ(1, n.IPv6.AcceptRouterAdvert);
    EXPECT_EQ(IPv6DHCPConfiguration_Stateless, n.IPv6.DHCP);
    EXPECT_EQ(0u, n.IPv6.ManualCount);
    EXPECT_EQ(2u, n.IPv6.LinkLocalCount);
    EXPECT_STREQ("fe80::2", n.IPv6.LinkLocal[1].Address);
    EXPECT_EQ(1u, n.ExtensionFlag);
    EXPECT_EQ(1u, n.Extension.Dot11Count);
    EXPECT_EQ(Dot11StationMode_Infrastructure, n.Extension.Dot11[0].Mode);
    EXPECT_EQ(1u, n.Extension.Dot11[0].Security.PSKFlag);
    // The security block holds a passphrase but no algorithm and no key, so the flags of those two
    // stay 0 while PSKFlag is set.
    EXPECT_EQ(0u, n.Extension.Dot11[0].Security.AlgorithmFlag);
    EXPECT_EQ(0u, n.Extension.Dot11[0].Security.PSK.KeyFlag);
    EXPECT_STREQ("secret", n.Extension.Dot11[0].Security.PSK.Passphrase);
    ASSERT_NE(nullptr, res.NetworkInterfaces->next);
    const onvif_NetworkInterface& w = res.NetworkInterfaces->next->NetworkInterface;
    EXPECT_STREQ("wlan0", w.token);
    // The second interface has neither Info nor IPv4. Zero flags here also show that nothing is
    // carried over from eth0.
    EXPECT_EQ(0u, w.InfoFlag);
    EXPECT_EQ(0u, w.IPv4Flag);
    // Frees all nodes through the head pointer. After this both n and w refer to released memory.
    onvif_free_NetworkInterfaces(&res.NetworkInterfaces);
}

// Three replies that end in small fixed arrays of ports or addresses. The checks look at which
// entries are kept, replaced or dropped when there are several.
TEST(TdsParse, ProtocolsGatewayAndZeroConfiguration)
{
    // Names are compared in full but without regard to case: the lower-case rtsp entry fills the
    // RTSP fields, and RTSPS does not count as HTTPS.
    ParsedXml px(R"(<r>
<tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled>
  <tt:Port>80</tt:Port><tt:Port>81</tt:Port><tt:Port>82</tt:Port><tt:Port>83</tt:Port><tt:Port>84</tt:Port><tt:Port>85</tt:Port>
</tds:NetworkProtocols>
<tds:NetworkProtocols><tt:Name>RTSPS</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>322</tt:Port></tds:NetworkProtocols>
<tds:NetworkProtocols><tt:Name>rtsp</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>554</tt:Port></tds:NetworkProtocols>
<tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Port>8080</tt:Port></tds:NetworkProtocols>
</r>)");
    onvif_NetworkProtocol p = {};
    ASSERT_EQ(1, parse_tds_GetNetworkProtocols(px.root(), &p));
    EXPECT_EQ(1, p.HTTPFlag);
    EXPECT_EQ(0, p.HTTPEnabled); // the second HTTP entry replaces the first
    EXPECT_EQ(8080, p.HTTPPort[0]);
    // The first HTTP entry had 81 in this position. Zero shows that the old ports are cleared and
    // not merged with those of the new entry.
    EXPECT_EQ(0, p.HTTPPort[1]);
    EXPECT_EQ(0, p.HTTPSFlag);
    EXPECT_EQ(1, p.RTSPFlag);
    EXPECT_EQ(554, p.RTSPPort[0]);

    // The six ports of the first HTTP entry above are overwritten by the later entry, so too many
    // ports need a reply of their own. Index 3 must still hold 4 after ports 5 and 6 have been
    // read.
    ParsedXml six("<r><tds:NetworkProtocols><tt:Name>HTTPS</tt:Name><tt:Port>1</tt:Port><tt:Port>2</tt:Port>"
                  "<tt:Port>3</tt:Port><tt:Port>4</tt:Port><tt:Port>5</tt:Port><tt:Port>6</tt:Port>"
                  "</tds:NetworkProtocols></r>");
    onvif_NetworkProtocol q = {};
    parse_tds_GetNetworkProtocols(six.root(), &q);
    EXPECT_EQ(4, q.HTTPSPort[3]);

    // In the first row the invalid IPv4 address also keeps the valid IPv6 address after it from
    // being stored. In the second row the first address of each kind is kept, and the invalid
    // "nope" leaves the second IPv6 slot empty: fd00::3 does not move up into it.
    struct {
        const char* body;
        const char* v4;
        const char* v6;
    } gateways[] = {
        {"<tt:IPv4Address>abc</tt:IPv4Address><tt:IPv6Address>fd00::1</tt:IPv6Address>", "", ""},
        {"<tt:IPv4Address>10.0.0.1</tt:IPv4Address><tt:IPv4Address>10.0.0.2</tt:IPv4Address>"
         "<tt:IPv4Address>10.0.0.3</tt:IPv4Address><tt:IPv6Address>fd00::1</tt:IPv6Address>"
         "<tt:IPv6Address>nope</tt:IPv6Address><tt:IPv6Address>fd00::3</tt:IPv6Address>",
            "10.0.0.1", "fd00::1"},
    };
    for (const auto& g : gateways) {
        SCOPED_TRACE(g.body);
        ParsedXml gx(std::string("<r><tds:NetworkGateway>") + g.body + "</tds:NetworkGateway></r>");
        onvif_NetworkGateway gw = {};
        // A bad address does not change the return value. Both rows give 1, and only the empty
        // slots show that something was refused.
        EXPECT_EQ(1, parse_tds_GetNetworkDefaultGateway(gx.root(), &gw));
        EXPECT_STREQ(g.v4, gw.IPv4Address[0]);
        EXPECT_STREQ(g.v6, gw.IPv6Address[0]);
        EXPECT_STREQ("", gw.IPv6Address[1]);
    }

    ParsedXml zx("<r><tds:ZeroConfiguration><tt:InterfaceToken>eth0</tt:InterfaceToken><tt:Enabled>true</tt:Enabled>"
                 "<tt:Addresses>169.254.1.1</tt:Addresses><tt:Addresses>169.254.1.2</tt:Addresses>"
                 "</tds:ZeroConfiguration></r>");
    onvif_NetworkZeroConfiguration z = {};
    parse_tds_GetZeroConfiguration(zx.root(), &z);
    EXPECT_STREQ("eth0", z.InterfaceToken);
    EXPECT_EQ(1, z.Enabled);
    // Repeated Addresses elements are counted and stored in order, so index 1 holds the second
    // one.
    EXPECT_EQ(2u, z.AddressCount);
    EXPECT_STREQ("169.254.1.2", z.Addresses[1]);
}

// Covers three replies: a scan result returned as a list, a capability block made of yes and no
// values, and a status with optional parts.
TEST(TdsParse, Dot11Replies)
{
    ParsedXml scan(R"(<r><tds:Networks><tt:SSID>lab</tt:SSID><tt:BSSID>00:11:22:33:44:55</tt:BSSID>
  <tt:AuthAndMangementSuite>PSK</tt:AuthAndMangementSuite>
  <tt:PairCipher>CCMP</tt:PairCipher>
  <tt:GroupCipher>TKIP</tt:GroupCipher><tt:GroupCipher>CCMP</tt:GroupCipher>
  <tt:SignalStrength>Very Good</tt:SignalStrength></tds:Networks>
  <tds:Networks><tt:SSID>guest</tt:SSID></tds:Networks><tds:Other/></r>)");
    tds_ScanAvailableDot11Networks_RES sr = {};
    ASSERT_EQ(1, parse_tds_ScanAvailableDot11Networks(scan.root(), &sr));
    ASSERT_NE(nullptr, sr.Networks);
    // Refers into the first list node and must not be used once the list is freed below.
    const onvif_Dot11AvailableNetworks& a = sr.Networks->Dot11AvailableNetworks;
    EXPECT_EQ(1u, a.BSSIDFlag);
    // Repeated cipher elements go into an array in document order, TKIP first and then CCMP.
    EXPECT_EQ(2u, a.sizeGroupCipher);
    EXPECT_EQ(Dot11Cipher_TKIP, a.GroupCipher[0]);
    EXPECT_EQ(Dot11Cipher_CCMP, a.GroupCipher[1]);
    EXPECT_EQ(1u, a.sizeAuthAndMangementSuite);
    // The text in the reply is "Very Good" with a blank, and it has to match in that form.
    EXPECT_EQ(Dot11SignalStrength_VeryGood, a.SignalStrength);
    ASSERT_NE(nullptr, sr.Networks->next);
    EXPECT_EQ(0u, sr.Networks->next->Dot11AvailableNetworks.BSSIDFlag);
    // The Other element after the two networks is not added. This walk stops at or skips different
    // names, unlike the one for users, which takes them.
    EXPECT_EQ(nullptr, sr.Networks->next->next);
    onvif_free_Dot11AvailableNetworks(&sr.Networks);

    ParsedXml caps("<r><tds:Capabilities><tt:TKIP>true</tt:TKIP><tt:ScanAvailableNetworks>false"
                   "</tt:ScanAvailableNetworks><tt:WEP>TRUE</tt:WEP></tds:Capabilities></r>");
    onvif_Dot11Capabilities c = {};
    // The reply has "false" for this member. Starting from 1 shows that the value is really
    // written, in contrast to the absent member below.
    c.ScanAvailableNetworks = 1;
    c.MultipleConfiguration = 1; // absent: kept
    parse_tds_GetDot11Capabilities(caps.root(), &c);
    EXPECT_EQ(1u, c.TKIP);
    EXPECT_EQ(0u, c.ScanAvailableNetworks);
    EXPECT_EQ(1u, c.MultipleConfiguration);
    EXPECT_EQ(1u, c.WEP);

    ParsedXml status("<r><tds:Status><tt:SSID>lab</tt:SSID><tt:PairCipher>Any</tt:PairCipher>"
                     "<tt:ActiveConfigAlias>home</tt:ActiveConfigAlias></tds:Status></r>");
    onvif_Dot11Status st = {};
    parse_tds_GetDot11Status(status.root(), &st);
    // PairCipher is in the reply and GroupCipher is not. A caller should look at the flag before
    // it uses the value, since the zeroed field alone does not say whether an element was there.
    EXPECT_EQ(1u, st.PairCipherFlag);
    EXPECT_EQ(Dot11Cipher_Any, st.PairCipher);
    EXPECT_EQ(0u, st.GroupCipherFlag);
    EXPECT_STREQ("home", st.ActiveConfigAlias);
}

// Covers replies with nested structures, attributes or buffers on the heap. Lists are released
// with their matching free function, and the policy data with plain free.
TEST(TdsParse, RelaysGeoFilterPolicyAndStorage)
{
    // The second relay has no Properties and must still get a list entry. The Other element has a
    // token too, so a walk that ignored names would add a third entry.
    ParsedXml relays(R"(<r><tds:RelayOutputs token="r1"><tt:Properties><tt:Mode>Monostable</tt:Mode>
  <tt:DelayTime>PT1M10S</tt:DelayTime><tt:IdleState>open</tt:IdleState></tt:Properties></tds:RelayOutputs>
  <tds:RelayOutputs token="r2"/><tds:Other token="r3"/></r>)");
    tds_GetRelayOutputs_RES rr = {};
    ASSERT_EQ(1, parse_tds_GetRelayOutputs(relays.root(), &rr));
    ASSERT_NE(nullptr, rr.RelayOutputs);
    EXPECT_STREQ("r1", rr.RelayOutputs->RelayOutput.token);
    EXPECT_EQ(RelayMode_Monostable, rr.RelayOutputs->RelayOutput.Properties.Mode);
    // PT1M10S is added up to seconds: 60 + 10 = 70.
    EXPECT_EQ(70, rr.RelayOutputs->RelayOutput.Properties.DelayTime);
    EXPECT_EQ(RelayIdleState_open, rr.RelayOutputs->RelayOutput.Properties.IdleState);
    ASSERT_NE(nullptr, rr.RelayOutputs->next);
    EXPECT_EQ(nullptr, rr.RelayOutputs->next->next); // same-name walk
    onvif_free_RelayOutputs(&rr.RelayOutputs);

    // Entity has 250 characters, of which 199 are kept. The second Location has only a Token, the
    // attribute that the first one lacks.
    std::string geo = "<r><tds:Location Entity=\"" + std::string(250, 'e') +
        "\" Fixed=\"true\" AutoGeo=\"no\"><tt:GeoLocation lon=\"8.5417\" elevation=\"408.5\"/>"
        "<tt:LocalOrientation pan=\"90\"/></tds:Location><tds:Location Token=\"t2\"/></r>";
    ParsedXml gx(geo);
    tds_GetGeoLocation_RES gr = {};
    ASSERT_EQ(1, parse_tds_GetGeoLocation(gx.root(), &gr));
    ASSERT_NE(nullptr, gr.Location);
    const onvif_LocationEntity& l = gr.Location->LocationEntity;
    EXPECT_EQ(1u, l.EntityFlag);
    EXPECT_EQ(std::string(199, 'e'), l.Entity);
    EXPECT_EQ(1u, l.FixedFlag);
    EXPECT_EQ(1, l.Fixed);
    // The flag says that the attribute is present, and the value says what it holds. AutoGeo is
    // "no", so the flag is 1 and the value 0.
    EXPECT_EQ(1u, l.AutoGeoFlag);
    EXPECT_EQ(0, l.AutoGeo);
    EXPECT_EQ(0u, l.TokenFlag);
    EXPECT_EQ(1u, l.GeoLocationFlag);
    EXPECT_EQ(1u, l.GeoLocation.lonFlag);
    EXPECT_DOUBLE_EQ(8.5417, l.GeoLocation.lon);
    // GeoLocation has lon and elevation but no lat. The element counts as present all the same, so
    // each coordinate has to be checked by its own flag.
    EXPECT_EQ(0u, l.GeoLocation.latFlag);
    EXPECT_FLOAT_EQ(408.5f, l.GeoLocation.elevation);
    EXPECT_EQ(0u, l.GeoOrientationFlag);
    EXPECT_EQ(1u, l.LocalOrientation.panFlag);
    ASSERT_NE(nullptr, gr.Location->next);
    EXPECT_STREQ("t2", gr.Location->next->LocationEntity.Token);
    onvif_free_LocationEntitis(&gr.Location);

    std::string filter = "<r><tds:IPAddressFilter><tt:Type>Deny</tt:Type>";
    for (int i = 0; i < 22; i++)
        filter += "<tt:IPv4Address><tt:Address>10.0.0." + std::to_string(i) +
            "</tt:Address><tt:PrefixLength>32</tt:PrefixLength></tt:IPv4Address>";
    filter += "<tt:IPv6Address><tt:Address>fd00::</tt:Address><tt:PrefixLength>8</tt:PrefixLength></tt:IPv6Address>"
              "</tds:IPAddressFilter></r>";
    ParsedXml fx(filter);
    onvif_IPAddressFilter f = {};
    parse_tds_GetIPAddressFilter(fx.root(), &f);
    EXPECT_EQ(IPAddressFilterType_Deny, f.Type);
    EXPECT_STREQ("10.0.0.19", f.IPv4Address[19].Address);
    EXPECT_STREQ("fd00::", f.IPv6Address[0].Address);
    EXPECT_STREQ("", f.IPv6Address[1].Address);

    ParsedXml px("<r><tds:PolicyFile xmime:contentType=\"application/xml\"><tt:Data>PHBvbGljeS8+</tt:Data>"
                 "</tds:PolicyFile></r>");
    onvif_BinaryData b = {};
    parse_tds_GetAccessPolicy(px.root(), &b);
    ASSERT_NE(nullptr, b.Data);
    EXPECT_STREQ("PHBvbGljeS8+", b.Data);
    // Data is kept exactly as written in the reply, and Size is the length of that text, 12
    // characters.
    EXPECT_EQ(12, b.Size);
    EXPECT_EQ(1u, b.contentTypeFlag);
    EXPECT_STREQ("application/xml", b.contentType);
    // The data buffer is a heap block that belongs to the caller.
    free(b.Data);
    // Without a Data element the pointer stays null and the size 0, so there is nothing to free
    // for this reply.
    ParsedXml nodata("<r><tds:PolicyFile/></r>");
    onvif_BinaryData nb = {};
    parse_tds_GetAccessPolicy(nodata.root(), &nb);
    EXPECT_EQ(nullptr, nb.Data);
    EXPECT_EQ(0, nb.Size);

    // The first configuration mixes attributes (type, Region) with child elements. The second has
    // no Data at all and must still appear in the list.
    ParsedXml sx(R"(<r><tds:StorageConfigurations token="sc1"><tds:Data type="NFS" Region="eu">
  <tds:LocalPath>/mnt</tds:LocalPath><tds:User><tds:UserName>u</tds:UserName><tds:Password>p</tds:Password></tds:User>
  <tds:CertPathValidationPolicyID>pol</tds:CertPathValidationPolicyID></tds:Data></tds:StorageConfigurations>
  <tds:StorageConfigurations token="sc2"/></r>)");
    tds_GetStorageConfigurations_RES sr = {};
    ASSERT_EQ(1, parse_tds_GetStorageConfigurations(sx.root(), &sr));
    ASSERT_NE(nullptr, sr.StorageConfigurations);
    const onvif_StorageConfiguration& s = sr.StorageConfigurations->StorageConfiguration;
    EXPECT_STREQ("sc1", s.token);
    EXPECT_STREQ("NFS", s.Data.type);
    EXPECT_STREQ("eu", s.Data.Region);
    EXPECT_EQ(1u, s.Data.LocalPathFlag);
    // StorageUri is missing while LocalPath next to it is present, so the flags of the optional
    // members must be independent.
    EXPECT_EQ(0u, s.Data.StorageUriFlag);
    EXPECT_EQ(1u, s.Data.UserFlag);
    EXPECT_EQ(1u, s.Data.User.PasswordFlag);
    EXPECT_EQ(1u, s.Data.CertPathValidationPolicyIDFlag);
    ASSERT_NE(nullptr, sr.StorageConfigurations->next);
    EXPECT_STREQ("sc2", sr.StorageConfigurations->next->StorageConfiguration.token);
    onvif_free_StorageConfigurations(&sr.StorageConfigurations);

    ParsedXml one("<r><tds:Other/></r>");
    onvif_StorageConfiguration untouched = {};
    // The marker shows whether the structure is written to. With no matching element the parser
    // returns 1 and leaves the earlier contents alone, so a return value of 1 does not prove that
    // a configuration was found.
    snprintf(untouched.token, sizeof(untouched.token), "keep");
    EXPECT_EQ(1, parse_tds_GetStorageConfiguration(one.root(), &untouched));
    EXPECT_STREQ("keep", untouched.token);

    ParsedXml created("<r><tds:Token>sc9</tds:Token></r>");
    tds_CreateStorageConfiguration_RES cr = {};
    parse_tds_CreateStorageConfiguration(created.root(), &cr);
    EXPECT_STREQ("sc9", cr.Token);
}

// Covers the short replies that carry a single value or one small block. The results are checked
// through the fields, not through the return values.
TEST(TdsParse, RemoteUserEndpointAndAuxiliary)
{
    ParsedXml ru("<r><tds:RemoteUser><tt:Username>ru</tt:Username><tt:UseDerivedPassword>true"
                 "</tt:UseDerivedPassword></tds:RemoteUser></r>");
    tds_GetRemoteUser_RES r = {};
    parse_tds_GetRemoteUser(ru.root(), &r);
    EXPECT_EQ(1u, r.RemoteUserFlag);
    // The reply gives a Username but no Password, so the flag stays 0 although the user itself is
    // reported as present.
    EXPECT_EQ(0u, r.RemoteUser.PasswordFlag);
    EXPECT_EQ(1, r.RemoteUser.UseDerivedPassword);

    std::string aux = "<r><tds:AuxiliaryCommandResponse>" + std::string(1500, 'a') + "</tds:AuxiliaryCommandResponse></r>";
    ParsedXml ax(aux);
    // The response text alone takes more than a thousand bytes, so the result is allocated on the
    // heap.
    auto* a = new tds_SendAuxiliaryCommand_RES();
    parse_tds_SendAuxiliaryCommand(ax.root(), a);
    EXPECT_EQ(1u, a->AuxiliaryCommandResponseFlag);
    // Of the 1500 characters sent, 1023 remain. Measuring with strlen also depends on the cut text
    // being terminated.
    EXPECT_EQ(1023u, strlen(a->AuxiliaryCommandResponse));
    delete a;

    ParsedXml ep("<r><tds:GUID>urn:uuid:1234</tds:GUID></r>");
    tds_GetEndpointReference_RES e = {};
    parse_tds_GetEndpointReference(ep.root(), &e);
    EXPECT_STREQ("urn:uuid:1234", e.GUID);

    ParsedXml dm("<r><tds:DiscoveryMode>NonDiscoverable</tds:DiscoveryMode></r>");
    tds_GetDiscoveryMode_RES d = {};
    parse_tds_GetDiscoveryMode(dm.root(), &d);
    EXPECT_EQ(DiscoveryMode_NonDiscoverable, d.DiscoveryMode);

    ParsedXml rb("<r><tds:RebootNeeded>true</tds:RebootNeeded></r>");
    tds_SetNetworkInterfaces_RES reboot = {};
    parse_tds_SetNetworkInterfaces(rb.root(), &reboot);
    EXPECT_EQ(1, reboot.RebootNeeded);
}

} // namespace
