// Reply parsers of the access rules service.
#include "onvif/services/accessrules/tar_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_page.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

// Turns access rules replies into fixed-size records. The rows at the end pick the repeated
// element by name and pass the matching element parser, which reads the token attribute and the
// child elements; full profiles go one level deeper, to their policies. Absent elements leave
// fields unchanged, so the records must start zeroed.
int parse_AccessProfileInfo(XMLN* node, onvif_AccessProfileInfo* info)
{
    VX_ATTR_TEXT(node, "token", info->token);
    VX_CHILD_TEXT(node, "Name", info->Name);
    VX_CHILD_TEXT_FLAG(node, "Description", info->Description, info->DescriptionFlag);
    return 1;
}

// A policy has no token attribute of its own; it is known only by its place in the profile's
// array.
int parse_AccessPolicy(XMLN* node, onvif_AccessPolicy* policy)
{
    VX_CHILD_TEXT(node, "ScheduleToken", policy->ScheduleToken);
    VX_CHILD_TEXT(node, "Entity", policy->Entity);
    VX_CHILD_TEXT_FLAG(node, "EntityType", policy->EntityType, policy->EntityTypeFlag);
    return 1;
}

int parse_AccessProfile(XMLN* node, onvif_AccessProfile* profile)
{
    VX_ATTR_TEXT(node, "token", profile->token);
    VX_CHILD_TEXT(node, "Name", profile->Name);
    VX_CHILD_TEXT_FLAG(node, "Description", profile->Description, profile->DescriptionFlag);
    // The array's result becomes the profile's result, so unlike the two parsers above this one
    // can report something other than 1.
    return onvif_parse_array(node, "AccessPolicy", profile->AccessPolicy, &profile->AccessPolicyCount,
        parse_AccessPolicy);
}

// The array rows fill an array and its count; the page rows also take in NextStartReference, so
// their records need that field and its flag.
ONVIF_CHILD_PARSER(tar, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_AccessRulesServiceCapabilities))
ONVIF_ARRAY_PARSER(tar, GetAccessProfileInfo, "AccessProfileInfo", AccessProfileInfo, parse_AccessProfileInfo)
ONVIF_PAGE_PARSER(tar, GetAccessProfileInfoList, "AccessProfileInfo", AccessProfileInfo, parse_AccessProfileInfo)
ONVIF_ARRAY_PARSER(tar, GetAccessProfiles, "AccessProfile", AccessProfile, parse_AccessProfile)
ONVIF_PAGE_PARSER(tar, GetAccessProfileList, "AccessProfile", AccessProfile, parse_AccessProfile)
ONVIF_CHILD_PARSER(tar, CreateAccessProfile, "Token", ONVIF_INTO_TEXT(Token))
