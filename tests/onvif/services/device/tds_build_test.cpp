// Device service request bodies: golden texts of the conditional branches, each
// also checked well-formed and against the ONVIF schema.
#include "onvif/services/device/tds_build.h"
#include "onvif/services/device/tds_build_net.h"
#include "onvif/services/device/tds_build_store.h"

#include "tests/common/test_util.h"
#include "tests/onvif/onvif_schema_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using Build = std::function<int(char*, int)>;

// One row of the table that the golden, schema and buffer tests all walk. The build function is
// called many times with different buffer sizes, so it must give the same text on each call and
// must not depend on locals of golden_table, which are gone by then.
struct Golden {
    // Serves as the trace label and also as the stem of the XML file in the schema test, so it has
    // to be unique and free of slashes and single quotes.
    const char* name;
    Build build;
    // Not owned. The text must outlive the table, so a row passes a string literal or the c_str of
    // a static string.
    const char* body;
    // Why the body deliberately differs from the schema; null when it must validate.
    const char* schema_difference;
};

// A null password and an empty one are different cases. Null leaves PasswordFlag at 0 and the
// Password element is left out, while "" sets the flag and an empty element is expected in the
// body.
onvif_User user(const char* name, const char* password, onvif_UserLevel level)
{
    // Zeroing clears every flag, so a field that a row does not set counts as absent. The request
    // structs below start the same way.
    onvif_User u = {};
    snprintf(u.Username, sizeof(u.Username), "%s", name);
    if (password != nullptr) {
        u.PasswordFlag = 1;
        snprintf(u.Password, sizeof(u.Password), "%s", password);
    }
    u.UserLevel = level;
    return u;
}

// Stores the numbers as they are, without range checks or conversion between time zones.
onvif_DateTime datetime(int y, int mo, int d, int h, int mi, int s)
{
    onvif_DateTime dt = {};
    dt.Date = {y, mo, d};
    dt.Time = {h, mi, s};
    return dt;
}

// Binds a request to a builder. The request is copied when with() is called, so golden_table can
// go on changing the same struct for its next row without touching earlier ones. The copy is
// shallow: whatever a pointer inside the request refers to must outlive the table. Req is deduced
// from the argument, which therefore needs the exact type whose address the builder takes.
template <class Req, class Fn> Build with(Fn fn, Req req)
{
    // The lambda is mutable because a captured copy would otherwise be const, and its address
    // could not go to a builder that takes a non-const pointer. The null argument is the device,
    // so the builders run here without one.
    return [fn, req](char* buf, int size) mutable { return fn(buf, size, nullptr, &req); };
}

// Passes a null request, which is how the rows reach the default branch of builders that have one.
// Builders that need a request return -1 instead, as RefusesWhatCannotBeSent checks.
template <class Fn> Build without(Fn fn)
{
    return [fn](char* buf, int size) { return fn(buf, size, nullptr, nullptr); };
}

// For builders that take their request as a plain mutable string. Only the pointer is captured, so
// value must outlive the table, as the literals used below do.
Build text(int (*fn)(char*, int, ONVIF_DEVICE*, char*), const char* value)
{
    return [fn, value](char* buf, int size) {
        // A string literal may not be passed as char*, so each call works on a fresh copy that
        // lives until the builder has returned.
        std::string copy = value;
        return fn(buf, size, nullptr, copy.data());
    };
}

// Builds all rows anew on each call. Within a block one request struct is changed step by step
// from row to row, so the order of the assignments matters: a field set for one row is still set
// in the next unless it is reset. Several rows rely on this to show that leftover data is not
// sent.
std::vector<Golden> golden_table()
{
    std::vector<Golden> t;
    t.push_back({"GetCapabilitiesDefault", without(build_tds_GetCapabilities_xml),
        "<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>", nullptr});
    t.push_back({"GetCapabilitiesMedia", with(build_tds_GetCapabilities_xml, CapabilityCategory_Media),
        "<tds:GetCapabilities><tds:Category>Media</tds:Category></tds:GetCapabilities>", nullptr});
    // A category value of 42 is expected to fall back to All, just as a missing request does, and
    // not to make the builder fail.
    t.push_back({"GetCapabilitiesOutOfRange",
        with(build_tds_GetCapabilities_xml, onvif_CapabilityCategory(42)),
        "<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>", nullptr});
    t.push_back({"GetServicesDefault", without(build_tds_GetServices_xml),
        "<tds:GetServices><tds:IncludeCapability>false</tds:IncludeCapability></tds:GetServices>", nullptr});
    // The value 7 shows that a nonzero flag is written as the word true and not as its number. The
    // cast makes the stored copy a uint8_t, since a plain 7 would be stored as an int.
    t.push_back({"GetServicesTrue", with(build_tds_GetServices_xml, uint8_t(7)),
        "<tds:GetServices><tds:IncludeCapability>true</tds:IncludeCapability></tds:GetServices>", nullptr});
    // Covers two things at once: an empty password whose flag is set still gives an element, and
    // markup characters in a name are escaped, so R&D <ops> becomes R&amp;D &lt;ops&gt;.
    t.push_back({"CreateUsersEmptyPasswordEscapedName",
        with(build_tds_CreateUsers_xml, user("R&D <ops>", "", UserLevel_Operator)),
        "<tds:CreateUsers><tds:User><tt:Username>R&amp;D &lt;ops&gt;</tt:Username><tt:Password></tt:Password>"
        "<tt:UserLevel>Operator</tt:UserLevel></tds:User></tds:CreateUsers>",
        nullptr});
    t.push_back({"SetUser", with(build_tds_SetUser_xml, user("admin", "s3cret", UserLevel_Administrator)),
        "<tds:SetUser><tds:User><tt:Username>admin</tt:Username><tt:Password>s3cret</tt:Password>"
        "<tt:UserLevel>Administrator</tt:UserLevel></tds:User></tds:SetUser>",
        nullptr});
    // Without the Password flag the password stays out: the camera keeps it.
    t.push_back({"SetUserKeepsPassword", with(build_tds_SetUser_xml, user("op", nullptr, UserLevel_Operator)),
        "<tds:SetUser><tds:User><tt:Username>op</tt:Username>"
        "<tt:UserLevel>Operator</tt:UserLevel></tds:User></tds:SetUser>",
        nullptr});
    t.push_back({"DeleteUsers", text(build_tds_DeleteUsers_xml, "guest"),
        "<tds:DeleteUsers><tds:Username>guest</tds:Username></tds:DeleteUsers>", nullptr});
    {
        // With RemoteUserFlag at 0 the body is the bare operation element, without an empty
        // RemoteUser inside.
        tds_SetRemoteUser_REQ r = {};
        t.push_back({"SetRemoteUserNone", with(build_tds_SetRemoteUser_xml, r),
            "<tds:SetRemoteUser></tds:SetRemoteUser>", nullptr});
        r.RemoteUserFlag = 1;
        snprintf(r.RemoteUser.Username, sizeof(r.RemoteUser.Username), "ru");
        // The password text is filled in while PasswordFlag is still 0. It must not appear in the
        // next body, which proves that the flag decides and not the text.
        snprintf(r.RemoteUser.Password, sizeof(r.RemoteUser.Password), "pw");
        r.RemoteUser.UseDerivedPassword = 1;
        t.push_back({"SetRemoteUserNoPassword", with(build_tds_SetRemoteUser_xml, r),
            "<tds:SetRemoteUser><tds:RemoteUser><tt:Username>ru</tt:Username>"
            "<tt:UseDerivedPassword>true</tt:UseDerivedPassword></tds:RemoteUser></tds:SetRemoteUser>",
            nullptr});
        // Setting the flag is enough to bring out the "pw" stored above. UseDerivedPassword goes
        // to 0 and is still written, as false, because it has no flag of its own here.
        r.RemoteUser.PasswordFlag = 1;
        r.RemoteUser.UseDerivedPassword = 0;
        t.push_back({"SetRemoteUserPassword", with(build_tds_SetRemoteUser_xml, r),
            "<tds:SetRemoteUser><tds:RemoteUser><tt:Username>ru</tt:Username><tt:Password>pw</tt:Password>"
            "<tt:UseDerivedPassword>false</tt:UseDerivedPassword></tds:RemoteUser></tds:SetRemoteUser>",
            nullptr});
    }
    {
        tds_SetSystemDateAndTime_REQ r = {};
        r.DateTimeType = SetDateTimeType_Manual;
        r.DaylightSavings = 1;
        r.TimeZoneFlag = 1;
        snprintf(r.TZ, sizeof(r.TZ), "CET-1CEST,M3.5.0,M10.5.0/3");
        // Hour 20, minute 5 and second 9 come out as 20, 5 and 9, without leading zeros. The Time
        // element is expected before Date, although the struct is filled the other way round.
        r.UTCDateTime = datetime(2026, 12, 13, 20, 5, 9);
        // A date unlike the UTC one, so that it would stand out if it were sent. The expected body
        // holds UTCDateTime only.
        r.LocalDateTime = datetime(1999, 1, 1, 1, 1, 1);
        t.push_back({"SetSystemDateAndTimeManual", with(build_tds_SetSystemDateAndTime_xml, r),
            "<tds:SetSystemDateAndTime><tds:DateTimeType>Manual</tds:DateTimeType>"
            "<tds:DaylightSavings>true</tds:DaylightSavings><tds:TimeZone><tt:TZ>CET-1CEST,M3.5.0,M10.5.0/3</tt:TZ>"
            "</tds:TimeZone><tds:UTCDateTime><tt:Time><tt:Hour>20</tt:Hour><tt:Minute>5</tt:Minute>"
            "<tt:Second>9</tt:Second></tt:Time><tt:Date><tt:Year>2026</tt:Year><tt:Month>12</tt:Month>"
            "<tt:Day>13</tt:Day></tt:Date></tds:UTCDateTime></tds:SetSystemDateAndTime>",
            nullptr});
        // The UTC date from the row above is still in the struct, yet the expected NTP body has no
        // UTCDateTime: the date goes out with Manual and is dropped here.
        r.DateTimeType = SetDateTimeType_NTP;
        r.DaylightSavings = 0;
        // TimeZoneFlag stays 1. An empty zone text is enough to leave out the whole TimeZone
        // element.
        r.TZ[0] = '\0';
        t.push_back({"SetSystemDateAndTimeNtpEmptyZone", with(build_tds_SetSystemDateAndTime_xml, r),
            "<tds:SetSystemDateAndTime><tds:DateTimeType>NTP</tds:DateTimeType>"
            "<tds:DaylightSavings>false</tds:DaylightSavings></tds:SetSystemDateAndTime>",
            nullptr});
    }
    // Without a request the reset is Soft. Hard has to be asked for explicitly, as in the next
    // row.
    t.push_back({"SetSystemFactoryDefaultDefault", without(build_tds_SetSystemFactoryDefault_xml),
        "<tds:SetSystemFactoryDefault><tds:FactoryDefault>Soft</tds:FactoryDefault></tds:SetSystemFactoryDefault>",
        nullptr});
    t.push_back({"SetSystemFactoryDefaultHard", with(build_tds_SetSystemFactoryDefault_xml, FactoryDefaultType_Hard),
        "<tds:SetSystemFactoryDefault><tds:FactoryDefault>Hard</tds:FactoryDefault></tds:SetSystemFactoryDefault>",
        nullptr});
    t.push_back({"GetSystemLogDefault", without(build_tds_GetSystemLog_xml),
        "<tds:GetSystemLog><tds:LogType>System</tds:LogType></tds:GetSystemLog>", nullptr});
    t.push_back({"GetSystemLogAccess", with(build_tds_GetSystemLog_xml, SystemLogType_Access),
        "<tds:GetSystemLog><tds:LogType>Access</tds:LogType></tds:GetSystemLog>", nullptr});
    {
        tds_SetScopes_REQ r = {};
        // Entry 1 is left empty on purpose. Scopes are a counted list, so entries 0 to 2 are all
        // written and the empty one gives an empty element, unlike the NTP and DNS slots below,
        // where empty entries are skipped.
        r.ScopeCount = 3;
        snprintf(r.Scopes[0], 100, "onvif://www.onvif.org/name/cam");
        snprintf(r.Scopes[2], 100, "onvif://www.onvif.org/location/hall");
        // Text in schema_difference does more than explain: it makes the schema test demand that
        // the body fails validation.
        const char* scope_prefix = "the scope elements are written with the tt prefix, the schema has them in tds";
        t.push_back({"SetScopesWithEmptyEntry", with(build_tds_SetScopes_xml, r),
            "<tds:SetScopes><tt:Scopes>onvif://www.onvif.org/name/cam</tt:Scopes><tt:Scopes></tt:Scopes>"
            "<tt:Scopes>onvif://www.onvif.org/location/hall</tt:Scopes></tds:SetScopes>",
            scope_prefix});
        // Entry 2 still holds its text, but the count of 1 ends the list after entry 0.
        r.ScopeCount = 1;
        t.push_back({"AddScopes", with(build_tds_AddScopes_xml, r),
            "<tds:AddScopes><tt:ScopeItem>onvif://www.onvif.org/name/cam</tt:ScopeItem></tds:AddScopes>",
            scope_prefix});
        r.ScopeCount = 0;
        t.push_back({"RemoveScopesNone", with(build_tds_RemoveScopes_xml, r),
            "<tds:RemoveScopes></tds:RemoveScopes>", "an empty scope list has no element the schema requires"});
    }
    t.push_back({"SetHashingAlgorithm", text(build_tds_SetHashingAlgorithm_xml, "SHA-256"),
        "<tds:SetHashingAlgorithm><tds:Algorithm>SHA-256</tds:Algorithm></tds:SetHashingAlgorithm>", nullptr});
    t.push_back({"SendAuxiliaryCommand", text(build_tds_SendAuxiliaryCommand_xml, "tt:Wiper|On"),
        "<tds:SendAuxiliaryCommand><tds:AuxiliaryCommand>tt:Wiper|On</tds:AuxiliaryCommand>"
        "</tds:SendAuxiliaryCommand>",
        nullptr});

    // Network.
    {
        onvif_NetworkInterface n = {};
        snprintf(n.token, sizeof(n.token), "eth0");
        n.Enabled = 1;
        // The MTU depends on two flags, and the three eth0 rows cover them. InfoFlag without
        // MTUFlag sends nothing, both together send 1500, and MTUFlag without InfoFlag again sends
        // nothing.
        n.InfoFlag = 1;
        n.Info.MTU = 1500; // MTUFlag clear: not sent
        t.push_back({"SetNetworkInterfacesBare", with(build_tds_SetNetworkInterfaces_xml, n),
            "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken><tds:NetworkInterface>"
            "<tt:Enabled>true</tt:Enabled></tds:NetworkInterface></tds:SetNetworkInterfaces>",
            nullptr});
        n.Info.MTUFlag = 1;
        n.IPv4Flag = 1;
        n.IPv4.Enabled = 1;
        // With DHCP on, the manual address filled in below stays out of the body even though
        // ManualCount is 1.
        n.IPv4.DHCP = 1;
        n.IPv4.ManualCount = 1;
        snprintf(n.IPv4.Manual[0].Address, 32, "192.168.1.20");
        n.IPv4.Manual[0].PrefixLength = 24;
        n.IPv6Flag = 1;
        // Auto suppresses the manual IPv6 address in the same way. IPv6.Enabled and the router
        // advert setting are still 0, and the expected body writes both as false where it might
        // have left them out.
        n.IPv6.DHCP = IPv6DHCPConfiguration_Auto;
        n.IPv6.ManualCount = 1;
        snprintf(n.IPv6.Manual[0].Address, 64, "fd00::20");
        n.IPv6.Manual[0].PrefixLength = 64;
        t.push_back({"SetNetworkInterfacesDhcpNoManual", with(build_tds_SetNetworkInterfaces_xml, n),
            "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken><tds:NetworkInterface>"
            "<tt:Enabled>true</tt:Enabled><tt:MTU>1500</tt:MTU><tt:IPv4><tt:Enabled>true</tt:Enabled>"
            "<tt:DHCP>true</tt:DHCP></tt:IPv4><tt:IPv6><tt:Enabled>false</tt:Enabled>"
            "<tt:AcceptRouterAdvert>false</tt:AcceptRouterAdvert><tt:DHCP>Auto</tt:DHCP></tt:IPv6>"
            "</tds:NetworkInterface></tds:SetNetworkInterfaces>",
            nullptr});
        n.IPv4.DHCP = 0;
        n.IPv6.DHCP = IPv6DHCPConfiguration_Off;
        n.IPv6.Enabled = 1;
        // MTUFlag and the value 1500 remain set, so this alone takes the MTU element out again.
        n.InfoFlag = 0;
        t.push_back({"SetNetworkInterfacesManual", with(build_tds_SetNetworkInterfaces_xml, n),
            "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken><tds:NetworkInterface>"
            "<tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Manual>"
            "<tt:Address>192.168.1.20</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual>"
            "<tt:DHCP>false</tt:DHCP></tt:IPv4><tt:IPv6><tt:Enabled>true</tt:Enabled>"
            "<tt:AcceptRouterAdvert>false</tt:AcceptRouterAdvert><tt:Manual><tt:Address>fd00::20</tt:Address>"
            "<tt:PrefixLength>64</tt:PrefixLength></tt:Manual><tt:DHCP>Off</tt:DHCP></tt:IPv6>"
            "</tds:NetworkInterface></tds:SetNetworkInterfaces>",
            nullptr});
        // A fresh struct, so nothing from eth0 carries over. Enabled is never set and is expected
        // as false.
        onvif_NetworkInterface w = {};
        snprintf(w.token, sizeof(w.token), "wlan0");
        w.ExtensionFlag = 1;
        w.Extension.InterfaceType = 71;
        w.Extension.Dot11Count = 1;
        // Refers into w, so all settings through d have to be made before with() copies w for the
        // row.
        onvif_Dot11Configuration& d = w.Extension.Dot11[0];
        snprintf(d.SSID, sizeof(d.SSID), "lab");
        d.Mode = Dot11StationMode_Infrastructure;
        snprintf(d.Alias, sizeof(d.Alias), "home");
        d.Priority = 2;
        d.Security.Mode = Dot11SecurityMode_PSK;
        d.Security.AlgorithmFlag = 1;
        d.Security.Algorithm = Dot11Cipher_CCMP;
        // The passphrase sits behind nested flags: PSKFlag brings the PSK element and
        // PassphraseFlag the Passphrase inside it.
        d.Security.PSKFlag = 1;
        d.Security.PSK.PassphraseFlag = 1;
        // The ampersand checks escaping deep in the nested elements: p&ss must come out as
        // p&amp;ss.
        snprintf(d.Security.PSK.Passphrase, sizeof(d.Security.PSK.Passphrase), "p&ss");
        t.push_back({"SetNetworkInterfacesWifi", with(build_tds_SetNetworkInterfaces_xml, w),
            "<tds:SetNetworkInterfaces><tds:InterfaceToken>wlan0</tds:InterfaceToken><tds:NetworkInterface>"
            "<tt:Enabled>false</tt:Enabled><tt:Extension><tt:InterfaceType>71</tt:InterfaceType><tt:Dot11>"
            "<tt:SSID>lab</tt:SSID><tt:Mode>Infrastructure</tt:Mode><tt:Alias>home</tt:Alias>"
            "<tt:Priority>2</tt:Priority><tt:Security><tt:Mode>PSK</tt:Mode><tt:Algorithm>CCMP</tt:Algorithm>"
            "<tt:PSK><tt:Passphrase>p&amp;ss</tt:Passphrase></tt:PSK></tt:Security></tt:Dot11></tt:Extension>"
            "</tds:NetworkInterface></tds:SetNetworkInterfaces>",
            "the interface type is sent in the set extension, which the schema does not have"});
    }
    {
        tds_SetNTP_REQ r = {};
        r.FromDHCP = 1;
        // Filled although FromDHCP is set, to show that manual servers are left out in that case.
        snprintf(r.NTPManual[0], 100, "pool.ntp.org");
        t.push_back({"SetNTPFromDhcp", with(build_tds_SetNTP_xml, r),
            "<tds:SetNTP><tds:FromDHCP>true</tds:FromDHCP></tds:SetNTP>", nullptr});
        r.FromDHCP = 0;
        snprintf(r.NTPManual[1], 100, "10.0.0.1");
        t.push_back({"SetNTPDnsAndIpv4", with(build_tds_SetNTP_xml, r),
            "<tds:SetNTP><tds:FromDHCP>false</tds:FromDHCP><tds:NTPManual><tt:Type>DNS</tt:Type>"
            "<tt:DNSname>pool.ntp.org</tt:DNSname></tds:NTPManual><tds:NTPManual><tt:Type>IPv4</tt:Type>"
            "<tt:IPv4Address>10.0.0.1</tt:IPv4Address></tds:NTPManual></tds:SetNTP>",
            nullptr});
        // The server array has no count, and an empty slot does not end it. With slot 0 cleared,
        // slot 1 is still found and is classed as IPv6 because of its text.
        r.NTPManual[0][0] = '\0';
        snprintf(r.NTPManual[1], 100, "2001:db8::1");
        t.push_back({"SetNTPIpv6", with(build_tds_SetNTP_xml, r),
            "<tds:SetNTP><tds:FromDHCP>false</tds:FromDHCP><tds:NTPManual><tt:Type>IPv6</tt:Type>"
            "<tt:IPv6Address>2001:db8::1</tt:IPv6Address></tds:NTPManual></tds:SetNTP>",
            nullptr});
    }
    t.push_back({"SetHostname", text(build_tds_SetHostname_xml, "cam-01"),
        "<tds:SetHostname><tds:Name>cam-01</tds:Name></tds:SetHostname>", nullptr});
    t.push_back({"SetHostnameFromDHCPDefault", without(build_tds_SetHostnameFromDHCP_xml),
        "<tds:SetHostnameFromDHCP><tds:FromDHCP>false</tds:FromDHCP></tds:SetHostnameFromDHCP>", nullptr});
    {
        tds_SetDNS_REQ r = {};
        r.FromDHCP = 1;
        r.SearchDomainFlag = 1;
        // Slot 0 stays empty and is skipped without leaving an empty element. The search domain is
        // sent even though the servers come from DHCP.
        snprintf(r.SearchDomain[1], 64, "example.com");
        snprintf(r.DNSManual[0], 64, "not-an-address"); // ignored with DHCP
        t.push_back({"SetDNSFromDhcpSearchDomain", with(build_tds_SetDNS_xml, r),
            "<tds:SetDNS><tds:FromDHCP>true</tds:FromDHCP><tds:SearchDomain>example.com</tds:SearchDomain>"
            "</tds:SetDNS>",
            nullptr});
        r.FromDHCP = 0;
        // The domain text is still stored, so its absence from the next body comes from the flag
        // alone.
        r.SearchDomainFlag = 0;
        // The doubled percent sign is snprintf's escape for a single one, so the stored address is
        // fe80::1%eth0. The zone suffix must neither stop it from being classed as IPv6 nor be cut
        // off.
        snprintf(r.DNSManual[0], 64, "fe80::1%%eth0");
        snprintf(r.DNSManual[1], 64, "192.168.1.1");
        t.push_back({"SetDNSManual", with(build_tds_SetDNS_xml, r),
            "<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP><tds:DNSManual><tt:Type>IPv6</tt:Type>"
            "<tt:IPv6Address>fe80::1%eth0</tt:IPv6Address></tds:DNSManual><tds:DNSManual><tt:Type>IPv4</tt:Type>"
            "<tt:IPv4Address>192.168.1.1</tt:IPv4Address></tds:DNSManual></tds:SetDNS>",
            nullptr});
    }
    {
        tds_SetDynamicDNS_REQ r = {};
        r.Type = DynamicDNSType_ClientUpdates;
        snprintf(r.Name, sizeof(r.Name), "cam.dyn.example");
        r.TTL = 3600;
        t.push_back({"SetDynamicDNS", with(build_tds_SetDynamicDNS_xml, r),
            "<tds:SetDynamicDNS><tds:Type>ClientUpdates</tds:Type><tds:Name>cam.dyn.example</tds:Name>"
            "<tds:TTL>3600</tds:TTL></tds:SetDynamicDNS>",
            "TTL is sent as an integer, the schema has an xs:duration"});
    }
    {
        // With no protocol flag set nothing is listed. A protocol that is merely disabled is a
        // different case, shown by RTSP in the next row.
        onvif_NetworkProtocol p = {};
        t.push_back({"SetNetworkProtocolsNone", with(build_tds_SetNetworkProtocols_xml, p),
            "<tds:SetNetworkProtocols></tds:SetNetworkProtocols>",
            "an empty protocol list has no element the schema requires"});
        p.HTTPFlag = 1;
        p.HTTPEnabled = 1;
        // RTSPFlag lists the protocol while RTSPEnabled stays 0, so the entry is expected with
        // Enabled false.
        p.RTSPFlag = 1;
        // Ports sit in slots 1 and 3, and slots 0 and 2 hold 0. Zero counts as unused, so just 554
        // and 8554 are written, in slot order.
        p.RTSPPort[1] = 554;
        p.RTSPPort[3] = 8554;
        t.push_back({"SetNetworkProtocolsHttpRtsp", with(build_tds_SetNetworkProtocols_xml, p),
            "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled>"
            "</tds:NetworkProtocols><tds:NetworkProtocols><tt:Name>RTSP</tt:Name><tt:Enabled>false</tt:Enabled>"
            "<tt:Port>554</tt:Port><tt:Port>8554</tt:Port></tds:NetworkProtocols></tds:SetNetworkProtocols>",
            "a protocol without ports lacks the Port the schema requires"});
    }
    t.push_back({"SetDiscoveryModeDefault", without(build_tds_SetDiscoveryMode_xml),
        "<tds:SetDiscoveryMode><tds:DiscoveryMode>Discoverable</tds:DiscoveryMode></tds:SetDiscoveryMode>", nullptr});
    {
        onvif_NetworkGateway g = {};
        // IPv4 uses slot 1 and IPv6 slot 0, so the row also checks that an empty slot before the
        // address is passed over.
        snprintf(g.IPv4Address[1], 32, "192.168.1.1");
        snprintf(g.IPv6Address[0], 64, "fd00::1");
        t.push_back({"SetNetworkDefaultGateway", with(build_tds_SetNetworkDefaultGateway_xml, g),
            "<tds:SetNetworkDefaultGateway><tds:IPv4Address>192.168.1.1</tds:IPv4Address>"
            "<tds:IPv6Address>fd00::1</tds:IPv6Address></tds:SetNetworkDefaultGateway>",
            nullptr});
    }
    {
        onvif_NetworkZeroConfiguration z = {};
        snprintf(z.InterfaceToken, sizeof(z.InterfaceToken), "eth0");
        z.Enabled = 1;
        z.AddressCount = 1;
        snprintf(z.Addresses[0], 32, "169.254.1.1"); // never sent
        t.push_back({"SetZeroConfiguration", with(build_tds_SetZeroConfiguration_xml, z),
            "<tds:SetZeroConfiguration><tds:InterfaceToken>eth0</tds:InterfaceToken><tds:Enabled>true</tds:Enabled>"
            "</tds:SetZeroConfiguration>",
            nullptr});
    }
    t.push_back({"GetDot11Status", text(build_tds_GetDot11Status_xml, "wlan0"),
        "<tds:GetDot11Status><tds:InterfaceToken>wlan0</tds:InterfaceToken></tds:GetDot11Status>", nullptr});
    t.push_back({"ScanAvailableDot11Networks", text(build_tds_ScanAvailableDot11Networks_xml, "wlan0"),
        "<tds:ScanAvailableDot11Networks><tds:InterfaceToken>wlan0</tds:InterfaceToken>"
        "</tds:ScanAvailableDot11Networks>",
        nullptr});

    // Relays, geo location, filter, policy, storage.
    {
        onvif_RelayOutput r = {};
        snprintf(r.token, sizeof(r.token), "relay1");
        r.Properties.Mode = RelayMode_Monostable;
        // The delay is a number of seconds and is written as a duration, so 5 becomes PT5S.
        r.Properties.DelayTime = 5;
        r.Properties.IdleState = RelayIdleState_open;
        t.push_back({"SetRelayOutputSettings", with(build_tds_SetRelayOutputSettings_xml, r),
            "<tds:SetRelayOutputSettings><tds:RelayOutputToken>relay1</tds:RelayOutputToken><tds:Properties>"
            "<tt:Mode>Monostable</tt:Mode><tt:DelayTime>PT5S</tt:DelayTime><tt:IdleState>open</tt:IdleState>"
            "</tds:Properties></tds:SetRelayOutputSettings>",
            nullptr});
        tds_SetRelayOutputState_REQ s = {};
        snprintf(s.RelayOutputToken, sizeof(s.RelayOutputToken), "relay1");
        s.LogicalState = RelayLogicalState_active;
        t.push_back({"SetRelayOutputState", with(build_tds_SetRelayOutputState_xml, s),
            "<tds:SetRelayOutputState><tds:RelayOutputToken>relay1</tds:RelayOutputToken>"
            "<tds:LogicalState>active</tds:LogicalState></tds:SetRelayOutputState>",
            nullptr});
    }
    // The request is a linked list, so with() would not do: it would copy the first node only, and
    // its next pointer would refer to a local that no longer exists. This lambda sets up both
    // nodes on its own stack at each call, and they live until the builder returns.
    t.push_back({"SetGeoLocationTwoNodes",
        [](char* buf, int size) {
            _LocationEntityList second = {};
            second.LocationEntity.TokenFlag = 1;
            // The quote checks escaping inside an attribute, where it must become &quot; so that
            // it does not end the value early.
            snprintf(second.LocationEntity.Token, sizeof(second.LocationEntity.Token), "t\"2");
            second.LocationEntity.LocalOrientationFlag = 1;
            second.LocationEntity.LocalOrientation.tiltFlag = 1;
            second.LocationEntity.LocalOrientation.tilt = -0.5f;
            _LocationEntityList first = {};
            first.next = &second;
            onvif_LocationEntity& l = first.LocationEntity;
            // AutoGeoFlag is set but AutoGeo itself stays 0, and AutoGeo="false" is expected. A
            // set flag sends the value even when it is zero; TokenFlag is clear here, so this node
            // gets no Token.
            l.EntityFlag = l.FixedFlag = l.AutoGeoFlag = l.GeoSourceFlag = 1;
            snprintf(l.Entity, sizeof(l.Entity), "VideoSource");
            l.Fixed = 1;
            snprintf(l.GeoSource, sizeof(l.GeoSource), "gps");
            l.GeoLocationFlag = l.GeoOrientationFlag = l.LocalLocationFlag = 1;
            l.GeoLocation.lonFlag = l.GeoLocation.latFlag = l.GeoLocation.elevationFlag = 1;
            l.GeoLocation.lon = 123.4567891; // single precision gives 123.456787
            // This value and the other coordinates and angles below are exact in binary, so their
            // six-decimal texts do not depend on rounding. The longitude is the one value that
            // shows the precision used.
            l.GeoLocation.lat = -45.25;
            l.GeoLocation.elevation = 310.5f;
            l.GeoOrientation.yawFlag = 1;
            l.GeoOrientation.yaw = 90.0f;
            // The y flag is left clear, so the element carries x and z only. A missing coordinate
            // is left out and not written as 0.
            l.LocalLocation.xFlag = l.LocalLocation.zFlag = 1;
            l.LocalLocation.x = 1.0f;
            l.LocalLocation.z = 2.125f;
            return build_tds_SetGeoLocation_xml(buf, size, nullptr, &first);
        },
        "<tds:SetGeoLocation><tds:Location Entity=\"VideoSource\" Fixed=\"true\" GeoSource=\"gps\""
        " AutoGeo=\"false\"><tt:GeoLocation lon=\"123.456787\" lat=\"-45.250000\" elevation=\"310.500000\">"
        "</tt:GeoLocation><tt:GeoOrientation yaw=\"90.000000\"></tt:GeoOrientation>"
        "<tt:LocalLocation x=\"1.000000\" z=\"2.125000\"></tt:LocalLocation></tds:Location>"
        "<tds:Location Token=\"t&quot;2\"><tt:LocalOrientation tilt=\"-0.500000\"></tt:LocalOrientation>"
        "</tds:Location></tds:SetGeoLocation>",
        nullptr});
    t.push_back({"DeleteGeoLocationEmpty", without(build_tds_DeleteGeoLocation_xml),
        "<tds:DeleteGeoLocation></tds:DeleteGeoLocation>", "an empty location list"});
    {
        // The filter arrays have no counts. Slots 0 and 3 for IPv4 and slot 19 for IPv6 are used,
        // so the search for entries must run on across the gaps.
        onvif_IPAddressFilter f = {};
        f.Type = IPAddressFilterType_Deny;
        snprintf(f.IPv4Address[0].Address, 100, "10.0.0.0");
        f.IPv4Address[0].PrefixLength = 8;
        snprintf(f.IPv4Address[3].Address, 100, "192.168.0.0");
        f.IPv4Address[3].PrefixLength = 16;
        snprintf(f.IPv6Address[19].Address, 100, "fd00::");
        f.IPv6Address[19].PrefixLength = 8;
        // Shared by the Set and Add rows, which differ only in the operation element around it.
        const char* body = "<tt:Type>Deny</tt:Type><tt:IPv4Address><tt:Address>10.0.0.0</tt:Address>"
                           "<tt:PrefixLength>8</tt:PrefixLength></tt:IPv4Address><tt:IPv4Address>"
                           "<tt:Address>192.168.0.0</tt:Address><tt:PrefixLength>16</tt:PrefixLength>"
                           "</tt:IPv4Address><tt:IPv6Address><tt:Address>fd00::</tt:Address>"
                           "<tt:PrefixLength>8</tt:PrefixLength></tt:IPv6Address>";
        // Static because the row keeps just the c_str pointer, and a local string would be gone
        // once the table is returned. It is initialised on the first call and reused later, which
        // is right because the text is the same each time.
        static std::string set = std::string("<tds:SetIPAddressFilter><tds:IPAddressFilter>") + body +
            "</tds:IPAddressFilter></tds:SetIPAddressFilter>";
        static std::string add = std::string("<tds:AddIPAddressFilter><tds:IPAddressFilter>") + body +
            "</tds:IPAddressFilter></tds:AddIPAddressFilter>";
        t.push_back({"SetIPAddressFilterSkipsEmpty", with(build_tds_SetIPAddressFilter_xml, f), set.c_str(), nullptr});
        t.push_back({"AddIPAddressFilter", with(build_tds_AddIPAddressFilter_xml, f), add.c_str(), nullptr});
    }
    {
        // Static because with() copies the struct and its Data pointer but not the bytes behind
        // it. The text goes into the body unchanged.
        static char data[] = "PHBvbGljeS8+";
        onvif_BinaryData b = {};
        b.Data = data;
        b.Size = int(strlen(data));
        t.push_back({"SetAccessPolicyNoType", with(build_tds_SetAccessPolicy_xml, b),
            "<tds:SetAccessPolicy><tds:PolicyFile><tt:Data>PHBvbGljeS8+</tt:Data></tds:PolicyFile>"
            "</tds:SetAccessPolicy>",
            nullptr});
        // The content type adds two attributes to PolicyFile, the value itself and the declaration
        // of the xmime prefix. The envelope does not declare that prefix, so without it the body
        // would not parse.
        b.contentTypeFlag = 1;
        snprintf(b.contentType, sizeof(b.contentType), "application/xml");
        t.push_back({"SetAccessPolicyContentType", with(build_tds_SetAccessPolicy_xml, b),
            "<tds:SetAccessPolicy><tds:PolicyFile xmlns:xmime=\"http://www.w3.org/2005/05/xmlmime\""
            " xmime:contentType=\"application/xml\"><tt:Data>PHBvbGljeS8+</tt:Data></tds:PolicyFile>"
            "</tds:SetAccessPolicy>",
            nullptr});
    }
    {
        onvif_StorageConfigurationData d = {};
        snprintf(d.type, sizeof(d.type), "NFS");
        snprintf(d.Region, sizeof(d.Region), "eu"); // never sent
        d.LocalPathFlag = 1;
        snprintf(d.LocalPath, sizeof(d.LocalPath), "/mnt/rec");
        d.StorageUriFlag = 1;
        snprintf(d.StorageUri, sizeof(d.StorageUri), "nfs://10.0.0.5/rec");
        d.UserFlag = 1;
        snprintf(d.User.UserName, sizeof(d.User.UserName), "store");
        snprintf(d.User.Password, sizeof(d.User.Password), "hidden"); // PasswordFlag clear
        t.push_back({"CreateStorageConfiguration", with(build_tds_CreateStorageConfiguration_xml, d),
            "<tds:CreateStorageConfiguration><tds:StorageConfiguration type=\"NFS\">"
            "<tds:LocalPath>/mnt/rec</tds:LocalPath><tds:StorageUri>nfs://10.0.0.5/rec</tds:StorageUri>"
            "<tds:User><tds:UserName>store</tds:UserName></tds:User></tds:StorageConfiguration>"
            "</tds:CreateStorageConfiguration>",
            nullptr});
        onvif_StorageConfiguration c = {};
        snprintf(c.token, sizeof(c.token), "sc1");
        // A copy of the struct, so the changes to c.Data below leave d alone. Type, user name and
        // password text carry over from the create row.
        c.Data = d;
        // The path and URI texts stay stored, and clearing their flags takes them out. Setting
        // PasswordFlag does the reverse for the password kept back in the row above.
        c.Data.LocalPathFlag = 0;
        c.Data.StorageUriFlag = 0;
        c.Data.User.PasswordFlag = 1;
        c.Data.CertPathValidationPolicyIDFlag = 1;
        snprintf(c.Data.CertPathValidationPolicyID, sizeof(c.Data.CertPathValidationPolicyID), "pol1");
        t.push_back({"SetStorageConfiguration", with(build_tds_SetStorageConfiguration_xml, c),
            "<tds:SetStorageConfiguration><tds:StorageConfiguration token=\"sc1\"><tds:Data type=\"NFS\">"
            "<tds:User><tds:UserName>store</tds:UserName><tds:Password>hidden</tds:Password></tds:User>"
            "<tds:CertPathValidationPolicyID>pol1</tds:CertPathValidationPolicyID></tds:Data>"
            "</tds:StorageConfiguration></tds:SetStorageConfiguration>",
            nullptr});
    }
    t.push_back({"GetStorageConfiguration", text(build_tds_GetStorageConfiguration_xml, "sc1"),
        "<tds:GetStorageConfiguration><tds:Token>sc1</tds:Token></tds:GetStorageConfiguration>", nullptr});
    t.push_back({"DeleteStorageConfiguration", text(build_tds_DeleteStorageConfiguration_xml, "sc1"),
        "<tds:DeleteStorageConfiguration><tds:Token>sc1</tds:Token></tds:DeleteStorageConfiguration>", nullptr});
    return t;
}

// The operation element with the two namespaces the envelope declares.
std::string standalone(const std::string& body)
{
    // Finds the end of the element name, at a space if attributes follow or else at the closing
    // bracket. In "<tds:SetNTP>..." that is index 11, so the namespaces go in right after the
    // name. A body with neither character would make the second substr throw.
    size_t end = body.find_first_of(" >");
    return body.substr(0, end) +
        " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\"" +
        body.substr(end);
}

// Runs a command and returns its exit status and output.
int run(const std::string& cmd, std::string* output)
{
    // The command goes through the shell, so callers must quote their paths. Error output is
    // merged in so that messages from Python end up in the text a failing test prints.
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    char chunk[512];
    size_t n;
    // Reads to the end before pclose, since a child with much output would otherwise block on a
    // full pipe or be cut off. The text is appended, so a caller that reuses the string has to
    // clear it first.
    while ((n = fread(chunk, 1, sizeof(chunk), p)) > 0)
        output->append(chunk, n);
    int status = pclose(p);
    // A command ended by a signal has no exit status and is reported as -1, like a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Compares both the text and the return value, which is the body length without the terminator.
// The checks are EXPECT, so one wrong row does not hide the others.
TEST(TdsBuild, GoldenBodies)
{
    for (const auto& g : golden_table()) {
        SCOPED_TRACE(g.name);
        char buf[4096];
        int n = g.build(buf, sizeof(buf));
        EXPECT_EQ(int(strlen(g.body)), n);
        EXPECT_STREQ(g.body, buf);
    }
}

// Works in two stages: Python's XML parser first reads every body, then the schema validator
// judges each one. The first stage needs no schema kit and runs in any case.
TEST(TdsBuild, BodiesAreWellFormedAndMatchTheSchema)
{
    vxtest::TempDir dir;
    auto table = golden_table();
    std::string files;
    for (const auto& g : table) {
        char buf[4096];
        ASSERT_GT(g.build(buf, sizeof(buf)), 0) << g.name;
        std::string path = dir.file(std::string(g.name) + ".xml");
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        // The body alone uses prefixes it does not declare, which the parser would reject, so the
        // namespaces are added before writing.
        fputs(standalone(buf).c_str(), f);
        fclose(f);
        // Single quotes keep each path as one shell argument for both commands.
        files += " '" + path + "'";
    }
    std::string out;
    // The script parses each file in turn. The first malformed one raises an exception, Python
    // exits with a nonzero status, and its message in out names the error.
    ASSERT_EQ(0, run("/usr/bin/python3 -c 'import sys, xml.dom.minidom as m\n"
                     "for p in sys.argv[1:]: m.parse(p)'" + files, &out))
        << out;

    std::string kit = vxtest::onvif_schema_dir();
    // Skips only the schema stage. GTEST_SKIP returns from the test, and the well-formedness check
    // above has already passed.
    if (kit.empty())
        GTEST_SKIP() << "ONVIF schema kit not found (set VX_ONVIF_SCHEMA_DIR)";
    out.clear();
    // The exit status is ignored on purpose, because some rows are meant to fail validation. The
    // verdicts are read from the output, file by file.
    run("/usr/bin/python3 '" + kit + "/validate.py'" + files, &out);
    for (const auto& g : table) {
        std::string path = dir.file(std::string(g.name) + ".xml");
        // Looks for the exact path followed by ": valid". A line ending in ": invalid" does not
        // match, and a file the validator never mentions counts as not valid.
        bool valid = out.find(path + ": valid") != std::string::npos;
        // The check goes both ways. A row with a stated difference must fail, so once the body or
        // the schema changes and the two agree, the outdated reason shows up here.
        if (g.schema_difference == nullptr) {
            EXPECT_TRUE(valid) << g.name << "\n" << out;
        } else {
            EXPECT_FALSE(valid) << g.name << " was expected to differ: " << g.schema_difference;
        }
    }
}

TEST(TdsBuild, RefusesWhatCannotBeSent)
{
    char buf[2048];
    memset(buf, 'Z', sizeof(buf));
    // FromDHCP is 0, so the manual servers count. A host name is no IP address and the DNS request
    // has no form for it, so the whole request is refused, whereas SetNTP sends such a name as
    // type DNS.
    tds_SetDNS_REQ dns = {};
    snprintf(dns.DNSManual[1], 64, "dns.example.com");
    EXPECT_EQ(-1, build_tds_SetDNS_xml(buf, sizeof(buf), nullptr, &dns));

    onvif_NetworkInterface n = {};
    n.IPv4Flag = 1;
    // DHCP is off, so the manual list would be sent, and a count of 5 is too many. The inner IPv4
    // builder must refuse it when called directly too, and the outer one must pass the failure on.
    n.IPv4.ManualCount = 5;
    EXPECT_EQ(-1, build_tds_SetNetworkInterfaces_xml(buf, sizeof(buf), nullptr, &n));
    EXPECT_EQ(-1, build_IPv4NetworkInterface_xml(buf, sizeof(buf), &n.IPv4));
    n.IPv4Flag = 0; // the counts of parts not sent do not matter
    EXPECT_GT(build_tds_SetNetworkInterfaces_xml(buf, sizeof(buf), nullptr, &n), 0);
    n.ExtensionFlag = 1;
    // The same rule for the Wi-Fi list: too large a count gives -1 and is not cut down to what
    // fits.
    n.Extension.Dot11Count = 9;
    EXPECT_EQ(-1, build_tds_SetNetworkInterfaces_xml(buf, sizeof(buf), nullptr, &n));

    tds_SetScopes_REQ scopes = {};
    // One above the limit, the smallest count that must be refused.
    scopes.ScopeCount = TDS_MAX_SCOPES + 1;
    EXPECT_EQ(-1, build_tds_SetScopes_xml(buf, sizeof(buf), nullptr, &scopes));

    onvif_BinaryData policy = {}; // no Data
    EXPECT_EQ(-1, build_tds_SetAccessPolicy_xml(buf, sizeof(buf), nullptr, &policy));

    // Required requests.
    EXPECT_EQ(-1, build_tds_CreateUsers_xml(buf, sizeof(buf), nullptr, nullptr));
    // These operations have no sensible default, so a null request gives -1, unlike the rows made
    // with without().
    EXPECT_EQ(-1, build_tds_DeleteUsers_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_tds_SetSystemDateAndTime_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_tds_SetNTP_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_tds_SetRelayOutputState_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_tds_SetStorageConfiguration_xml(buf, sizeof(buf), nullptr, nullptr));
}

// Tries each row with every size from 1 up to the body length, then with the first size that fits.
TEST(TdsBuild, NeverWritesPastTheBuffer)
{
    // Every size short of the whole body gives -1 and leaves the bytes after it alone.
    for (const auto& g : golden_table()) {
        SCOPED_TRACE(g.name);
        int whole = int(strlen(g.body));
        // The last size tried equals the body length and must still fail, because the terminator
        // needs one byte more. For the empty RemoveScopes body of 37 characters, sizes 1 to 37
        // give -1 and 38 succeeds.
        for (int size = 1; size <= whole; size++) {
            // The 16 extra bytes act as a guard zone. The builder is told only about the first
            // size bytes, so any change from 'Z' beyond them is an overrun.
            std::vector<char> buf(size_t(size) + 16, 'Z');
            ASSERT_EQ(-1, g.build(buf.data(), size)) << size;
            for (size_t i = size_t(size); i < buf.size(); i++)
                ASSERT_EQ('Z', buf[i]) << size;
        }
        // Exactly the body plus its terminator. This pins the limit from the other side: a builder
        // that asked for more room than it needs would fail here.
        std::vector<char> exact(size_t(whole) + 1);
        EXPECT_EQ(whole, g.build(exact.data(), whole + 1));
    }
}

} // namespace
