// Request bodies of the credential service operations and the credential
// element writers.
//
// Operation builders write the operation element into buf (size bytes) and
// return its length, or -1 when it does not fit (the device is not read).
// Element writers append to an ONVIF_OUT and return 1, or 0 once it overflowed.
// Counted lists above their bound of 10 write their first 10 entries and one
// WARN line; counts of 0 or less write none.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/credential/tcr_req.h"

int build_CredentialIdentifierType_xml(ONVIF_OUT* out, const onvif_CredentialIdentifierType* type);
// Type, ExemptedFromAuthentication and Value (the value is kept out of the log copy).
int build_CredentialIdentifier_xml(ONVIF_OUT* out, const onvif_CredentialIdentifier* id);
int build_CredentialAccessProfile_xml(ONVIF_OUT* out, const onvif_CredentialAccessProfile* profile);
// The children of a credential (its token is the caller's attribute).
int build_Credential_xml(ONVIF_OUT* out, const onvif_Credential* credential);
int build_CredentialState_xml(ONVIF_OUT* out, const onvif_CredentialState* state);

int build_tcr_GetCredentialInfo_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_GetCredentialInfo_REQ* req);
// The paged reads always carry a Limit of 1 to 10 (none or out of range: 10).
int build_tcr_GetCredentialInfoList_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_GetCredentialInfoList_REQ* req);
int build_tcr_GetCredentials_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_GetCredentials_REQ* req);
int build_tcr_GetCredentialList_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_GetCredentialList_REQ* req);
int build_tcr_CreateCredential_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_CreateCredential_REQ* req);
int build_tcr_ModifyCredential_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_ModifyCredential_REQ* req);
int build_tcr_DeleteCredential_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_DeleteCredential_REQ* req);
int build_tcr_GetCredentialState_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_GetCredentialState_REQ* req);
int build_tcr_EnableCredential_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_EnableCredential_REQ* req);
int build_tcr_DisableCredential_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_DisableCredential_REQ* req);
// tcr:CredentialData holds tcr:Credential (with its token) and tcr:CredentialState.
int build_tcr_SetCredential_xml(char* buf, int size, ONVIF_DEVICE* dev, tcr_SetCredential_REQ* req);
int build_tcr_ResetAntipassbackViolation_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                             tcr_ResetAntipassbackViolation_REQ* req);
int build_tcr_GetSupportedFormatTypes_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                          tcr_GetSupportedFormatTypes_REQ* req);
int build_tcr_GetCredentialIdentifiers_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                           tcr_GetCredentialIdentifiers_REQ* req);
int build_tcr_SetCredentialIdentifier_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                          tcr_SetCredentialIdentifier_REQ* req);
int build_tcr_DeleteCredentialIdentifier_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                             tcr_DeleteCredentialIdentifier_REQ* req);
int build_tcr_GetCredentialAccessProfiles_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                              tcr_GetCredentialAccessProfiles_REQ* req);
int build_tcr_SetCredentialAccessProfiles_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                              tcr_SetCredentialAccessProfiles_REQ* req);
int build_tcr_DeleteCredentialAccessProfiles_xml(char* buf, int size, ONVIF_DEVICE* dev,
                                                 tcr_DeleteCredentialAccessProfiles_REQ* req);
