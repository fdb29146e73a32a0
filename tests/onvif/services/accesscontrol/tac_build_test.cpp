// Access control request bodies: golden texts per branch, bounds and
// validation against the access control schema.
#include "onvif/services/accesscontrol/tac_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vxtest::bind_body;
using vxtest::BodyRow;

// Compares the access control request bodies with exact expected texts and then checks them
// against the schema. Both tests draw on rows(), which pairs a builder call with the operation's
// element name and the full text it must give. The request records are filled step by step and
// reused from row to row, so the order of the assignments between rows matters. A row whose body
// the schema must reject carries the expected error text.
const char kFalseCaps[] = "<tac:Capabilities DisableAccessPoint=\"false\" Duress=\"false\" AnonymousAccess=\"false\" "
                          "AccessTaken=\"false\" ExternalAuthorization=\"false\" IdentifierAccess=\"false\" />";

// Builds the table afresh on each call. A row takes the state its record has at that point: moving
// an assignment across a push_back changes which request the row describes.
std::vector<BodyRow> rows()
{
    std::vector<BodyRow> r;
    // A lambda is used here because the request itself is null, while the rows made with bind_body
    // pass a filled record. The builder must then give the bare operation element.
    r.push_back({"GetAccessPointList_no_request",
        [](char* b, int n) { return build_tac_GetAccessPointList_xml(b, n, nullptr, nullptr); },
        "tac:GetAccessPointList", "<tac:GetAccessPointList></tac:GetAccessPointList>"});
    onvif_PageRequest page = {};
    page.StartReferenceFlag = 1;
    page.Limit = 5; // not sent: its flag is clear
    strcpy(page.StartReference, "1:10");
    r.push_back({"GetAreaList_reference_only", bind_body(build_tac_GetAreaList_xml, page), "tac:GetAreaList",
        "<tac:GetAreaList><tac:StartReference>1:10</tac:StartReference></tac:GetAreaList>"});
    // StartReference is still "1:10" from the row above, so both elements are now sent. Limit
    // comes first in the text although it was set last.
    page.LimitFlag = 1;
    page.Limit = 50; // as given: the device picks its own page size
    r.push_back({"GetAccessPointInfoList", bind_body(build_tac_GetAccessPointInfoList_xml, page),
        "tac:GetAccessPointInfoList",
        "<tac:GetAccessPointInfoList><tac:Limit>50</tac:Limit><tac:StartReference>1:10</tac:StartReference>"
        "</tac:GetAccessPointInfoList>"});
    onvif_TokenSlots slots = {};
    r.push_back({"GetAreaInfo_none", bind_body(build_tac_GetAreaInfo_xml, slots), "tac:GetAreaInfo",
        "<tac:GetAreaInfo></tac:GetAreaInfo>"});
    // Applies to the row just pushed, so it has to stay directly behind that push_back. With no
    // slot filled the body has no Token, which the schema reports as a missing child.
    r.back().schema_error = "Missing child element";
    // Slots 1 and 2 stay empty between the two tokens. The builder must step over the gap and not
    // stop at the first empty slot, so A1 and A4 both appear.
    strcpy(slots.Token[0], "A1");
    strcpy(slots.Token[3], "A4");
    r.push_back({"GetAreas_slots_0_3", bind_body(build_tac_GetAreas_xml, slots), "tac:GetAreas",
        "<tac:GetAreas><tac:Token>A1</tac:Token><tac:Token>A4</tac:Token></tac:GetAreas>"});

    onvif_AccessPoint p = {};
    strcpy(p.AccessPointInfo.Name, "Gate");
    strcpy(p.AccessPointInfo.Entity, "D1");
    p.AccessPointInfo.EntityTypeAttributesFlag = 1; // without EntityTypeFlag: no EntityType
    strcpy(p.AccessPointInfo.EntityTypeAttributes, "xmlns:x=\"urn:x\"");
    p.AuthenticationProfileTokenRead = 1; // as read, not sent
    strcpy(p.AuthenticationProfileToken, "Auth1");
    r.push_back({"CreateAccessPoint_plain", bind_body(build_tac_CreateAccessPoint_xml, p), "tac:CreateAccessPoint",
        "<tac:CreateAccessPoint><tac:AccessPoint token=\"\"><tac:Name>Gate</tac:Name><tac:Entity>D1</tac:Entity>" +
            std::string(kFalseCaps) + "</tac:AccessPoint></tac:CreateAccessPoint>"});
    // Continues from the record of the plain row: Name, Entity, the EntityType attributes and the
    // profile token are already set and are not repeated here.
    strcpy(p.AccessPointInfo.token, "AP1");
    p.AccessPointInfo.DescriptionFlag = p.AccessPointInfo.AreaFromFlag = p.AccessPointInfo.AreaToFlag = 1;
    strcpy(p.AccessPointInfo.Description, "north");
    strcpy(p.AccessPointInfo.AreaFrom, "A1");
    strcpy(p.AccessPointInfo.AreaTo, "A2");
    // With this flag set, the attributes given earlier are sent too, inside the EntityType start
    // tag.
    p.AccessPointInfo.EntityTypeFlag = 1;
    strcpy(p.AccessPointInfo.EntityType, "x:Gate");
    // Just these two switches turn to "true" in the expected text; the other four are still
    // written, as "false". SupportedFeedbackTypes differs: the plain row, with its flag clear, has
    // no such attribute.
    p.AccessPointInfo.Capabilities.DisableAccessPoint = 1;
    p.AccessPointInfo.Capabilities.IdentifierAccess = 1;
    p.AccessPointInfo.Capabilities.SupportedFeedbackTypesFlag = 1;
    strcpy(p.AccessPointInfo.Capabilities.SupportedFeedbackTypes, "pt:Granted pt:Denied");
    // This flag decides whether the token is sent. AuthenticationProfileTokenRead was already 1 in
    // the plain row, and there the token was left out.
    p.AuthenticationProfileTokenFlag = 1;
    r.push_back({"SetAccessPoint_full", bind_body(build_tac_SetAccessPoint_xml, p), "tac:SetAccessPoint",
        "<tac:SetAccessPoint><tac:AccessPoint token=\"AP1\"><tac:Name>Gate</tac:Name><tac:Description>north"
        "</tac:Description><tac:AreaFrom>A1</tac:AreaFrom><tac:AreaTo>A2</tac:AreaTo><tac:EntityType "
        "xmlns:x=\"urn:x\">x:Gate</tac:EntityType><tac:Entity>D1</tac:Entity><tac:Capabilities "
        "DisableAccessPoint=\"true\" Duress=\"false\" AnonymousAccess=\"false\" AccessTaken=\"false\" "
        "ExternalAuthorization=\"false\" IdentifierAccess=\"true\" SupportedFeedbackTypes=\"pt:Granted pt:Denied\" />"
        "<tac:AuthenticationProfileToken>Auth1</tac:AuthenticationProfileToken></tac:AccessPoint>"
        "</tac:SetAccessPoint>"});

    // DescriptionFlag stays clear, so the area is written with its token and name alone.
    onvif_AreaInfo a = {};
    strcpy(a.token, "A1");
    strcpy(a.Name, "Lobby");
    r.push_back({"ModifyArea", bind_body(build_tac_ModifyArea_xml, a), "tac:ModifyArea",
        "<tac:ModifyArea><tac:Area token=\"A1\"><tac:Name>Lobby</tac:Name></tac:Area></tac:ModifyArea>"});
    tac_DeleteArea_REQ t = {};
    strcpy(t.Token, "A1");
    r.push_back({"DeleteArea", bind_body(build_tac_DeleteArea_xml, t), "tac:DeleteArea",
        "<tac:DeleteArea><tac:Token>A1</tac:Token></tac:DeleteArea>"});
    // The delete request record serves here as well, since this operation also carries a single
    // Token; "A1" is only text to the builder.
    r.push_back({"DisableAccessPoint", bind_body(build_tac_DisableAccessPoint_xml, t), "tac:DisableAccessPoint",
        "<tac:DisableAccessPoint><tac:Token>A1</tac:Token></tac:DisableAccessPoint>"});
    return r;
}

TEST(TacBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

// Expected difference: an empty token list (Token is required).
TEST(TacBuild, BodiesValidateAgainstSchema)
{
    vxtest::expect_schema_rows(rows());
}

} // namespace
