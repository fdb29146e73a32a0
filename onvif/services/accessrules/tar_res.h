// Reply records of the access rules service operations (tar_<Op>_RES).
#pragma once

#include "onvif/model/onvif_access_types.h"
#include "onvif/model/onvif_caps.h"

// Holds access rules replies in arrays inside the records, unlike the linked lists of the access
// control service, so there are no nodes to free. The count beside an array tells how many of its
// ONVIF_PAGE_MAX entries are filled.
typedef onvif_AccessRulesCapabilities tar_GetServiceCapabilities_RES;

typedef struct {
    uint32_t AccessProfileInfoCount;
    onvif_AccessProfileInfo AccessProfileInfo[ONVIF_PAGE_MAX];
} tar_GetAccessProfileInfo_RES;

typedef struct {
    // When set, NextStartReference can be sent in the next page request to go on with the list.
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    uint32_t AccessProfileInfoCount;
    onvif_AccessProfileInfo AccessProfileInfo[ONVIF_PAGE_MAX];
} tar_GetAccessProfileInfoList_RES;

typedef struct {
    // Entries at or past this index hold no reply data.
    uint32_t AccessProfileCount;
    onvif_AccessProfile AccessProfile[ONVIF_PAGE_MAX];
} tar_GetAccessProfiles_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    uint32_t AccessProfileCount;
    onvif_AccessProfile AccessProfile[ONVIF_PAGE_MAX];
} tar_GetAccessProfileList_RES;

typedef struct {
    char Token[100];
} tar_CreateAccessProfile_RES;
