// The operation table: numbering, SOAPActions, services, request and reply
// kinds, and the bindings expanded from the table's columns.
#include "onvif/core/onvif_action.h"

#include "onvif/core/onvif_dispatch.h"
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/device/tds_res.h"
#include "onvif/services/events/tev_res.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Pins down the operation table and the bindings made from it, using fixed numbers and counts that
// must be updated with any change to the table. The tests move from the numbering, through action
// addresses, service ranges and request kinds, to the functions bound to each row. The binding
// tests expand the same definition file again and compare its columns with the bound pointers,
// then run the resets on patterned memory. The last test swaps a binding and puts it back, since
// the bindings are shared by the whole program.
TEST(OnvifAction, EveryNumberHasOneRowAndOthersNone)
{
    std::set<int> seen;
    // insert reports false in second when the number is already present, so a duplicate row is
    // named here.
    for (const ONVIF_ACTION& row : g_onvif_acts)
        EXPECT_TRUE(seen.insert(row.action_type).second) << row.action_type;
    // 408 distinct numbers with smallest 1 and largest 408 leave no room for a gap.
    EXPECT_EQ(seen.size(), 408u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 408);

    ASSERT_NE(onvif_find_action_by_type(eOnvifAction(408)), nullptr);
    EXPECT_EQ(onvif_find_action_by_type(eOnvifAction(408))->action_type, 408);
    // The first number past the end, zero, a negative one and one far outside must all give null,
    // not a neighbouring row.
    for (int n : {409, 0, -1, 100000})
        EXPECT_EQ(onvif_find_action_by_type(eOnvifAction(n)), nullptr) << n;
    EXPECT_EQ(onvif_op_info(eOnvifAction(409)), nullptr);
}

TEST(OnvifAction, NamedNumbersAndSoapActions)
{
    // These anchors catch a row inserted or removed in the middle, which would shift the numbers
    // after it.
    EXPECT_EQ(eTDS_GetCapabilities, 1);
    EXPECT_EQ(ePTZ_ContinuousMove, 195);
    EXPECT_EQ(eTEV_Renew, 214);
    EXPECT_EQ(eTPV_GetUsage, 408);

    struct Case {
        eOnvifAction action;
        const char* url;
    } cases[] = {
        {eTDS_GetCapabilities, "http://www.onvif.org/ver10/device/wsdl/GetCapabilities"},
        {eTRT_GetVideoAnalyticsConfiguration, "http://www.onvif.org/ver10/media/wsdl/GetVideoAnalyticsConfiguration"},
        {eTRT_GetVideoAnalyticsConfigurations, "http://www.onvif.org/ver10/media/wsdl/GetVideoAnalyticsConfigurations"},
        {eIMG_Stop, "http://www.onvif.org/ver20/imaging/wsdl/FocusStop"},
        {eTMD_GetRelayOutputs, "http://www.onvif.org/ver10/deviceio/wsdl/GetRelayOutputs"},
        {eTEV_Renew, "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest"},
        {eTEV_PullMessages, "http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest"},
        {eTEV_GetMessages, "http://docs.oasis-open.org/wsn/bw-2/PullPoint/GetMessagesRequest"},
        {eTAN_GetSupportedMetadata, "http://www.onvif.org/ver20/analytics/wsdl/GetSupportedMetadata"},
        {eTPV_GetUsage, "http://www.onvif.org/ver10/provisioning/wsdl/GetUsage"},
    };
    for (const Case& c : cases) {
        const ONVIF_ACTION* row = onvif_find_action_by_type(c.action);
        ASSERT_NE(row, nullptr) << c.action;
        EXPECT_STREQ(row->action_url, c.url);
    }
}

TEST(OnvifAction, ServicesHoldContiguousNumbersAndTheirOperationName)
{
    // Entry points per service and the first number of each.
    const std::map<std::string, std::pair<int, int>> expect = {
        {"tds", {1, 65}}, {"trt", {66, 73}}, {"tr2", {139, 46}}, {"ptz", {185, 27}}, {"tev", {212, 13}},
        {"img", {225, 11}}, {"tmd", {236, 13}}, {"trc", {249, 21}}, {"trp", {270, 4}}, {"tse", {274, 14}},
        {"tan", {288, 14}}, {"tac", {302, 20}}, {"tdc", {322, 19}}, {"tth", {341, 8}}, {"tcr", {349, 20}},
        {"tar", {369, 8}}, {"tsc", {377, 16}}, {"trv", {393, 8}}, {"tpv", {401, 8}},
    };
    // Has the same shape as expect: first number, then count. For instance {66, 73} covers 66 to
    // 138, and the next service starts at 139.
    std::map<std::string, std::pair<int, int>> got;
    int checked = 0, parsed = 0;
    for (int n = 1; n <= 408; n++) {
        const ONVIF_OP_INFO* info = onvif_op_info(eOnvifAction(n));
        ASSERT_NE(info, nullptr) << n;
        const ONVIF_SVC_INFO* svc = onvif_svc_info(info->service);
        ASSERT_NE(svc, nullptr);
        // The first lookup of a prefix creates the pair {0, 0}, so a count of 0 marks a service
        // not met before.
        auto& entry = got[svc->prefix];
        if (entry.second == 0)
            entry.first = n;
        // First number plus count so far is the next number due: after 1 and 2 the pair is {1, 2},
        // which expects 3. If another service's row came between, n would be ahead of it.
        EXPECT_EQ(entry.first + entry.second, n) << "numbers of " << svc->prefix << " are not contiguous";
        entry.second++;
        EXPECT_EQ(std::string(info->response), std::string(info->name) + "Response");
        // The SOAPAction's last segment is the operation name, but for imaging
        // Stop and the events rows.
        std::string url = onvif_find_action_by_type(eOnvifAction(n))->action_url;
        // The exceptions are real differences in the addresses: imaging Stop ends in FocusStop,
        // and events rows such as Renew end in RenewRequest.
        if (info->service != ONVIF_SVC_tev && n != eIMG_Stop) {
            EXPECT_EQ(url.substr(url.rfind('/') + 1), info->name) << n;
        }
        (info->reply == ONVIF_REPLY_CHECKED ? checked : parsed)++;
    }
    // Comparing whole maps also catches a prefix that is missing or unexpected.
    EXPECT_EQ(got, expect);
    // The two counts add up to 408, so moving a row from one reply kind to the other breaks both.
    EXPECT_EQ(checked, 166);
    EXPECT_EQ(parsed, 242);
}

TEST(OnvifAction, RequestRecordKinds)
{
    struct Case {
        eOnvifAction action;
        int kind;
    } cases[] = {
        {eTDS_GetCapabilities, ONVIF_REQ_OPTIONAL}, {eTDS_GetUsers, ONVIF_REQ_NONE},
        {eTDS_CreateUsers, ONVIF_REQ_REQUIRED}, {eTDS_SetScopes, ONVIF_REQ_REQUIRED},
        {eTDS_SetNetworkDefaultGateway, ONVIF_REQ_REQUIRED}, {eTDS_SetGeoLocation, ONVIF_REQ_REQUIRED},
        {eTDS_DeleteGeoLocation, ONVIF_REQ_REQUIRED}, {eTEV_Renew, ONVIF_REQ_OPTIONAL},
        {eTEV_PullMessages, ONVIF_REQ_REQUIRED}, {eTEV_GetMessages, ONVIF_REQ_REQUIRED},
        {eTEV_Seek, ONVIF_REQ_REQUIRED}, {eTEV_CreatePullPointSubscription, ONVIF_REQ_REQUIRED},
        {eTAN_CreateRules, ONVIF_REQ_REQUIRED}, {eTR2_SetVideoSourceConfiguration, ONVIF_REQ_REQUIRED},
        {eTR2_AddConfiguration, ONVIF_REQ_REQUIRED}, {eTR2_GetProfiles, ONVIF_REQ_OPTIONAL},
        {ePTZ_ContinuousMove, ONVIF_REQ_REQUIRED}, {ePTZ_GetNodes, ONVIF_REQ_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onvif_op_info(c.action)->req, c.kind) << c.action;
    int required = 0;
    for (int n = 1; n <= 408; n++)
        required += onvif_op_info(eOnvifAction(n))->req == ONVIF_REQ_REQUIRED;
    // The 236 builders that check their record and the 61 that read it unchecked.
    EXPECT_EQ(required, 297);
}

// Every bound row agrees with its table row: a parser exactly for parsed
// operations, a reset only with a parser.
TEST(OnvifAction, BindingsAgreeWithTheTable)
{
    for (int n = 1; n <= 408; n++) {
        const ONVIF_OP_IMPL* impl = onvif_op_impl(eOnvifAction(n));
        // Rows without a binding are passed over here; the next test is the one that insists on a
        // binding for each table row.
        if (impl == nullptr)
            continue;
        const ONVIF_OP_INFO* info = onvif_op_info(eOnvifAction(n));
        EXPECT_EQ(impl->action, n);
        EXPECT_EQ(impl->parse != nullptr, info->reply == ONVIF_REPLY_PARSED) << info->name << " (" << n << ")";
        if (impl->parse == nullptr) {
            EXPECT_EQ(impl->reset, nullptr) << n;
        }
    }
}

// The body and reset columns as each row is bound: a builder exactly for
// BODY_BUILT rows; RESET_ZERO rows clear their reply record before the parser
// runs, RESET_NONE rows leave it as the caller set it, and the listed rows have
// their own reset.
TEST(OnvifAction, BindingsFollowTheBodyAndResetColumns)
{
    // Holds the column names as text, so they can be compared with what was really bound.
    struct Columns {
        eOnvifAction action;
        std::string body, reset;
    };
    const Columns rows[] = {
#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset) {e##SVC##_##Name, #body, #reset},
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP
    };
    // Counts the rows with a reset of their own, so that a third one cannot be added without a
    // look at the checks at the end of this test.
    int listed = 0;
    std::vector<unsigned char> record(size_t(1) << 20); // larger than any reply record
    for (const Columns& row : rows) {
        const ONVIF_OP_IMPL* impl = onvif_op_impl(row.action);
        ASSERT_NE(impl, nullptr) << row.action;
        const char* name = onvif_op_info(row.action)->name;
        EXPECT_EQ(impl->build != nullptr, row.body == "BODY_BUILT") << name;
        EXPECT_EQ(impl->reset == nullptr, row.reset == "RESET_NONE") << name;
        listed += row.reset == "RESET_LISTED";
        if (row.reset == "RESET_ZERO") {
            // A non-zero pattern is laid down afresh for each row, so that a cleared byte can be
            // told from one never written.
            memset(record.data(), 0x5a, record.size());
            impl->reset(record.data());
            EXPECT_EQ(record[0], 0) << name;
            // The last byte of the 1 MiB buffer must keep its pattern, which shows the reset
            // stopped before the end.
            EXPECT_EQ(record.back(), 0x5a) << name; // within its own record
        }
    }
    EXPECT_EQ(listed, 2);

    // The zeroed size is the reply record's own.
    std::vector<unsigned char> users(sizeof(tds_GetUsers_RES) + 1, 0x5a);
    onvif_op_impl(eTDS_GetUsers)->reset(users.data());
    for (size_t i = 0; i < sizeof(tds_GetUsers_RES); i++)
        ASSERT_EQ(users[i], 0) << i;
    EXPECT_EQ(users.back(), 0x5a);
    // A pull keeps the limit its caller set.
    tev_PullMessages_RES pull;
    // The pattern makes the fields non-zero beforehand, so the null list and zero time below can
    // only come from the reset, and the surviving limit shows that this reset is partial.
    memset(&pull, 0x5a, sizeof(pull));
    onvif_op_impl(eTEV_PullMessages)->reset(&pull);
    EXPECT_EQ(pull.NotifyMessages, nullptr);
    EXPECT_EQ(pull.CurrentTime, 0);
    EXPECT_NE(pull.MessageLimit, 0);
}

int fake_body(char* buf, int size, ONVIF_DEVICE*, void*)
{
    // The text has 4 characters, and snprintf also needs room for the terminator, so a size of 5
    // gives 4 and a size of 4 gives -1.
    return snprintf(buf, size_t(size), "<x/>") < size ? 4 : -1;
}

TEST(OnvifAction, OverrideBindsAndRestores)
{
    const ONVIF_OP_IMPL* before = onvif_op_impl(eTRC_GetRecordings);
    // The table keeps this address, as the pointer comparison below shows, so the override has to
    // be undone before the local record goes out of scope.
    ONVIF_OP_IMPL impl = {eTRC_GetRecordings, &fake_body, nullptr, nullptr};
    EXPECT_EQ(onvif_op_impl_override(eTRC_GetRecordings, &impl), 1);
    EXPECT_EQ(onvif_op_impl(eTRC_GetRecordings), &impl);
    // Passing null drops the override and brings back the earlier binding.
    EXPECT_EQ(onvif_op_impl_override(eTRC_GetRecordings, nullptr), 1);
    EXPECT_EQ(onvif_op_impl(eTRC_GetRecordings), before);
    // Numbers outside the table are refused with 0.
    EXPECT_EQ(onvif_op_impl_override(eOnvifAction(409), &impl), 0);
    EXPECT_EQ(onvif_op_impl_override(eOnvifAction(0), &impl), 0);
}

} // namespace
