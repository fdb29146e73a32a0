// Reply parsers of the credential service.
#include "onvif/services/credential/tcr_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_page.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

namespace {

// Description, CredentialHolderReference, ValidFrom and ValidTo: the children a
// credential and its short description share.
template <typename T> void parse_credential_head(XMLN* node, T* c)
{
    // This works for both record types because they use the same field names; renaming a field in
    // one of them breaks the build here. The token is an attribute of the element, while the
    // values below are child elements.
    VX_ATTR_TEXT(node, "token", c->token);
    // The optional texts set a flag when found, which build_Credential_xml tests later. A
    // credential that is read and sent back therefore keeps missing elements missing.
    VX_CHILD_TEXT_FLAG(node, "Description", c->Description, c->DescriptionFlag);
    VX_CHILD_TEXT(node, "CredentialHolderReference", c->CredentialHolderReference);
    VX_CHILD_TEXT_FLAG(node, "ValidFrom", c->ValidFrom, c->ValidFromFlag);
    VX_CHILD_TEXT_FLAG(node, "ValidTo", c->ValidTo, c->ValidToFlag);
}

int parse_FormatTypeInfo(XMLN* node, onvif_CredentialIdentifierFormatTypeInfo* info)
{
    // A missing child is no error: the field keeps its zeroed content and the result is still 1.
    // The other element parsers here work the same way.
    VX_CHILD_TEXT(node, "FormatType", info->FormatType);
    VX_CHILD_TEXT(node, "Description", info->Description);
    return 1;
}

} // namespace

int parse_CredentialInfo(XMLN* node, onvif_CredentialInfo* info)
{
    parse_credential_head(node, info);
    return 1;
}

int parse_CredentialIdentifierType(XMLN* node, onvif_CredentialIdentifierType* type)
{
    VX_CHILD_TEXT(node, "Name", type->Name);
    VX_CHILD_TEXT(node, "FormatType", type->FormatType);
    return 1;
}

int parse_CredentialIdentifier(XMLN* node, onvif_CredentialIdentifier* id)
{
    // The type is a nested element with its own Name and FormatType, so it needs its own parser;
    // without a Type child both stay empty in a zeroed record.
    onvif_child_into(node, "Type", parse_CredentialIdentifierType, &id->Type);
    VX_CHILD_BOOL(node, "ExemptedFromAuthentication", id->ExemptedFromAuthentication);
    VX_CHILD_TEXT(node, "Value", id->Value);
    return 1;
}

int parse_CredentialAccessProfile(XMLN* node, onvif_CredentialAccessProfile* profile)
{
    VX_CHILD_TEXT(node, "AccessProfileToken", profile->AccessProfileToken);
    VX_CHILD_TEXT_FLAG(node, "ValidFrom", profile->ValidFrom, profile->ValidFromFlag);
    VX_CHILD_TEXT_FLAG(node, "ValidTo", profile->ValidTo, profile->ValidToFlag);
    return 1;
}

int parse_Attribute(XMLN* node, onvif_Attribute* attr)
{
    VX_ATTR_TEXT(node, "Name", attr->Name);
    // The flag keeps an attribute with an empty Value apart from one that has no Value.
    VX_ATTR_TEXT_FLAG(node, "Value", attr->Value, attr->ValueFlag);
    return 1;
}

int parse_Credential(XMLN* node, onvif_Credential* credential)
{
    parse_credential_head(node, credential);
    // onvif_parse_array fills the fixed array and sets the count, which the loop after it depends
    // on, so the two must stay in this order.
    onvif_parse_array(node, "CredentialIdentifier", credential->CredentialIdentifier,
        &credential->CredentialIdentifierCount, parse_CredentialIdentifier);
    // parse_CredentialIdentifier does not touch Used, so the filled entries are marked here. With
    // two identifiers, entries 0 and 1 get Used 1 and the rest keep what they had.
    for (uint32_t i = 0; i < credential->CredentialIdentifierCount; i++)
        credential->CredentialIdentifier[i].Used = 1;
    onvif_parse_array(node, "CredentialAccessProfile", credential->CredentialAccessProfile,
        &credential->CredentialAccessProfileCount, parse_CredentialAccessProfile);
    for (uint32_t i = 0; i < credential->CredentialAccessProfileCount; i++)
        credential->CredentialAccessProfile[i].Used = 1;
    VX_CHILD_BOOL(node, "ExtendedGrantTime", credential->ExtendedGrantTime);
    onvif_parse_array(node, "Attribute", credential->Attribute, &credential->AttributeCount, parse_Attribute);
    // Attributes are marked like the identifiers and profiles above, so in all three arrays Used
    // agrees with the count.
    for (uint32_t i = 0; i < credential->AttributeCount; i++)
        credential->Attribute[i].Used = 1;
    return 1;
}

int parse_CredentialState(XMLN* node, onvif_CredentialState* state)
{
    VX_CHILD_BOOL(node, "Enabled", state->Enabled);
    VX_CHILD_TEXT_FLAG(node, "Reason", state->Reason, state->ReasonFlag);
    // AntipassbackViolated sits one level deeper, so it is read from the child and not from node.
    // The flag follows the presence of the wrapper, which keeps a reported "not violated" apart
    // from a device that reports no antipassback state.
    XMLN* apb = xml_node_soap_get(node, "AntipassbackState");
    if (apb != nullptr) {
        VX_CHILD_BOOL(apb, "AntipassbackViolated", state->AntipassbackViolated);
        state->AntipassbackStateFlag = 1;
    }
    return 1;
}

// The info reads use parse_CredentialInfo and the full reads parse_Credential, so just the latter
// fill identifiers, access profiles and attributes. The paged and unpaged forms share the element
// parser, so a change to it reaches both. CreateCredential takes its result from the text of a
// single Token child.
ONVIF_CHILD_PARSER(tcr, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_CredentialServiceCapabilities))
ONVIF_ARRAY_PARSER(tcr, GetCredentialInfo, "CredentialInfo", CredentialInfo, parse_CredentialInfo)
ONVIF_PAGE_PARSER(tcr, GetCredentialInfoList, "CredentialInfo", CredentialInfo, parse_CredentialInfo)
ONVIF_ARRAY_PARSER(tcr, GetCredentials, "Credential", Credential, parse_Credential)
ONVIF_PAGE_PARSER(tcr, GetCredentialList, "Credential", Credential, parse_Credential)
ONVIF_CHILD_PARSER(tcr, CreateCredential, "Token", ONVIF_INTO_TEXT(Token))
ONVIF_CHILD_PARSER(tcr, GetCredentialState, "State", ONVIF_INTO_RECORD(parse_CredentialState))
ONVIF_ARRAY_PARSER(tcr, GetSupportedFormatTypes, "FormatTypeInfo", FormatTypeInfo, parse_FormatTypeInfo)
ONVIF_ARRAY_PARSER(tcr, GetCredentialIdentifiers,
    "CredentialIdentifier", CredentialIdentifier, parse_CredentialIdentifier)
ONVIF_ARRAY_PARSER(tcr, GetCredentialAccessProfiles,
    "CredentialAccessProfile", CredentialAccessProfile, parse_CredentialAccessProfile)
