// Request bodies of the access rules service operations and the access
// profile element writers.
#include "onvif/services/accessrules/tar_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

// Writes the request bodies for access profiles, from the policy up to the whole operation. This
// function writes the children of one policy, build_AccessProfile_xml wraps it once per policy,
// and the Create and Modify builders hand that writer to onvif_body_entity together with the
// profile's token. An overflow is kept in the ONVIF_OUT, so the writers test it once at their end.
int build_AccessPolicy_xml(ONVIF_OUT* out, const onvif_AccessPolicy* policy)
{
    onvif_out_elem(out, "tar:ScheduleToken", policy->ScheduleToken);
    onvif_out_elem(out, "tar:Entity", policy->Entity);
    if (policy->EntityTypeFlag)
        onvif_out_elem(out, "tar:EntityType", policy->EntityType);
    return onvif_out_ok(out);
}

int build_AccessProfile_xml(ONVIF_OUT* out, const onvif_AccessProfile* profile)
{
    onvif_out_elem(out, "tar:Name", profile->Name);
    if (profile->DescriptionFlag)
        onvif_out_elem(out, "tar:Description", profile->Description);
    int n = onvif_out_count("AccessProfile policies", profile->AccessPolicyCount, ONVIF_PAGE_MAX);
    // The loop runs on the bounded n and not on the stored count: with 12 policies n is 10 and the
    // last index read is 9.
    for (int i = 0; i < n; i++) {
        onvif_out_wrap(out, "tar:AccessPolicy", build_AccessPolicy_xml, &profile->AccessPolicy[i]);
    }
    return onvif_out_ok(out);
}

ONVIF_TOKEN_LIST_BODY_ROW(tar, GetAccessProfileInfo)
ONVIF_PAGE_BODY_ROW(tar, GetAccessProfileInfoList, ONVIF_PAGE_LIMIT_ALWAYS)
ONVIF_TOKEN_LIST_BODY_ROW(tar, GetAccessProfiles)
ONVIF_PAGE_BODY_ROW(tar, GetAccessProfileList, ONVIF_PAGE_LIMIT_ALWAYS)

int build_tar_CreateAccessProfile_xml(char* buf, int size, ONVIF_DEVICE*, onvif_AccessProfile* req)
{
    // The token is passed beside the record because build_AccessProfile_xml does not write it.
    return onvif_body_entity(buf, size, "tar", "CreateAccessProfile", "AccessProfile", req->token, build_AccessProfile_xml, req);
}

int build_tar_ModifyAccessProfile_xml(char* buf, int size, ONVIF_DEVICE*, onvif_AccessProfile* req)
{
    return onvif_body_entity(buf, size, "tar", "ModifyAccessProfile", "AccessProfile", req->token, build_AccessProfile_xml, req);
}

int build_tar_DeleteAccessProfile_xml(char* buf, int size, ONVIF_DEVICE*, char* req)
{
    // The request is the token's text, so there is no record to take a field from.
    return onvif_body_text(buf, size, "tar", "DeleteAccessProfile", "Token", req);
}
