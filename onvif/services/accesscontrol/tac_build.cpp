// Request bodies of the access control service operations and the access
// point and area element writers.
#include "onvif/services/accesscontrol/tac_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

namespace {

// The access point's children: its info, then the authentication profile when bit 0 is set.
int point_children(ONVIF_OUT* out, const onvif_AccessPoint* p)
{
    // The token is not among these children: the entity rows at the end of the file name
    // AccessPointInfo.token separately from this writer.
    build_AccessPointInfo_xml(out, &p->AccessPointInfo);
    if (p->AuthenticationProfileTokenFlag)
        onvif_out_elem(out, "tac:AuthenticationProfileToken", p->AuthenticationProfileToken);
    return onvif_out_ok(out);
}

} // namespace

// The ONVIF schema declares these children as a sequence, so the order of the calls is part of the
// format and must stay. The results of the single writes are not tested, because the output
// remembers an overflow and the final onvif_out_ok reports it for the whole element.
int build_AccessPointInfo_xml(ONVIF_OUT* out, const onvif_AccessPointInfo* info)
{
    onvif_out_elem(out, "tac:Name", info->Name);
    // A clear flag leaves the element out altogether, which differs from sending it with empty
    // text.
    if (info->DescriptionFlag)
        onvif_out_elem(out, "tac:Description", info->Description);
    if (info->AreaFromFlag)
        onvif_out_elem(out, "tac:AreaFrom", info->AreaFrom);
    if (info->AreaToFlag)
        onvif_out_elem(out, "tac:AreaTo", info->AreaTo);
    if (info->EntityTypeFlag) {
        // The type's prefix may need a namespace declaration on this very element, which
        // onvif_out_elem has no argument for, so the tag is written by hand. Attributes a="1" with
        // type b give <tac:EntityType a="1">b</tac:EntityType>.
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
    // The start tag is left open here so that the two optional attributes can still join it. The
    // six booleans are sent even when false.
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
    // Ends the tag opened above; nothing that writes an attribute may come after this.
    onvif_out_printf(out, " />");
    return onvif_out_ok(out);
}

// Serves as the child writer for the Create, Set and Modify area rows, which name the area's token
// separately.
int build_AreaInfo_xml(ONVIF_OUT* out, const onvif_AreaInfo* area)
{
    onvif_out_elem(out, "tac:Name", area->Name);
    if (area->DescriptionFlag)
        onvif_out_elem(out, "tac:Description", area->Description);
    return onvif_out_ok(out);
}

// Create, Set and Modify of one entity share a child writer, so a field added there reaches the
// three requests at once. The token slot rows serve reads of chosen entries, the page rows serve
// reads of the whole list in parts, and the last five operations need nothing but one Token.
ONVIF_PAGE_BODY_ROW(tac, GetAccessPointInfoList, ONVIF_PAGE_LIMIT_AS_GIVEN)
ONVIF_PAGE_BODY_ROW(tac, GetAccessPointList, ONVIF_PAGE_LIMIT_AS_GIVEN)
ONVIF_PAGE_BODY_ROW(tac, GetAreaInfoList, ONVIF_PAGE_LIMIT_AS_GIVEN)
ONVIF_PAGE_BODY_ROW(tac, GetAreaList, ONVIF_PAGE_LIMIT_AS_GIVEN)
ONVIF_TOKEN_SLOTS_BODY_ROW(tac, GetAccessPointInfo)
ONVIF_TOKEN_SLOTS_BODY_ROW(tac, GetAccessPoints)
ONVIF_TOKEN_SLOTS_BODY_ROW(tac, GetAreaInfo)
ONVIF_TOKEN_SLOTS_BODY_ROW(tac, GetAreas)
ONVIF_ENTITY_BODY_ROW(tac, CreateAccessPoint, AccessPoint, AccessPointInfo.token, point_children)
ONVIF_ENTITY_BODY_ROW(tac, SetAccessPoint, AccessPoint, AccessPointInfo.token, point_children)
ONVIF_ENTITY_BODY_ROW(tac, ModifyAccessPoint, AccessPoint, AccessPointInfo.token, point_children)
ONVIF_ENTITY_BODY_ROW(tac, CreateArea, Area, token, build_AreaInfo_xml)
ONVIF_ENTITY_BODY_ROW(tac, SetArea, Area, token, build_AreaInfo_xml)
ONVIF_ENTITY_BODY_ROW(tac, ModifyArea, Area, token, build_AreaInfo_xml)
ONVIF_TEXT_BODY_ROW(tac, DeleteAccessPoint, Token, Token)
ONVIF_TEXT_BODY_ROW(tac, DeleteArea, Token, Token)
ONVIF_TEXT_BODY_ROW(tac, GetAccessPointState, Token, Token)
ONVIF_TEXT_BODY_ROW(tac, EnableAccessPoint, Token, Token)
ONVIF_TEXT_BODY_ROW(tac, DisableAccessPoint, Token, Token)
