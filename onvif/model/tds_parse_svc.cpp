// Readers of the GetServices entries and service capabilities of device IO,
// recording, search, replay, receiver, provisioning and the access services.
#include "onvif/model/tds_parse_svc.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"

#include <cstring>

namespace {

// Fills capability records from parsed XML. Each service entry goes through one template that
// demands an address, hands the nested Capabilities element to the reader for that service and
// then stores the version. The readers copy attributes, and in a few cases child elements, into
// the record and set its support bit; search and thermal entries use small lambdas that leave the
// bit alone. Nothing here clears a whole record, so hand in a zeroed one when old values must not
// survive. List counts do restart at zero whenever their list is read.
#define VX_ATTR_FLOAT(node, name, field) VX_READ_TEXT(xml_attr_get, node, name, (field) = float(atof(t_)))

// The common shape of a Service element: address, capabilities, version.
template <class Caps, class Parse> int service_entry(XMLN* service, Caps* caps, Parse parse_caps)
{
    const char* xaddr = onvif_child_text(service, "XAddr");
    if (xaddr == nullptr || xaddr[0] == '\0')
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    // The lookup goes down twice because the element wanted sits inside another of the same name;
    // stopping at the outer one would hand the reader the wrapper instead of the element it
    // expects.
    XMLN* inner = xml_node_soap_get(xml_node_soap_get(service, "Capabilities"), "Capabilities");
    // The inner element is optional: without it the address and version are still handled and 1 is
    // returned, but no reader runs and support is not set. The reader's own return value is
    // ignored.
    if (inner != nullptr)
        parse_caps(inner, caps);
    onvif_child_into(service, "Version", parse_Version, &caps->Version);
    return 1;
}

// Same-name walk over text values into a [10] array of text 31.
void text_run(XMLN* parent, const char* tag, uint32_t* count, char (*items)[32])
{
    *count = 0;
    VX_FOR_RUN(node, parent, tag)
    {
        // An element without text ends the list instead of being skipped: "A", an empty element
        // and "B" give a count of 1. Twelve filled elements give 10, the count being tested before
        // items[*count] is written.
        if (node->data == nullptr || *count >= 10)
            break;
        onvif_copy_text(items[*count], 32, node->data);
        (*count)++;
    }
}

} // namespace

int parse_DeviceIOServiceCapabilities(XMLN* node, onvif_DeviceIOCapabilities* caps)
{
    // Each count has a flag beside it, so that a device reporting 0 outputs can be told from one
    // that does not mention them.
    VX_ATTR_INT_FLAG(node, "VideoSources", caps->VideoSources, caps->VideoSourcesFlag);
    VX_ATTR_INT_FLAG(node, "VideoOutputs", caps->VideoOutputs, caps->VideoOutputsFlag);
    VX_ATTR_INT_FLAG(node, "AudioSources", caps->AudioSources, caps->AudioSourcesFlag);
    VX_ATTR_INT_FLAG(node, "AudioOutputs", caps->AudioOutputs, caps->AudioOutputsFlag);
    VX_ATTR_INT_FLAG(node, "RelayOutputs", caps->RelayOutputs, caps->RelayOutputsFlag);
    VX_ATTR_INT_FLAG(node, "SerialPorts", caps->SerialPorts, caps->SerialPortsFlag);
    VX_ATTR_INT_FLAG(node, "DigitalInputs", caps->DigitalInputs, caps->DigitalInputsFlag);
    // Value and flag are set together, and neither is touched when the attribute is missing. The
    // flag records presence, not truth, so an attribute that says false still sets it.
    const char* t = xml_attr_get(node, "DigitalInputOptions");
    if (t != nullptr) {
        caps->DigitalInputOptions = uint8_t(parse_Bool(t));
        caps->DigitalInputOptionsFlag = 1;
    }
    // Depends on no attribute: even an empty Capabilities element marks the service as supported.
    caps->support = 1;
    return 1;
}

int parse_RecordingServiceCapabilities(XMLN* node, onvif_RecordingCapabilities* caps)
{
    VX_ATTR_BOOL(node, "DynamicRecordings", caps->DynamicRecordings);
    VX_ATTR_BOOL(node, "DynamicTracks", caps->DynamicTracks);
    VX_ATTR_BOOL(node, "Options", caps->Options);
    VX_ATTR_BOOL(node, "MetadataRecording", caps->MetadataRecording);
    VX_ATTR_BOOL(node, "EventRecording", caps->EventRecording);
    const char* encoding = xml_attr_get(node, "Encoding");
    if (encoding != nullptr) {
        // The encoding bits live in the record's leading flags word.
        uint32_t flags;
        // The word is copied out and back because a bit-field has no address to give to
        // parse_EncodingList. Starting from the current word preserves the bits that function
        // leaves alone. This works only while the flags are the first four bytes of
        // onvif_RecordingCapabilities; a field placed before them would be overwritten instead.
        memcpy(&flags, caps, sizeof(flags));
        parse_EncodingList(encoding, &flags);
        // Writes back the whole word, so a flag set in caps between the two copies would be lost.
        memcpy(caps, &flags, sizeof(flags));
    }
    caps->support = 1;
    // Rates may have a fraction, so they go through atof; text that is not a number reads as 0.
    VX_ATTR_FLOAT(node, "MaxRate", caps->MaxRate);
    VX_ATTR_FLOAT(node, "MaxTotalRate", caps->MaxTotalRate);
    VX_ATTR_INT(node, "MaxRecordings", caps->MaxRecordings);
    VX_ATTR_INT(node, "MaxRecordingJobs", caps->MaxRecordingJobs);
    VX_ATTR_TEXT(node, "SupportedExportFileFormats", caps->SupportedExportFileFormats);
    VX_ATTR_INT(node, "BeforeEventLimit", caps->BeforeEventLimit);
    VX_ATTR_INT(node, "AfterEventLimit", caps->AfterEventLimit);
    VX_ATTR_TEXT_FLAG(node, "SupportedTargetFormats", caps->SupportedTargetFormats, caps->SupportedTargetFormatsFlag);
    VX_ATTR_INT_FLAG(node, "EncryptionEntryLimit", caps->EncryptionEntryLimit, caps->EncryptionEntryLimitFlag);
    VX_ATTR_TEXT_FLAG(node, "SupportedEncryptionModes", caps->SupportedEncryptionModes,
        caps->SupportedEncryptionModesFlag);
    return 1;
}

int parse_ReplayServiceCapabilities(XMLN* node, onvif_ReplayCapabilities* caps)
{
    VX_ATTR_BOOL(node, "ReversePlayback", caps->ReversePlayback);
    VX_ATTR_BOOL(node, "RTP_RTSP_TCP", caps->RTP_RTSP_TCP);
    caps->support = 1;
    // One attribute feeds a whole range record; when it is missing, SessionTimeoutRange is not
    // touched.
    const char* range = xml_attr_get(node, "SessionTimeoutRange");
    if (range != nullptr)
        parse_FloatRangeList(range, &caps->SessionTimeoutRange);
    VX_ATTR_TEXT(node, "RTSPWebSocketUri", caps->RTSPWebSocketUri);
    return 1;
}

int parse_SearchServiceCapabilities(XMLN* node, onvif_SearchCapabilities* caps)
{
    VX_ATTR_BOOL(node, "MetadataSearch", caps->MetadataSearch);
    VX_ATTR_BOOL(node, "GeneralStartEvents", caps->GeneralStartEvents);
    // Marks search as supported, which parse_SearchService does not do although it reads the same
    // two attributes. A new search attribute has to be added in both places.
    caps->support = 1;
    return 1;
}

int parse_ReceiverServiceCapabilities(XMLN* node, onvif_ReceiverCapabilities* caps)
{
    VX_ATTR_BOOL(node, "RTP_Multicast", caps->RTP_Multicast);
    VX_ATTR_BOOL(node, "RTP_TCP", caps->RTP_TCP);
    VX_ATTR_BOOL(node, "RTP_RTSP_TCP", caps->RTP_RTSP_TCP);
    caps->support = 1;
    VX_ATTR_INT(node, "SupportedReceivers", caps->SupportedReceivers);
    VX_ATTR_INT(node, "MaximumRTSPURILength", caps->MaximumRTSPURILength);
    return 1;
}

int parse_SourceCapabilities_xml(XMLN* node, onvif_SourceCapabilities* s)
{
    VX_ATTR_TEXT(node, "VideoSourceToken", s->VideoSourceToken);
    // The limits belong to one video source, and each has its own flag, so a limit of 0 differs
    // from a limit not given.
    VX_ATTR_INT_FLAG(node, "MaximumPanMoves", s->MaximumPanMoves, s->MaximumPanMovesFlag);
    VX_ATTR_INT_FLAG(node, "MaximumTiltMoves", s->MaximumTiltMoves, s->MaximumTiltMovesFlag);
    VX_ATTR_INT_FLAG(node, "MaximumZoomMoves", s->MaximumZoomMoves, s->MaximumZoomMovesFlag);
    VX_ATTR_INT_FLAG(node, "MaximumRollMoves", s->MaximumRollMoves, s->MaximumRollMovesFlag);
    const char* t = xml_attr_get(node, "AutoLevel");
    if (t != nullptr) {
        s->AutoLevel = uint8_t(parse_Bool(t));
        s->AutoLevelFlag = 1;
    }
    VX_ATTR_INT_FLAG(node, "MaximumFocusMoves", s->MaximumFocusMoves, s->MaximumFocusMovesFlag);
    t = xml_attr_get(node, "AutoFocus");
    if (t != nullptr) {
        s->AutoFocus = uint8_t(parse_Bool(t));
        s->AutoFocusFlag = 1;
    }
    return 1;
}

int parse_ProvisioningServiceCapabilities(XMLN* node, onvif_ProvisioningCapabilities* caps)
{
    caps->support = 1;
    const char* t = onvif_child_text(node, "DefaultTimeout");
    if (t != nullptr)
        parse_XSDDuration(t, &caps->DefaultTimeout);
    // Starting from 0 makes a second parse replace the earlier sources instead of adding to them.
    caps->sizeSource = 0;
    VX_FOR_RUN(source, node, "Source")
    {
        // Tested before the slot is used: four sources fill Source[0] to Source[3], and a fifth is
        // dropped without an error, the function still returning 1.
        if (caps->sizeSource >= 4)
            break;
        parse_SourceCapabilities_xml(source, &caps->Source[caps->sizeSource++]);
    }
    return 1;
}

int parse_AccessControlServiceCapabilities(XMLN* node, onvif_AccessControlCapabilities* caps)
{
    caps->support = 1;
    VX_ATTR_BOOL(node, "ClientSuppliedTokenSupported", caps->ClientSuppliedTokenSupported);
    VX_ATTR_BOOL(node, "AccessPointManagementSupported", caps->AccessPointManagementSupported);
    VX_ATTR_BOOL(node, "AreaManagementSupported", caps->AreaManagementSupported);
    VX_ATTR_INT(node, "MaxLimit", caps->MaxLimit);
    VX_ATTR_INT(node, "MaxAccessPoints", caps->MaxAccessPoints);
    VX_ATTR_INT(node, "MaxAreas", caps->MaxAreas);
    return 1;
}

int parse_DoorControlServiceCapabilities(XMLN* node, onvif_DoorControlCapabilities* caps)
{
    caps->support = 1;
    VX_ATTR_BOOL(node, "ClientSuppliedTokenSupported", caps->ClientSuppliedTokenSupported);
    VX_ATTR_BOOL(node, "DoorManagementSupported", caps->DoorManagementSupported);
    VX_ATTR_INT(node, "MaxLimit", caps->MaxLimit);
    VX_ATTR_INT(node, "MaxDoors", caps->MaxDoors);
    return 1;
}

int parse_ThermalServiceCapabilities(XMLN* node, onvif_ThermalCapabilities* caps)
{
    VX_ATTR_BOOL(node, "Radiometry", caps->Radiometry);
    caps->support = 1;
    return 1;
}

int parse_CredentialCapabilitiesExtension(XMLN* node, onvif_CredentialCapabilities* caps)
{
    // parse_CredentialServiceCapabilities calls this only when an Extension exists, so without one
    // the exemption count is not reset.
    text_run(node, "SupportedExemptionType", &caps->sizeSupportedExemptionType, caps->SupportedExemptionType);
    return 1;
}

int parse_CredentialServiceCapabilities(XMLN* node, onvif_CredentialCapabilities* caps)
{
    // Looked up once and used twice: its presence is recorded here, and its content is read at the
    // end. The flag is raised but not lowered here.
    XMLN* ext = xml_node_soap_get(node, "Extension");
    if (ext != nullptr)
        caps->ExtensionFlag = 1;
    VX_ATTR_BOOL(node, "CredentialValiditySupported", caps->CredentialValiditySupported);
    VX_ATTR_BOOL(node, "CredentialAccessProfileValiditySupported", caps->CredentialAccessProfileValiditySupported);
    VX_ATTR_BOOL(node, "ValiditySupportsTimeValue", caps->ValiditySupportsTimeValue);
    VX_ATTR_BOOL(node, "ResetAntipassbackSupported", caps->ResetAntipassbackSupported);
    VX_ATTR_BOOL(node, "ClientSuppliedTokenSupported", caps->ClientSuppliedTokenSupported);
    caps->support = 1;
    // These are child elements, unlike the attributes around them. Sharing text_run gives them the
    // same limit of ten and the same stop at an empty element as the exemption types.
    text_run(node, "SupportedIdentifierType", &caps->sizeSupportedIdentifierType, caps->SupportedIdentifierType);
    VX_ATTR_INT(node, "MaxLimit", caps->MaxLimit);
    VX_ATTR_INT(node, "MaxCredentials", caps->MaxCredentials);
    VX_ATTR_INT(node, "MaxAccessProfilesPerCredential", caps->MaxAccessProfilesPerCredential);
    VX_ATTR_TEXT(node, "DefaultCredentialSuspensionDuration", caps->DefaultCredentialSuspensionDuration);
    VX_ATTR_INT(node, "MaxWhitelistedItems", caps->MaxWhitelistedItems);
    VX_ATTR_INT(node, "MaxBlacklistedItems", caps->MaxBlacklistedItems);
    if (ext != nullptr)
        parse_CredentialCapabilitiesExtension(ext, caps);
    return 1;
}

int parse_AccessRulesServiceCapabilities(XMLN* node, onvif_AccessRulesCapabilities* caps)
{
    VX_ATTR_BOOL(node, "MultipleSchedulesPerAccessPointSupported", caps->MultipleSchedulesPerAccessPointSupported);
    VX_ATTR_BOOL(node, "ClientSuppliedTokenSupported", caps->ClientSuppliedTokenSupported);
    caps->support = 1;
    VX_ATTR_INT(node, "MaxLimit", caps->MaxLimit);
    VX_ATTR_INT(node, "MaxAccessProfiles", caps->MaxAccessProfiles);
    VX_ATTR_INT(node, "MaxAccessPoliciesPerAccessProfile", caps->MaxAccessPoliciesPerAccessProfile);
    return 1;
}

int parse_ScheduleServiceCapabilities(XMLN* node, onvif_ScheduleCapabilities* caps)
{
    VX_ATTR_BOOL(node, "ExtendedRecurrenceSupported", caps->ExtendedRecurrenceSupported);
    VX_ATTR_BOOL(node, "SpecialDaysSupported", caps->SpecialDaysSupported);
    VX_ATTR_BOOL(node, "StateReportingSupported", caps->StateReportingSupported);
    VX_ATTR_BOOL(node, "ClientSuppliedTokenSupported", caps->ClientSuppliedTokenSupported);
    caps->support = 1;
    // These limits are stored without flags, so in a record that began zeroed a 0 may mean either
    // zero or not stated.
    VX_ATTR_INT(node, "MaxLimit", caps->MaxLimit);
    VX_ATTR_INT(node, "MaxSchedules", caps->MaxSchedules);
    VX_ATTR_INT(node, "MaxTimePeriodsPerDay", caps->MaxTimePeriodsPerDay);
    VX_ATTR_INT(node, "MaxSpecialDayGroups", caps->MaxSpecialDayGroups);
    VX_ATTR_INT(node, "MaxDaysInSpecialDayGroup", caps->MaxDaysInSpecialDayGroup);
    VX_ATTR_INT(node, "MaxSpecialDaysSchedules", caps->MaxSpecialDaysSchedules);
    return 1;
}

int parse_DeviceIOService(XMLN* service, onvif_DeviceIOCapabilities* caps)
{
    // The record type is deduced from caps, and the reader is called only for an inner element
    // that was found, so on this path its node is not null.
    return service_entry(service, caps, parse_DeviceIOServiceCapabilities);
}

int parse_RecordingService(XMLN* service, onvif_RecordingCapabilities* caps)
{
    return service_entry(service, caps, parse_RecordingServiceCapabilities);
}

int parse_SearchService(XMLN* service, onvif_SearchCapabilities* caps)
{
    // Leaves caps->support alone, so after this call the bit is whatever it was before. To learn
    // whether the entry had an address, use the return value.
    return service_entry(service, caps, [](XMLN* node, onvif_SearchCapabilities* c) {
        VX_ATTR_BOOL(node, "MetadataSearch", c->MetadataSearch);
        VX_ATTR_BOOL(node, "GeneralStartEvents", c->GeneralStartEvents);
    });
}

int parse_ReplayService(XMLN* service, onvif_ReplayCapabilities* caps)
{
    return service_entry(service, caps, parse_ReplayServiceCapabilities);
}

int parse_AccessControlService(XMLN* service, onvif_AccessControlCapabilities* caps)
{
    return service_entry(service, caps, parse_AccessControlServiceCapabilities);
}

int parse_DoorControlService(XMLN* service, onvif_DoorControlCapabilities* caps)
{
    return service_entry(service, caps, parse_DoorControlServiceCapabilities);
}

int parse_ThermalService(XMLN* service, onvif_ThermalCapabilities* caps)
{
    // Same arrangement as for search: Radiometry is read but support is not set, unlike in
    // parse_ThermalServiceCapabilities.
    return service_entry(service, caps,
        [](XMLN* node, onvif_ThermalCapabilities* c) { VX_ATTR_BOOL(node, "Radiometry", c->Radiometry); });
}

int parse_CredentialService(XMLN* service, onvif_CredentialCapabilities* caps)
{
    return service_entry(service, caps, parse_CredentialServiceCapabilities);
}

int parse_AccessRulesService(XMLN* service, onvif_AccessRulesCapabilities* caps)
{
    return service_entry(service, caps, parse_AccessRulesServiceCapabilities);
}

int parse_ScheduleService(XMLN* service, onvif_ScheduleCapabilities* caps)
{
    return service_entry(service, caps, parse_ScheduleServiceCapabilities);
}

int parse_ReceiverService(XMLN* service, onvif_ReceiverCapabilities* caps)
{
    return service_entry(service, caps, parse_ReceiverServiceCapabilities);
}

int parse_ProvisioningService(XMLN* service, onvif_ProvisioningCapabilities* caps)
{
    // The reader resets sizeSource, but it runs only when the inner element exists; an entry
    // without one keeps the sources of an earlier parse.
    return service_entry(service, caps, parse_ProvisioningServiceCapabilities);
}
