// Request bodies of the access control service operations and the access
// point and area element writers.
#include "onvif/services/accesscontrol/tac_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

namespace {

// The access point's children: its info, then the authentication profile when bit 0 is set.
int point_children(ONVIF_OUT* out, const onvif_AccessPoint* p)
{
    build_AccessPointInfo_xml(out, &p->AccessPointInfo);
    if (p->AuthenticationProfileTokenFlag)
        onvif_out_elem(out, "tac:AuthenticationProfileToken", p->AuthenticationProfileToken);
    return onvif_out_ok(out);
}

} // namespace

int build_AccessPointInfo_xml(ONVIF_OUT* out, const onvif_AccessPointInfo* info)
{
    onvif_out_elem(out, "tac:Name", info->Name);
    if (info->DescriptionFlag)
        onvif_out_elem(out, "tac:Description", info->Description);
    if (info->AreaFromFlag)
        onvif_out_elem(out, "tac:AreaFrom", info->AreaFrom);
    if (info->AreaToFlag)
        onvif_out_elem(out, "tac:AreaTo", info->AreaTo);
    if (info->EntityTypeFlag) {
        if (info->EntityTypeAttributesFlag) {
            // Attribute text the caller wrote for the start tag, kept as it stands.
            onvif_out_printf(out, "<tac:EntityType ");
            onvif_out_raw(out, info->EntityTypeAttributes);
            onvif_out_printf(out, ">");
            onvif_out_text(out, info->EntityType);
            onvif_out_printf(out, "</tac:EntityType>");
        } else {
            onvif_out_elem(out, "tac:EntityType", info->EntityType);
        }
    }
    onvif_out_elem(out, "tac:Entity", info->Entity);
    const onvif_AccessPointCapabilities& c = info->Capabilities;
    onvif_out_printf(out,
        "<tac:Capabilities DisableAccessPoint=\"%s\" Duress=\"%s\" AnonymousAccess=\"%s\" AccessTaken=\"%s\" "
        "ExternalAuthorization=\"%s\" IdentifierAccess=\"%s\"",
        onvif_bool_text(c.DisableAccessPoint), onvif_bool_text(c.Duress), onvif_bool_text(c.AnonymousAccess),
        onvif_bool_text(c.AccessTaken), onvif_bool_text(c.ExternalAuthorization),
        onvif_bool_text(c.IdentifierAccess));
    if (c.SupportedRecognitionTypesFlag)
        onvif_out_attr(out, "SupportedRecognitionTypes", c.SupportedRecognitionTypes);
    if (c.SupportedFeedbackTypesFlag)
        onvif_out_attr(out, "SupportedFeedbackTypes", c.SupportedFeedbackTypes);
    onvif_out_printf(out, " />");
    return onvif_out_ok(out);
}

int build_AreaInfo_xml(ONVIF_OUT* out, const onvif_AreaInfo* area)
{
    onvif_out_elem(out, "tac:Name", area->Name);
    if (area->DescriptionFlag)
        onvif_out_elem(out, "tac:Description", area->Description);
    return onvif_out_ok(out);
}

int build_tac_GetAccessPointInfoList_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAccessPointInfoList_REQ* req)
{
    return onvif_body_page(buf, size, "tac", "GetAccessPointInfoList", req, ONVIF_PAGE_LIMIT_AS_GIVEN);
}

int build_tac_GetAccessPointList_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAccessPointList_REQ* req)
{
    return onvif_body_page(buf, size, "tac", "GetAccessPointList", req, ONVIF_PAGE_LIMIT_AS_GIVEN);
}

int build_tac_GetAreaInfoList_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAreaInfoList_REQ* req)
{
    return onvif_body_page(buf, size, "tac", "GetAreaInfoList", req, ONVIF_PAGE_LIMIT_AS_GIVEN);
}

int build_tac_GetAreaList_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAreaList_REQ* req)
{
    return onvif_body_page(buf, size, "tac", "GetAreaList", req, ONVIF_PAGE_LIMIT_AS_GIVEN);
}

int build_tac_GetAccessPointInfo_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAccessPointInfo_REQ* req)
{
    return onvif_body_token_slots(buf, size, "tac", "GetAccessPointInfo", req);
}

int build_tac_GetAccessPoints_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAccessPoints_REQ* req)
{
    return onvif_body_token_slots(buf, size, "tac", "GetAccessPoints", req);
}

int build_tac_GetAreaInfo_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAreaInfo_REQ* req)
{
    return onvif_body_token_slots(buf, size, "tac", "GetAreaInfo", req);
}

int build_tac_GetAreas_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAreas_REQ* req)
{
    return onvif_body_token_slots(buf, size, "tac", "GetAreas", req);
}

int build_tac_CreateAccessPoint_xml(char* buf, int size, ONVIF_DEVICE*, tac_CreateAccessPoint_REQ* req)
{
    return onvif_body_entity(buf, size, "tac", "CreateAccessPoint", "AccessPoint", req->AccessPointInfo.token, point_children, req);
}

int build_tac_SetAccessPoint_xml(char* buf, int size, ONVIF_DEVICE*, tac_SetAccessPoint_REQ* req)
{
    return onvif_body_entity(buf, size, "tac", "SetAccessPoint", "AccessPoint", req->AccessPointInfo.token, point_children, req);
}

int build_tac_ModifyAccessPoint_xml(char* buf, int size, ONVIF_DEVICE*, tac_ModifyAccessPoint_REQ* req)
{
    return onvif_body_entity(buf, size, "tac", "ModifyAccessPoint", "AccessPoint", req->AccessPointInfo.token, point_children, req);
}

int build_tac_CreateArea_xml(char* buf, int size, ONVIF_DEVICE*, tac_CreateArea_REQ* req)
{
    return onvif_body_entity(buf, size, "tac", "CreateArea", "Area", req->token, build_AreaInfo_xml, req);
}

int build_tac_SetArea_xml(char* buf, int size, ONVIF_DEVICE*, tac_SetArea_REQ* req)
{
    return onvif_body_entity(buf, size, "tac", "SetArea", "Area", req->token, build_AreaInfo_xml, req);
}

int build_tac_ModifyArea_xml(char* buf, int size, ONVIF_DEVICE*, tac_ModifyArea_REQ* req)
{
    return onvif_body_entity(buf, size, "tac", "ModifyArea", "Area", req->token, build_AreaInfo_xml, req);
}

int build_tac_DeleteAccessPoint_xml(char* buf, int size, ONVIF_DEVICE*, tac_DeleteAccessPoint_REQ* req)
{
    return onvif_body_text(buf, size, "tac", "DeleteAccessPoint", "Token", req->Token);
}

int build_tac_DeleteArea_xml(char* buf, int size, ONVIF_DEVICE*, tac_DeleteArea_REQ* req)
{
    return onvif_body_text(buf, size, "tac", "DeleteArea", "Token", req->Token);
}

int build_tac_GetAccessPointState_xml(char* buf, int size, ONVIF_DEVICE*, tac_GetAccessPointState_REQ* req)
{
    return onvif_body_text(buf, size, "tac", "GetAccessPointState", "Token", req->Token);
}

int build_tac_EnableAccessPoint_xml(char* buf, int size, ONVIF_DEVICE*, tac_EnableAccessPoint_REQ* req)
{
    return onvif_body_text(buf, size, "tac", "EnableAccessPoint", "Token", req->Token);
}

int build_tac_DisableAccessPoint_xml(char* buf, int size, ONVIF_DEVICE*, tac_DisableAccessPoint_REQ* req)
{
    return onvif_body_text(buf, size, "tac", "DisableAccessPoint", "Token", req->Token);
}
