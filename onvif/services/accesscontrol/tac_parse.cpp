// Reply parsers of the access control service.
#include "onvif/services/accesscontrol/tac_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_page.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

namespace {

// Used where the reply holds AccessPointInfo elements. The list item is the full access point
// type, so its authentication profile fields are not touched by this route.
void fill_info(XMLN* node, _AccessPointList* item)
{
    parse_AccessPointInfo(node, &item->AccessPoint.AccessPointInfo);
}

// Used where the reply holds whole AccessPoint elements, so the authentication profile token is
// read as well.
void fill_point(XMLN* node, _AccessPointList* item)
{
    parse_AccessPoint(node, &item->AccessPoint);
}

// Serves both the AreaInfo and the Area replies, since both are read into the same onvif_AreaInfo
// fields.
void fill_area(XMLN* node, _AreaList* item)
{
    parse_AreaInfo(node, &item->Area);
}

} // namespace

// An attribute that is absent leaves its field as it was, so a false result for it depends on the
// record having been zeroed beforehand. The return is 1 whatever was found.
int parse_AccessPointCapabilities(XMLN* node, onvif_AccessPointCapabilities* caps)
{
    const char* t;
    if ((t = xml_attr_get(node, "DisableAccessPoint")) != nullptr)
        caps->DisableAccessPoint = parse_Bool(t);
    if ((t = xml_attr_get(node, "Duress")) != nullptr)
        caps->Duress = parse_Bool(t);
    if ((t = xml_attr_get(node, "AnonymousAccess")) != nullptr)
        caps->AnonymousAccess = parse_Bool(t);
    if ((t = xml_attr_get(node, "AccessTaken")) != nullptr)
        caps->AccessTaken = parse_Bool(t);
    if ((t = xml_attr_get(node, "ExternalAuthorization")) != nullptr)
        caps->ExternalAuthorization = parse_Bool(t);
    if ((t = xml_attr_get(node, "IdentifierAccess")) != nullptr)
        caps->IdentifierAccess = parse_Bool(t);
    // These two lists are optional text, so a flag records their presence;
    // build_AccessPointInfo_xml tests the same flags when it writes the attributes back.
    VX_ATTR_TEXT_FLAG(node, "SupportedRecognitionTypes", caps->SupportedRecognitionTypes,
        caps->SupportedRecognitionTypesFlag);
    VX_ATTR_TEXT_FLAG(node, "SupportedFeedbackTypes", caps->SupportedFeedbackTypes, caps->SupportedFeedbackTypesFlag);
    return 1;
}

// The token is an attribute of the element while the other values are children. Missing children
// are not an error: the function returns 1 even for an element with none of them.
int parse_AccessPointInfo(XMLN* node, onvif_AccessPointInfo* info)
{
    VX_ATTR_TEXT(node, "token", info->token);
    VX_CHILD_TEXT(node, "Name", info->Name);
    VX_CHILD_TEXT_FLAG(node, "Description", info->Description, info->DescriptionFlag);
    VX_CHILD_TEXT_FLAG(node, "AreaFrom", info->AreaFrom, info->AreaFromFlag);
    VX_CHILD_TEXT_FLAG(node, "AreaTo", info->AreaTo, info->AreaToFlag);
    VX_CHILD_TEXT_FLAG(node, "EntityType", info->EntityType, info->EntityTypeFlag);
    VX_CHILD_TEXT(node, "Entity", info->Entity);
    // The capability values are attributes of the Capabilities child, so the parser above has to
    // be given that child and not this node.
    onvif_child_into(node, "Capabilities", parse_AccessPointCapabilities, &info->Capabilities);
    return 1;
}

// The info fields sit directly inside AccessPoint with no wrapper element, so the same node is
// passed on to the info parser.
int parse_AccessPoint(XMLN* node, onvif_AccessPoint* point)
{
    parse_AccessPointInfo(node, &point->AccessPointInfo);
    const char* t = onvif_child_text(node, "AuthenticationProfileToken");
    if (t != nullptr) {
        // The bound comes from the destination array itself, so a change to the field's size
        // carries over to this copy.
        onvif_copy_text(point->AuthenticationProfileToken, int(sizeof(point->AuthenticationProfileToken)), t);
        point->AuthenticationProfileTokenRead = 1;
        point->AuthenticationProfileTokenFlag = 1;
    }
    return 1;
}

// Description has a flag because it is optional; token and Name have none, so an absent one shows
// only as the text the record already held.
int parse_AreaInfo(XMLN* node, onvif_AreaInfo* area)
{
    VX_ATTR_TEXT(node, "token", area->token);
    VX_CHILD_TEXT(node, "Name", area->Name);
    VX_CHILD_TEXT_FLAG(node, "Description", area->Description, area->DescriptionFlag);
    return 1;
}

// In each row the element name and the fill function must agree: AccessPointInfo goes with
// fill_info, AccessPoint with fill_point. The four operations ending in List use the page form,
// whose records also hold a NextStartReference; the reads by token use the plain list form. Both
// forms append through onvif_add_AccessPoint or onvif_add_Area.
ONVIF_CHILD_PARSER(tac, GetServiceCapabilities,
    "Capabilities", ONVIF_INTO_CAPS(parse_AccessControlServiceCapabilities))
ONVIF_PAGE_LIST_PARSER(tac, GetAccessPointInfoList, "AccessPointInfo", AccessPoint, onvif_add_AccessPoint, fill_info)
ONVIF_LIST_PARSER(tac, GetAccessPointInfo, "AccessPointInfo", AccessPoint, onvif_add_AccessPoint, fill_info)
ONVIF_PAGE_LIST_PARSER(tac, GetAccessPointList, "AccessPoint", AccessPoint, onvif_add_AccessPoint, fill_point)
ONVIF_LIST_PARSER(tac, GetAccessPoints, "AccessPoint", AccessPoint, onvif_add_AccessPoint, fill_point)
ONVIF_CHILD_PARSER(tac, CreateAccessPoint, "Token", ONVIF_INTO_TEXT(Token))
ONVIF_PAGE_LIST_PARSER(tac, GetAreaInfoList, "AreaInfo", Area, onvif_add_Area, fill_area)
ONVIF_LIST_PARSER(tac, GetAreaInfo, "AreaInfo", Area, onvif_add_Area, fill_area)
ONVIF_PAGE_LIST_PARSER(tac, GetAreaList, "Area", Area, onvif_add_Area, fill_area)
ONVIF_LIST_PARSER(tac, GetAreas, "Area", Area, onvif_add_Area, fill_area)

int parse_tac_CreateArea(XMLN* rsp, tac_CreateArea_RES* res)
{
    // Both Create replies carry just a Token, and tac_CreateArea_RES is a typedef of the access
    // point record, so the pointer passes without a cast. If the two records ever become separate
    // types, this needs its own parser.
    return parse_tac_CreateAccessPoint(rsp, res);
}

int parse_tac_GetAccessPointState(XMLN* rsp, tac_GetAccessPointState_RES* res)
{
    // A reply without AccessPointState still returns 1 and leaves Enabled at the value the caller
    // set.
    XMLN* state = xml_node_soap_get(rsp, "AccessPointState");
    if (state != nullptr)
        VX_CHILD_BOOL(state, "Enabled", res->Enabled);
    return 1;
}
