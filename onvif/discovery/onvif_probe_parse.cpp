// WS-Discovery: ProbeMatch and Hello elements into DEVICE_BINFO records.
#include "onvif/discovery/onvif_probe_parse.h"

#include "base/net_addr.h"
#include "onvif/model/onvif_parse_common.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Longest XAddrs entry considered for an IPv6 address.
constexpr size_t kMaxXAddrEntry = 287;

// The text belongs to the node and is not copied, so it lasts only as long as the tree. Null means
// that the element is missing or has no text.
const char* child_text(XMLN* node, const char* name)
{
    XMLN* child = xml_node_soap_get(node, name);
    return child != nullptr ? child->data : nullptr;
}

// Decimal text clamped to the int32 range; 0 when it holds no number.
int32_t parse_int32(const char* text)
{
    if (text == nullptr)
        return 0;
    errno = 0;
    // strtoll itself stops at the long long limits, so longer numbers also end in the clamps
    // below: "3000000000" gives 2147483647, "abc" gives 0.
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// Sets link_local only when it returns true.
bool usable_ipv6_host(const char* host, bool* link_local)
{
    struct in6_addr addr;
    const char* zone = nullptr;
    if (!split_ipv6_literal(host, &addr, &zone))
        return false;
    if (IN6_IS_ADDR_UNSPECIFIED(&addr) || IN6_IS_ADDR_LOOPBACK(&addr) || IN6_IS_ADDR_MULTICAST(&addr)
        || IN6_IS_ADDR_V4MAPPED(&addr))
        return false;
    *link_local = IN6_IS_ADDR_LINKLOCAL(&addr);
    return true;
}

} // namespace

int onvif_parse_scopes(const char* text, DEVICE_BINFO* info)
{
    if (info == nullptr)
        return 0;
    // Reset before text is checked, so a null text leaves an empty list and not the old count.
    info->ScopeCount = 0;
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (*p != '\0' && info->ScopeCount < MAX_SCOPE_NUMS) {
        while (*p == ' ')
            p++;
        // Trailing spaces end the loop here and add no empty scope: "a  b " gives two scopes.
        if (*p == '\0')
            break;
        const char* end = strchr(p, ' ');
        size_t len = end != nullptr ? size_t(end - p) : strlen(p);
        onvif_Scope* scope = &info->Scopes[info->ScopeCount++];
        size_t keep = len < sizeof(scope->ScopeItem) - 1 ? len : sizeof(scope->ScopeItem) - 1;
        memcpy(scope->ScopeItem, p, keep);
        scope->ScopeItem[keep] = '\0';
        // Moves on by the full length, not by keep, so the rest of a cut scope is not taken for a
        // further one.
        p += len;
    }
    return info->ScopeCount;
}

int select_ipv6_probe_xaddr(const char* xaddrs, uint32_t ifindex, onvif_XAddr* out)
{
    if (xaddrs == nullptr || out == nullptr)
        return 0;
    static const char kSeparators[] = " \t\r\n";
    const char* p = xaddrs;
    while (*p != '\0') {
        p += strspn(p, kSeparators);
        if (*p == '\0')
            break;
        size_t len = strcspn(p, kSeparators);
        const char* entry = p;
        // Stepped over before the checks, so that each continue below goes on with the next entry.
        p += len;
        // Keeps the copy within one, which has room for 287 characters and the NUL.
        if (len > kMaxXAddrEntry)
            continue;
        if (strncasecmp(entry, "http://", 7) != 0 && strncasecmp(entry, "https://", 8) != 0)
            continue;
        char one[kMaxXAddrEntry + 1];
        memcpy(one, entry, len);
        one[len] = '\0';

        // Entries are parsed into a local record so that out stays untouched until one is
        // accepted.
        onvif_XAddr candidate = {};
        if (!parse_XAddr(one, &candidate))
            continue;
        // A zone sent by the device names an interface on its own machine. It is cut off, and a
        // link-local host gets the receiving interface: fe80::1%4 heard on interface 3 becomes
        // fe80::1%3.
        char* zone = strchr(candidate.host, '%');
        if (zone != nullptr)
            *zone = '\0';
        bool link_local = false;
        if (!usable_ipv6_host(candidate.host, &link_local))
            continue;
        if (link_local) {
            size_t used = strlen(candidate.host);
            int n = snprintf(candidate.host + used, sizeof(candidate.host) - used, "%%%u", ifindex);
            // snprintf returns the length it wanted, so this catches a zone that did not fit; a
            // cut index would point to another interface.
            if (n < 0 || size_t(n) >= sizeof(candidate.host) - used)
                return 0;
        }
        *out = candidate;
        return 1;
    }
    return 0;
}

// Fields are filled as they are found, so info may be partly written when 0 is returned. The
// caller must clear it first, as missing elements leave their fields alone.
int onvif_parse_device_binfo(XMLN* node, DEVICE_BINFO* info, uint32_t ifindex)
{
    if (node == nullptr || info == nullptr)
        return 0;
    XMLN* epr = xml_node_soap_get(node, "EndpointReference");
    const char* address = child_text(epr, "Address");
    if (address != nullptr)
        snprintf(info->EndpointReference, sizeof(info->EndpointReference), "%s", address);

    info->deviceType = parse_DeviceType(child_text(node, "Types"));
    info->MetadataVersion = parse_int32(child_text(node, "MetadataVersion"));

    const char* scopes = child_text(node, "Scopes");
    if (scopes != nullptr)
        onvif_parse_scopes(scopes, info);

    const char* xaddrs = child_text(node, "XAddrs");
    if (xaddrs == nullptr)
        return 0;
    // The result of parse_XAddr is not used here; the test of host and port below decides, which
    // relies on XAddr having been cleared beforehand.
    if (ifindex == 0)
        parse_XAddr(xaddrs, &info->XAddr);
    else if (!select_ipv6_probe_xaddr(xaddrs, ifindex, &info->XAddr))
        return 0;
    return info->XAddr.host[0] != '\0' && info->XAddr.port != 0 ? 1 : 0;
}
