// Fuzz target: received WS-Discovery datagrams (ProbeMatches, Hello, Bye) on
// IPv4 and IPv6 sockets, the scope splitting and the IPv6 address choice.
#include "onvif/discovery/onvif_probe_cb.h"
#include "onvif/discovery/onvif_probe_parse.h"
#include "tests/fuzz/xml_pool_trim.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Checks device records from two sources: those the probe code hands to the registered callback
// while it reads a datagram, and one filled directly by the scope and address helpers. Both end in
// the same test of scope count and string termination, which aborts on a violation.
void check_record(const DEVICE_BINFO* info)
{
    if (info->ScopeCount < 0 || info->ScopeCount > MAX_SCOPE_NUMS
        || strnlen(info->EndpointReference, sizeof(info->EndpointReference)) >= sizeof(info->EndpointReference)
        || strnlen(info->XAddr.host, sizeof(info->XAddr.host)) >= sizeof(info->XAddr.host)
        || strnlen(info->XAddr.path, sizeof(info->XAddr.path)) >= sizeof(info->XAddr.path))
        abort();
    // Runs only after ScopeCount has passed the range check, which keeps the index within
    // MAX_SCOPE_NUMS.
    for (int i = 0; i < info->ScopeCount; i++) {
        if (strnlen(info->Scopes[i].ScopeItem, sizeof(info->Scopes[i].ScopeItem))
            >= sizeof(info->Scopes[i].ScopeItem))
            abort();
    }
}

void on_device(DEVICE_BINFO* info, int event, void* user)
{
    check_record(info);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::TrimXmlPoolOnReturn trim;
    // The callback stays registered for the whole process, so it is set on the first input only.
    static bool registered = false;
    if (!registered) {
        set_probe_cb(on_device, nullptr);
        registered = true;
    }
    if (size > 9000)
        return 0;
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    // Copied before the first call, which takes a writable buffer: the second call must start from
    // the received bytes, not from what the first left behind.
    std::vector<char> copy = text;
    onvif_probe_datagram(text.data(), int(size), 0);
    onvif_probe_datagram(copy.data(), int(size), 3);

    std::vector<char> plain(data, data + size);
    plain.push_back('\0');
    DEVICE_BINFO info = {};
    onvif_parse_scopes(plain.data(), &info);
    onvif_XAddr xaddr = {};
    // Reads the same buffer after onvif_parse_scopes, so it sees any change made there.
    select_ipv6_probe_xaddr(plain.data(), 4294967295u, &xaddr);
    info.XAddr = xaddr;
    check_record(&info);
    return 0;
}
