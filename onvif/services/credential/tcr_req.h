// Request records of the credential service operations (tcr_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_access_types.h"

// Records a caller fills before a credential operation is sent. Operations with the same arguments
// share one struct through a typedef, so a field added to one reaches its aliases too, and the
// compiler cannot tell such records apart. Text and lists lie inside the records in fixed arrays,
// with a count beside each list.
typedef onvif_TokenList tcr_GetCredentialInfo_REQ;
typedef onvif_TokenList tcr_GetCredentials_REQ;
typedef onvif_PageRequest tcr_GetCredentialInfoList_REQ;
typedef onvif_PageRequest tcr_GetCredentialList_REQ;

// A credential with its state; SetCredential replaces both.
typedef struct {
    onvif_Credential Credential;
    onvif_CredentialState State;
} tcr_CreateCredential_REQ;
typedef tcr_CreateCredential_REQ tcr_SetCredential_REQ;

typedef onvif_Credential tcr_ModifyCredential_REQ;

typedef struct {
    char Token[100];
} tcr_DeleteCredential_REQ;
typedef tcr_DeleteCredential_REQ tcr_GetCredentialState_REQ;

// Enabling and disabling take the same fields, so Reason can go with either. ReasonFlag is one bit
// of a 32-bit word that Reserved fills up.
typedef struct {
    uint32_t ReasonFlag : 1;
    uint32_t Reserved : 31;
    char Token[100];
    char Reason[100];
} tcr_EnableCredential_REQ;
typedef tcr_EnableCredential_REQ tcr_DisableCredential_REQ;

typedef struct {
    char CredentialToken[100];
} tcr_ResetAntipassbackViolation_REQ;
typedef tcr_ResetAntipassbackViolation_REQ tcr_GetCredentialIdentifiers_REQ;
typedef tcr_ResetAntipassbackViolation_REQ tcr_GetCredentialAccessProfiles_REQ;

typedef struct {
    char CredentialIdentifierTypeName[100];
} tcr_GetSupportedFormatTypes_REQ;

typedef struct {
    char CredentialToken[100];
    onvif_CredentialIdentifier CredentialIdentifier;
} tcr_SetCredentialIdentifier_REQ;

typedef struct {
    char CredentialToken[100];
    char CredentialIdentifierTypeName[100];
} tcr_DeleteCredentialIdentifier_REQ;

typedef struct {
    char CredentialToken[100];
    int32_t CredentialAccessProfileCount;
    onvif_CredentialAccessProfile CredentialAccessProfile[ONVIF_PAGE_MAX];
} tcr_SetCredentialAccessProfiles_REQ;

typedef struct {
    char CredentialToken[100];
    int32_t AccessProfileTokenCount;
    // Each row holds a token of up to 99 characters and its NUL.
    char AccessProfileToken[ONVIF_PAGE_MAX][100];
} tcr_DeleteCredentialAccessProfiles_REQ;
