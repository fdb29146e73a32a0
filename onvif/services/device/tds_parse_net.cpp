// Reply parsers of the device service's network and Wi-Fi operations.
#include "onvif/services/device/tds_parse_net.h"

#include "base/net_addr.h"
#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/services/device/tds_parse_elem.h"

#include <strings.h>

namespace {

// Stores text in the next free server slot of two; false once both are used.
template <int N> bool store_server(char (*servers)[N], const char* text)
{
    for (int i = 0; i < 2; i++) {
        // A slot is free when its first character is the terminator, so the record must arrive
        // zeroed; an old address left in it would keep its slot.
        if (servers[i][0] == '\0') {
            // N is deduced from the array passed in: 100 for NTPManual and 64 for DNSManual.
            onvif_copy_text(servers[i], N, text);
            return true;
        }
    }
    return false;
}

// Uses the same first-character test as store_server; the two must agree on what an empty slot is.
template <int N> bool servers_full(char (*servers)[N])
{
    return servers[0][0] != '\0' && servers[1][0] != '\0';
}

// The comparison ignores case. c may be null for callers that accept only two names.
bool type_is(const char* type, const char* a, const char* b, const char* c)
{
    return strcasecmp(type, a) == 0 || strcasecmp(type, b) == 0 || (c != nullptr && strcasecmp(type, c) == 0);
}

} // namespace

int parse_tds_GetNetworkInterfaces(XMLN* node, tds_GetNetworkInterfaces_RES* res)
{
    for (XMLN* n = xml_node_soap_get(node, "NetworkInterfaces"); n != nullptr; n = n->next) {
        _NetworkInterfaceList* item = onvif_add_NetworkInterface(&res->NetworkInterfaces);
        // An entry that gets no list item is skipped and the walk goes on, so the result is 1 even
        // if the list is shorter than the reply.
        if (item == nullptr)
            continue;
        VX_ATTR_TEXT(n, "token", item->NetworkInterface.token);
        parse_NetworkInterface(n, &item->NetworkInterface);
    }
    return 1;
}

// The macro supplies the body of parse_tds_SetNetworkInterfaces, so a search for that full name
// does not lead here.
ONVIF_CHILD_PARSER(tds, SetNetworkInterfaces, "RebootNeeded", ONVIF_INTO_BOOL(RebootNeeded))

int parse_tds_GetNTP(XMLN* node, tds_GetNTP_RES* res)
{
    XMLN* info = xml_node_soap_get(node, "NTPInformation");
    if (info == nullptr)
        return 0;
    VX_CHILD_BOOL(info, "FromDHCP", res->FromDHCP);
    // FromDHCP has to be read before this line, as it selects which run is walked. Either way the
    // servers land in NTPManual, the record's one server array; with three leased servers the
    // first two are kept.
    VX_FOR_RUN(entry, info, res->FromDHCP ? "NTPFromDHCP" : "NTPManual")
    {
        const char* type = onvif_child_text(entry, "Type");
        // An entry without a Type is still tried; only one with an unknown Type is passed over.
        if (type != nullptr && !type_is(type, "IPv4", "IPv6", "DNS"))
            continue;
        const char* t = onvif_child_text(entry, "IPv4Address");
        // What is stored depends on the child found and not on Type, so an entry holding both an
        // IPv4Address and a DNSname can fill both slots. Text that is not an address is ignored.
        if (t != nullptr && is_ipv4_address(t))
            store_server(res->NTPManual, t);
        t = onvif_child_text(entry, "IPv6Address");
        if (t != nullptr && is_ipv6_address(t))
            store_server(res->NTPManual, t);
        t = onvif_child_text(entry, "DNSname");
        // A DNS name is stored without a format check, unlike the two address forms.
        if (t != nullptr)
            store_server(res->NTPManual, t);
    }
    return 1;
}

int parse_tds_GetHostname(XMLN* node, tds_GetHostname_RES* res)
{
    XMLN* info = xml_node_soap_get(node, "HostnameInformation");
    if (info == nullptr)
        return 0;
    VX_CHILD_BOOL(info, "FromDHCP", res->FromDHCP);
    const char* t = onvif_child_text(info, "Name");
    // NameFlag is set only when Name has text, which lets the caller tell a missing host name from
    // a stored one.
    if (t != nullptr) {
        onvif_copy_text(res->Name, int(sizeof(res->Name)), t);
        res->NameFlag = 1;
    }
    return 1;
}

ONVIF_CHILD_PARSER(tds, SetHostnameFromDHCP, "RebootNeeded", ONVIF_INTO_BOOL(RebootNeeded))

int parse_tds_GetDNS(XMLN* node, tds_GetDNS_RES* res)
{
    XMLN* info = xml_node_soap_get(node, "DNSInformation");
    if (info == nullptr)
        return 0;
    VX_CHILD_BOOL(info, "FromDHCP", res->FromDHCP);
    int n = 0;
    VX_FOR_RUN(d, info, "SearchDomain")
    {
        if (d->data == nullptr)
            break;
        // Set by the first domain that has text; domains after the fourth are walked over but not
        // stored.
        res->SearchDomainFlag = 1;
        if (n < 4)
            onvif_copy_text(res->SearchDomain[n++], 64, d->data);
    }
    // As in parse_tds_GetNTP, FromDHCP picks the run and both kinds share one array, here
    // DNSManual.
    VX_FOR_RUN(entry, info, res->FromDHCP ? "DNSFromDHCP" : "DNSManual")
    {
        const char* type = onvif_child_text(entry, "Type");
        // The null third name leaves out DNS: a name server is taken by address only.
        if (type != nullptr && !type_is(type, "IPv4", "IPv6", nullptr))
            continue;
        const char* t = onvif_child_text(entry, "IPv4Address");
        if (t != nullptr && is_ipv4_address(t) && !servers_full(res->DNSManual))
            store_server(res->DNSManual, t);
        t = onvif_child_text(entry, "IPv6Address");
        if (t != nullptr && is_ipv6_address(t) && !servers_full(res->DNSManual))
            store_server(res->DNSManual, t);
    }
    return 1;
}

int parse_tds_GetDynamicDNS(XMLN* node, tds_GetDynamicDNS_RES* res)
{
    XMLN* info = xml_node_soap_get(node, "DynamicDNSInformation");
    if (info == nullptr)
        return 0;
    VX_CHILD_ENUM(info, "Type", res->Type, DynamicDNSType);
    const char* t = onvif_child_text(info, "Name");
    if (t != nullptr) {
        onvif_copy_text(res->Name, int(sizeof(res->Name)), t);
        res->NameFlag = 1;
    }
    VX_CHILD_INT_FLAG(info, "TTL", res->TTL, res->TTLFlag);
    return 1;
}

int parse_tds_GetNetworkProtocols(XMLN* node, tds_GetNetworkProtocols_RES* res)
{
    // All elements fold into the same record, each filling the fields of its own protocol, so HTTP
    // and RTSP entries do not disturb each other.
    VX_FOR_RUN(p, node, "NetworkProtocols")
        parse_NetworkProtocol(p, res);
    return 1;
}

int parse_tds_GetDiscoveryMode(XMLN* node, tds_GetDiscoveryMode_RES* res)
{
    // Without the element the result is still 1 and the mode keeps the caller's zero.
    VX_CHILD_ENUM(node, "DiscoveryMode", res->DiscoveryMode, DiscoveryMode);
    return 1;
}

// The reply types of this and the next three operations are aliases of model records, so the
// element parsers can fill res directly.
ONVIF_CHILD_PARSER(tds, GetNetworkDefaultGateway, "NetworkGateway", ONVIF_INTO_RECORD(parse_NetworkGateway))
ONVIF_CHILD_PARSER(tds, GetZeroConfiguration, "ZeroConfiguration", ONVIF_INTO_RECORD(parse_NetworkZeroConfiguration))
ONVIF_CHILD_PARSER(tds, GetDot11Capabilities, "Capabilities", ONVIF_INTO_RECORD(parse_Dot11Capabilities))
ONVIF_CHILD_PARSER(tds, GetDot11Status, "Status", ONVIF_INTO_RECORD(parse_Dot11Status))
ONVIF_RUN_PARSER(tds, ScanAvailableDot11Networks,
    "Networks", Networks, Dot11AvailableNetworks, parse_Dot11AvailableNetworks)
