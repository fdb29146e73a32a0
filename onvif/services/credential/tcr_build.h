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

// The operation builders of every row whose body is built, declared from
// the table: build_tcr_<Op>_xml(buf, size, device, tcr_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tcr.def"
#undef ONVIF_OP
// GetCredentialInfoList: the paged reads always carry a Limit of 1 to 10 (none or out of range: 10).
// SetCredential: tcr:CredentialData holds tcr:Credential (with its token) and tcr:CredentialState.
