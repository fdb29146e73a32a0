// Reply parsers of the device service: capabilities, services, information,
// users, time, logs, scopes, system, relays, geo location, address filter,
// access policy and storage.
#include "onvif/services/device/tds_parse.h"

#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"
#include "onvif/services/device/tds_parse_elem.h"

#include <cstdlib>
#include <cstring>

namespace {

// Leaves seconds as it was when the child is missing, so a caller that needs a default has to set
// it beforehand.
void read_duration(XMLN* node, const char* name, int32_t* seconds)
{
    const char* t = onvif_child_text(node, name);
    if (t != nullptr)
        parse_XSDDuration(t, seconds);
}

// "Imaging", "PTZ" and "Replay" of GetCapabilities: the address alone.
template <class Caps> void xaddr_only(XMLN* node, Caps* caps)
{
    const char* xaddr = onvif_child_text(node, "XAddr");
    // An empty address counts as no service, the same as a missing one. In that case support is
    // cleared but the old XAddr stays, so check support before using the address.
    if (xaddr != nullptr && xaddr[0] != '\0') {
        parse_XAddr(xaddr, &caps->XAddr);
        caps->support = 1;
    } else {
        caps->support = 0;
    }
}

// One GetServices entry by its namespace; entries of unknown services are ignored.
void read_service(XMLN* service, onvif_Capabilities* caps)
{
    // The namespace is the only key for choosing a parser; an entry without one is dropped.
    const char* ns = onvif_child_text(service, "Namespace");
    if (ns == nullptr)
        return;
    // A case-sensitive substring test, so the rest of the namespace, such as a version part, does
    // not have to match.
    auto has = [ns](const char* s) { return strstr(ns, s) != nullptr; };
    // The order matters: a namespace with "deviceIO" in it also contains "device", so testing
    // "device" first would send the DeviceIO entry to the device parser. The two media services
    // share the word media and are told apart by their version part: ver10 fills Media, ver20
    // fills Media2. The device entry gets the whole capabilities record and sets no support flag
    // here.
    if (has("deviceIO"))
        caps->DeviceIO.support = parse_DeviceIOService(service, &caps->DeviceIO);
    else if (has("device"))
        parse_DeviceService(service, caps);
    else if (has("ver10/media"))
        caps->Media.support = parse_MediaService(service, &caps->Media);
    else if (has("ver20/media"))
        caps->Media2.support = parse_Media2Service(service, &caps->Media2);
    else if (has("events"))
        caps->Events.support = parse_EventsService(service, &caps->Events);
    else if (has("ptz"))
        caps->PTZ.support = parse_PTZService(service, &caps->PTZ);
    else if (has("imaging"))
        caps->Imaging.support = parse_ImagingService(service, &caps->Imaging);
    else if (has("analytics"))
        caps->Analytics.support = parse_AnalyticsService(service, &caps->Analytics);
    else if (has("recording"))
        caps->Recording.support = parse_RecordingService(service, &caps->Recording);
    else if (has("search"))
        caps->Search.support = parse_SearchService(service, &caps->Search);
    else if (has("replay"))
        caps->Replay.support = parse_ReplayService(service, &caps->Replay);
    else if (has("accesscontrol"))
        caps->AccessControl.support = parse_AccessControlService(service, &caps->AccessControl);
    else if (has("doorcontrol"))
        caps->DoorControl.support = parse_DoorControlService(service, &caps->DoorControl);
    else if (has("thermal"))
        caps->Thermal.support = parse_ThermalService(service, &caps->Thermal);
    else if (has("credential"))
        caps->Credential.support = parse_CredentialService(service, &caps->Credential);
    else if (has("accessrules"))
        caps->AccessRules.support = parse_AccessRulesService(service, &caps->AccessRules);
    else if (has("schedule"))
        caps->Schedule.support = parse_ScheduleService(service, &caps->Schedule);
    else if (has("receiver"))
        caps->Receiver.support = parse_ReceiverService(service, &caps->Receiver);
    else if (has("provisioning"))
        caps->Provisioning.support = parse_ProvisioningService(service, &caps->Provisioning);
}

} // namespace

// Returns 0 only when the Capabilities element is missing. Sections the device leaves out are not
// an error, and their part of res keeps the value it had, so the caller should pass a cleared
// record.
int parse_tds_GetCapabilities(XMLN* node, tds_GetCapabilities_RES* res)
{
    XMLN* caps = xml_node_soap_get(node, "Capabilities");
    if (caps == nullptr)
        return 0;
    XMLN* child;
    // For most sections the section parser's return value becomes the support flag, so an element
    // that is present but not accepted by its parser ends up as unsupported. The Device section
    // has no such flag.
    if ((child = xml_node_soap_get(caps, "Analytics")) != nullptr)
        res->Analytics.support = parse_AnalyticsCapabilities(child, &res->Analytics);
    if ((child = xml_node_soap_get(caps, "Device")) != nullptr)
        parse_DeviceCapabilities(child, &res->Device);
    if ((child = xml_node_soap_get(caps, "Events")) != nullptr)
        res->Events.support = parse_EventsCapabilities(child, &res->Events);
    // Imaging, PTZ and, further down, Replay go through xaddr_only, which sets support itself.
    if ((child = xml_node_soap_get(caps, "Imaging")) != nullptr)
        xaddr_only(child, &res->Imaging);
    if ((child = xml_node_soap_get(caps, "Media")) != nullptr)
        res->Media.support = parse_MediaCapabilities(child, &res->Media);
    if ((child = xml_node_soap_get(caps, "PTZ")) != nullptr)
        xaddr_only(child, &res->PTZ);
    // DeviceIO, Recording, Search and Replay are looked up one level deeper, inside Extension, and
    // not among the direct children. A device without Extension simply leaves these four
    // untouched.
    XMLN* ext = xml_node_soap_get(caps, "Extension");
    if (ext != nullptr) {
        if ((child = xml_node_soap_get(ext, "DeviceIO")) != nullptr)
            res->DeviceIO.support = parse_DeviceIOCapabilities(child, &res->DeviceIO);
        if ((child = xml_node_soap_get(ext, "Recording")) != nullptr)
            res->Recording.support = parse_RecordingCapabilities(child, &res->Recording);
        if ((child = xml_node_soap_get(ext, "Search")) != nullptr)
            res->Search.support = parse_SearchCapabilities(child, &res->Search);
        if ((child = xml_node_soap_get(ext, "Replay")) != nullptr)
            xaddr_only(child, &res->Replay);
    }
    return 1;
}

// Fills the same kind of capabilities record through read_service, one entry at a time. It returns
// 1 even when there is no Service element, so success does not show that a service was found.
int parse_tds_GetServices(XMLN* node, tds_GetServices_RES* res)
{
    // Follows the sibling links from the first Service without checking names; read_service
    // ignores a sibling that has no Namespace child. If two entries match the same service, the
    // later one sets the support flag.
    for (XMLN* s = xml_node_soap_get(node, "Service"); s != nullptr; s = s->next)
        read_service(s, res);
    return 1;
}

int parse_tds_GetServiceCapabilities(XMLN* node, tds_GetServiceCapabilities_RES* res)
{
    XMLN* caps = xml_node_soap_get(node, "Capabilities");
    // The only failure reported here; what is inside the element does not affect the return value.
    if (caps == nullptr)
        return 0;
    parse_DeviceServiceCapabilities(caps, res);
    return 1;
}

// Returns 1 whichever of the five texts are present, so callers should not take success as proof
// that a given field was filled.
int parse_tds_GetDeviceInformation(XMLN* node, tds_GetDeviceInformation_RES* res)
{
    VX_CHILD_TEXT(node, "Manufacturer", res->Manufacturer);
    VX_CHILD_TEXT(node, "Model", res->Model);
    VX_CHILD_TEXT(node, "FirmwareVersion", res->FirmwareVersion);
    VX_CHILD_TEXT(node, "SerialNumber", res->SerialNumber);
    VX_CHILD_TEXT(node, "HardwareId", res->HardwareId);
    return 1;
}

int parse_tds_GetUsers(XMLN* node, tds_GetUsers_RES* res)
{
    for (XMLN* u = xml_node_soap_get(node, "User"); u != nullptr; u = u->next) {
        // Adds a node to the list in res, which is not emptied first: the head has to be valid
        // before the call, and parsing twice into one res appends to the earlier users.
        _UserList* item = onvif_add_User(&res->User);
        // If no node could be added, this user is skipped and the walk goes on, so the list can be
        // shorter than the reply.
        if (item != nullptr)
            parse_User(u, &item->User);
    }
    return 1;
}

int parse_tds_GetRemoteUser(XMLN* node, tds_GetRemoteUser_RES* res)
{
    // A reply without a remote user is valid and still returns 1; the flag tells the cases apart.
    // It is only ever set here, so it has to be 0 on entry.
    if (onvif_child_into(node, "RemoteUser", parse_RemoteUser, &res->RemoteUser))
        res->RemoteUserFlag = 1;
    return 1;
}

ONVIF_CHILD_PARSER(tds, GetEndpointReference, "GUID", ONVIF_INTO_TEXT(GUID))

int parse_tds_SendAuxiliaryCommand(XMLN* node, tds_SendAuxiliaryCommand_RES* res)
{
    const char* t = onvif_child_text(node, "AuxiliaryCommandResponse");
    if (t != nullptr) {
        // The copy is given the size of the target array. The flag is set even for an empty
        // response text, which keeps an empty answer distinct from none.
        onvif_copy_text(res->AuxiliaryCommandResponse, int(sizeof(res->AuxiliaryCommandResponse)), t);
        res->AuxiliaryCommandResponseFlag = 1;
    }
    return 1;
}

int parse_tds_GetRelayOutputs(XMLN* node, tds_GetRelayOutputs_RES* res)
{
    // Goes over the repeated RelayOutputs elements; each becomes one list node, with the token
    // from an attribute and the settings from the Properties child.
    VX_FOR_RUN(r, node, "RelayOutputs")
    {
        _RelayOutputList* item = onvif_add_RelayOutput(&res->RelayOutputs);
        // Skips only this relay; the ones after it are still tried.
        if (item == nullptr)
            continue;
        VX_ATTR_TEXT(r, "token", item->RelayOutput.token);
        // The result is not checked, so a relay without Properties stays in the list with its
        // token.
        onvif_child_into(r, "Properties", parse_RelayOutputSettings, &item->RelayOutput.Properties);
    }
    return 1;
}

int parse_tds_GetSystemDateAndTime(XMLN* node, tds_GetSystemDateAndTime_RES* res)
{
    XMLN* sdt = xml_node_soap_get(node, "SystemDateAndTime");
    // Without this element there is no time to report, so the parse fails. The fields below are
    // each optional.
    if (sdt == nullptr)
        return 0;
    VX_CHILD_ENUM(sdt, "DateTimeType", res->DateTimeType, SetDateTimeType);
    VX_CHILD_BOOL(sdt, "DaylightSavings", res->DaylightSavings);
    XMLN* tz = xml_node_soap_get(sdt, "TimeZone");
    if (tz != nullptr) {
        // Set as soon as TimeZone is present, before TZ is read, so the flag alone does not prove
        // that TZ has text.
        res->TimeZoneFlag = 1;
        VX_CHILD_TEXT(tz, "TZ", res->TZ);
    }
    XMLN* child;
    // The flag takes the result of parse_Datetime, so a date that fails to parse is marked as
    // absent. With no element at all the flag keeps its earlier value.
    if ((child = xml_node_soap_get(sdt, "UTCDateTime")) != nullptr)
        res->UTCDateTimeFlag = parse_Datetime(child, &res->UTCDateTime);
    if ((child = xml_node_soap_get(sdt, "LocalDateTime")) != nullptr)
        res->LocalDateTimeFlag = parse_Datetime(child, &res->LocalDateTime);
    return 1;
}

int parse_tds_GetSystemLog(XMLN* node, tds_GetSystemLog_RES* res)
{
    // Cleared before anything can fail, so the caller can pass String to free after either return
    // value. A pointer already stored there is overwritten, not freed.
    res->String = nullptr;
    XMLN* log = xml_node_soap_get(node, "SystemLog");
    if (log == nullptr)
        return 0;
    const char* t = onvif_child_text(log, "String");
    // The text is copied to the heap because res holds its own string; the owner of res releases
    // it with free. A return of 1 with a null String is possible, when the log has no String child
    // or strdup runs out of memory.
    if (t != nullptr)
        res->String = strdup(t);
    return 1;
}

int parse_tds_GetScopes(XMLN* node, tds_GetScopes_RES* res)
{
    // The count starts again at zero, so a reused res does not keep old scopes.
    res->sizeScopes = 0;
    VX_FOR_RUN(s, node, "Scopes")
    {
        // Scopes beyond the capacity of the fixed array are dropped without an error; the return
        // value is still 1.
        if (res->sizeScopes >= MAX_SCOPE_NUMS)
            break;
        // The index is taken before the count goes up: the first scope lands in slot 0 and leaves
        // sizeScopes at 1. The slot is counted whatever parse_Scope makes of it.
        parse_Scope(s, &res->Scopes[res->sizeScopes++]);
    }
    return 1;
}

int parse_tds_StartFirmwareUpgrade(XMLN* node, tds_StartFirmwareUpgrade_RES* res)
{
    VX_CHILD_TEXT(node, "UploadUri", res->UploadUri);
    // Both durations are optional and keep their earlier values when missing.
    read_duration(node, "UploadDelay", &res->UploadDelay);
    read_duration(node, "ExpectedDownTime", &res->ExpectedDownTime);
    return 1;
}

int parse_tds_GetSystemUris(XMLN* node, tds_GetSystemUris_RES* res)
{
    XMLN* uris = xml_node_soap_get(node, "SystemLogUris");
    VX_FOR_RUN(entry, uris, "SystemLog")
    {
        const char* type = onvif_child_text(entry, "Type");
        const char* uri = onvif_child_text(entry, "Uri");
        // Both parts are needed: the type chooses the target field and the uri fills it. An
        // incomplete entry does not stop the loop.
        if (type == nullptr || uri == nullptr)
            continue;
        // Types other than System and Access are ignored. If a type occurs twice, the later uri
        // replaces the earlier one.
        if (soap_strcmp(type, "System") == 0) {
            onvif_copy_text(res->SystemLogUri, int(sizeof(res->SystemLogUri)), uri);
            res->SystemLogUriFlag = 1;
        } else if (soap_strcmp(type, "Access") == 0) {
            onvif_copy_text(res->AccessLogUri, int(sizeof(res->AccessLogUri)), uri);
            res->AccessLogUriFlag = 1;
        }
    }
    const char* t;
    // These two addresses are direct children of the reply, not part of the SystemLogUris list.
    // Each has its own flag, set only when the child has text.
    if ((t = onvif_child_text(node, "SupportInfoUri")) != nullptr) {
        onvif_copy_text(res->SupportInfoUri, int(sizeof(res->SupportInfoUri)), t);
        res->SupportInfoUriFlag = 1;
    }
    if ((t = onvif_child_text(node, "SystemBackupUri")) != nullptr) {
        onvif_copy_text(res->SystemBackupUri, int(sizeof(res->SystemBackupUri)), t);
        res->SystemBackupUriFlag = 1;
    }
    return 1;
}

int parse_tds_StartSystemRestore(XMLN* node, tds_StartSystemRestore_RES* res)
{
    VX_CHILD_TEXT(node, "UploadUri", res->UploadUri);
    // Like the firmware upgrade reply, but without an upload delay.
    read_duration(node, "ExpectedDownTime", &res->ExpectedDownTime);
    return 1;
}

// The remaining replies need no code of their own. A child row reads one named element, either as
// text into a field or as a record through the given parser; a run row collects repeated elements
// into a list, using the parser named last for each.
ONVIF_CHILD_PARSER(tds, GetWsdlUrl, "WsdlUrl", ONVIF_INTO_TEXT(WsdlUrl))
ONVIF_RUN_PARSER(tds, GetGeoLocation, "Location", Location, LocationEntity, parse_LocationEntity)
ONVIF_CHILD_PARSER(tds, GetIPAddressFilter, "IPAddressFilter", ONVIF_INTO_RECORD(parse_IPAddressFilter))
ONVIF_CHILD_PARSER(tds, GetAccessPolicy, "PolicyFile", ONVIF_INTO_RECORD(parse_BinaryData))
ONVIF_RUN_PARSER(tds, GetStorageConfigurations,
    "StorageConfigurations", StorageConfigurations, StorageConfiguration, parse_StorageConfiguration)
ONVIF_CHILD_PARSER(tds, CreateStorageConfiguration, "Token", ONVIF_INTO_TEXT(Token))
ONVIF_CHILD_PARSER(tds, GetStorageConfiguration,
    "StorageConfiguration", ONVIF_INTO_RECORD(parse_StorageConfiguration))
