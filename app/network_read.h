// What the network settings dialog reads from a camera, one tab at a time, on a
// worker: the replies as plain records (no list left to free) and, per tab, why
// its read failed.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/device/tds_res.h"

#include <QString>

#include <vector>

// Tabs of the dialog, in their order.
enum NetworkTab {
    NetTabIP = 0,
    NetTabHostname,
    NetTabDNS,
    NetTabNTP,
    NetTabDynamicDNS,
    NetTabProtocols,
    NetTabZeroConfiguration,
    NetTabDiscoveryMode,
    NetTabCount
};

inline unsigned networkTabBit(int tab)
{
    return 1u << unsigned(tab);
}

struct NetworkRead {
    unsigned tabs = 0;   // the tabs this read covered
    unsigned failed = 0; // the covered tabs whose read failed
    QString reason[NetTabCount];

    std::vector<onvif_NetworkInterface> interfaces;
    onvif_NetworkGateway gateway {};
    tds_GetHostname_RES hostname {};
    tds_GetDNS_RES dns {};
    tds_GetNTP_RES ntp {};
    tds_GetDynamicDNS_RES dynamicDns {};
    onvif_NetworkProtocol protocols {};
    onvif_NetworkZeroConfiguration zeroConfiguration {};
    int discoveryMode = 0;
};

// Reads the tabs of the mask in tab order with blocking calls on device (a working
// copy). Tab 0 covers the interfaces and the default gateway.
void readNetworkTabs(ONVIF_DEVICE& device, unsigned tabs, NetworkRead& out);

// Whether the last call on device got no reply (no connection, closed or timed
// out): the camera may have taken a change and left its address.
bool networkCallUnanswered(const ONVIF_DEVICE& device);
