// Request body builders of the device service: network configuration and Wi-Fi.
//
// Each build_tds_<Op>_xml writes the operation element with its children at buf
// (size bytes, NUL included) and returns its length, or -1 when the body does
// not fit, a required request is missing or the request cannot be sent as it
// stands (the reason is logged). The device argument is not read. Operations
// whose body has no children have no builder: their body is "<tds:<Op> />".
// Texts go through the XML text escaper.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/device/tds_build.h"
#include "onvif/services/device/tds_req.h"

// Element writers: the children named, into buf; the length or -1.
int build_IPv4NetworkInterface_xml(char* buf, int size, const onvif_IPv4NetworkInterface* ipv4);
int build_IPv6NetworkInterface_xml(char* buf, int size, const onvif_IPv6NetworkInterface* ipv6);
int build_NetworkInterfaceExtension_xml(char* buf, int size, const onvif_NetworkInterfaceExtension* ext);
int build_Dot11Configuration_xml(char* buf, int size, const onvif_Dot11Configuration* dot11);
int build_Dot11PSKSet_xml(char* buf, int size, const onvif_Dot11PSKSet* psk);

// Network and Wi-Fi (null SetHostnameFromDHCP sends "false", null
// SetDiscoveryMode "Discoverable").
// SetDNS: A DNS server entry that is neither an IPv4 nor an IPv6 address is refused (-1).
