// Request body builders of the device service: relay outputs, geo location, IP
// address filter, access policy and storage configurations.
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
int build_LocationEntity_xml(char* buf, int size, const onvif_LocationEntity* location);
int build_IPAddressFilter_xml(char* buf, int size, const onvif_IPAddressFilter* filter);
int build_UserCredential_xml(char* buf, int size, const onvif_UserCredential* user);
int build_StorageConfigurationData_xml(char* buf, int size, const onvif_StorageConfigurationData* data);
int build_StorageConfiguration_xml(char* buf, int size, const onvif_StorageConfiguration* cfg);

// Relays, geo location, address filter, access policy and storage (a null
// location list gives the operation element with nothing inside).
// SetAccessPolicy: the xmime prefix of the content type is declared on the element that uses it.
