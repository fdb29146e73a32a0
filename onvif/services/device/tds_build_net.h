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
#include "onvif/services/device/tds_req.h"

// Element writers: the children named, into buf; the length or -1.
int build_IPv4NetworkInterface_xml(char* buf, int size, const onvif_IPv4NetworkInterface* ipv4);
int build_IPv6NetworkInterface_xml(char* buf, int size, const onvif_IPv6NetworkInterface* ipv6);
int build_NetworkInterfaceExtension_xml(char* buf, int size, const onvif_NetworkInterfaceExtension* ext);
int build_Dot11Configuration_xml(char* buf, int size, const onvif_Dot11Configuration* dot11);
int build_Dot11PSKSet_xml(char* buf, int size, const onvif_Dot11PSKSet* psk);

// Network and Wi-Fi (null SetHostnameFromDHCP sends "false", null
// SetDiscoveryMode "Discoverable").
int build_tds_SetNetworkInterfaces_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetNetworkInterfaces_REQ* req);
int build_tds_SetNTP_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetNTP_REQ* req);
int build_tds_SetHostname_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetHostname_REQ* req);
int build_tds_SetHostnameFromDHCP_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetHostnameFromDHCP_REQ* req);
// A DNS server entry that is neither an IPv4 nor an IPv6 address is refused (-1).
int build_tds_SetDNS_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetDNS_REQ* req);
int build_tds_SetDynamicDNS_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetDynamicDNS_REQ* req);
int build_tds_SetNetworkProtocols_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetNetworkProtocols_REQ* req);
int build_tds_SetDiscoveryMode_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetDiscoveryMode_REQ* req);
int build_tds_SetNetworkDefaultGateway_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetNetworkDefaultGateway_REQ* req);
int build_tds_SetZeroConfiguration_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetZeroConfiguration_REQ* req);
int build_tds_GetDot11Status_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_GetDot11Status_REQ* req);
int build_tds_ScanAvailableDot11Networks_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_ScanAvailableDot11Networks_REQ* req);
