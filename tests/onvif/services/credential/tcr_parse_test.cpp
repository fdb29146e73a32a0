// Credential reply parsers over replies written from the credential WSDL.
#include "onvif/services/credential/tcr_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vxtest::ParsedXml;

// Feeds hand-written replies to the tcr parsers and checks the structures they fill. response()
// wraps the inner elements in the reply element of an operation and binds the tcr prefix,
// ParsedXml turns that text into a tree, and the parser reads from its root and returns 1 on
// success. Result structures are zeroed before each parse, so a flag or mark that is still 0
// afterwards was not set by the parser. The tests cover full credentials, lists that arrive
// outside a credential, and the smaller replies.
std::string response(const std::string& op, const std::string& inner)
{
    return "<tcr:" + op + "Response xmlns:tcr=\"http://www.onvif.org/ver10/credential/wsdl\">" + inner + "</tcr:" +
           op + "Response>";
}

// The value is the only part that varies, which lets a test tell which entry landed in which slot.
// TRUE is in capitals on purpose for the check that it is read as 1.
std::string identifier(const std::string& value)
{
    return "<tcr:CredentialIdentifier><tcr:Type><tcr:Name>pt:Card</tcr:Name><tcr:FormatType>WIEGAND26"
           "</tcr:FormatType></tcr:Type><tcr:ExemptedFromAuthentication>TRUE</tcr:ExemptedFromAuthentication>"
           "<tcr:Value>" + value + "</tcr:Value></tcr:CredentialIdentifier>";
}

// Leaves out ValidFrom and the value of the second attribute, so the tests can see flags that stay
// 0 next to flags that are set. The three identifiers differ only in their values.
const std::string kCredential =
    "<tcr:Credential token=\"C1\"><tcr:Description>door card</tcr:Description>"
    "<tcr:CredentialHolderReference>Holder</tcr:CredentialHolderReference>"
    "<tcr:ValidTo>2030-01-01T00:00:00Z</tcr:ValidTo>" +
    identifier("0A0B") + identifier("0C0D") + identifier("0E0F") +
    "<tcr:CredentialAccessProfile><tcr:AccessProfileToken>AP1</tcr:AccessProfileToken>"
    "<tcr:ValidFrom>2020-01-01T00:00:00Z</tcr:ValidFrom></tcr:CredentialAccessProfile>"
    "<tcr:ExtendedGrantTime>true</tcr:ExtendedGrantTime>"
    "<tcr:Attribute Name=\"floor\" Value=\"3\"/><tcr:Attribute Name=\"vip\"/></tcr:Credential>";

TEST(TcrParse, CredentialsKeepTenAndMarkWhatTheyFill)
{
    // Twelve credentials are sent and ten kept. The two extra ones are dropped without failing the
    // parse, which still returns 1.
    std::string inner;
    for (int i = 0; i < 12; i++)
        inner += kCredential;
    ParsedXml x(response("GetCredentials", inner));
    auto res = std::make_unique<tcr_GetCredentials_RES>();
    *res = {};
    ASSERT_EQ(1, parse_tcr_GetCredentials(x.root(), res.get()));
    ASSERT_EQ(10u, res->CredentialCount);
    // The last slot that is kept, so the checks below also show that an entry at the limit is
    // filled completely.
    const onvif_Credential& c = res->Credential[9];
    EXPECT_STREQ("C1", c.token);
    EXPECT_EQ(1u, c.DescriptionFlag);
    EXPECT_STREQ("Holder", c.CredentialHolderReference);
    EXPECT_EQ(0u, c.ValidFromFlag);
    EXPECT_EQ(1u, c.ValidToFlag);
    ASSERT_EQ(3u, c.CredentialIdentifierCount);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(1, c.CredentialIdentifier[i].Used);
    // The first slot behind the three identifiers in the reply: Used marks filled entries only.
    EXPECT_EQ(0, c.CredentialIdentifier[3].Used);
    EXPECT_STREQ("pt:Card", c.CredentialIdentifier[1].Type.Name);
    EXPECT_STREQ("WIEGAND26", c.CredentialIdentifier[1].Type.FormatType);
    EXPECT_EQ(1, c.CredentialIdentifier[1].ExemptedFromAuthentication);
    // The second of three values, 0A0B, 0C0D and 0E0F, which shows that the entries keep the order
    // of the reply.
    EXPECT_STREQ("0C0D", c.CredentialIdentifier[1].Value);
    ASSERT_EQ(1u, c.CredentialAccessProfileCount);
    EXPECT_EQ(1u, c.CredentialAccessProfile[0].Used);
    EXPECT_EQ(1u, c.CredentialAccessProfile[0].ValidFromFlag);
    EXPECT_EQ(0u, c.CredentialAccessProfile[0].ValidToFlag);
    EXPECT_EQ(1, c.ExtendedGrantTime);
    ASSERT_EQ(2u, c.AttributeCount);
    EXPECT_EQ(1u, c.Attribute[0].Used);
    EXPECT_EQ(1u, c.Attribute[0].ValueFlag);
    EXPECT_STREQ("3", c.Attribute[0].Value);
    EXPECT_EQ(1u, c.Attribute[1].Used);
    // An attribute without a Value still counts as an entry with Used set; only ValueFlag tells
    // that its value was missing.
    EXPECT_EQ(0u, c.Attribute[1].ValueFlag);
}

// The same elements as inside a credential, but read by the parsers of their own operations. There
// the count alone tells how many entries are valid, as Used stays 0.
TEST(TcrParse, StandaloneIdentifiersAndProfilesLeaveTheEntryMarksClear)
{
    ParsedXml ids(response("GetCredentialIdentifiers", identifier("0102") + identifier(std::string(3000, 'A'))));
    auto r1 = std::make_unique<tcr_GetCredentialIdentifiers_RES>();
    *r1 = {};
    ASSERT_EQ(1, parse_tcr_GetCredentialIdentifiers(ids.root(), r1.get()));
    ASSERT_EQ(2u, r1->CredentialIdentifierCount);
    EXPECT_EQ(0, r1->CredentialIdentifier[0].Used);
    // The second value is sent with 3000 characters and cut to 2047, and the reply is still
    // accepted.
    EXPECT_EQ(2047u, strlen(r1->CredentialIdentifier[1].Value));

    ParsedXml profiles(response("GetCredentialAccessProfiles",
        "<tcr:CredentialAccessProfile><tcr:AccessProfileToken>AP</tcr:AccessProfileToken></tcr:CredentialAccessProfile>"));
    tcr_GetCredentialAccessProfiles_RES r2 = {};
    ASSERT_EQ(1, parse_tcr_GetCredentialAccessProfiles(profiles.root(), &r2));
    ASSERT_EQ(1u, r2.CredentialAccessProfileCount);
    EXPECT_EQ(0u, r2.CredentialAccessProfile[0].Used);
    EXPECT_STREQ("AP", r2.CredentialAccessProfile[0].AccessProfileToken);
}

TEST(TcrParse, StateFormatsTokenAndCapabilities)
{
    ParsedXml state(response("GetCredentialState",
        "<tcr:State><tcr:Enabled>false</tcr:Enabled><tcr:Reason>lost</tcr:Reason><tcr:AntipassbackState>"
        "<tcr:AntipassbackViolated>true</tcr:AntipassbackViolated></tcr:AntipassbackState></tcr:State>"));
    tcr_GetCredentialState_RES s = {};
    ASSERT_EQ(1, parse_tcr_GetCredentialState(state.root(), &s));
    // Also the value the structure started with, so this line alone would not prove that the state
    // was read. The reason and the anti-passback checks that follow do.
    EXPECT_EQ(0, s.Enabled);
    EXPECT_EQ(1u, s.ReasonFlag);
    EXPECT_STREQ("lost", s.Reason);
    EXPECT_EQ(1u, s.AntipassbackStateFlag);
    EXPECT_EQ(1, s.AntipassbackViolated);

    ParsedXml formats(response("GetSupportedFormatTypes",
        "<tcr:FormatTypeInfo><tcr:FormatType>WIEGAND26</tcr:FormatType><tcr:Description>26 bit</tcr:Description>"
        "</tcr:FormatTypeInfo>"));
    tcr_GetSupportedFormatTypes_RES f = {};
    ASSERT_EQ(1, parse_tcr_GetSupportedFormatTypes(formats.root(), &f));
    ASSERT_EQ(1u, f.FormatTypeInfoCount);
    EXPECT_STREQ("26 bit", f.FormatTypeInfo[0].Description);

    // The create reply brings back only the token given to the new credential.
    ParsedXml token(response("CreateCredential", "<tcr:Token>C9</tcr:Token>"));
    tcr_CreateCredential_RES t = {};
    ASSERT_EQ(1, parse_tcr_CreateCredential(token.root(), &t));
    EXPECT_STREQ("C9", t.Token);

    ParsedXml caps(response("GetServiceCapabilities",
        "<tcr:Capabilities MaxLimit=\"7\" CredentialValiditySupported=\"true\" "
        "CredentialAccessProfileValiditySupported=\"false\" ValiditySupportsTimeValue=\"false\" MaxCredentials=\"9\" "
        "MaxAccessProfilesPerCredential=\"3\" ResetAntipassbackSupported=\"true\">"
        "<tcr:SupportedIdentifierType>pt:Card</tcr:SupportedIdentifierType></tcr:Capabilities>"));
    tcr_GetServiceCapabilities_RES c = {};
    ASSERT_EQ(1, parse_tcr_GetServiceCapabilities(caps.root(), &c));
    // The limit comes from an XML attribute, the identifier types from child elements that are
    // counted separately.
    EXPECT_EQ(7, c.MaxLimit);
    EXPECT_EQ(1u, c.sizeSupportedIdentifierType);
    // A reply without a Capabilities element must make the parser return 0, so that a caller does
    // not take the zeroed structure for real limits.
    ParsedXml none(response("GetServiceCapabilities", ""));
    tcr_GetServiceCapabilities_RES n = {};
    EXPECT_EQ(0, parse_tcr_GetServiceCapabilities(none.root(), &n));
}

} // namespace
