// Request records of the access rules service operations (tar_<Op>_REQ).
// Single-token requests (DeleteAccessProfile) are the token itself, char[100].
#pragma once

#include "onvif/model/onvif_access_types.h"

typedef onvif_TokenList tar_GetAccessProfiles_REQ;
typedef onvif_TokenList tar_GetAccessProfileInfo_REQ;
typedef onvif_PageRequest tar_GetAccessProfileList_REQ;
typedef onvif_PageRequest tar_GetAccessProfileInfoList_REQ;
