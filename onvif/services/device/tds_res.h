// Reply records of the device service operations (tds_<Op>_RES), filled by the
// reply parsers. Lists and heap texts they hold belong to the caller.
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_device_types.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_types.h"
#include "onvif/services/device/tds_req.h"

#include <cstdint>

// Gives the reply parsers their output shapes. Many are aliases of model or request types, so a
// caller can read a setting, change it and send the same record back; the rest are small structs
// of list heads, flags and fixed texts. The caller zeroes a record before parsing, since parsers
// leave absent parts untouched and a list head has to start out null.
typedef onvif_Capabilities tds_GetCapabilities_RES;
typedef onvif_Capabilities tds_GetServices_RES;
typedef onvif_DevicesCapabilities tds_GetServiceCapabilities_RES;
typedef onvif_DeviceInformation tds_GetDeviceInformation_RES;

typedef struct {
    _UserList* User;
} tds_GetUsers_RES;

typedef tds_SetRemoteUser_REQ tds_GetRemoteUser_RES;

typedef struct {
    _NetworkInterfaceList* NetworkInterfaces;
} tds_GetNetworkInterfaces_RES;

typedef struct {
    uint8_t RebootNeeded;
} tds_SetNetworkInterfaces_RES;

// Shared with the request, so servers learned by DHCP are also found in NTPManual; FromDHCP tells
// which kind they are.
typedef tds_SetNTP_REQ tds_GetNTP_RES;

typedef struct {
    uint32_t NameFlag : 1;
    uint32_t Reserved : 31;
    uint8_t FromDHCP;
    char Name[100];
} tds_GetHostname_RES;

// Both replies carry just RebootNeeded, so they share one record.
typedef tds_SetNetworkInterfaces_RES tds_SetHostnameFromDHCP_RES;
typedef tds_SetDNS_REQ tds_GetDNS_RES;
typedef tds_SetDynamicDNS_REQ tds_GetDynamicDNS_RES;
typedef onvif_NetworkProtocol tds_GetNetworkProtocols_RES;

typedef struct {
    onvif_DiscoveryMode DiscoveryMode;
} tds_GetDiscoveryMode_RES;

typedef onvif_NetworkGateway tds_GetNetworkDefaultGateway_RES;
typedef onvif_NetworkZeroConfiguration tds_GetZeroConfiguration_RES;

typedef struct {
    char GUID[128];
} tds_GetEndpointReference_RES;

typedef struct {
    uint32_t AuxiliaryCommandResponseFlag : 1;
    uint32_t Reserved : 31;
    char AuxiliaryCommandResponse[1024];
} tds_SendAuxiliaryCommand_RES;

typedef struct {
    _RelayOutputList* RelayOutputs;
} tds_GetRelayOutputs_RES;

typedef tds_SetSystemDateAndTime_REQ tds_GetSystemDateAndTime_RES;

typedef struct {
    char* String; // heap text of the log (free), null when none came
} tds_GetSystemLog_RES;

typedef struct {
    // The array's capacity is MAX_SCOPE_NUMS, a separate constant from the TDS_MAX_SCOPES of the
    // scope requests, so check the count when copying from one to the other.
    uint32_t sizeScopes;
    onvif_Scope Scopes[MAX_SCOPE_NUMS];
} tds_GetScopes_RES;

typedef struct {
    char UploadUri[256];
    int32_t UploadDelay;      // seconds
    int32_t ExpectedDownTime; // seconds
} tds_StartFirmwareUpgrade_RES;

typedef struct {
    // One bit for each of the four texts below, so an absent address can be told from an empty
    // one.
    uint32_t SystemLogUriFlag : 1;
    uint32_t AccessLogUriFlag : 1;
    uint32_t SupportInfoUriFlag : 1;
    uint32_t SystemBackupUriFlag : 1;
    uint32_t Reserved : 28;
    char SystemLogUri[256];
    char AccessLogUri[256];
    char SupportInfoUri[256];
    char SystemBackupUri[256];
} tds_GetSystemUris_RES;

typedef struct {
    char UploadUri[256];
    int32_t ExpectedDownTime; // seconds
} tds_StartSystemRestore_RES;

typedef struct {
    char WsdlUrl[256];
} tds_GetWsdlUrl_RES;

typedef onvif_Dot11Capabilities tds_GetDot11Capabilities_RES;
typedef onvif_Dot11Status tds_GetDot11Status_RES;

typedef struct {
    _Dot11AvailableNetworksList* Networks;
} tds_ScanAvailableDot11Networks_RES;

typedef struct {
    _LocationEntityList* Location;
} tds_GetGeoLocation_RES;

typedef onvif_IPAddressFilter tds_GetIPAddressFilter_RES;
// Data points to heap memory, so copying this record copies the pointer and not the text; only one
// copy may free it.
typedef onvif_BinaryData tds_GetAccessPolicy_RES;

typedef struct {
    _StorageConfigurationList* StorageConfigurations;
} tds_GetStorageConfigurations_RES;

typedef struct {
    char Token[100];
} tds_CreateStorageConfiguration_RES;

typedef onvif_StorageConfiguration tds_GetStorageConfiguration_RES;
