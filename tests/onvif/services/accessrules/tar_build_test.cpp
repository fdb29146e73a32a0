// Access rules request bodies: golden texts per branch, the paged reads'
// Limit, bounds and validation against the access rules schema.
#include "onvif/services/accessrules/tar_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vxtest::bind_body;
using vxtest::BodyRow;

// Each row pairs a bound builder call with the element name and the exact text it must produce,
// and both tests below walk the same table. The structs are filled step by step and reused, so a
// later row inherits the fields set for earlier ones. This relies on bind_body keeping the request
// as it stood at the call: the limit0 and limit3 rows bind the same page with different values.
std::vector<BodyRow> rows()
{
    std::vector<BodyRow> r;
    onvif_TokenList tokens = {};
    r.push_back({"GetAccessProfileInfo_none", bind_body(build_tar_GetAccessProfileInfo_xml, tokens),
        "tar:GetAccessProfileInfo", "<tar:GetAccessProfileInfo></tar:GetAccessProfileInfo>"});
    // This marks the row pushed last, so it has to stay directly behind the push_back of the empty
    // list. A row inserted between them would take over the expected schema error.
    r.back().schema_error = "Missing child element";
    tokens.TokenCount = 2;
    strcpy(tokens.Token[0], "P1");
    strcpy(tokens.Token[1], "P2");
    r.push_back({"GetAccessProfiles", bind_body(build_tar_GetAccessProfiles_xml, tokens), "tar:GetAccessProfiles",
        "<tar:GetAccessProfiles><tar:Token>P1</tar:Token><tar:Token>P2</tar:Token></tar:GetAccessProfiles>"});
    onvif_PageRequest page = {};
    r.push_back({"GetAccessProfileList_flags0", bind_body(build_tar_GetAccessProfileList_xml, page),
        "tar:GetAccessProfileList", "<tar:GetAccessProfileList><tar:Limit>10</tar:Limit></tar:GetAccessProfileList>"});
    // A flag that is set with a Limit of 0 must give the same 10 as the cleared flag above, so
    // zero is never sent as a page size.
    page.LimitFlag = 1;
    page.Limit = 0;
    page.StartReferenceFlag = 1;
    strcpy(page.StartReference, "2:10");
    r.push_back({"GetAccessProfileInfoList_limit0", bind_body(build_tar_GetAccessProfileInfoList_xml, page),
        "tar:GetAccessProfileInfoList",
        "<tar:GetAccessProfileInfoList><tar:Limit>10</tar:Limit><tar:StartReference>2:10</tar:StartReference>"
        "</tar:GetAccessProfileInfoList>"});
    // A limit above zero is sent as given: 3 appears in the text, while the start reference
    // carries over from the row before.
    page.Limit = 3;
    r.push_back({"GetAccessProfileInfoList_limit3", bind_body(build_tar_GetAccessProfileInfoList_xml, page),
        "tar:GetAccessProfileInfoList",
        "<tar:GetAccessProfileInfoList><tar:Limit>3</tar:Limit><tar:StartReference>2:10</tar:StartReference>"
        "</tar:GetAccessProfileInfoList>"});

    onvif_AccessProfile p = {};
    strcpy(p.Name, "Staff");
    r.push_back({"CreateAccessProfile_name_only", bind_body(build_tar_CreateAccessProfile_xml, p),
        "tar:CreateAccessProfile",
        "<tar:CreateAccessProfile><tar:AccessProfile token=\"\"><tar:Name>Staff</tar:Name></tar:AccessProfile>"
        "</tar:CreateAccessProfile>"});
    // Name is still "Staff" from the create row. The token now fills the attribute that was
    // written empty there.
    strcpy(p.token, "P1");
    p.DescriptionFlag = 1;
    // The ampersand checks escaping: the body must hold day &amp; night.
    strcpy(p.Description, "day & night");
    p.AccessPolicyCount = 2;
    strcpy(p.AccessPolicy[0].ScheduleToken, "S1");
    strcpy(p.AccessPolicy[0].Entity, "AP1");
    strcpy(p.AccessPolicy[1].ScheduleToken, "S2");
    strcpy(p.AccessPolicy[1].Entity, "AR1");
    // Just the second policy sets the flag, so the golden text has EntityType in the second
    // AccessPolicy and none in the first.
    p.AccessPolicy[1].EntityTypeFlag = 1;
    strcpy(p.AccessPolicy[1].EntityType, "tac:Area");
    r.push_back({"ModifyAccessProfile", bind_body(build_tar_ModifyAccessProfile_xml, p), "tar:ModifyAccessProfile",
        "<tar:ModifyAccessProfile><tar:AccessProfile token=\"P1\"><tar:Name>Staff</tar:Name>"
        "<tar:Description>day &amp; night</tar:Description><tar:AccessPolicy><tar:ScheduleToken>S1"
        "</tar:ScheduleToken><tar:Entity>AP1</tar:Entity></tar:AccessPolicy><tar:AccessPolicy><tar:ScheduleToken>S2"
        "</tar:ScheduleToken><tar:Entity>AR1</tar:Entity><tar:EntityType>tac:Area</tar:EntityType></tar:AccessPolicy>"
        "</tar:AccessProfile></tar:ModifyAccessProfile>"});
    char token[100] = "P1";
    // This builder takes a plain token, not a request struct, so a lambda stands in for bind_body.
    // Capturing by value copies the array into the closure, which outlives rows(); mutable keeps
    // that copy writable, as it would otherwise be const.
    r.push_back({"DeleteAccessProfile", [token](char* b, int n) mutable {
                     return build_tar_DeleteAccessProfile_xml(b, n, nullptr, token);
                 },
        "tar:DeleteAccessProfile", "<tar:DeleteAccessProfile><tar:Token>P1</tar:Token></tar:DeleteAccessProfile>"});
    return r;
}

TEST(TarBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

// Expected difference: an empty token list (Token is required). The schema
// knows tac:Area as a QName only with the prefix declared, as the envelope does.
TEST(TarBuild, BodiesValidateAgainstSchema)
{
    vxtest::expect_schema_rows(rows());
}

} // namespace
