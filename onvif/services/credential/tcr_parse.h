// Reply parsers of the credential service: credentials with their identifiers,
// access profiles and attributes, their short descriptions, states and the
// supported identifier formats.
//
// Each parser fills a record the caller zeroed and returns 1, or 0 where noted:
// GetServiceCapabilities without Capabilities, and a list page whose
// NextStartReference is longer than 99 characters or that holds more than 10
// entries (onvif_parse_page.h).
#pragma once

#include "base/xml_node.h"
#include "onvif/services/credential/tcr_res.h"

int parse_CredentialInfo(XMLN* node, onvif_CredentialInfo* info);
int parse_CredentialIdentifierType(XMLN* node, onvif_CredentialIdentifierType* type);
// Fills the identifier; the Used byte is left to the caller.
int parse_CredentialIdentifier(XMLN* node, onvif_CredentialIdentifier* id);
// Fills the profile; the Used bit is left to the caller.
int parse_CredentialAccessProfile(XMLN* node, onvif_CredentialAccessProfile* profile);
int parse_Attribute(XMLN* node, onvif_Attribute* attr);
// Marks each identifier, access profile and attribute it fills as used.
int parse_Credential(XMLN* node, onvif_Credential* credential);
int parse_CredentialState(XMLN* node, onvif_CredentialState* state);

int parse_tcr_GetServiceCapabilities(XMLN* rsp, tcr_GetServiceCapabilities_RES* res);
int parse_tcr_GetCredentialInfo(XMLN* rsp, tcr_GetCredentialInfo_RES* res);
int parse_tcr_GetCredentialInfoList(XMLN* rsp, tcr_GetCredentialInfoList_RES* res);
int parse_tcr_GetCredentials(XMLN* rsp, tcr_GetCredentials_RES* res);
int parse_tcr_GetCredentialList(XMLN* rsp, tcr_GetCredentialList_RES* res);
int parse_tcr_CreateCredential(XMLN* rsp, tcr_CreateCredential_RES* res);
int parse_tcr_GetCredentialState(XMLN* rsp, tcr_GetCredentialState_RES* res);
int parse_tcr_GetSupportedFormatTypes(XMLN* rsp, tcr_GetSupportedFormatTypes_RES* res);
int parse_tcr_GetCredentialIdentifiers(XMLN* rsp, tcr_GetCredentialIdentifiers_RES* res);
int parse_tcr_GetCredentialAccessProfiles(XMLN* rsp, tcr_GetCredentialAccessProfiles_RES* res);
