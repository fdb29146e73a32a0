// Access rules reply parsers over replies written from the access rules WSDL.
#include "onvif/services/accessrules/tar_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vxtest::ParsedXml;

// Wraps the inner XML in the response element of the given operation and declares the tar prefix
// there, so the snippets in the tests can use tar: without declaring it. For example, op
// "CreateAccessProfile" gives a root named tar:CreateAccessProfileResponse.
std::string response(const std::string& op, const std::string& inner)
{
    return "<tar:" + op + "Response xmlns:tar=\"http://www.onvif.org/ver10/accessrules/wsdl\">" + inner + "</tar:" +
           op + "Response>";
}

TEST(TarParse, ProfilesWithTheirPolicies)
{
    std::string policies;
    // Twelve policies are two more than the parser is expected to keep. The first alone carries an
    // EntityType, so the flag can be checked both set and clear.
    for (int i = 0; i < 12; i++)
        policies += "<tar:AccessPolicy><tar:ScheduleToken>S" + std::to_string(i) +
                    "</tar:ScheduleToken><tar:Entity>AP1</tar:Entity>" +
                    (i == 0 ? "<tar:EntityType>tac:AccessPoint</tar:EntityType>" : "") + "</tar:AccessPolicy>";
    ParsedXml x(response("GetAccessProfileList", "<tar:NextStartReference>2:10</tar:NextStartReference>"
                                                 "<tar:AccessProfile token=\"P1\"><tar:Name>Staff</tar:Name>" +
                                                     policies + "</tar:AccessProfile>"));
    auto res = std::make_unique<tar_GetAccessProfileList_RES>();
    *res = {};
    ASSERT_EQ(1, parse_tar_GetAccessProfileList(x.root(), res.get()));
    EXPECT_EQ(1u, res->NextStartReferenceFlag);
    EXPECT_STREQ("2:10", res->NextStartReference);
    ASSERT_EQ(1u, res->AccessProfileCount);
    // The reply has no Description, so its flag must stay 0 even though the profile itself was
    // read.
    const onvif_AccessProfile& p = res->AccessProfile[0];
    EXPECT_STREQ("P1", p.token);
    EXPECT_STREQ("Staff", p.Name);
    EXPECT_EQ(0u, p.DescriptionFlag);
    // S0 to S9 are kept and S10 and S11 dropped, while the parse still reports success. The count
    // is asserted before entries are read by index.
    ASSERT_EQ(10, p.AccessPolicyCount);
    EXPECT_EQ(1u, p.AccessPolicy[0].EntityTypeFlag);
    EXPECT_STREQ("tac:AccessPoint", p.AccessPolicy[0].EntityType);
    EXPECT_EQ(0u, p.AccessPolicy[1].EntityTypeFlag);
    EXPECT_STREQ("S9", p.AccessPolicy[9].ScheduleToken);
}

TEST(TarParse, InfosTokenAndCapabilities)
{
    // An info entry has the token, name and description of a profile but no policies. Here
    // Description is present, so its flag must be 1, the opposite of the profile test above.
    ParsedXml info(response("GetAccessProfileInfo", "<tar:AccessProfileInfo token=\"P2\"><tar:Name>N</tar:Name>"
                                                    "<tar:Description>D</tar:Description></tar:AccessProfileInfo>"));
    tar_GetAccessProfileInfo_RES r = {};
    ASSERT_EQ(1, parse_tar_GetAccessProfileInfo(info.root(), &r));
    ASSERT_EQ(1u, r.AccessProfileInfoCount);
    EXPECT_EQ(1u, r.AccessProfileInfo[0].DescriptionFlag);
    EXPECT_STREQ("D", r.AccessProfileInfo[0].Description);

    ParsedXml token(response("CreateAccessProfile", "<tar:Token>P3</tar:Token>"));
    tar_CreateAccessProfile_RES t = {};
    ASSERT_EQ(1, parse_tar_CreateAccessProfile(token.root(), &t));
    EXPECT_STREQ("P3", t.Token);

    ParsedXml caps(response("GetServiceCapabilities", "<tar:Capabilities MaxLimit=\"4\" MaxAccessProfiles=\"8\" "
                                                      "MaxAccessPoliciesPerAccessProfile=\"2\" "
                                                      "MultipleSchedulesPerAccessPointSupported=\"true\"/>"));
    tar_GetServiceCapabilities_RES c = {};
    ASSERT_EQ(1, parse_tar_GetServiceCapabilities(caps.root(), &c));
    EXPECT_EQ(4, c.MaxLimit);
    // A reply without the Capabilities element is a failure, returned as 0, and not a success with
    // all values at zero.
    ParsedXml none(response("GetServiceCapabilities", ""));
    tar_GetServiceCapabilities_RES n = {};
    EXPECT_EQ(0, parse_tar_GetServiceCapabilities(none.root(), &n));
}

} // namespace
