// Element parsers of the device service's types. Each reads one element into a
// zeroed record: texts are cut to the field, a part that is absent or without
// text keeps its zero and its presence bit clear. All return 1 except
// parse_Datetime (0 when Time or Date is missing).
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_device_types.h"
#include "onvif/model/onvif_io_types.h"
#include "onvif/model/onvif_types.h"

int parse_Dot11PSKSet(XMLN* node, onvif_Dot11PSKSet* psk);
int parse_Dot11SecurityConfiguration(XMLN* node, onvif_Dot11SecurityConfiguration* sec);
int parse_Dot11Configuration(XMLN* node, onvif_Dot11Configuration* dot11);
int parse_NetworkInterfaceInfo(XMLN* node, onvif_NetworkInterfaceInfo* info);
int parse_IPv4Address(XMLN* node, onvif_PrefixedIPv4Address* address);
int parse_IPv4NetworkInterface(XMLN* node, onvif_IPv4NetworkInterface* ipv4);
int parse_IPv6Address(XMLN* node, onvif_PrefixedIPv6Address* address);
int parse_IPv6NetworkInterface(XMLN* node, onvif_IPv6NetworkInterface* ipv6);
int parse_NetworkInterfaceExtension(XMLN* node, onvif_NetworkInterfaceExtension* ext);
// Everything but the token attribute, which the operation parser stores.
int parse_NetworkInterface(XMLN* node, onvif_NetworkInterface* netif);
int parse_User(XMLN* node, onvif_User* user);
int parse_RemoteUser(XMLN* node, onvif_RemoteUser* user);
int parse_Datetime(XMLN* node, onvif_DateTime* dt);
int parse_Dot11AvailableNetworks(XMLN* node, onvif_Dot11AvailableNetworks* net);
int parse_Dot11Capabilities(XMLN* node, onvif_Dot11Capabilities* caps);
int parse_Dot11Status(XMLN* node, onvif_Dot11Status* status);
int parse_GeoLocation(XMLN* node, onvif_GeoLocation* geo);
int parse_GeoOrientation(XMLN* node, onvif_GeoOrientation* geo);
int parse_LocalLocation(XMLN* node, onvif_LocalLocation* loc);
int parse_LocalOrientation(XMLN* node, onvif_LocalOrientation* loc);
int parse_LocationEntity(XMLN* node, onvif_LocationEntity* loc);
int parse_PrefixedIPAddress(XMLN* node, onvif_PrefixedIPAddress* address);
int parse_IPAddressFilter(XMLN* node, onvif_IPAddressFilter* filter);
int parse_UserCredential(XMLN* node, onvif_UserCredential* user);
int parse_StorageConfigurationData(XMLN* node, onvif_StorageConfigurationData* data);
int parse_StorageConfiguration(XMLN* node, onvif_StorageConfiguration* cfg);
int parse_RelayOutputSettings(XMLN* node, onvif_RelayOutputSettings* settings);
// Data becomes a heap copy of the Data text (free), null and Size 0 when absent
// or when memory is short.
int parse_BinaryData(XMLN* node, onvif_BinaryData* data);
int parse_NetworkZeroConfiguration(XMLN* node, onvif_NetworkZeroConfiguration* zc);
int parse_Scope(XMLN* node, onvif_Scope* scope);
// Folds one NetworkProtocols element into the record (HTTP, HTTPS or RTSP; any
// other name leaves it untouched).
int parse_NetworkProtocol(XMLN* node, onvif_NetworkProtocol* protocols);
// 0 when an IPv4 entry is not an address (nothing more is read).
int parse_NetworkGateway(XMLN* node, onvif_NetworkGateway* gateway);
