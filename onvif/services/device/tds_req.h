// Request records of the device service operations (tds_<Op>_REQ). Builders only
// read them; operations that take one value take that value's type.
#pragma once

#include "onvif/model/onvif_device_types.h"
#include "onvif/model/onvif_io_types.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>

typedef onvif_CapabilityCategory tds_GetCapabilities_REQ;
typedef uint8_t tds_GetServices_REQ; // IncludeCapability
typedef onvif_User tds_CreateUsers_REQ;
typedef char tds_DeleteUsers_REQ; // the user name
typedef onvif_User tds_SetUser_REQ;

typedef struct {
    uint32_t RemoteUserFlag : 1;
    uint32_t Reserved : 31;
    onvif_RemoteUser RemoteUser;
} tds_SetRemoteUser_REQ;

typedef onvif_NetworkInterface tds_SetNetworkInterfaces_REQ;

typedef struct {
    uint8_t FromDHCP;
    char NTPManual[2][100]; // IPv4, IPv6 or DNS name; empty when unused
} tds_SetNTP_REQ;

typedef char tds_SetHostname_REQ;
typedef uint8_t tds_SetHostnameFromDHCP_REQ;

typedef struct {
    uint32_t SearchDomainFlag : 1;
    uint32_t Reserved : 31;
    uint8_t FromDHCP;
    char SearchDomain[4][64];
    char DNSManual[2][64]; // IPv4 or IPv6 server addresses; empty when unused
} tds_SetDNS_REQ;

typedef struct {
    uint32_t NameFlag : 1; // set by the reply parser, not read by the builder
    uint32_t TTLFlag : 1;
    uint32_t Reserved : 30;
    onvif_DynamicDNSType Type;
    char Name[100];
    int32_t TTL;
} tds_SetDynamicDNS_REQ;

typedef onvif_NetworkProtocol tds_SetNetworkProtocols_REQ;
typedef onvif_DiscoveryMode tds_SetDiscoveryMode_REQ;
typedef onvif_NetworkGateway tds_SetNetworkDefaultGateway_REQ;
typedef onvif_NetworkZeroConfiguration tds_SetZeroConfiguration_REQ;
typedef char tds_SendAuxiliaryCommand_REQ;
typedef onvif_RelayOutput tds_SetRelayOutputSettings_REQ;

typedef struct {
    char RelayOutputToken[100];
    onvif_RelayLogicalState LogicalState;
} tds_SetRelayOutputState_REQ;

// Also the reply record of GetSystemDateAndTime, so a caller can read, change and
// send back one record.
typedef struct {
    uint32_t UTCDateTimeFlag : 1; // set by the reply parser, not read by the builder
    uint32_t LocalDateTimeFlag : 1;
    uint32_t Reserved : 30;
    uint32_t TimeZoneFlag : 1;
    uint32_t Reserved2 : 31;
    uint8_t DaylightSavings;
    onvif_SetDateTimeType DateTimeType;
    char TZ[128];
    onvif_DateTime UTCDateTime;
    onvif_DateTime LocalDateTime; // not sent
} tds_SetSystemDateAndTime_REQ;

typedef onvif_FactoryDefaultType tds_SetSystemFactoryDefault_REQ;
typedef onvif_SystemLogType tds_GetSystemLog_REQ;

#define TDS_MAX_SCOPES 100

// Also the request of AddScopes and RemoveScopes.
typedef struct {
    int32_t ScopeCount; // 0 to TDS_MAX_SCOPES
    char Scopes[TDS_MAX_SCOPES][100];
} tds_SetScopes_REQ;
typedef tds_SetScopes_REQ tds_AddScopes_REQ;
typedef tds_SetScopes_REQ tds_RemoveScopes_REQ;

typedef char tds_GetDot11Status_REQ; // interface token
typedef char tds_ScanAvailableDot11Networks_REQ;

// The head of a location list; one Location element per node.
typedef _LocationEntityList tds_SetGeoLocation_REQ;
typedef _LocationEntityList tds_DeleteGeoLocation_REQ;
typedef char tds_SetHashingAlgorithm_REQ;
typedef onvif_IPAddressFilter tds_SetIPAddressFilter_REQ;
typedef onvif_IPAddressFilter tds_AddIPAddressFilter_REQ;
typedef onvif_IPAddressFilter tds_RemoveIPAddressFilter_REQ;
typedef onvif_BinaryData tds_SetAccessPolicy_REQ;
typedef onvif_StorageConfigurationData tds_CreateStorageConfiguration_REQ;
typedef char tds_GetStorageConfiguration_REQ; // configuration token
typedef onvif_StorageConfiguration tds_SetStorageConfiguration_REQ;
typedef char tds_DeleteStorageConfiguration_REQ;
