// Reply records of the credential service operations (tcr_<Op>_RES).
#pragma once

#include "onvif/model/onvif_access_types.h"
#include "onvif/model/onvif_caps.h"

// Records that the reply parsers fill for the caller. List replies pair a count with a fixed array
// of ONVIF_PAGE_MAX entries, and entries from the count onward hold no data from the reply. The
// two paged lists also carry the reference from which the next page starts.
typedef onvif_CredentialCapabilities tcr_GetServiceCapabilities_RES;

typedef struct {
    uint32_t CredentialInfoCount;
    onvif_CredentialInfo CredentialInfo[ONVIF_PAGE_MAX];
} tcr_GetCredentialInfo_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    // Room for 99 characters and the NUL, which is why the parser turns down a longer reference.
    char NextStartReference[100];
    uint32_t CredentialInfoCount;
    onvif_CredentialInfo CredentialInfo[ONVIF_PAGE_MAX];
} tcr_GetCredentialInfoList_RES;

typedef struct {
    uint32_t CredentialCount;
    onvif_Credential Credential[ONVIF_PAGE_MAX];
} tcr_GetCredentials_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    uint32_t CredentialCount;
    onvif_Credential Credential[ONVIF_PAGE_MAX];
} tcr_GetCredentialList_RES;

typedef struct {
    uint32_t FormatTypeInfoCount;
    onvif_CredentialIdentifierFormatTypeInfo FormatTypeInfo[ONVIF_PAGE_MAX];
} tcr_GetSupportedFormatTypes_RES;

typedef struct {
    // Unsigned here, while the counts in the request records are signed; mind this when comparing
    // or copying between them.
    uint32_t CredentialIdentifierCount;
    onvif_CredentialIdentifier CredentialIdentifier[ONVIF_PAGE_MAX];
} tcr_GetCredentialIdentifiers_RES;

typedef struct {
    uint32_t CredentialAccessProfileCount;
    onvif_CredentialAccessProfile CredentialAccessProfile[ONVIF_PAGE_MAX];
} tcr_GetCredentialAccessProfiles_RES;

typedef struct {
    char Token[100];
} tcr_CreateCredential_RES;

typedef onvif_CredentialState tcr_GetCredentialState_RES;
