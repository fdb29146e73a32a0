// Request bodies of the device service: network configuration and Wi-Fi.
#include "onvif/services/device/tds_build_net.h"

#include "base/net_addr.h"
#include "onvif/core/onvif_out_xml.h"

#include <cstdio>

namespace {

// Builds the bodies that change or query a device's network setup, from interfaces and Wi-Fi to
// time servers, DNS and gateways. Nested records have their own writers, which append to an
// ONVIF_OUT and are used twice: inside SetNetworkInterfaces and, through the element template, for
// a lone record in a plain buffer. Counts are checked by the callers before any writer runs,
// because the writers loop over them unchecked. Optional parts depend on flags in the request, and
// empty strings or zero ports mark unused slots. As in the other builders, only onvif_out_result
// tells whether the whole body fitted.
void write_prefixed(ONVIF_OUT* out, const char* address, int prefix)
{
    onvif_out_printf(out, "<tt:Manual>");
    onvif_out_elem(out, "tt:Address", address);
    onvif_out_printf(out, "<tt:PrefixLength>%d</tt:PrefixLength></tt:Manual>", prefix);
}

// The counted arrays hold 4 entries; a larger count is the caller's fault and
// refused rather than read past the record.
bool ipv4_ok(const onvif_IPv4NetworkInterface* ipv4) { return ipv4->ManualCount <= 4; }
bool ipv6_ok(const onvif_IPv6NetworkInterface* ipv6) { return ipv6->ManualCount <= 4; }
bool ext_ok(const onvif_NetworkInterfaceExtension* ext) { return ext->Dot11Count <= 4; }

// The caller must have passed ipv4_ok first. Manual addresses stand between Enabled and DHCP in
// the output.
void write_ipv4(ONVIF_OUT* out, const onvif_IPv4NetworkInterface* ipv4)
{
    onvif_out_printf(out, "<tt:Enabled>%s</tt:Enabled>", onvif_bool_text(ipv4->Enabled));
    // Static addresses are sent only when DHCP is off; with DHCP on, those in the record are
    // silently left out.
    if (!ipv4->DHCP)
        for (uint32_t i = 0; i < ipv4->ManualCount; i++)
            write_prefixed(out, ipv4->Manual[i].Address, ipv4->Manual[i].PrefixLength);
    onvif_out_printf(out, "<tt:DHCP>%s</tt:DHCP>", onvif_bool_text(ipv4->DHCP));
}

// Differs from the IPv4 writer in that DHCP is a mode with several values rather than a yes or no.
void write_ipv6(ONVIF_OUT* out, const onvif_IPv6NetworkInterface* ipv6)
{
    onvif_out_printf(out, "<tt:Enabled>%s</tt:Enabled><tt:AcceptRouterAdvert>%s</tt:AcceptRouterAdvert>",
        onvif_bool_text(ipv6->Enabled), onvif_bool_text(ipv6->AcceptRouterAdvert));
    // Only the Off mode sends the manual addresses; every other mode leaves them out.
    if (ipv6->DHCP == IPv6DHCPConfiguration_Off)
        for (uint32_t i = 0; i < ipv6->ManualCount; i++)
            write_prefixed(out, ipv6->Manual[i].Address, ipv6->Manual[i].PrefixLength);
    onvif_out_printf(out, "<tt:DHCP>%s</tt:DHCP>", onvif_IPv6DHCPConfigurationToString(ipv6->DHCP));
}

// The two flags are independent: with both set, key and passphrase are both sent, the key first.
void write_psk(ONVIF_OUT* out, const onvif_Dot11PSKSet* psk)
{
    if (psk->KeyFlag)
        onvif_out_elem(out, "tt:Key", psk->Key);
    if (psk->PassphraseFlag)
        onvif_out_elem(out, "tt:Passphrase", psk->Passphrase);
}

// SSID, alias and Dot1X come from the record as free text and go through onvif_out_elem; the other
// values are numbers or enum names and are printed directly.
void write_dot11(ONVIF_OUT* out, const onvif_Dot11Configuration* dot11)
{
    onvif_out_elem(out, "tt:SSID", dot11->SSID);
    onvif_out_printf(out, "<tt:Mode>%s</tt:Mode>", onvif_Dot11StationModeToString(dot11->Mode));
    onvif_out_elem(out, "tt:Alias", dot11->Alias);
    onvif_out_printf(out, "<tt:Priority>%d</tt:Priority>", dot11->Priority);
    const onvif_Dot11SecurityConfiguration& sec = dot11->Security;
    // This tt:Mode is the security mode inside tt:Security, not the station mode written above
    // under the same tag.
    onvif_out_printf(out, "<tt:Security><tt:Mode>%s</tt:Mode>", onvif_Dot11SecurityModeToString(sec.Mode));
    if (sec.AlgorithmFlag)
        onvif_out_printf(out, "<tt:Algorithm>%s</tt:Algorithm>", onvif_Dot11CipherToString(sec.Algorithm));
    if (sec.PSKFlag) {
        onvif_out_wrap(out, "tt:PSK", write_psk, &sec.PSK);
    }
    if (sec.Dot1XFlag)
        onvif_out_elem(out, "tt:Dot1X", sec.Dot1X);
    onvif_out_printf(out, "</tt:Security>");
}

// Requires ext_ok beforehand, since the loop takes Dot11Count as it is.
void write_extension(ONVIF_OUT* out, const onvif_NetworkInterfaceExtension* ext)
{
    onvif_out_printf(out, "<tt:InterfaceType>%d</tt:InterfaceType>", ext->InterfaceType);
    for (uint32_t i = 0; i < ext->Dot11Count; i++) {
        onvif_out_wrap(out, "tt:Dot11", write_dot11, &ext->Dot11[i]);
    }
}

// One NTPManual or DNSManual server element of the given type.
void write_server(ONVIF_OUT* out, const char* tag, const char* type, const char* child, const char* text)
{
    onvif_out_printf(out, "<tds:%s><tt:Type>%s</tt:Type>", tag, type);
    onvif_out_elem(out, child, text);
    onvif_out_printf(out, "</tds:%s>", tag);
}

// The ports argument must point to at least four values. The name is printed without escaping, so
// pass fixed names only, as SetNetworkProtocols does.
void write_protocol(ONVIF_OUT* out, const char* name, uint8_t enabled, const int32_t* ports)
{
    onvif_out_printf(out, "<tds:NetworkProtocols><tt:Name>%s</tt:Name><tt:Enabled>%s</tt:Enabled>", name,
        onvif_bool_text(enabled));
    // A zero marks an unused slot and may stand anywhere: 80, 0, 8080, 0 gives two Port elements,
    // 80 and 8080.
    for (int i = 0; i < 4; i++)
        if (ports[i] != 0)
            onvif_out_printf(out, "<tt:Port>%d</tt:Port>", ports[i]);
    onvif_out_printf(out, "</tds:NetworkProtocols>");
}

// Runs a body writer over a record into a plain buffer.
template <class T, class W> int element(char* buf, int size, const T* rec, W write, bool ok)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    // The ok argument carries the caller's count check. Both failures return -1 without a logged
    // reason.
    if (rec == nullptr || !ok)
        return -1;
    write(&out, rec);
    return onvif_out_result(&out);
}

} // namespace

// The null test has to stand in the argument as well: ipv4_ok reads the record before element gets
// to run its own null check.
int build_IPv4NetworkInterface_xml(char* buf, int size, const onvif_IPv4NetworkInterface* ipv4)
{
    return element(buf, size, ipv4, write_ipv4, ipv4 && ipv4_ok(ipv4));
}

int build_IPv6NetworkInterface_xml(char* buf, int size, const onvif_IPv6NetworkInterface* ipv6)
{
    return element(buf, size, ipv6, write_ipv6, ipv6 && ipv6_ok(ipv6));
}

int build_NetworkInterfaceExtension_xml(char* buf, int size, const onvif_NetworkInterfaceExtension* ext)
{
    return element(buf, size, ext, write_extension, ext && ext_ok(ext));
}

// Passes true because this record has no counted array to check; a null pointer is still caught in
// element.
int build_Dot11Configuration_xml(char* buf, int size, const onvif_Dot11Configuration* dot11)
{
    return element(buf, size, dot11, write_dot11, true);
}

int build_Dot11PSKSet_xml(char* buf, int size, const onvif_Dot11PSKSet* psk)
{
    return element(buf, size, psk, write_psk, true);
}

// The interface token stands beside the NetworkInterface element, not inside it, and names the
// interface to change.
int build_tds_SetNetworkInterfaces_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetNetworkInterfaces_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    const char* op = "SetNetworkInterfaces";
    if (req == nullptr)
        return onvif_out_refuse(&out, op, "no interface given");
    // A part is checked only if its flag is set, since the others are not written. The count is
    // checked whatever the DHCP setting: five manual IPv4 addresses are refused even with DHCP on,
    // when none would be sent.
    if ((req->IPv4Flag && !ipv4_ok(&req->IPv4)) || (req->IPv6Flag && !ipv6_ok(&req->IPv6)) ||
        (req->ExtensionFlag && !ext_ok(&req->Extension)))
        return onvif_out_refuse(&out, op, "more addresses or Wi-Fi configurations than the record holds");
    onvif_out_printf(&out, "<tds:SetNetworkInterfaces>");
    onvif_out_elem(&out, "tds:InterfaceToken", req->token);
    onvif_out_printf(&out, "<tds:NetworkInterface><tt:Enabled>%s</tt:Enabled>", onvif_bool_text(req->Enabled));
    // The MTU needs two flags, one for the Info group and one for the value in it. Nothing else
    // from Info is sent.
    if (req->InfoFlag && req->Info.MTUFlag)
        onvif_out_printf(&out, "<tt:MTU>%d</tt:MTU>", req->Info.MTU);
    if (req->IPv4Flag) {
        onvif_out_printf(&out, "<tt:IPv4>");
        write_ipv4(&out, &req->IPv4);
        onvif_out_printf(&out, "</tt:IPv4>");
    }
    if (req->IPv6Flag) {
        onvif_out_printf(&out, "<tt:IPv6>");
        write_ipv6(&out, &req->IPv6);
        onvif_out_printf(&out, "</tt:IPv6>");
    }
    if (req->ExtensionFlag) {
        onvif_out_printf(&out, "<tt:Extension>");
        write_extension(&out, &req->Extension);
        onvif_out_printf(&out, "</tt:Extension>");
    }
    onvif_out_printf(&out, "</tds:NetworkInterface></tds:SetNetworkInterfaces>");
    return onvif_out_result(&out);
}

int build_tds_SetNTP_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetNTP_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetNTP", "no request given");
    onvif_out_printf(&out, "<tds:SetNTP><tds:FromDHCP>%s</tds:FromDHCP>", onvif_bool_text(req->FromDHCP));
    // With FromDHCP set, the manual servers in the record are ignored.
    if (!req->FromDHCP) {
        for (const char* server : req->NTPManual) {
            if (server[0] == '\0')
                continue;
            // The text itself decides the type: an IPv4 literal, then an IPv6 literal, and
            // anything else counts as a DNS name. A mistyped address therefore goes out as a name
            // rather than being refused.
            if (is_ipv4_address(server))
                write_server(&out, "NTPManual", "IPv4", "tt:IPv4Address", server);
            else if (is_ipv6_address(server))
                write_server(&out, "NTPManual", "IPv6", "tt:IPv6Address", server);
            else
                write_server(&out, "NTPManual", "DNS", "tt:DNSname", server);
        }
    }
    onvif_out_printf(&out, "</tds:SetNTP>");
    return onvif_out_result(&out);
}

int build_tds_SetHostname_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetHostname_REQ* req)
{
    return onvif_body_text(buf, size, "tds", "SetHostname", "Name", req);
}

// Null and 0 both send false.
int build_tds_SetHostnameFromDHCP_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetHostnameFromDHCP_REQ* req)
{
    return onvif_body_value(buf, size, "tds", "SetHostnameFromDHCP", "FromDHCP", onvif_bool_text(req && *req));
}

int build_tds_SetDNS_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetDNS_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetDNS", "no request given");
    // A DNS server has only the IPv4 and IPv6 forms: a name would go out as a
    // bogus IPv4 address, so it is refused before anything is written.
    if (!req->FromDHCP) {
        // Runs only without DHCP, as the list is not sent otherwise; a bad entry left in the
        // record then does no harm.
        for (const char* server : req->DNSManual) {
            if (server[0] != '\0' && !is_ipv4_address(server) && !is_ipv6_address(server)) {
                char why[128];
                // The cut at 64 characters keeps the reason whole: 12 characters before the
                // server, 64 of it, 40 after and the NUL make 117 of the 128 bytes.
                snprintf(why, sizeof(why), "DNS server \"%.64s\" is neither an IPv4 nor an IPv6 address", server);
                return onvif_out_refuse(&out, "SetDNS", why);
            }
        }
    }
    // Search domains are sent whether or not DHCP is used; only the server list depends on it.
    onvif_out_printf(&out, "<tds:SetDNS><tds:FromDHCP>%s</tds:FromDHCP>", onvif_bool_text(req->FromDHCP));
    if (req->SearchDomainFlag)
        for (const char* domain : req->SearchDomain)
            if (domain[0] != '\0')
                onvif_out_elem(&out, "tds:SearchDomain", domain);
    if (!req->FromDHCP) {
        for (const char* server : req->DNSManual) {
            if (server[0] == '\0')
                continue;
            // The check above let through only empty, IPv4 and IPv6 entries, so whatever is not
            // IPv6 here must be IPv4. Loosening that check would send other text as an IPv4
            // address.
            if (is_ipv6_address(server))
                write_server(&out, "DNSManual", "IPv6", "tt:IPv6Address", server);
            else
                write_server(&out, "DNSManual", "IPv4", "tt:IPv4Address", server);
        }
    }
    onvif_out_printf(&out, "</tds:SetDNS>");
    return onvif_out_result(&out);
}

// Name and TTL are sent for every type, even when the name is empty.
int build_tds_SetDynamicDNS_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetDynamicDNS_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetDynamicDNS", "no request given");
    onvif_out_printf(&out, "<tds:SetDynamicDNS><tds:Type>%s</tds:Type>", onvif_DynamicDNSTypeToString(req->Type));
    onvif_out_elem(&out, "tds:Name", req->Name);
    onvif_out_printf(&out, "<tds:TTL>%d</tds:TTL></tds:SetDynamicDNS>", req->TTL);
    return onvif_out_result(&out);
}

// A protocol whose flag is clear is left out of the request, which is not the same as disabling
// it: that takes the flag set and Enabled at 0.
int build_tds_SetNetworkProtocols_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetNetworkProtocols_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetNetworkProtocols", "no request given");
    onvif_out_printf(&out, "<tds:SetNetworkProtocols>");
    if (req->HTTPFlag)
        write_protocol(&out, "HTTP", req->HTTPEnabled, req->HTTPPort);
    if (req->HTTPSFlag)
        write_protocol(&out, "HTTPS", req->HTTPSEnabled, req->HTTPSPort);
    if (req->RTSPFlag)
        write_protocol(&out, "RTSP", req->RTSPEnabled, req->RTSPPort);
    onvif_out_printf(&out, "</tds:SetNetworkProtocols>");
    return onvif_out_result(&out);
}

// A null request sends Discoverable.
int build_tds_SetDiscoveryMode_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetDiscoveryMode_REQ* req)
{
    return onvif_body_value(buf, size, "tds", "SetDiscoveryMode", "DiscoveryMode",
        req ? onvif_DiscoveryModeToString(*req) : "Discoverable");
}

// Goes through every slot of both address arrays and skips the empty ones, so gaps do no harm.
// With no address at all the operation element goes out empty. The texts are not checked as
// addresses, unlike in SetDNS.
int build_tds_SetNetworkDefaultGateway_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetNetworkDefaultGateway_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetNetworkDefaultGateway", "no request given");
    onvif_out_printf(&out, "<tds:SetNetworkDefaultGateway>");
    for (const char* a : req->IPv4Address)
        if (a[0] != '\0')
            onvif_out_elem(&out, "tds:IPv4Address", a);
    for (const char* a : req->IPv6Address)
        if (a[0] != '\0')
            onvif_out_elem(&out, "tds:IPv6Address", a);
    onvif_out_printf(&out, "</tds:SetNetworkDefaultGateway>");
    return onvif_out_result(&out);
}

// Changes one interface per request; a null request is refused because there is no default
// interface to fall back on.
int build_tds_SetZeroConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetZeroConfiguration_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetZeroConfiguration", "no request given");
    onvif_out_printf(&out, "<tds:SetZeroConfiguration>");
    onvif_out_elem(&out, "tds:InterfaceToken", req->InterfaceToken);
    onvif_out_printf(&out, "<tds:Enabled>%s</tds:Enabled></tds:SetZeroConfiguration>", onvif_bool_text(req->Enabled));
    return onvif_out_result(&out);
}

int build_tds_GetDot11Status_xml(char* buf, int size, ONVIF_DEVICE*, tds_GetDot11Status_REQ* req)
{
    return onvif_body_text(buf, size, "tds", "GetDot11Status", "InterfaceToken", req);
}

int build_tds_ScanAvailableDot11Networks_xml(char* buf, int size, ONVIF_DEVICE*, tds_ScanAvailableDot11Networks_REQ* req)
{
    return onvif_body_text(buf, size, "tds", "ScanAvailableDot11Networks", "InterfaceToken", req);
}
