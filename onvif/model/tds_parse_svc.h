// Readers of the GetServices entries and service capabilities of the services
// whose own parsers live elsewhere: device IO, recording, search, replay,
// receiver, provisioning, access control, door control, thermal, credential,
// access rules and schedule.
//
// parse_<X>ServiceCapabilities reads the attributes (and named children) of a
// Capabilities element into the service's sub-record of onvif_Capabilities,
// sets its presence bit and returns 1.
// parse_<X>Service reads one Service element: 0, storing nothing, when its XAddr
// is missing or empty; else the address, the inner Capabilities/Capabilities and
// the Version; 1.
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_caps.h"

int parse_DeviceIOServiceCapabilities(XMLN* node, onvif_DeviceIOCapabilities* caps);
int parse_RecordingServiceCapabilities(XMLN* node, onvif_RecordingCapabilities* caps);
int parse_ReplayServiceCapabilities(XMLN* node, onvif_ReplayCapabilities* caps);
int parse_SearchServiceCapabilities(XMLN* node, onvif_SearchCapabilities* caps);
int parse_ReceiverServiceCapabilities(XMLN* node, onvif_ReceiverCapabilities* caps);
int parse_ProvisioningServiceCapabilities(XMLN* node, onvif_ProvisioningCapabilities* caps);
int parse_AccessControlServiceCapabilities(XMLN* node, onvif_AccessControlCapabilities* caps);
int parse_DoorControlServiceCapabilities(XMLN* node, onvif_DoorControlCapabilities* caps);
int parse_ThermalServiceCapabilities(XMLN* node, onvif_ThermalCapabilities* caps);
int parse_CredentialServiceCapabilities(XMLN* node, onvif_CredentialCapabilities* caps);
int parse_AccessRulesServiceCapabilities(XMLN* node, onvif_AccessRulesCapabilities* caps);
int parse_ScheduleServiceCapabilities(XMLN* node, onvif_ScheduleCapabilities* caps);
// The extension of a credential service's capabilities (SupportedExemptionType).
int parse_CredentialCapabilitiesExtension(XMLN* node, onvif_CredentialCapabilities* caps);
// One provisioning source's attributes.
int parse_SourceCapabilities_xml(XMLN* node, onvif_SourceCapabilities* source);

int parse_DeviceIOService(XMLN* service, onvif_DeviceIOCapabilities* caps);
int parse_RecordingService(XMLN* service, onvif_RecordingCapabilities* caps);
int parse_SearchService(XMLN* service, onvif_SearchCapabilities* caps);
int parse_ReplayService(XMLN* service, onvif_ReplayCapabilities* caps);
int parse_AccessControlService(XMLN* service, onvif_AccessControlCapabilities* caps);
int parse_DoorControlService(XMLN* service, onvif_DoorControlCapabilities* caps);
int parse_ThermalService(XMLN* service, onvif_ThermalCapabilities* caps);
int parse_CredentialService(XMLN* service, onvif_CredentialCapabilities* caps);
int parse_AccessRulesService(XMLN* service, onvif_AccessRulesCapabilities* caps);
int parse_ScheduleService(XMLN* service, onvif_ScheduleCapabilities* caps);
int parse_ReceiverService(XMLN* service, onvif_ReceiverCapabilities* caps);
int parse_ProvisioningService(XMLN* service, onvif_ProvisioningCapabilities* caps);
