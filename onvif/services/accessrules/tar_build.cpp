// Request bodies of the access rules service operations and the access
// profile element writers.
#include "onvif/services/accessrules/tar_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

namespace {

int done(const ONVIF_OUT* out)
{
    return out->overflow ? 0 : 1;
}

int profile_body(char* buf, int size, const char* op, const onvif_AccessProfile* p)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<tar:%s><tar:AccessProfile", op);
    onvif_out_attr(&out, "token", p->token);
    onvif_out_printf(&out, ">");
    build_AccessProfile_xml(&out, p);
    onvif_out_printf(&out, "</tar:AccessProfile></tar:%s>", op);
    return onvif_out_result(&out);
}

} // namespace

int build_AccessPolicy_xml(ONVIF_OUT* out, const onvif_AccessPolicy* policy)
{
    onvif_out_elem(out, "tar:ScheduleToken", policy->ScheduleToken);
    onvif_out_elem(out, "tar:Entity", policy->Entity);
    if (policy->EntityTypeFlag)
        onvif_out_elem(out, "tar:EntityType", policy->EntityType);
    return done(out);
}

int build_AccessProfile_xml(ONVIF_OUT* out, const onvif_AccessProfile* profile)
{
    onvif_out_elem(out, "tar:Name", profile->Name);
    if (profile->DescriptionFlag)
        onvif_out_elem(out, "tar:Description", profile->Description);
    int n = onvif_out_count("AccessProfile", "access policies", profile->AccessPolicyCount, ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_printf(out, "<tar:AccessPolicy>");
        build_AccessPolicy_xml(out, &profile->AccessPolicy[i]);
        onvif_out_printf(out, "</tar:AccessPolicy>");
    }
    return done(out);
}

int build_tar_GetAccessProfileInfo_xml(char* buf, int size, ONVIF_DEVICE*, tar_GetAccessProfileInfo_REQ* req)
{
    return onvif_body_token_list(buf, size, "tar", "GetAccessProfileInfo", req);
}

int build_tar_GetAccessProfileInfoList_xml(char* buf, int size, ONVIF_DEVICE*, tar_GetAccessProfileInfoList_REQ* req)
{
    return onvif_body_page(buf, size, "tar", "GetAccessProfileInfoList", req, ONVIF_PAGE_LIMIT_ALWAYS);
}

int build_tar_GetAccessProfiles_xml(char* buf, int size, ONVIF_DEVICE*, tar_GetAccessProfiles_REQ* req)
{
    return onvif_body_token_list(buf, size, "tar", "GetAccessProfiles", req);
}

int build_tar_GetAccessProfileList_xml(char* buf, int size, ONVIF_DEVICE*, tar_GetAccessProfileList_REQ* req)
{
    return onvif_body_page(buf, size, "tar", "GetAccessProfileList", req, ONVIF_PAGE_LIMIT_ALWAYS);
}

int build_tar_CreateAccessProfile_xml(char* buf, int size, ONVIF_DEVICE*, onvif_AccessProfile* req)
{
    return profile_body(buf, size, "CreateAccessProfile", req);
}

int build_tar_ModifyAccessProfile_xml(char* buf, int size, ONVIF_DEVICE*, onvif_AccessProfile* req)
{
    return profile_body(buf, size, "ModifyAccessProfile", req);
}

int build_tar_DeleteAccessProfile_xml(char* buf, int size, ONVIF_DEVICE*, char* req)
{
    return onvif_body_text(buf, size, "tar", "DeleteAccessProfile", "Token", req);
}
