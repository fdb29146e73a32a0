// Reply dispatch: response element lookup, checked and parsed operations,
// resets, and the operations not bound in this build.
#include "onvif/core/onvif_dispatch.h"

#include "base/xml_parser.h"
#include "onvif/core/onvif_ops.h"
#include "tests/onvif/onvif_bind_guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vxtest::BindOp;

// A parsed SOAP Body.
class Body {
public:
    // Wraps the given XML in an envelope that declares the prefix s. The text is copied to a
    // writable, terminated buffer because the parser takes a mutable pointer, and the length
    // passed leaves out the terminator. The buffer is a member, so it lives as long as the tree.
    explicit Body(const std::string& inner)
    {
        std::string text = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>" + inner +
                           "</s:Body></s:Envelope>";
        buf_.assign(text.begin(), text.end());
        buf_.push_back('\0');
        root_ = xxx_hxml_parse(buf_.data(), int(text.size()));
    }
    // Runs before the members are destroyed, so the text buffer still exists while the tree is
    // freed.
    ~Body() { xml_node_del(root_); }
    // Gives null when the text did not parse, so callers can tell that from an empty Body.
    XMLN* get() const { return root_ ? xml_node_soap_get(root_, "s:Body") : nullptr; }

private:
    std::vector<char> buf_;
    XMLN* root_ = nullptr;
};

// Records how often the reset ran and what was left in the value, which together reveal the order
// of reset and parse.
struct Res {
    int resets;
    int value;
};

int parse_value(XMLN* response, void* res)
{
    XMLN* v = xml_node_soap_get(response, "Value");
    // A missing or empty Value is refused before the record is written, so the reset's value
    // remains.
    if (v == nullptr || v->data == nullptr)
        return 0;
    static_cast<Res*>(res)->value = atoi(v->data);
    return 1;
}

void count_reset(void* res)
{
    static_cast<Res*>(res)->resets++;
    // The -1 is a mark: if the reset ran after the parser, it would overwrite the parsed number.
    static_cast<Res*>(res)->value = -1;
}

TEST(OnvifDispatch, StopResponseSatisfiesEveryStop)
{
    BindOp ptz(ePTZ_Stop), img(eIMG_Stop), tpv(eTPV_Stop);
    Body body("<tptz:StopResponse xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\"/>");
    ASSERT_NE(body.get(), nullptr);
    // One PTZ reply satisfies all three operations, so the response element is matched by its name
    // without regard to its namespace.
    for (eOnvifAction a : {ePTZ_Stop, eIMG_Stop, eTPV_Stop})
        EXPECT_EQ(onvif_rly_handler(body.get(), a, nullptr, nullptr), 1) << a;
    EXPECT_EQ(onvif_ptz_Stop_rly(body.get(), nullptr, nullptr), 1);
    BindOp other(ePTZ_GotoPreset);
    // This operation is bound too, so the 0 comes from the response name not matching.
    EXPECT_EQ(onvif_rly_handler(body.get(), ePTZ_GotoPreset, nullptr, nullptr), 0);
}

TEST(OnvifDispatch, NumbersOutsideTheTableAndUnboundOperations)
{
    Body body("<trc:GetRecordingsResponse xmlns:trc=\"http://www.onvif.org/ver10/recording/wsdl\"/>");
    EXPECT_EQ(onvif_rly_handler(body.get(), eOnvifAction(0), nullptr, nullptr), 0);
    EXPECT_EQ(onvif_rly_handler(body.get(), eOnvifAction(409), nullptr, nullptr), 0);
    EXPECT_EQ(onvif_rly_handler(body.get(), eTRC_GetRecordings, nullptr, nullptr), 0); // not bound
    BindOp recordings(eTRC_GetRecordings, nullptr, &parse_value);
    // The same body was refused two lines up, so the binding makes the difference. parse_value
    // would return 0 for lack of a Value, but with a null record it is not run.
    EXPECT_EQ(onvif_rly_handler(body.get(), eTRC_GetRecordings, nullptr, nullptr), 1);
    EXPECT_EQ(onvif_rly_handler(nullptr, eTRC_GetRecordings, nullptr, nullptr), 0);
}

TEST(OnvifDispatch, ParsedOperationResetsThenParses)
{
    BindOp users(eTDS_GetUsers, nullptr, &parse_value, &count_reset);
    Body good("<tds:GetUsersResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><tds:Value>42</tds:Value>"
              "</tds:GetUsersResponse>");
    Res res = {0, 0};
    // The value starts at 0, the reset makes it -1 and the parser then writes 42. Seeing 42 with
    // one reset proves that order.
    EXPECT_EQ(onvif_tds_GetUsers_rly(good.get(), nullptr, &res), 1);
    EXPECT_EQ(res.resets, 1);
    EXPECT_EQ(res.value, 42);

    // The parser's refusal is passed on; a missing response touches nothing.
    Body empty("<tds:GetUsersResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>");
    EXPECT_EQ(onvif_rly_handler(empty.get(), eTDS_GetUsers, nullptr, &res), 0);
    // The reset had already run when the parser refused, so a failed parse does not leave the
    // caller's old contents in place.
    EXPECT_EQ(res.resets, 2);
    Body faulted("<s:Fault><s:Reason><s:Text>no</s:Text></s:Reason></s:Fault>");
    // Distinctive values, so that the checks below can show the record was left alone when the
    // Body holds a fault and no response element.
    res = {0, 7};
    EXPECT_EQ(onvif_rly_handler(faulted.get(), eTDS_GetUsers, nullptr, &res), 0);
    EXPECT_EQ(res.resets, 0);
    EXPECT_EQ(res.value, 7);

    // A null reply record is only checked: nothing is reset or parsed.
    EXPECT_EQ(onvif_rly_handler(good.get(), eTDS_GetUsers, nullptr, nullptr), 1);
}

TEST(OnvifDispatch, ServicePathChoice)
{
    ONVIF_DEVICE d;
    // With no path known, both services fall back to the built-in default path.
    memset(&d, 0, sizeof(d));
    EXPECT_STREQ(onvif_service_path(&d, ONVIF_SVC_tds), "/onvif/device_service");
    EXPECT_STREQ(onvif_service_path(&d, ONVIF_SVC_ptz), "/onvif/device_service");
    snprintf(d.binfo.XAddr.path, sizeof(d.binfo.XAddr.path), "/dev");
    snprintf(d.Capabilities.Device.XAddr.path, sizeof(d.Capabilities.Device.XAddr.path), "/not-used");
    snprintf(d.Capabilities.PTZ.XAddr.path, sizeof(d.Capabilities.PTZ.XAddr.path), "/ptz");
    snprintf(d.Capabilities.Events.XAddr.path, sizeof(d.Capabilities.Events.XAddr.path), "/ev");
    // For the device service the path in binfo wins over the one in Capabilities.Device, which was
    // set above to show that it is ignored.
    EXPECT_STREQ(onvif_service_path(&d, ONVIF_SVC_tds), "/dev");
    EXPECT_STREQ(onvif_service_path(&d, ONVIF_SVC_ptz), "/ptz");
    EXPECT_STREQ(onvif_service_path(&d, ONVIF_SVC_tev), "/ev");
    // Imaging has no path set, so it falls back to the device's own path, now /dev instead of the
    // default.
    EXPECT_STREQ(onvif_service_path(&d, ONVIF_SVC_img), "/dev");
}

TEST(OnvifDispatch, EntryPointWithNullDeviceFails)
{
    EXPECT_EQ(onvif_tds_GetUsers(nullptr, nullptr, nullptr), 0);
}

} // namespace

namespace {

// The binding macros of the service contract, with typed records.
struct TypedReq {
    int value;
};
struct TypedRes {
    int list_head;
    int parsed;
};

int typed_body(char* buf, int size, ONVIF_DEVICE*, TypedReq* req)
{
    int n = snprintf(buf, size_t(size), "<tds:SetUser>%d</tds:SetUser>", req->value);
    // snprintf returns the length it wanted to write, so a result equal to or above size means the
    // text was cut off and is reported as -1.
    return n < size ? n : -1;
}

int typed_parse(XMLN*, TypedRes* res)
{
    res->parsed = 1;
    return 1;
}

void typed_reset(TypedRes* res)
{
    // Clears one field and leaves parsed alone, in contrast to the zeroing reset, which covers the
    // whole record.
    res->list_head = 0;
}

TEST(OnvifDispatch, ContractMacrosAdaptTypedFunctions)
{
    // Rows as a service table holds them.
    const ONVIF_OP_IMPL rows[] = {
        ONVIF_IMPL(eTDS_GetUsers, ONVIF_BODY_EMPTY, ONVIF_PARSER(typed_parse), ONVIF_RESET_ZERO(TypedRes))
        ONVIF_IMPL(eTDS_GetUsers, ONVIF_BODY_EMPTY, ONVIF_PARSER(typed_parse), ONVIF_RESET_FN(typed_reset))
        ONVIF_IMPL(eTDS_SetUser, ONVIF_BODY(typed_body), ONVIF_CHECKED, ONVIF_RESET_NONE)
    };
    // GetUsers has two rows so that both reset forms can be tried on the same reply. They are
    // installed in turn by override, not looked up from this array.
    const ONVIF_OP_IMPL& zeroing = rows[0];
    const ONVIF_OP_IMPL& partial = rows[1];
    const ONVIF_OP_IMPL& body = rows[2];

    Body reply("<tds:GetUsersResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>");
    onvif_op_impl_override(eTDS_GetUsers, &zeroing);
    // The 5 stands for leftover contents: it must be 0 afterwards, while parsed becomes 1 because
    // the parser runs after the reset.
    TypedRes res = {5, 0};
    EXPECT_EQ(onvif_rly_handler(reply.get(), eTDS_GetUsers, nullptr, &res), 1);
    EXPECT_EQ(res.list_head, 0);
    EXPECT_EQ(res.parsed, 1);
    onvif_op_impl_override(eTDS_GetUsers, &partial);
    res = {5, 0};
    EXPECT_EQ(onvif_rly_handler(reply.get(), eTDS_GetUsers, nullptr, &res), 1);
    EXPECT_EQ(res.list_head, 0);
    // The override points into the local array, so it is removed before the array goes out of
    // scope and later tests get the usual binding back.
    onvif_op_impl_override(eTDS_GetUsers, nullptr);

    char buf[64];
    TypedReq req = {7};
    // The row's builder takes an untyped record and hands it to typed_body as a TypedReq. With the
    // value 7 the text is 28 characters long, well within the 64-byte buffer.
    EXPECT_EQ(body.build(buf, sizeof(buf), nullptr, &req), int(strlen("<tds:SetUser>7</tds:SetUser>")));
    EXPECT_STREQ(buf, "<tds:SetUser>7</tds:SetUser>");
    // A checked operation has no parser; finding its response element is enough for success.
    EXPECT_EQ(body.parse, nullptr);
}

} // namespace
