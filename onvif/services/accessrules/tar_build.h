// Request bodies of the access rules service operations and the access
// profile element writers.
//
// Operation builders write the operation element into buf (size bytes) and
// return its length, or -1 when it does not fit (the device is not read).
// Element writers append to an ONVIF_OUT and return 1, or 0 once it overflowed.
// Counted lists above their bound of 10 write their first 10 entries and one
// WARN line; counts of 0 or less write none.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/accessrules/tar_req.h"

// Name, Description and the policies.
int build_AccessProfile_xml(ONVIF_OUT* out, const onvif_AccessProfile* profile);
// The children of one policy.
int build_AccessPolicy_xml(ONVIF_OUT* out, const onvif_AccessPolicy* policy);

ONVIF_BUILDER(tar, GetAccessProfileInfo)
// The paged reads always carry a Limit of 1 to 10 (none or out of range: 10).
ONVIF_BUILDER(tar, GetAccessProfileInfoList)
ONVIF_BUILDER(tar, GetAccessProfiles)
ONVIF_BUILDER(tar, GetAccessProfileList)
int build_tar_CreateAccessProfile_xml(char* buf, int size, ONVIF_DEVICE* dev, onvif_AccessProfile* req);
int build_tar_ModifyAccessProfile_xml(char* buf, int size, ONVIF_DEVICE* dev, onvif_AccessProfile* req);
// The token itself (char[100]).
int build_tar_DeleteAccessProfile_xml(char* buf, int size, ONVIF_DEVICE* dev, char* req);
