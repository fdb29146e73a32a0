// Credential request bodies: golden texts per conditional branch, the paged
// reads' Limit, well-formedness, bounds, validation against the credential
// schema, and the largest credential against the request buffer.
#include "onvif/services/credential/tcr_build.h"

#include "onvif/core/onvif_envelope.h"
#include "tests/base/kit_log_capture.h"
#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using Row = vxtest::BodyRow;

// Checks the exact text that the tcr body builders write for filled request structures. rows()
// pairs each builder call with its root element name and expected body, and the first two tests
// run that one table through the golden check and the schema check, so a new row gets both.
// full_credential() and kFullBody are the two sides of one example and must change together, as
// must kState and the state fields set in rows(). The last two tests work outside the table: one
// passes counts above ten, the other builds a whole request through build_onvif_req_xml to reach
// the size limit.
template <class Req, class Fn> vxtest::BodyFn bind(Fn fn, const Req& req)
{
    return vxtest::bind_body(fn, req);
}

// Goes with the holder "H1" set both in full_credential() and in the minimal create request. Its
// uses wrap it in std::string because two character arrays cannot be joined with +.
const char kHolder[] = "<tcr:CredentialHolderReference>H1</tcr:CredentialHolderReference>";

// Returned on the heap because the structure is big: ten identifier slots with values of over 2000
// characters each come to more than 20 KB. Optional fields need their flag as well as their text.
// ValidFromFlag stays 0 on the credential while its access profile has ValidFrom but no ValidTo,
// so each date is seen both written and left out.
std::unique_ptr<onvif_Credential> full_credential()
{
    auto c = std::make_unique<onvif_Credential>();
    *c = {};
    // The ampersand tests escaping inside an attribute: the token has to come out as
    // token="C&amp;1". The angle brackets in Description do the same for element text.
    strcpy(c->token, "C&1");
    strcpy(c->CredentialHolderReference, "H1");
    c->DescriptionFlag = 1;
    strcpy(c->Description, "a <card>");
    c->ValidToFlag = 1;
    strcpy(c->ValidTo, "2030-01-01T00:00:00Z");
    c->CredentialIdentifierCount = 1;
    strcpy(c->CredentialIdentifier[0].Type.Name, "pt:Card");
    strcpy(c->CredentialIdentifier[0].Type.FormatType, "WIEGAND26");
    c->CredentialIdentifier[0].ExemptedFromAuthentication = 1;
    strcpy(c->CredentialIdentifier[0].Value, "0A0B0C");
    c->CredentialAccessProfileCount = 1;
    strcpy(c->CredentialAccessProfile[0].AccessProfileToken, "AP1");
    c->CredentialAccessProfile[0].ValidFromFlag = 1;
    strcpy(c->CredentialAccessProfile[0].ValidFrom, "2020-01-01T00:00:00Z");
    c->AttributeCount = 2;
    strcpy(c->Attribute[0].Name, "floor");
    c->Attribute[0].ValueFlag = 1;
    strcpy(c->Attribute[0].Value, "3");
    // ValueFlag stays 0 here, so the second attribute must be written with a Name and no Value at
    // all, not with an empty Value.
    strcpy(c->Attribute[1].Name, "vip");
    c->ExtendedGrantTime = 1; // never written
    return c;
}

// The body expected between the Credential tags for full_credential(), without the token, which
// differs between the rows. The sequence is part of the check: description, holder, validity,
// identifiers, access profiles, attributes. ExtendedGrantTime is set in the structure but has no
// element here, so a builder that starts to write it fails the comparison.
const std::string kFullBody =
    "<tcr:Description>a &lt;card&gt;</tcr:Description>" + std::string(kHolder) +
    "<tcr:ValidTo>2030-01-01T00:00:00Z</tcr:ValidTo><tcr:CredentialIdentifier><tcr:Type><tcr:Name>pt:Card</tcr:Name>"
    "<tcr:FormatType>WIEGAND26</tcr:FormatType></tcr:Type><tcr:ExemptedFromAuthentication>true"
    "</tcr:ExemptedFromAuthentication><tcr:Value>0A0B0C</tcr:Value></tcr:CredentialIdentifier>"
    "<tcr:CredentialAccessProfile><tcr:AccessProfileToken>AP1</tcr:AccessProfileToken><tcr:ValidFrom>"
    "2020-01-01T00:00:00Z</tcr:ValidFrom></tcr:CredentialAccessProfile><tcr:Attribute Name=\"floor\" Value=\"3\"/>"
    "<tcr:Attribute Name=\"vip\"/>";
// Holds the inside of the state only, because the wrapper differs: CreateCredential puts it in
// tcr:State, SetCredential in tcr:CredentialState.
const char kState[] = "<tcr:Enabled>false</tcr:Enabled><tcr:Reason>lost</tcr:Reason><tcr:AntipassbackState>"
                      "<tcr:AntipassbackViolated>true</tcr:AntipassbackViolated></tcr:AntipassbackState>";

// Builds the table anew on each call. The request structures are locals that are changed between
// rows and gone on return, so a bound body must not depend on them afterwards. A row without
// schema_error is expected to validate.
std::vector<Row> rows()
{
    std::vector<Row> r;
    onvif_TokenList tokens = {};
    tokens.TokenCount = 2;
    strcpy(tokens.Token[0], "C1");
    strcpy(tokens.Token[1], "C2");
    r.push_back({"GetCredentialInfo", bind(build_tcr_GetCredentialInfo_xml, tokens), "tcr:GetCredentialInfo",
        "<tcr:GetCredentialInfo><tcr:Token>C1</tcr:Token><tcr:Token>C2</tcr:Token></tcr:GetCredentialInfo>"});
    // Only the count is reset; "C1" and "C2" are still in the array. The empty body therefore
    // shows that the builder goes by TokenCount and not by the strings it finds.
    tokens.TokenCount = 0;
    r.push_back({"GetCredentials_none", bind(build_tcr_GetCredentials_xml, tokens), "tcr:GetCredentials",
        "<tcr:GetCredentials></tcr:GetCredentials>"});
    // Marks the row pushed last, so this line must stay directly behind its push_back. The golden
    // text still applies: the builder writes the empty list as asked, and only the schema objects.
    r.back().schema_error = "Missing child element";

    // With LimitFlag at 0 the request still carries a Limit of 10, so a page size is sent even
    // when the caller asks for none.
    onvif_PageRequest page = {};
    r.push_back({"GetCredentialList_flags0", bind(build_tcr_GetCredentialList_xml, page), "tcr:GetCredentialList",
        "<tcr:GetCredentialList><tcr:Limit>10</tcr:Limit></tcr:GetCredentialList>"});
    // A limit above ten is lowered: 50 goes in and 10 is written.
    page.LimitFlag = 1;
    page.Limit = 50;
    r.push_back({"GetCredentialInfoList_limit50", bind(build_tcr_GetCredentialInfoList_xml, page),
        "tcr:GetCredentialInfoList",
        "<tcr:GetCredentialInfoList><tcr:Limit>10</tcr:Limit></tcr:GetCredentialInfoList>"});
    // A limit below ten passes unchanged, so 4 is written as 4. The start reference appears only
    // now that its flag is set, and its ampersand is escaped.
    page.Limit = 4;
    page.StartReferenceFlag = 1;
    strcpy(page.StartReference, "1:4&x");
    r.push_back({"GetCredentialList_page", bind(build_tcr_GetCredentialList_xml, page), "tcr:GetCredentialList",
        "<tcr:GetCredentialList><tcr:Limit>4</tcr:Limit><tcr:StartReference>1:4&amp;x</tcr:StartReference>"
        "</tcr:GetCredentialList>"});

    {
        // One request serves the next four rows, each changing what the one before left behind, so
        // their order matters. It lives on the heap because it contains a whole credential.
        auto q = std::make_unique<tcr_CreateCredential_REQ>();
        *q = {};
        // The smallest create request: a holder and the enabled state. The token attribute is
        // still written, as token="", although nothing was put in it.
        strcpy(q->Credential.CredentialHolderReference, "H1");
        q->State.Enabled = 1;
        r.push_back({"CreateCredential_minimal", bind(build_tcr_CreateCredential_xml, *q), "tcr:CreateCredential",
            "<tcr:CreateCredential><tcr:Credential token=\"\">" + std::string(kHolder) +
                "</tcr:Credential><tcr:State><tcr:Enabled>true</tcr:Enabled></tcr:State></tcr:CreateCredential>"});
    r.back().schema_error = "Missing child element";
        q->Credential = *full_credential();
        // Clears the token that full_credential() sets, so the full create row also expects
        // token="" while the rest of the credential matches kFullBody.
        q->Credential.token[0] = '\0';
        // From here the state has to match kState: disabled, a reason, and the anti-passback flag
        // that brings in the nested element. SetCredential below uses the same values again.
        q->State.Enabled = 0;
        q->State.ReasonFlag = 1;
        strcpy(q->State.Reason, "lost");
        q->State.AntipassbackStateFlag = 1;
        q->State.AntipassbackViolated = 1;
        r.push_back({"CreateCredential_full", bind(build_tcr_CreateCredential_xml, *q), "tcr:CreateCredential",
            "<tcr:CreateCredential><tcr:Credential token=\"\">" + kFullBody + "</tcr:Credential><tcr:State>" +
                kState + "</tcr:State></tcr:CreateCredential>"});
        // Assigned again to bring back the token "C&1" cleared for the create row. The state is
        // left alone and carries over.
        q->Credential = *full_credential();
        r.push_back({"SetCredential", bind(build_tcr_SetCredential_xml, *q), "tcr:SetCredential",
            "<tcr:SetCredential><tcr:CredentialData><tcr:Credential token=\"C&amp;1\">" + kFullBody +
                "</tcr:Credential><tcr:CredentialState>" + kState +
                "</tcr:CredentialState></tcr:CredentialData></tcr:SetCredential>"});
        // Takes the credential alone, so the state still held in the request has no place in this
        // body.
        r.push_back({"ModifyCredential", bind(build_tcr_ModifyCredential_xml, q->Credential), "tcr:ModifyCredential",
            "<tcr:ModifyCredential><tcr:Credential token=\"C&amp;1\">" + kFullBody +
                "</tcr:Credential></tcr:ModifyCredential>"});
    }

    tcr_EnableCredential_REQ e = {};
    strcpy(e.Token, "C1");
    r.push_back({"EnableCredential", bind(build_tcr_EnableCredential_xml, e), "tcr:EnableCredential",
        "<tcr:EnableCredential><tcr:Token>C1</tcr:Token></tcr:EnableCredential>"});
    // Enable and disable share one request structure. The enable row above leaves ReasonFlag at 0
    // and expects no Reason element; setting the flag adds it for disable.
    e.ReasonFlag = 1;
    strcpy(e.Reason, "stolen");
    r.push_back({"DisableCredential", bind(build_tcr_DisableCredential_xml, e), "tcr:DisableCredential",
        "<tcr:DisableCredential><tcr:Token>C1</tcr:Token><tcr:Reason>stolen</tcr:Reason></tcr:DisableCredential>"});

    tcr_DeleteCredential_REQ d = {};
    strcpy(d.Token, "C1");
    r.push_back({"DeleteCredential", bind(build_tcr_DeleteCredential_xml, d), "tcr:DeleteCredential",
        "<tcr:DeleteCredential><tcr:Token>C1</tcr:Token></tcr:DeleteCredential>"});
    // The request filled for DeleteCredential is used again, as both bodies consist of a single
    // tcr:Token.
    r.push_back({"GetCredentialState", bind(build_tcr_GetCredentialState_xml, d), "tcr:GetCredentialState",
        "<tcr:GetCredentialState><tcr:Token>C1</tcr:Token></tcr:GetCredentialState>"});
    // The next three bodies name the credential with tcr:CredentialToken instead of tcr:Token, and
    // one structure serves them all.
    tcr_ResetAntipassbackViolation_REQ ct = {};
    strcpy(ct.CredentialToken, "C1");
    r.push_back({"ResetAntipassbackViolation", bind(build_tcr_ResetAntipassbackViolation_xml, ct),
        "tcr:ResetAntipassbackViolation",
        "<tcr:ResetAntipassbackViolation><tcr:CredentialToken>C1</tcr:CredentialToken>"
        "</tcr:ResetAntipassbackViolation>"});
    r.push_back({"GetCredentialIdentifiers", bind(build_tcr_GetCredentialIdentifiers_xml, ct),
        "tcr:GetCredentialIdentifiers",
        "<tcr:GetCredentialIdentifiers><tcr:CredentialToken>C1</tcr:CredentialToken></tcr:GetCredentialIdentifiers>"});
    r.push_back({"GetCredentialAccessProfiles", bind(build_tcr_GetCredentialAccessProfiles_xml, ct),
        "tcr:GetCredentialAccessProfiles",
        "<tcr:GetCredentialAccessProfiles><tcr:CredentialToken>C1</tcr:CredentialToken>"
        "</tcr:GetCredentialAccessProfiles>"});
    tcr_GetSupportedFormatTypes_REQ f = {};
    strcpy(f.CredentialIdentifierTypeName, "pt:Card");
    r.push_back({"GetSupportedFormatTypes", bind(build_tcr_GetSupportedFormatTypes_xml, f),
        "tcr:GetSupportedFormatTypes",
        "<tcr:GetSupportedFormatTypes><tcr:CredentialIdentifierTypeName>pt:Card</tcr:CredentialIdentifierTypeName>"
        "</tcr:GetSupportedFormatTypes>"});

    tcr_SetCredentialIdentifier_REQ si = {};
    strcpy(si.CredentialToken, "C1");
    // The temporary credential lives until the end of this statement, long enough for its first
    // identifier to be copied out.
    si.CredentialIdentifier = full_credential()->CredentialIdentifier[0];
    // Turned off to show that false is written out as an element and not left out; kFullBody
    // already covers true.
    si.CredentialIdentifier.ExemptedFromAuthentication = 0;
    r.push_back({"SetCredentialIdentifier", bind(build_tcr_SetCredentialIdentifier_xml, si),
        "tcr:SetCredentialIdentifier",
        "<tcr:SetCredentialIdentifier><tcr:CredentialToken>C1</tcr:CredentialToken><tcr:CredentialIdentifier>"
        "<tcr:Type><tcr:Name>pt:Card</tcr:Name><tcr:FormatType>WIEGAND26</tcr:FormatType></tcr:Type>"
        "<tcr:ExemptedFromAuthentication>false</tcr:ExemptedFromAuthentication><tcr:Value>0A0B0C</tcr:Value>"
        "</tcr:CredentialIdentifier></tcr:SetCredentialIdentifier>"});
    // An identifier is removed by its type name; its value is not part of the request.
    tcr_DeleteCredentialIdentifier_REQ di = {};
    strcpy(di.CredentialToken, "C1");
    strcpy(di.CredentialIdentifierTypeName, "pt:Card");
    r.push_back({"DeleteCredentialIdentifier", bind(build_tcr_DeleteCredentialIdentifier_xml, di),
        "tcr:DeleteCredentialIdentifier",
        "<tcr:DeleteCredentialIdentifier><tcr:CredentialToken>C1</tcr:CredentialToken>"
        "<tcr:CredentialIdentifierTypeName>pt:Card</tcr:CredentialIdentifierTypeName>"
        "</tcr:DeleteCredentialIdentifier>"});

    tcr_SetCredentialAccessProfiles_REQ sp = {};
    strcpy(sp.CredentialToken, "C1");
    r.push_back({"SetCredentialAccessProfiles_none", bind(build_tcr_SetCredentialAccessProfiles_xml, sp),
        "tcr:SetCredentialAccessProfiles",
        "<tcr:SetCredentialAccessProfiles><tcr:CredentialToken>C1</tcr:CredentialToken>"
        "</tcr:SetCredentialAccessProfiles>"});
    r.back().schema_error = "Missing child element";
    // The first profile has no dates and the second only ValidTo. Together with the profile in
    // kFullBody, which has only ValidFrom, this covers each date without the other.
    sp.CredentialAccessProfileCount = 2;
    strcpy(sp.CredentialAccessProfile[0].AccessProfileToken, "AP1");
    strcpy(sp.CredentialAccessProfile[1].AccessProfileToken, "AP2");
    sp.CredentialAccessProfile[1].ValidToFlag = 1;
    strcpy(sp.CredentialAccessProfile[1].ValidTo, "2031-01-01T00:00:00Z");
    r.push_back({"SetCredentialAccessProfiles_two", bind(build_tcr_SetCredentialAccessProfiles_xml, sp),
        "tcr:SetCredentialAccessProfiles",
        "<tcr:SetCredentialAccessProfiles><tcr:CredentialToken>C1</tcr:CredentialToken><tcr:CredentialAccessProfile>"
        "<tcr:AccessProfileToken>AP1</tcr:AccessProfileToken></tcr:CredentialAccessProfile>"
        "<tcr:CredentialAccessProfile><tcr:AccessProfileToken>AP2</tcr:AccessProfileToken><tcr:ValidTo>"
        "2031-01-01T00:00:00Z</tcr:ValidTo></tcr:CredentialAccessProfile></tcr:SetCredentialAccessProfiles>"});
    tcr_DeleteCredentialAccessProfiles_REQ dp = {};
    strcpy(dp.CredentialToken, "C1");
    r.push_back({"DeleteCredentialAccessProfiles_none", bind(build_tcr_DeleteCredentialAccessProfiles_xml, dp),
        "tcr:DeleteCredentialAccessProfiles",
        "<tcr:DeleteCredentialAccessProfiles><tcr:CredentialToken>C1</tcr:CredentialToken>"
        "</tcr:DeleteCredentialAccessProfiles>"});
    r.back().schema_error = "Missing child element";
    dp.AccessProfileTokenCount = 1;
    strcpy(dp.AccessProfileToken[0], "AP1");
    r.push_back({"DeleteCredentialAccessProfiles_one", bind(build_tcr_DeleteCredentialAccessProfiles_xml, dp),
        "tcr:DeleteCredentialAccessProfiles",
        "<tcr:DeleteCredentialAccessProfiles><tcr:CredentialToken>C1</tcr:CredentialToken>"
        "<tcr:AccessProfileToken>AP1</tcr:AccessProfileToken></tcr:DeleteCredentialAccessProfiles>"});
    return r;
}

TEST(TcrBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

// Expected differences: an empty token list (Token is required), a credential
// without identifiers (at least one is required), and the access profile lists
// with a count of 0.
TEST(TcrBuild, BodiesValidateAgainstSchema)
{
    vxtest::expect_schema_rows(rows());
}

// Checks that a list count above ten is cut to ten entries with a warning in the log, and that the
// body still ends properly. The capture has to exist before the first build to see its warning.
TEST(TcrBuild, CountsAboveTenWriteTenWithAWarning)
{
    vxtest::KitLogCapture log(LL_WARN);
    onvif_TokenList tokens = {};
    // Eleven are announced but only ten filled. An eleventh entry, even an empty one, would add
    // another opening tag and make the count below 11.
    tokens.TokenCount = 11;
    for (int i = 0; i < 10; i++)
        snprintf(tokens.Token[i], sizeof(tokens.Token[i]), "C%d", i);
    std::string body = vxtest::build_body(bind(build_tcr_GetCredentials_xml, tokens));
    size_t n = 0;
    // Counts opening tags only, since the closing tag has a slash after the bracket. Searching on
    // from at + 1 steps past the match just found, without which the loop would never end.
    for (size_t at = body.find("<tcr:Token>"); at != std::string::npos; at = body.find("<tcr:Token>", at + 1))
        n++;
    EXPECT_EQ(10u, n);
    EXPECT_TRUE(log.mentions("[WARN] GetCredentials tokens: 11 entries given, the first 10 written")) << log.text();

    auto c = full_credential();
    // Does not fit a signed 32-bit int, where it would typically turn into -294967296 and pass a
    // simple "greater than ten" test. The warning is expected to report 2147483647, the largest
    // int, and ten attributes are still written.
    c->AttributeCount = 4000000000u;
    log.clear();
    std::string credential = vxtest::build_body(bind(build_tcr_ModifyCredential_xml, *c), 16384);
    EXPECT_NE(std::string::npos, credential.find("</tcr:Credential></tcr:ModifyCredential>"));
    EXPECT_TRUE(log.mentions("[WARN] Credential attributes: 2147483647 entries given, the first 10 written")) << log.text();
}

// Fills ten identifiers, ten access profiles and ten attributes with long texts and builds the
// complete request, then makes the same credential too big through escaping alone.
TEST(TcrBuild, LargestCredentialFitsTheRequestAndEscapedValuesBeyondAreRefused)
{
    auto q = std::make_unique<tcr_CreateCredential_REQ>();
    *q = {};
    strcpy(q->Credential.CredentialHolderReference, "H");
    q->Credential.CredentialIdentifierCount = 10;
    q->Credential.CredentialAccessProfileCount = 10;
    q->Credential.AttributeCount = 10;
    for (int i = 0; i < 10; i++) {
        onvif_CredentialIdentifier& id = q->Credential.CredentialIdentifier[i];
        strcpy(id.Type.Name, "pt:Card");
        strcpy(id.Type.FormatType, "SIMPLE_NUMBER32");
        // Writes no terminator; the zeros from the assignment above end the string. The same holds
        // for the attribute values of 99 characters further down.
        memset(id.Value, 'A', 2047);
        onvif_CredentialAccessProfile& p = q->Credential.CredentialAccessProfile[i];
        // Pads the index with zeros to 99 characters, so index 3 becomes 98 zeros and a 3. That
        // gives long names that still differ from entry to entry.
        snprintf(p.AccessProfileToken, sizeof(p.AccessProfileToken), "%099d", i);
        p.ValidFromFlag = p.ValidToFlag = 1;
        strcpy(p.ValidFrom, "2020-01-01T00:00:00Z");
        strcpy(p.ValidTo, "2030-01-01T00:00:00Z");
        snprintf(q->Credential.Attribute[i].Name, 100, "%099d", i);
        q->Credential.Attribute[i].ValueFlag = 1;
        memset(q->Credential.Attribute[i].Value, 'v', 99);
    }
    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    std::vector<char> buf(ONVIF_REQ_BUF_SIZE);
    int n = build_onvif_req_xml(buf.data(), int(buf.size()), eTCR_CreateCredential, &device, q.get());
    ASSERT_GT(n, 0);
    // The length stays below the buffer size, which leaves room for the terminating zero.
    EXPECT_LT(n, ONVIF_REQ_BUF_SIZE);

    // "<" escapes to four characters: the same credential no longer fits and
    // is refused whole, never cut.
    for (int i = 0; i < 10; i++)
        memset(q->Credential.CredentialIdentifier[i].Value, '<', 2047);
    // The ten values grow from 20470 characters to 81880 once escaped. The buffer still holds the
    // request built before, so the empty string checked next shows that a refusal also clears old
    // text.
    EXPECT_EQ(-1, build_onvif_req_xml(buf.data(), int(buf.size()), eTCR_CreateCredential, &device, q.get()));
    EXPECT_STREQ("", buf.data());
}

} // namespace
