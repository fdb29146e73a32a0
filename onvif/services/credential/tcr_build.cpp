// Request bodies of the credential service operations and the credential
// element writers.
#include "onvif/services/credential/tcr_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

#include <cstdio>

namespace {

// An unsigned count as the int the count writer takes (huge counts stay huge).
int bounded(uint32_t count)
{
    // A plain cast could turn a huge count negative, which the count writer treats as an empty
    // list: 3000000000 would become -1294967296 and write nothing. Clamped to INT32_MAX it is
    // still above the bound, so the first entries go out and the warning appears.
    return count > uint32_t(INT32_MAX) ? INT32_MAX : int(count);
}

// "<tcr:Credential token=...>" body "</tcr:Credential>".
void credential_element(ONVIF_OUT* out, const onvif_Credential* c)
{
    // The start tag is written in pieces because the token is an attribute and must come before
    // the closing bracket. build_Credential_xml adds just the children, so create, modify and set
    // all go through this function to get the token.
    onvif_out_printf(out, "<tcr:Credential");
    onvif_out_attr(out, "token", c->token);
    onvif_out_printf(out, ">");
    build_Credential_xml(out, c);
    onvif_out_printf(out, "</tcr:Credential>");
}

// A body of the credential token and one more text child.
int token_and(char* buf, int size, const char* op, const char* token, const char* child, const char* text)
{
    // No write is checked on its own; an overflow is remembered in out, and onvif_out_result turns
    // it into -1 at the end.
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<tcr:%s>", op);
    onvif_out_elem(&out, "tcr:CredentialToken", token);
    // A null child leaves the token as the only content, and text is then not used.
    if (child != nullptr) {
        // The buffer holds the prefix, the name and the NUL, so child may have up to 59
        // characters; snprintf would cut a longer one and give a wrong element name.
        // CredentialIdentifierTypeName needs 4 + 28 + 1 = 33 bytes.
        char tag[64];
        snprintf(tag, sizeof(tag), "tcr:%s", child);
        onvif_out_elem(&out, tag, text);
    }
    onvif_out_printf(&out, "</tcr:%s>", op);
    return onvif_out_result(&out);
}

// Enabling and disabling differ just in the element name, so op picks the operation and both share
// the record layout. The token element here is tcr:Token, not the tcr:CredentialToken that
// token_and writes, so the two helpers cannot stand in for each other.
int state_change(char* buf, int size, const char* op, const tcr_EnableCredential_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<tcr:%s>", op);
    onvif_out_elem(&out, "tcr:Token", req->Token);
    // The flag decides, not the text: a set flag with an empty Reason still writes the element.
    if (req->ReasonFlag)
        onvif_out_elem(&out, "tcr:Reason", req->Reason);
    onvif_out_printf(&out, "</tcr:%s>", op);
    return onvif_out_result(&out);
}

} // namespace

int build_CredentialIdentifierType_xml(ONVIF_OUT* out, const onvif_CredentialIdentifierType* type)
{
    onvif_out_elem(out, "tcr:Name", type->Name);
    onvif_out_elem(out, "tcr:FormatType", type->FormatType);
    // The element writers share the shape of output, const record and int result, which lets
    // onvif_out_wrap take them as callbacks.
    return onvif_out_ok(out);
}

int build_CredentialIdentifier_xml(ONVIF_OUT* out, const onvif_CredentialIdentifier* id)
{
    // The order of the children matters, since the service schema defines them as a sequence.
    onvif_out_wrap(out, "tcr:Type", build_CredentialIdentifierType_xml, &id->Type);
    onvif_out_elem_bool(out, "tcr:ExemptedFromAuthentication", id->ExemptedFromAuthentication);
    onvif_out_elem(out, "tcr:Value", id->Value);
    return onvif_out_ok(out);
}

int build_CredentialAccessProfile_xml(ONVIF_OUT* out, const onvif_CredentialAccessProfile* profile)
{
    onvif_out_elem(out, "tcr:AccessProfileToken", profile->AccessProfileToken);
    // Each end of the validity period is optional on its own. Without its flag the element is left
    // out, so no empty text is sent where a date is expected.
    if (profile->ValidFromFlag)
        onvif_out_elem(out, "tcr:ValidFrom", profile->ValidFrom);
    if (profile->ValidToFlag)
        onvif_out_elem(out, "tcr:ValidTo", profile->ValidTo);
    return onvif_out_ok(out);
}

int build_Credential_xml(ONVIF_OUT* out, const onvif_Credential* c)
{
    if (c->DescriptionFlag)
        onvif_out_elem(out, "tcr:Description", c->Description);
    onvif_out_elem(out, "tcr:CredentialHolderReference", c->CredentialHolderReference);
    if (c->ValidFromFlag)
        onvif_out_elem(out, "tcr:ValidFrom", c->ValidFrom);
    if (c->ValidToFlag)
        onvif_out_elem(out, "tcr:ValidTo", c->ValidTo);
    // n is the number of entries that may be read from the array, so the loop must use it and not
    // the raw count. A count of 12 gives 10 and a warning that names this list; a count of 0 skips
    // the loop.
    int n = onvif_out_count("Credential identifiers", bounded(c->CredentialIdentifierCount), ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_wrap(out, "tcr:CredentialIdentifier", build_CredentialIdentifier_xml, &c->CredentialIdentifier[i]);
    }
    n = onvif_out_count("Credential access profiles", bounded(c->CredentialAccessProfileCount), ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_wrap(out, "tcr:CredentialAccessProfile", build_CredentialAccessProfile_xml, &c->CredentialAccessProfile[i]);
    }
    n = onvif_out_count("Credential attributes", bounded(c->AttributeCount), ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        // An attribute is an empty element with its data in XML attributes. Value is left out
        // unless flagged, so a name without a value stays different from a name with an empty one,
        // matching what parse_Attribute reads back.
        const onvif_Attribute& a = c->Attribute[i];
        onvif_out_printf(out, "<tcr:Attribute");
        onvif_out_attr(out, "Name", a.Name);
        if (a.ValueFlag)
            onvif_out_attr(out, "Value", a.Value);
        onvif_out_printf(out, "/>");
    }
    return onvif_out_ok(out);
}

int build_CredentialState_xml(ONVIF_OUT* out, const onvif_CredentialState* state)
{
    // Enabled has no flag and is written every time, so the caller must set it on purpose: a
    // zeroed state sends false.
    onvif_out_elem_bool(out, "tcr:Enabled", state->Enabled);
    if (state->ReasonFlag)
        onvif_out_elem(out, "tcr:Reason", state->Reason);
    // The wrapper element is written just when the flag is set. AntipassbackViolated is ignored
    // without it, even when it is 1.
    if (state->AntipassbackStateFlag) {
        onvif_out_printf(out, "<tcr:AntipassbackState>");
        onvif_out_elem_bool(out, "tcr:AntipassbackViolated", state->AntipassbackViolated);
        onvif_out_printf(out, "</tcr:AntipassbackState>");
    }
    return onvif_out_ok(out);
}

ONVIF_TOKEN_LIST_BODY_ROW(tcr, GetCredentialInfo)
ONVIF_PAGE_BODY_ROW(tcr, GetCredentialInfoList, ONVIF_PAGE_LIMIT_ALWAYS)
ONVIF_TOKEN_LIST_BODY_ROW(tcr, GetCredentials)
ONVIF_PAGE_BODY_ROW(tcr, GetCredentialList, ONVIF_PAGE_LIMIT_ALWAYS)

namespace {

// The credential and its state are written as siblings directly under the operation element,
// unlike in w_set_credential.
void w_create_credential(ONVIF_OUT* o, const tcr_CreateCredential_REQ* r)
{
    credential_element(o, &r->Credential);
    onvif_out_wrap(o, "tcr:State", build_CredentialState_xml, &r->State);
}

void w_set_credential(ONVIF_OUT* o, const tcr_SetCredential_REQ* r)
{
    onvif_out_printf(o, "<tcr:CredentialData>");
    credential_element(o, &r->Credential);
    // The same state writer as for CreateCredential, but the element is called tcr:CredentialState
    // here and tcr:State there.
    onvif_out_wrap(o, "tcr:CredentialState", build_CredentialState_xml, &r->State);
    onvif_out_printf(o, "</tcr:CredentialData>");
}

void w_set_credential_identifier(ONVIF_OUT* o, const tcr_SetCredentialIdentifier_REQ* r)
{
    // The token says which credential is meant, as the identifier itself does not hold a reference
    // to it.
    onvif_out_elem(o, "tcr:CredentialToken", r->CredentialToken);
    onvif_out_wrap(o, "tcr:CredentialIdentifier", build_CredentialIdentifier_xml, &r->CredentialIdentifier);
}

} // namespace

// The rows that define operation builders stand outside the unnamed namespace because other source
// files link to them; just the writers they call are local.
ONVIF_BODY_ROW(tcr, CreateCredential, w_create_credential)

namespace {

void w_modify_credential(ONVIF_OUT* o, const tcr_ModifyCredential_REQ* r)
{
    // The request record is passed on as the credential itself, so there is no Credential field as
    // in the create and set requests, and no state is sent.
    credential_element(o, r);
}

} // namespace

// In the text rows the element name and the record field are given separately. Some operations
// call the credential Token and others CredentialToken, so a row copied to a new operation needs
// both checked.
ONVIF_BODY_ROW(tcr, ModifyCredential, w_modify_credential)

ONVIF_TEXT_BODY_ROW(tcr, DeleteCredential, Token, Token)
ONVIF_TEXT_BODY_ROW(tcr, GetCredentialState, Token, Token)
ONVIF_HELPER_BODY_ROW(tcr, EnableCredential, state_change)
ONVIF_HELPER_BODY_ROW(tcr, DisableCredential, state_change)

ONVIF_BODY_ROW(tcr, SetCredential, w_set_credential)

ONVIF_TEXT_BODY_ROW(tcr, ResetAntipassbackViolation, CredentialToken, CredentialToken)
ONVIF_TEXT_BODY_ROW(tcr, GetSupportedFormatTypes, CredentialIdentifierTypeName, CredentialIdentifierTypeName)
ONVIF_TEXT_BODY_ROW(tcr, GetCredentialIdentifiers, CredentialToken, CredentialToken)

ONVIF_BODY_ROW(tcr, SetCredentialIdentifier, w_set_credential_identifier)

int build_tcr_DeleteCredentialIdentifier_xml(char* buf, int size, ONVIF_DEVICE*,
                                             tcr_DeleteCredentialIdentifier_REQ* req)
{
    // The type name picks which identifier of the credential is removed; its value is not part of
    // the request.
    return token_and(buf, size, "DeleteCredentialIdentifier", req->CredentialToken, "CredentialIdentifierTypeName",
                     req->CredentialIdentifierTypeName);
}

int build_tcr_GetCredentialAccessProfiles_xml(char* buf, int size, ONVIF_DEVICE*,
                                              tcr_GetCredentialAccessProfiles_REQ* req)
{
    // The null child selects the form of token_and that writes the token alone.
    return token_and(buf, size, "GetCredentialAccessProfiles", req->CredentialToken, nullptr, nullptr);
}

namespace {

void w_set_credential_access_profiles(ONVIF_OUT* o, const tcr_SetCredentialAccessProfiles_REQ* r)
{
    onvif_out_elem(o, "tcr:CredentialToken", r->CredentialToken);
    // A list above the bound is cut and not split: of 12 profiles the first 10 are sent, so a
    // caller with more needs further requests. With a count of 0 the body holds just the token.
    int n = onvif_out_count("SetCredentialAccessProfiles profiles", r->CredentialAccessProfileCount,
                            ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_printf(o, "<tcr:CredentialAccessProfile>");
        // The writer adds the profile's children only, so the enclosing tags are written around it
        // here.
        build_CredentialAccessProfile_xml(o, &r->CredentialAccessProfile[i]);
        onvif_out_printf(o, "</tcr:CredentialAccessProfile>");
    }
}

void w_delete_credential_access_profiles(ONVIF_OUT* o, const tcr_DeleteCredentialAccessProfiles_REQ* r)
{
    onvif_out_elem(o, "tcr:CredentialToken", r->CredentialToken);
    // Cut at the same bound as the profiles above. Tokens after the tenth stay out of the request,
    // so their profiles are not removed by it.
    int n = onvif_out_count("DeleteCredentialAccessProfiles tokens", r->AccessProfileTokenCount,
                            ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++)
        onvif_out_elem(o, "tcr:AccessProfileToken", r->AccessProfileToken[i]);
}

} // namespace

ONVIF_BODY_ROW(tcr, SetCredentialAccessProfiles, w_set_credential_access_profiles)
ONVIF_BODY_ROW(tcr, DeleteCredentialAccessProfiles, w_delete_credential_access_profiles)
