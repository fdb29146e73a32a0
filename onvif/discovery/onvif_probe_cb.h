// WS-Discovery callbacks: the discovery callback, the monitor of one device, and
// the handling of one received message (ProbeMatches, Hello, Bye).
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>

// Kind of announcement handed to the callbacks.
enum onvif_ProbeEvent {
    ONVIF_PROBE_MATCH = 0,
    ONVIF_PROBE_HELLO = 1,
    ONVIF_PROBE_BYE = 2,
};

// Distinct devices (endpoint references) handed to the discovery callback while it
// stays registered; a flood of announcements with new references beyond this is
// dropped with one WARN line. Bye frees a place.
constexpr int ONVIF_PROBE_DEVICES_MAX = 1000;

// Called on the discovery thread with the registration mutex held: the record
// lives only for the call, and the callback must not register or unregister.
typedef void (*onvif_probe_cb_fn)(DEVICE_BINFO* info, int event, void* user);
typedef void (*onvif_monitor_cb_fn)(DEVICE_BINFO* info, int event, void* user);

// Registers the discovery callback (null unregisters) and forgets the devices
// counted against ONVIF_PROBE_DEVICES_MAX. Waits for a running call.
void set_probe_cb(onvif_probe_cb_fn cb, void* user);
// Watches the device whose endpoint reference is epr (kept when null) for one
// event kind; a null cb unregisters. Waits for a running call.
void set_monitor_cb(const char* epr, int type, onvif_monitor_cb_fn cb, void* user);

// Hands a record to the discovery callback, respectively to the monitor when
// the endpoint reference and the event kind match.
void onvif_probe_callback(DEVICE_BINFO* info, int event);
void onvif_monitor_cb(DEVICE_BINFO* info, int event);

// Handles the Body of one parsed message; info is scratch space. ifindex as for
// onvif_parse_device_binfo.
void onvif_probe_res(XMLN* root, DEVICE_BINFO* info, uint32_t ifindex);

// Parses one received datagram (len bytes in data, which must hold len + 1
// bytes; it is changed in place) and handles it. Empty, oversized (8192 bytes
// and more) and unparsable datagrams are dropped. 1 when it was handled.
int onvif_probe_datagram(char* data, int len, uint32_t ifindex);
