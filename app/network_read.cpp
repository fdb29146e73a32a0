// The network settings dialog's reads, run on a worker.
#include "app/network_read.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_list.h"

namespace {

// Fills a NetworkRead with the device's answers for the requested tabs, trying each tab even when
// an earlier one failed. failedTab records a failure twice: as a bit in failed and as a text in
// reason, indexed by the tab number itself. It must run straight after the failing call, because
// the text comes from the device's current error state. networkCallUnanswered reads that state
// too, so it speaks only of the latest error.
void failedTab(ONVIF_DEVICE& device, int tab, NetworkRead& out)
{
    out.failed |= networkTabBit(tab);
    out.reason[tab] = QString::fromUtf8(onvif_GetErrString(&device));
}

} // namespace

void readNetworkTabs(ONVIF_DEVICE& device, unsigned tabs, NetworkRead& out)
{
    // Marks the tabs as asked for, whether or not their reads succeed, and keeps the bits of
    // earlier reads.
    out.tabs |= tabs;
    if (tabs & networkTabBit(NetTabIP)) {
        tds_GetNetworkInterfaces_RES reply {};
        if (onvif_tds_GetNetworkInterfaces(&device, nullptr, &reply)) {
            // Cleared only once an answer is there, so a failed call leaves the previous list
            // standing.
            out.interfaces.clear();
            for (_NetworkInterfaceList* node = reply.NetworkInterfaces; node != nullptr; node = node->next)
                out.interfaces.push_back(node->NetworkInterface);
        } else {
            failedTab(device, NetTabIP, out);
        }
        onvif_free_NetworkInterfaces(&reply.NetworkInterfaces);
        // The gateway is asked for only while the tab has no failure recorded, so the first reason
        // is not overwritten.
        if (!(out.failed & networkTabBit(NetTabIP)) &&
            !onvif_tds_GetNetworkDefaultGateway(&device, nullptr, &out.gateway))
            failedTab(device, NetTabIP, out);
    }
    // The bit is tested first, so tabs that were not requested cause no network call.
    if ((tabs & networkTabBit(NetTabHostname)) && !onvif_tds_GetHostname(&device, nullptr, &out.hostname))
        failedTab(device, NetTabHostname, out);
    if ((tabs & networkTabBit(NetTabDNS)) && !onvif_tds_GetDNS(&device, nullptr, &out.dns))
        failedTab(device, NetTabDNS, out);
    if ((tabs & networkTabBit(NetTabNTP)) && !onvif_tds_GetNTP(&device, nullptr, &out.ntp))
        failedTab(device, NetTabNTP, out);
    if ((tabs & networkTabBit(NetTabDynamicDNS)) && !onvif_tds_GetDynamicDNS(&device, nullptr, &out.dynamicDns))
        failedTab(device, NetTabDynamicDNS, out);
    if ((tabs & networkTabBit(NetTabProtocols)) && !onvif_tds_GetNetworkProtocols(&device, nullptr, &out.protocols))
        failedTab(device, NetTabProtocols, out);
    if ((tabs & networkTabBit(NetTabZeroConfiguration)) &&
        !onvif_tds_GetZeroConfiguration(&device, nullptr, &out.zeroConfiguration))
        failedTab(device, NetTabZeroConfiguration, out);
    if (tabs & networkTabBit(NetTabDiscoveryMode)) {
        // Read into a local reply so that discoveryMode changes only on success.
        tds_GetDiscoveryMode_RES reply {};
        if (onvif_tds_GetDiscoveryMode(&device, nullptr, &reply))
            out.discoveryMode = int(reply.DiscoveryMode);
        else
            failedTab(device, NetTabDiscoveryMode, out);
    }
}

bool networkCallUnanswered(const ONVIF_DEVICE& device)
{
    switch (device.errCode) {
    case ONVIF_ERR_CONNECT:
    case ONVIF_ERR_RX_TIMEOUT:
    case ONVIF_ERR_RX_CLOSED:
    case ONVIF_ERR_RX_DEADLINE:
        return true;
    // Any other code, including no error, does not count as unanswered.
    default:
        return false;
    }
}
