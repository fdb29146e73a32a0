// The device operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"

#include "onvif/services/device/tds_build.h"
#include "onvif/services/device/tds_build_net.h"
#include "onvif/services/device/tds_build_store.h"
#include "onvif/services/device/tds_parse.h"
#include "onvif/services/device/tds_parse_net.h"

// Ties device operation ids to the way the request body is made, the way the reply is read and a
// reset choice for the reply record. BODY and PARSE turn a bare operation name into the name of a
// builder or a parser, so BODY(SetNTP) becomes ONVIF_BODY(build_tds_SetNTP_xml). Operations
// without request children use ONVIF_BODY_EMPTY, and those that name no reply parser use
// ONVIF_CHECKED. No XML is written or read here; that happens in the functions the rows name,
// which the included build and parse headers declare.
#define BODY(Op) ONVIF_BODY(build_tds_##Op##_xml)
// The argument is pasted as typed, so PARSE(GetNTP) gives ONVIF_PARSER(parse_tds_GetNTP). Renaming
// a parser means changing the row's argument too, and a text search for the full function name
// does not find the row. A row such as GetSystemLog spells its operation four times: in the id, in
// BODY, in PARSE and in the reset type. When a row is copied, all of these have to change, because
// a name left over from another operation still refers to a function or type that exists.
#define PARSE(Op) ONVIF_PARSER(parse_tds_##Op)

// The columns are the operation id, the body source, the reply handling and the reset. Body and
// reply are chosen separately: SystemReboot has neither builder nor parser, GetUsers has only a
// parser, SetNTP only a builder, and GetSystemLog has both. The verb in the name does not settle
// it, since SetHostnameFromDHCP and SetNetworkInterfaces have replies to parse. ONVIF_RESET_ZERO
// takes the reply record type of its own row, tds_<Op>_RES, and stands only on rows with a parser.
// Rows that use ONVIF_CHECKED have no reply record to name and take ONVIF_RESET_NONE.
ONVIF_IMPL_TABLE(tds)
    ONVIF_IMPL(eTDS_GetCapabilities, BODY(GetCapabilities), PARSE(GetCapabilities), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetServices, BODY(GetServices), PARSE(GetServices), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetServiceCapabilities, ONVIF_BODY_EMPTY, PARSE(GetServiceCapabilities), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetDeviceInformation, ONVIF_BODY_EMPTY, PARSE(GetDeviceInformation), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetUsers, ONVIF_BODY_EMPTY, PARSE(GetUsers), ONVIF_RESET_ZERO(tds_GetUsers_RES))
    ONVIF_IMPL(eTDS_CreateUsers, BODY(CreateUsers), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_DeleteUsers, BODY(DeleteUsers), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetUser, BODY(SetUser), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetRemoteUser, ONVIF_BODY_EMPTY, PARSE(GetRemoteUser), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetRemoteUser, BODY(SetRemoteUser), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetNetworkInterfaces, ONVIF_BODY_EMPTY, PARSE(GetNetworkInterfaces),
        ONVIF_RESET_ZERO(tds_GetNetworkInterfaces_RES))
    ONVIF_IMPL(eTDS_SetNetworkInterfaces, BODY(SetNetworkInterfaces), PARSE(SetNetworkInterfaces),
        ONVIF_RESET_ZERO(tds_SetNetworkInterfaces_RES))
    ONVIF_IMPL(eTDS_GetNTP, ONVIF_BODY_EMPTY, PARSE(GetNTP), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetNTP, BODY(SetNTP), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetHostname, ONVIF_BODY_EMPTY, PARSE(GetHostname), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetHostname, BODY(SetHostname), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetHostnameFromDHCP, BODY(SetHostnameFromDHCP), PARSE(SetHostnameFromDHCP), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetDNS, ONVIF_BODY_EMPTY, PARSE(GetDNS), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetDNS, BODY(SetDNS), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetDynamicDNS, ONVIF_BODY_EMPTY, PARSE(GetDynamicDNS), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetDynamicDNS, BODY(SetDynamicDNS), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetNetworkProtocols, ONVIF_BODY_EMPTY, PARSE(GetNetworkProtocols), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetNetworkProtocols, BODY(SetNetworkProtocols), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetDiscoveryMode, ONVIF_BODY_EMPTY, PARSE(GetDiscoveryMode), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetDiscoveryMode, BODY(SetDiscoveryMode), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetNetworkDefaultGateway, ONVIF_BODY_EMPTY, PARSE(GetNetworkDefaultGateway), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetNetworkDefaultGateway, BODY(SetNetworkDefaultGateway), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetZeroConfiguration, ONVIF_BODY_EMPTY, PARSE(GetZeroConfiguration),
        ONVIF_RESET_ZERO(tds_GetZeroConfiguration_RES))
    ONVIF_IMPL(eTDS_SetZeroConfiguration, BODY(SetZeroConfiguration), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetEndpointReference, ONVIF_BODY_EMPTY, PARSE(GetEndpointReference),
        ONVIF_RESET_ZERO(tds_GetEndpointReference_RES))
    ONVIF_IMPL(eTDS_SendAuxiliaryCommand, BODY(SendAuxiliaryCommand), PARSE(SendAuxiliaryCommand),
        ONVIF_RESET_ZERO(tds_SendAuxiliaryCommand_RES))
    ONVIF_IMPL(eTDS_GetRelayOutputs, ONVIF_BODY_EMPTY, PARSE(GetRelayOutputs), ONVIF_RESET_ZERO(tds_GetRelayOutputs_RES))
    ONVIF_IMPL(eTDS_SetRelayOutputSettings, BODY(SetRelayOutputSettings), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetRelayOutputState, BODY(SetRelayOutputState), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetSystemDateAndTime, ONVIF_BODY_EMPTY, PARSE(GetSystemDateAndTime), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetSystemDateAndTime, BODY(SetSystemDateAndTime), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SystemReboot, ONVIF_BODY_EMPTY, ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetSystemFactoryDefault, BODY(SetSystemFactoryDefault), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetSystemLog, BODY(GetSystemLog), PARSE(GetSystemLog), ONVIF_RESET_ZERO(tds_GetSystemLog_RES))
    ONVIF_IMPL(eTDS_GetScopes, ONVIF_BODY_EMPTY, PARSE(GetScopes), ONVIF_RESET_ZERO(tds_GetScopes_RES))
    ONVIF_IMPL(eTDS_SetScopes, BODY(SetScopes), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_AddScopes, BODY(AddScopes), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_RemoveScopes, BODY(RemoveScopes), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_StartFirmwareUpgrade, ONVIF_BODY_EMPTY, PARSE(StartFirmwareUpgrade), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetSystemUris, ONVIF_BODY_EMPTY, PARSE(GetSystemUris), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_StartSystemRestore, ONVIF_BODY_EMPTY, PARSE(StartSystemRestore), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetWsdlUrl, ONVIF_BODY_EMPTY, PARSE(GetWsdlUrl), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetDot11Capabilities, ONVIF_BODY_EMPTY, PARSE(GetDot11Capabilities), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetDot11Status, BODY(GetDot11Status), PARSE(GetDot11Status), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_ScanAvailableDot11Networks, BODY(ScanAvailableDot11Networks), PARSE(ScanAvailableDot11Networks),
        ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetGeoLocation, ONVIF_BODY_EMPTY, PARSE(GetGeoLocation), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetGeoLocation, BODY(SetGeoLocation), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_DeleteGeoLocation, BODY(DeleteGeoLocation), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetHashingAlgorithm, BODY(SetHashingAlgorithm), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetIPAddressFilter, ONVIF_BODY_EMPTY, PARSE(GetIPAddressFilter), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetIPAddressFilter, BODY(SetIPAddressFilter), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_AddIPAddressFilter, BODY(AddIPAddressFilter), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_RemoveIPAddressFilter, BODY(RemoveIPAddressFilter), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetAccessPolicy, ONVIF_BODY_EMPTY, PARSE(GetAccessPolicy), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetAccessPolicy, BODY(SetAccessPolicy), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetStorageConfigurations, ONVIF_BODY_EMPTY, PARSE(GetStorageConfigurations), ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_CreateStorageConfiguration, BODY(CreateStorageConfiguration), PARSE(CreateStorageConfiguration),
        ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_GetStorageConfiguration, BODY(GetStorageConfiguration), PARSE(GetStorageConfiguration),
        ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_SetStorageConfiguration, BODY(SetStorageConfiguration), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTDS_DeleteStorageConfiguration, BODY(DeleteStorageConfiguration), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
