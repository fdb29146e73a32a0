// Reply parsers of the device service's network and Wi-Fi operations; the
// conventions of onvif/tds_parse.h.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/device/tds_res.h"

// Declares the parsers that turn network and Wi-Fi replies into the records of tds_res.h. Each
// takes the response element and a record prepared by the caller, and they do not depend on one
// another or on any call order. Some bodies are written out, others come from macros in the source
// file.
int parse_tds_GetNetworkInterfaces(XMLN* node, tds_GetNetworkInterfaces_RES* res);
int parse_tds_SetNetworkInterfaces(XMLN* node, tds_SetNetworkInterfaces_RES* res);
// 0 without NTPInformation.
int parse_tds_GetNTP(XMLN* node, tds_GetNTP_RES* res);
// 0 without HostnameInformation.
int parse_tds_GetHostname(XMLN* node, tds_GetHostname_RES* res);
int parse_tds_SetHostnameFromDHCP(XMLN* node, tds_SetHostnameFromDHCP_RES* res);
// 0 without DNSInformation.
int parse_tds_GetDNS(XMLN* node, tds_GetDNS_RES* res);
// 0 without DynamicDNSInformation.
int parse_tds_GetDynamicDNS(XMLN* node, tds_GetDynamicDNS_RES* res);
int parse_tds_GetNetworkProtocols(XMLN* node, tds_GetNetworkProtocols_RES* res);
int parse_tds_GetDiscoveryMode(XMLN* node, tds_GetDiscoveryMode_RES* res);
// A malformed IPv4 entry stops the element parser before the IPv6 gateways are read.
int parse_tds_GetNetworkDefaultGateway(XMLN* node, tds_GetNetworkDefaultGateway_RES* res);
int parse_tds_GetZeroConfiguration(XMLN* node, tds_GetZeroConfiguration_RES* res);
int parse_tds_GetDot11Capabilities(XMLN* node, tds_GetDot11Capabilities_RES* res);
int parse_tds_GetDot11Status(XMLN* node, tds_GetDot11Status_RES* res);
int parse_tds_ScanAvailableDot11Networks(XMLN* node, tds_ScanAvailableDot11Networks_RES* res);
