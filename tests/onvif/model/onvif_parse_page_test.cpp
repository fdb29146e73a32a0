// The page readers shared by the paged services: references of up to 99
// characters, pages of up to 10 entries, and the token-list replies that keep
// their first 10.
#include "onvif/model/onvif_parse_page.h"

#include "onvif/services/credential/tcr_parse.h"
#include "tests/base/kit_log_capture.h"
#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vxtest::ParsedXml;

// Tokens run from C0 to C(n-1) in document order, so a kept entry can be traced to its place in
// the reply: infos(12) ends with C11.
std::string infos(int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += "<tcr:CredentialInfo token=\"C" + std::to_string(i) +
               "\"><tcr:CredentialHolderReference>H</tcr:CredentialHolderReference></tcr:CredentialInfo>";
    return out;
}

std::string response(const std::string& op, const std::string& inner)
{
    return "<tcr:" + op + "Response xmlns:tcr=\"http://www.onvif.org/ver10/credential/wsdl\">" + inner + "</tcr:" +
           op + "Response>";
}

// Pins both bounds from each side: a reference of 99 characters passes and one of 100 fails, 10
// entries pass and 11 fail. Exceeding either bound refuses the whole page; nothing is cut to fit.
TEST(OnvifParsePage, ReferenceAndEntryBounds)
{
    struct Case {
        const char* name;
        int ref_len; // 0: no reference
        int entries;
        int result;
        int kept;
    } cases[] = {
        {"empty page", 0, 0, 1, 0},
        {"full page with a reference", 20, 10, 1, 10},
        {"reference of 99", 99, 3, 1, 3},
        {"reference of 100", 100, 3, 0, 0},
        {"reference of 400", 400, 3, 0, 0},
        {"11 entries", 20, 11, 0, 0},
        {"12 entries, no reference", 0, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created per case, so a warning logged by one row cannot satisfy or spoil the check of
        // the next.
        vxtest::KitLogCapture log(LL_WARN);
        std::string ref = c.ref_len ? std::string(size_t(c.ref_len), 'r') : "";
        std::string inner = (c.ref_len ? "<tcr:NextStartReference>" + ref + "</tcr:NextStartReference>" : "") +
                            infos(c.entries);
        ParsedXml x(response("GetCredentialInfoList", inner));
        auto res = std::make_unique<tcr_GetCredentialInfoList_RES>();
        *res = {};
        EXPECT_EQ(c.result, parse_tcr_GetCredentialInfoList(x.root(), res.get()));
        // Holds for refusals too: a 100-character reference with 3 acceptable entries must still
        // leave a count of 0.
        EXPECT_EQ(uint32_t(c.kept), res->CredentialInfoCount);
        if (c.result == 1) {
            // The flag tells a missing reference from a present one, since without it the text is
            // empty.
            EXPECT_EQ(c.ref_len ? 1u : 0u, res->NextStartReferenceFlag);
            EXPECT_EQ(ref, res->NextStartReference);
            EXPECT_FALSE(log.mentions("GetCredentialInfoList"));
        } else {
            EXPECT_TRUE(log.mentions("[WARN] [ONVIF] GetCredentialInfoList: ")) << log.text();
        }
    }
}

// Unlike the paged list, 12 entries are no failure here: the result is 1, C0 to C9 stay and the
// last two are dropped.
TEST(OnvifParsePage, TokenListRepliesKeepTheirFirstTen)
{
    ParsedXml x(response("GetCredentialInfo", infos(12)));
    auto res = std::make_unique<tcr_GetCredentialInfo_RES>();
    *res = {};
    EXPECT_EQ(1, parse_tcr_GetCredentialInfo(x.root(), res.get()));
    // Must stop the test on failure, because the next line relies on entry 9 having been filled.
    ASSERT_EQ(10u, res->CredentialInfoCount);
    EXPECT_STREQ("C9", res->CredentialInfo[9].token);
}

} // namespace
