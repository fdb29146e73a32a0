// The network settings dialog's requests, decided against what the camera reported.
#include "app/network_requests.h"

#include "app/text_field.h"
#include "base/net_addr.h"

#include <climits>
#include <cstring>

namespace NetworkRequests {

namespace {

// Turns what the operator typed into requests to a camera, measured against the state last read
// from it. The check functions name the first refused input. The request builders compare the
// typed state with the record read and return nothing when they match; most others start from a
// copy of that record, so fields the dialog does not cover go back as they came. For the interface
// tab, the request built is then passed with the old record to changesReach and movedAddress,
// which work out whether and where the camera moves. Nothing here keeps state between calls or
// talks to the camera.
bool isIPv4(const QString& text)
{
    return is_ipv4_address(text.toUtf8().constData()) != 0;
}

bool isIPv6(const QString& text)
{
    return is_ipv6_address(text.toUtf8().constData()) != 0;
}

// An empty mask gives prefix 0, so clearing the mask of an entry read with prefix 24 counts as a
// change and is sent.
int prefixOf(const QString& mask)
{
    return mask.isEmpty() ? 0 : get_mask_length(mask.toUtf8().constData());
}

// Folds the DHCP modes into on or off. The form has one check box and interfaceRequest writes Auto
// for it, so a camera read in another mode that is on, such as Stateful, must not look changed.
bool ipv6DhcpOn(const onvif_IPv6NetworkInterface& v6)
{
    return v6.DHCP != IPv6DHCPConfiguration_Off;
}

// The entry a typed address goes to: the selected one, or a new manual entry
// when the family has none yet. -1 when there is no room.
int targetEntry(int selected, uint32_t count)
{
    // The count comes from the camera's reply, so the index is also held below the 4 entries of
    // the array. With 2 entries, selection 1 gives 1, while selection -1 falls through and gives
    // 2, the slot after the last.
    if (selected >= 0 && uint32_t(selected) < count && selected < 4)
        return selected;
    return count < 4 ? int(count) : -1;
}

// Compares position by position, prefix included, so the same entries in another order count as
// different.
template <typename Entry> bool sameEntries(const Entry* a, uint32_t countA, const Entry* b, uint32_t countB)
{
    if (countA != countB)
        return false;
    for (uint32_t i = 0; i < countA && i < 4; i++) {
        if (strcmp(a[i].Address, b[i].Address) != 0 || a[i].PrefixLength != b[i].PrefixLength)
            return false;
    }
    return true;
}

template <typename Entry> bool sameAddresses(const Entry* a, uint32_t countA, const Entry* b, uint32_t countB)
{
    if (countA != countB)
        return false;
    for (uint32_t i = 0; i < countA && i < 4; i++) {
        if (strcmp(a[i].Address, b[i].Address) != 0)
            return false;
    }
    return true;
}

} // namespace

// The order of the tests decides which input is reported when several are bad. An empty text is
// passed over, so one family can be filled in alone; only both addresses empty is refused.
InterfaceInput checkInterface(const InterfaceForm& form)
{
    if (form.dhcp)
        return InterfaceInput::Ok; // addresses come from DHCP: nothing typed is used
    if (form.ipv4.isEmpty() && form.ipv6.isEmpty())
        return InterfaceInput::NothingTyped;
    if (!form.ipv4.isEmpty() && !isIPv4(form.ipv4))
        return InterfaceInput::IPv4Address;
    if (!form.mask4.isEmpty() && !isIPv4(form.mask4))
        return InterfaceInput::IPv4Mask;
    if (!form.ipv6.isEmpty() && !isIPv6(form.ipv6))
        return InterfaceInput::IPv6Address;
    if (!form.mask6.isEmpty() && !isIPv6(form.mask6))
        return InterfaceInput::IPv6Mask;
    return InterfaceInput::Ok;
}

// Works on a copy of the record read, edits or appends at most one manual entry per family, then
// compares the copy with the original. Existing entries keep their index, which movedAddress
// relies on.
std::optional<onvif_NetworkInterface> interfaceRequest(const onvif_NetworkInterface& read, const InterfaceForm& form)
{
    onvif_NetworkInterface request = read;
    // A family the camera did not report is added only when a static address was typed for it;
    // ticking DHCP alone does not bring it in.
    if (read.IPv4Flag || (!form.dhcp && !form.ipv4.isEmpty())) {
        request.IPv4Flag = 1;
        request.IPv4.Enabled = form.enabled ? 1 : 0;
        request.IPv4.DHCP = form.dhcp ? 1 : 0;
    }
    if (read.IPv6Flag || (!form.dhcp && !form.ipv6.isEmpty())) {
        request.IPv6Flag = 1;
        request.IPv6.Enabled = form.enabled ? 1 : 0;
        request.IPv6.DHCP = form.dhcp ? IPv6DHCPConfiguration_Auto : IPv6DHCPConfiguration_Off;
    }
    // Typed addresses are the operator's static ones; with DHCP the camera's own stay.
    if (!form.dhcp && !form.ipv4.isEmpty()) {
        const int at = targetEntry(form.ipv4Index, read.IPv4.ManualCount);
        if (at >= 0) {
            copyTextField(request.IPv4.Manual[at].Address, form.ipv4);
            request.IPv4.Manual[at].PrefixLength = prefixOf(form.mask4);
            // The count grows only when the entry was appended: with 1 entry and slot 1 the count
            // becomes 2, while editing slot 0 leaves it at 1.
            if (uint32_t(at) >= request.IPv4.ManualCount)
                request.IPv4.ManualCount = uint32_t(at) + 1;
        }
    }
    if (!form.dhcp && !form.ipv6.isEmpty()) {
        const int at = targetEntry(form.ipv6Index, read.IPv6.ManualCount);
        if (at >= 0) {
            copyTextField(request.IPv6.Manual[at].Address, form.ipv6);
            request.IPv6.Manual[at].PrefixLength = prefixOf(form.mask6);
            if (uint32_t(at) >= request.IPv6.ManualCount)
                request.IPv6.ManualCount = uint32_t(at) + 1;
        }
    }

    // Compares effects, not the whole struct. IPv6 DHCP goes through ipv6DhcpOn, so the rewrite of
    // another active mode to Auto is no change by itself.
    const bool changed = request.IPv4Flag != read.IPv4Flag || request.IPv6Flag != read.IPv6Flag ||
        request.IPv4.Enabled != read.IPv4.Enabled || request.IPv6.Enabled != read.IPv6.Enabled ||
        request.IPv4.DHCP != read.IPv4.DHCP || ipv6DhcpOn(request.IPv6) != ipv6DhcpOn(read.IPv6) ||
        !sameEntries(request.IPv4.Manual, request.IPv4.ManualCount, read.IPv4.Manual, read.IPv4.ManualCount) ||
        !sameEntries(request.IPv6.Manual, request.IPv6.ManualCount, read.IPv6.Manual, read.IPv6.ManualCount);
    if (!changed)
        return std::nullopt;
    return request;
}

bool holdsHost(const onvif_NetworkInterface& interface, const QString& host)
{
    if (host.isEmpty())
        return false;
    const QByteArray text = host.toUtf8();
    // The family flag stands in the loop condition, so entries of a family the camera did not
    // report are not looked at.
    for (uint32_t i = 0; interface.IPv4Flag && i < interface.IPv4.ManualCount && i < 4; i++)
        if (text == interface.IPv4.Manual[i].Address)
            return true;
    if (interface.IPv4Flag && interface.IPv4.LinkLocalFlag && text == interface.IPv4.LinkLocal.Address)
        return true;
    // IPv6 text is compared without case because its hex digits may be written either way:
    // "FE80::1" matches "fe80::1".
    for (uint32_t i = 0; interface.IPv6Flag && i < interface.IPv6.ManualCount && i < 4; i++)
        if (text.compare(interface.IPv6.Manual[i].Address, Qt::CaseInsensitive) == 0)
            return true;
    for (uint32_t i = 0; interface.IPv6Flag && i < interface.IPv6.LinkLocalCount && i < 4; i++)
        if (text.compare(interface.IPv6.LinkLocal[i].Address, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Narrower than the test in interfaceRequest: a request that only alters a prefix length gives
// false here.
bool changesReach(const onvif_NetworkInterface& read, const onvif_NetworkInterface& request)
{
    return request.Enabled != read.Enabled || request.IPv4.Enabled != read.IPv4.Enabled ||
        request.IPv6.Enabled != read.IPv6.Enabled || request.IPv4.DHCP != read.IPv4.DHCP ||
        ipv6DhcpOn(request.IPv6) != ipv6DhcpOn(read.IPv6) ||
        !sameAddresses(request.IPv4.Manual, request.IPv4.ManualCount, read.IPv4.Manual, read.IPv4.ManualCount) ||
        !sameAddresses(request.IPv6.Manual, request.IPv6.ManualCount, read.IPv6.Manual, read.IPv6.ManualCount);
}

QString movedAddress(const onvif_NetworkInterface& read, const onvif_NetworkInterface& request, const QString& host)
{
    const QByteArray text = host.toUtf8();
    for (uint32_t i = 0; read.IPv4Flag && i < read.IPv4.ManualCount && i < 4; i++) {
        if (text != read.IPv4.Manual[i].Address)
            continue;
        // With DHCP the camera's next address is not known beforehand, and an entry the request no
        // longer counts has no successor.
        if (request.IPv4.DHCP || i >= request.IPv4.ManualCount)
            return {};
        const QString sent = textField(request.IPv4.Manual[i].Address);
        return sent != host ? sent : QString();
    }
    for (uint32_t i = 0; read.IPv6Flag && i < read.IPv6.ManualCount && i < 4; i++) {
        if (text.compare(read.IPv6.Manual[i].Address, Qt::CaseInsensitive) != 0)
            continue;
        if (ipv6DhcpOn(request.IPv6) || i >= request.IPv6.ManualCount)
            return {};
        const QString sent = textField(request.IPv6.Manual[i].Address);
        return sent.compare(host, Qt::CaseInsensitive) != 0 ? sent : QString();
    }
    return {};
}

// An empty text passes, so either gateway can be left out or cleared.
GatewayInput checkGateway(const QString& ipv4, const QString& ipv6)
{
    if (!ipv4.isEmpty() && !isIPv4(ipv4))
        return GatewayInput::IPv4;
    if (!ipv6.isEmpty() && !isIPv6(ipv6))
        return GatewayInput::IPv6;
    return GatewayInput::Ok;
}

std::optional<onvif_NetworkGateway> gatewayRequest(const onvif_NetworkGateway& read, const QString& ipv4,
    const QString& ipv6)
{
    if (ipv4 == textField(read.IPv4Address[0]) && ipv6 == textField(read.IPv6Address[0]))
        return std::nullopt;
    // Only the first gateway of each family is edited; further ones the camera listed stay in the
    // copy.
    onvif_NetworkGateway request = read;
    copyTextField(request.IPv4Address[0], ipv4);
    copyTextField(request.IPv6Address[0], ipv6);
    return request;
}

// Leaving DHCP is a change even when the typed name equals the one read, since the name then
// becomes a fixed one. In the DHCP case the typed name is dropped.
std::optional<HostnameRequest> hostnameRequest(const tds_GetHostname_RES& read, bool fromDHCP, const QString& name)
{
    if (fromDHCP) {
        if (read.FromDHCP)
            return std::nullopt;
        return HostnameRequest {true, {}};
    }
    if (!read.FromDHCP && name == textField(read.Name))
        return std::nullopt;
    return HostnameRequest {false, name};
}

DnsInput checkDns(bool fromDHCP, const QString& server1, const QString& server2)
{
    if (fromDHCP)
        return DnsInput::Ok;
    if (is_ip_address(server1.toUtf8().constData()) == 0)
        return DnsInput::Server1;
    if (!server2.isEmpty() && is_ip_address(server2.toUtf8().constData()) == 0)
        return DnsInput::Server2;
    return DnsInput::Ok;
}

std::optional<tds_SetDNS_REQ> dnsRequest(const tds_GetDNS_RES& read, bool fromDHCP, const QString& domain1,
    const QString& domain2, const QString& server1, const QString& server2)
{
    // With DHCP on both sides the typed texts do not count, so edits left in the boxes cause no
    // request.
    if (fromDHCP && read.FromDHCP)
        return std::nullopt;
    if (!fromDHCP && !read.FromDHCP && domain1 == textField(read.SearchDomain[0]) &&
        domain2 == textField(read.SearchDomain[1]) && server1 == textField(read.DNSManual[0]) &&
        server2 == textField(read.DNSManual[1]))
        return std::nullopt;
    // The copy keeps entries past the second, which the dialog does not show; only the first two
    // domains and servers are overwritten.
    tds_SetDNS_REQ request = read;
    request.FromDHCP = fromDHCP ? 1 : 0;
    request.SearchDomainFlag = (!domain1.isEmpty() || !domain2.isEmpty()) ? 1 : 0;
    copyTextField(request.SearchDomain[0], domain1);
    copyTextField(request.SearchDomain[1], domain2);
    copyTextField(request.DNSManual[0], server1);
    copyTextField(request.DNSManual[1], server2);
    return request;
}

// Follows the same pattern as dnsRequest, but no check function here covers the server texts,
// which are taken as typed.
std::optional<tds_SetNTP_REQ> ntpRequest(const tds_GetNTP_RES& read, bool fromDHCP, const QString& server1,
    const QString& server2)
{
    if (fromDHCP && read.FromDHCP)
        return std::nullopt;
    if (!fromDHCP && !read.FromDHCP && server1 == textField(read.NTPManual[0]) &&
        server2 == textField(read.NTPManual[1]))
        return std::nullopt;
    tds_SetNTP_REQ request = read;
    request.FromDHCP = fromDHCP ? 1 : 0;
    copyTextField(request.NTPManual[0], server1);
    copyTextField(request.NTPManual[1], server2);
    return request;
}

int decimalOrZero(const QString& text)
{
    bool ok = false;
    // Parsing in 64 bits lets the range test catch what an int cannot hold: "3000000000" parses
    // but gives 0 instead of a wrapped number. " 80 " gives 80, "80a" gives 0.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < INT_MIN || value > INT_MAX)
        return 0;
    return int(value);
}

std::optional<tds_SetDynamicDNS_REQ> dynamicDnsRequest(const tds_GetDynamicDNS_RES& read, int type,
    const QString& name, const QString& ttl)
{
    const int seconds = decimalOrZero(ttl);
    if (type == int(read.Type) && name == textField(read.Name) && seconds == read.TTL)
        return std::nullopt;
    tds_SetDynamicDNS_REQ request;
    // Built from zero and not from the record read, so the TTL and name flags stay off unless set
    // below.
    memset(&request, 0, sizeof(request));
    request.Type = static_cast<onvif_DynamicDNSType>(type);
    // A TTL of 0, which is also what unreadable text gives, is left out of the request by keeping
    // its flag off.
    if (seconds >= 1) {
        request.TTLFlag = 1;
        request.TTL = seconds;
    }
    if (!name.isEmpty()) {
        request.NameFlag = 1;
        copyTextField(request.Name, name);
    }
    return request;
}

std::optional<onvif_NetworkProtocol> protocolsRequest(const onvif_NetworkProtocol& read, const ProtocolForm& form)
{
    // The three arrays share the order HTTP, HTTPS, RTSP with the form, so index i means the same
    // protocol in each.
    const uint8_t enabled[3] = {read.HTTPEnabled, read.HTTPSEnabled, read.RTSPEnabled};
    const int32_t firstPort[3] = {read.HTTPPort[0], read.HTTPSPort[0], read.RTSPPort[0]};
    bool same = true;
    int port[3];
    for (int i = 0; i < 3; i++) {
        port[i] = decimalOrZero(form.port[i]);
        const bool choiceSame =
            (form.index[i] == 0 && enabled[i]) || (form.index[i] == 1 && !enabled[i]) || form.index[i] > 1;
        // One difference is enough to send all three. Read as on, off, on with ports 80, 443, 554,
        // the form 0, 1, 0 with those ports gives no request; typing 8080 for the first does.
        same = same && choiceSame && port[i] == firstPort[i];
    }
    if (same)
        return std::nullopt;
    // Further ports the camera listed for a protocol stay in the copy; only the first of each is
    // replaced.
    onvif_NetworkProtocol request = read;
    request.HTTPEnabled = form.index[0] == 0 ? 1 : 0;
    request.HTTPSEnabled = form.index[1] == 0 ? 1 : 0;
    request.RTSPEnabled = form.index[2] == 0 ? 1 : 0;
    request.HTTPPort[0] = port[0];
    request.HTTPSPort[0] = port[1];
    request.RTSPPort[0] = port[2];
    return request;
}

std::optional<onvif_NetworkZeroConfiguration> zeroConfigurationRequest(const onvif_NetworkZeroConfiguration& read,
    bool enabled)
{
    // The flag read is reduced to a bool first, so any nonzero value counts as enabled.
    if ((read.Enabled != 0) == enabled)
        return std::nullopt;
    onvif_NetworkZeroConfiguration request;
    memset(&request, 0, sizeof(request));
    memcpy(request.InterfaceToken, read.InterfaceToken, sizeof(request.InterfaceToken));
    // The token is copied as raw bytes from the record, so the last byte is forced to zero to keep
    // it a terminated string.
    request.InterfaceToken[sizeof(request.InterfaceToken) - 1] = '\0';
    request.Enabled = enabled ? 1 : 0;
    return request;
}

// The mode read is a plain int, so it is compared before the cast to the enumeration.
std::optional<onvif_DiscoveryMode> discoveryModeRequest(int read, int mode)
{
    if (mode == read)
        return std::nullopt;
    return static_cast<onvif_DiscoveryMode>(mode);
}

} // namespace NetworkRequests
