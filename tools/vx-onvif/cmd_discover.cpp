// vx-onvif discover: probes the local networks for a while and lists the
// devices that answered.
#include "tools/vx-onvif/commands.h"

#include "base/net_addr.h"
#include "onvif/discovery/onvif_probe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Used when --seconds is absent. Whatever the total, it is spent as two equal waits with a probe
// between them.
constexpr int kDefaultSeconds = 3;
constexpr int kMaxSeconds = 3600;
// Addresses kept per device: a device announcing new ones without end keeps its first.
constexpr size_t kMaxAddresses = 16;

// What one device has told so far. Addresses add up over its answers, while the type and scopes
// are those of the latest answer.
struct Found {
    std::vector<std::string> addresses;
    int deviceType = 0;
    std::vector<std::string> scopes;
};

// Filled by the discovery callback, read after discovery has stopped.
struct Collected {
    // Held by the callback for its whole run. The final listing reads the map without it, which
    // relies on discovery having been stopped first.
    std::mutex mutex;
    std::map<std::string, Found> devices; // by endpoint reference
};

const char* type_name(int type)
{
    switch (type) {
    case ODT_NVT:
        return "NetworkVideoTransmitter";
    case ODT_NVD:
        return "NetworkVideoDisplay";
    case ODT_NVS:
        return "NetworkVideoStorage";
    case ODT_NVA:
        return "NetworkVideoAnalytics";
    default:
        return "unknown";
    }
}

std::string xaddr_text(const onvif_XAddr& xaddr)
{
    char host[160];
    format_uri_host(xaddr.host, host, sizeof(host), 1);
    char text[512];
    snprintf(text, sizeof(text), "%s://%s:%d%s", (xaddr.https & 1) ? "https" : "http", host, xaddr.port,
        xaddr.path);
    return text;
}

void on_device(DEVICE_BINFO* info, int event, void* user)
{
    auto* collected = static_cast<Collected*>(user);
    std::lock_guard<std::mutex> guard(collected->mutex);
    // A goodbye drops the whole entry, so a device that leaves during the run is not listed. If it
    // announces itself again it starts with an empty address list.
    if (event == ONVIF_PROBE_BYE) {
        collected->devices.erase(info->EndpointReference);
        return;
    }
    // The kit hands on at most ONVIF_PROBE_DEVICES_MAX devices; the list holds no more either.
    if (collected->devices.size() >= static_cast<size_t>(ONVIF_PROBE_DEVICES_MAX) &&
        collected->devices.count(info->EndpointReference) == 0)
        return;
    // Creates the entry on the first answer. The limit above lets known devices through, so their
    // data is still refreshed when the list is full.
    Found& found = collected->devices[info->EndpointReference];
    found.deviceType = info->deviceType;
    std::string address = xaddr_text(info->XAddr);
    bool known = false;
    for (const auto& a : found.addresses)
        known = known || a == address;
    if (!known && found.addresses.size() < kMaxAddresses)
        found.addresses.push_back(address);
    // Replaced, not appended: the second probe brings the same device back, and its scopes would
    // otherwise be listed twice.
    found.scopes.clear();
    for (int i = 0; i < info->ScopeCount && i < MAX_SCOPE_NUMS; i++)
        found.scopes.push_back(info->Scopes[i].ScopeItem);
}

bool parse_seconds(const char* text, int* seconds)
{
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // "abc" fails because no digit was read, "5s" because of the text left over, and 3601 because
    // of the range. The range is checked on the long, before the conversion to int could change
    // the value.
    if (end == text || *end != '\0' || value < 1 || value > kMaxSeconds)
        return false;
    *seconds = int(value);
    return true;
}

std::string joined(const std::vector<std::string>& items, const char* separator)
{
    std::string out;
    for (const auto& item : items) {
        if (!out.empty())
            out += separator;
        out += item;
    }
    return out;
}

} // namespace

int cmd_discover(int argc, char** argv)
{
    int seconds = kDefaultSeconds;
    const char* interface_ip = nullptr;
    for (int i = 0; i < argc; i++) {
        // An option given last, without its value, fails the i + 1 test and ends in the usage
        // text.
        if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            if (!parse_seconds(argv[++i], &seconds)) {
                fprintf(stderr, "vx-onvif discover: --seconds takes 1 to %d\n", kMaxSeconds);
                return 2;
            }
        } else if (strcmp(argv[i], "--interface") == 0 && i + 1 < argc) {
            interface_ip = argv[++i];
            if (!is_ipv4_address(interface_ip)) {
                fprintf(stderr, "vx-onvif discover: --interface takes an IPv4 interface address\n");
                return 2;
            }
        } else {
            fprintf(stderr, "usage: vx-onvif discover [--seconds N] [--interface ADDR]\n");
            return 2;
        }
    }

    Collected collected;
    set_probe_cb(on_device, &collected);
    // The callback is set before the start so that the first answers find it. On failure it is
    // cleared again, because it points at a local of this function.
    if (start_probe(interface_ip, seconds) != 0) {
        set_probe_cb(nullptr, nullptr);
        fprintf(stderr, "vx-onvif discover: discovery did not start\n");
        return 1;
    }
    // A second cycle half-way covers a datagram lost in the first.
    auto half = std::chrono::milliseconds(seconds * 500);
    // Half of the total in milliseconds: 3 s gives 3 * 500 = 1500 ms before the second probe and
    // 1500 ms after it. The largest value, 3600 s, gives 1800000, well within an int.
    std::this_thread::sleep_for(half);
    send_probe_req();
    std::this_thread::sleep_for(half);
    // Stop first, then clear the callback, then read: collected is a local, and the loop below
    // takes no lock.
    stop_probe();
    set_probe_cb(nullptr, nullptr);

    // The map is ordered by endpoint reference, so the lines come out sorted whatever the order of
    // the answers.
    for (const auto& [epr, found] : collected.devices) {
        printf("%s\t%s\t%s\t%s\n", epr.c_str(), joined(found.addresses, " ").c_str(),
            type_name(found.deviceType), joined(found.scopes, " ").c_str());
    }
    fflush(stdout);
    // Finding nothing is not an error: the note goes to stderr, stdout stays empty and the status
    // is 0.
    if (collected.devices.empty())
        fprintf(stderr, "vx-onvif discover: no device answered within %d s\n", seconds);
    return 0;
}
