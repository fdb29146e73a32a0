// The remote-device route through a registered bridge: status mapping, fault
// handling and the bounded PTZ ContinuousMove time-out.
#include "onvif/core/onvif_p2p_bridge.h"

#include "onvif/core/onvif_op_reqs.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_out.h"
#include "onvif/core/onvif_transport.h"
#include "tests/base/kit_log_capture.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/onvif_bind_guard.h"
#include "tests/onvif/soap_reply_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::BindOp;
using vxtest::soap_envelope;
using vxtest::soap_fault;

// What the fake bridge answers and what it was asked.
struct Bridge {
    // Stored through the handler's status pointer, so a test that sets only a reply gets a plain
    // HTTP 200.
    int status = 200;
    std::string reply;
    std::string id, path, action, request;
    int timeout_ms = 0;
    // Counted on entry to the handler, so zero means the hook refused the call before handing it
    // over.
    int calls = 0;
} g_bridge;

// Stands in for the registered handler: it records its arguments in g_bridge, then copies the
// canned reply into the caller's buffer and returns its length without the terminator. The
// pointers are copied into strings, so the tests can read them after the call has returned.
int fake_bridge(const char* id, const char* path, const char* action, const char* request, int timeout_ms,
    char* reply, int size, int* status)
{
    g_bridge.calls++;
    g_bridge.id = id;
    g_bridge.path = path;
    g_bridge.action = action;
    g_bridge.request = request;
    g_bridge.timeout_ms = timeout_ms;
    *status = g_bridge.status;
    int n = int(g_bridge.reply.size());
    // Equality is refused too, because the terminator needs one more byte: a 16-byte buffer takes
    // at most 15 characters. The status is already stored by now, so a reply that is too long
    // reaches the caller as status 200 with length 0, which differs from the status 0 of a failed
    // connection.
    if (n >= size)
        return 0;
    memcpy(reply, g_bridge.reply.data(), size_t(n));
    reply[n] = '\0';
    return n;
}

// Each test starts with a fresh bridge record and a device whose address has the p2p scheme, which
// selects the remote route. The binding is a member, so it is in place before SetUp runs and lasts
// until after TearDown.
class Remote : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is a global and outlives each test; without this, the status, reply and call
        // count of one test would reach the next.
        g_bridge = Bridge();
        p2p_register_http_handler(&fake_bridge);
        memset(&device_, 0, sizeof(device_));
        onvif_initDevice(&device_, "p2p://agent-7/cam-2", 0, 0);
        onvif_SetAuthInfo(&device_, "admin", "admin");
    }
    // The handler is process-wide, so it is taken out again before other tests in the same program
    // run.
    void TearDown() override { p2p_register_http_handler(nullptr); }

    ONVIF_DEVICE device_;
    BindOp bind_{eTDS_GetDeviceInformation};
};

TEST_F(Remote, SuccessGoesThroughTheBridge)
{
    g_bridge.reply =
        soap_envelope("<tds:GetDeviceInformationResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>");
    onvif_SetReqTimeout(&device_, 9000);
    ASSERT_EQ(onvif_tds_GetDeviceInformation(&device_, nullptr, nullptr), 1) << onvif_GetErrString(&device_);
    // The id is everything after the scheme, with its inner slash kept; it is not split into host
    // and path.
    EXPECT_EQ(g_bridge.id, "agent-7/cam-2");
    EXPECT_EQ(g_bridge.path, "/onvif/device_service");
    EXPECT_EQ(g_bridge.action, "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation");
    // With no request record the operation is written as an empty element.
    EXPECT_NE(g_bridge.request.find("<tds:GetDeviceInformation />"), std::string::npos);
    EXPECT_EQ(g_bridge.timeout_ms, 9000); // the request's own time-out
}

// A remote request waits for its own time-out, as a direct one does: a slow camera
// behind a relayed path answers late, and a write reported as lost is repeated.
TEST_F(Remote, TheBridgeWaitsForTheRequestsOwnTimeOut)
{
    g_bridge.reply =
        soap_envelope("<tds:GetDeviceInformationResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>");
    // Pairs the device's time-out with the one the handler must see. Zero becomes the default of
    // 10000, values up to 30000 pass unchanged, and 45000 is cut to the ceiling of 30000.
    const struct {
        int request_ms;
        int bridge_ms;
    } cases[] = {{0, 10000}, {1500, 1500}, {4000, 4000}, {10000, 10000}, {30000, 30000}, {45000, 30000}};
    for (const auto& c : cases) {
        onvif_SetReqTimeout(&device_, c.request_ms);
        ASSERT_EQ(onvif_tds_GetDeviceInformation(&device_, nullptr, nullptr), 1) << onvif_GetErrString(&device_);
        EXPECT_EQ(g_bridge.timeout_ms, c.bridge_ms) << c.request_ms;
    }
    // The hook itself, called with no time-out.
    char buf[4096];
    // This call goes past the device and the SOAP layer, so the default seen below is applied by
    // the hook itself.
    int status = 0;
    EXPECT_GT(p2p_try_http_soap("cam", "/onvif/device_service", "a", "r", 0, buf, sizeof(buf), &status), 0);
    EXPECT_EQ(g_bridge.timeout_ms, 10000);
}

// Statuses 401 and 403 are authentication failures whatever the body holds, and a NotAuthorized
// fault is one at 400 as well as at 200. Another fault is reported by its reason, or by the HTTP
// status when the reason is empty.
TEST_F(Remote, StatusAndFaultMapping)
{
    struct Case {
        int status;
        std::string reply;
        int code;
        bool auth;
        std::string text;
    } cases[] = {
        {403, "", -9, true, "Authentication failed"},
        {401, "denied", -9, true, "Authentication failed"},
        {500, "", -9, false, "ONVIF request failed (HTTP 500)."},
        {500, soap_fault("ter:InvalidArgVal", ""), -9, false, "ONVIF request failed (HTTP 500)."},
        {400, soap_fault("ter:NotAuthorized", "Sender not authorized"), -9, true, "Authentication failed"},
        {200, soap_fault("ter:NotAuthorized", "Sender not authorized"), -9, true, "Authentication failed"},
        {200, soap_fault("ter:InvalidArgVal", "bad token"), -9, false, "bad token"},
        {0, "", -1, false, "Connect failure"},
        {200, "<short/>", -7, false, "Parse failed"},
        // A reply that does not fit the transport's buffer is unusable, not missing.
        {200, soap_envelope(std::string(140000, ' ')), -7, false, "Parse failed"},
        {200, "<x>no soap envelope here at all</x>", -7, false, "Parse failed"},
        {200, soap_envelope("<tds:OtherResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>"), -8, false,
            "Handle failed"},
        // Neither 200 nor a fault: refused like the direct route refuses it.
        {302, soap_envelope("<tds:GetDeviceInformationResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>"),
            -8, false, "Handle failed"},
    };
    // All rows run on one device in order, so stale state would show: the second row leaves
    // authFailed set, and the third expects it cleared by its own call.
    for (const Case& c : cases) {
        g_bridge.status = c.status;
        g_bridge.reply = c.reply;
        EXPECT_EQ(onvif_tds_GetDeviceInformation(&device_, nullptr, nullptr), 0) << c.status << " " << c.reply;
        EXPECT_EQ(device_.errCode, c.code) << c.status << " " << c.reply;
        EXPECT_EQ(device_.authFailed != 0, c.auth) << c.status << " " << c.reply;
        EXPECT_EQ(std::string(onvif_GetErrString(&device_)), c.text) << c.status << " " << c.reply;
    }
}

// Without a handler the remote route ends like a failed connection, with code -1, and leaves a
// warning in the log.
TEST_F(Remote, NoBridgeFailsCleanly)
{
    p2p_register_http_handler(nullptr);
    vxtest::KitLogCapture log(LL_WARN);
    EXPECT_EQ(onvif_tds_GetDeviceInformation(&device_, nullptr, nullptr), 0);
    EXPECT_EQ(device_.errCode, -1);
    EXPECT_TRUE(log.mentions("[P2P] Bridge timeout/no response")) << log.text();
}

// This test does not use the fixture, so it registers the handler, resets the record and
// unregisters the handler itself.
TEST(RemoteBridgeHook, RefusesBadArguments)
{
    p2p_register_http_handler(&fake_bridge);
    g_bridge = Bridge();
    g_bridge.reply = "abc";
    char buf[16];
    // Starts at a value no reply here uses, so the zero checked after the first refusal must have
    // been written by the hook.
    int status = 7;
    EXPECT_EQ(p2p_try_http_soap("", "/p", "a", "r", 100, buf, sizeof(buf), &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(p2p_try_http_soap("id", nullptr, "a", "r", 100, buf, sizeof(buf), &status), 0);
    // A buffer of one byte has room for the terminator only, so the hook refuses it as it does an
    // empty id or a null path.
    EXPECT_EQ(p2p_try_http_soap("id", "/p", "a", "r", 100, buf, 1, &status), 0);
    EXPECT_EQ(g_bridge.calls, 0);
    // The same arguments with nothing missing get through; 3 is the length of "abc" without its
    // terminator.
    EXPECT_EQ(p2p_try_http_soap("id", "/p", "a", "r", 100, buf, sizeof(buf), &status), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(status, 200);
    p2p_register_http_handler(nullptr);
}

// A ContinuousMove body as the PTZ service writes it.
int move_body(char* buf, int size, ONVIF_DEVICE*, ptz_ContinuousMove_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<tptz:ContinuousMove><tptz:ProfileToken>%s</tptz:ProfileToken>", req->ProfileToken);
    // The element depends on the flag alone, so the text on the wire shows which record the
    // builder was given.
    if (req->TimeoutFlag)
        onvif_out_printf(&out, "<tptz:Timeout>PT%dS</tptz:Timeout>", req->Timeout);
    onvif_out_printf(&out, "</tptz:ContinuousMove>");
    return onvif_out_result(&out);
}

// The limit works on the time-out in the request: 10 becomes 2, 1 stays 1, and a missing or zero
// time-out is sent as 2. Since move_body writes no element for a cleared flag, the first row
// passes only if the route sets the flag before the body is built.
TEST_F(Remote, ContinuousMoveIsBoundedToTwoSecondsRemotely)
{
    BindOp move(ePTZ_ContinuousMove, ONVIF_BODY(move_body));
    g_bridge.reply = soap_envelope("<tptz:ContinuousMoveResponse xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\"/>");
    struct Case {
        bool flag;
        int timeout;
        const char* sent;
    } cases[] = {
        {false, 0, "PT2S"}, {true, 10, "PT2S"}, {true, 1, "PT1S"}, {true, 2, "PT2S"}, {true, 0, "PT2S"},
    };
    for (const Case& c : cases) {
        ptz_ContinuousMove_REQ req;
        memset(&req, 0, sizeof(req));
        snprintf(req.ProfileToken, sizeof(req.ProfileToken), "Profile_1");
        req.TimeoutFlag = c.flag;
        req.Timeout = c.timeout;
        // Taken before the call, so the comparison below catches a limit that was written into the
        // caller's record instead of a copy.
        ptz_ContinuousMove_REQ before = req;
        ASSERT_EQ(onvif_ptz_ContinuousMove(&device_, &req, nullptr), 1) << onvif_GetErrString(&device_);
        EXPECT_NE(g_bridge.request.find(std::string("<tptz:Timeout>") + c.sent + "</tptz:Timeout>"),
            std::string::npos)
            << g_bridge.request;
        EXPECT_EQ(memcmp(&before, &req, sizeof(req)), 0); // the caller's record is unchanged
    }
}

// The counterpart on the direct route: the same builder and a time-out of 10 seconds, which must
// arrive uncut, and no element added when the flag is clear.
TEST(DirectMove, ContinuousMoveIsSentAsGiven)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    ONVIF_DEVICE device;
    sim.init_device(&device);
    BindOp move(ePTZ_ContinuousMove, ONVIF_BODY(move_body));
    ptz_ContinuousMove_REQ req;
    memset(&req, 0, sizeof(req));
    snprintf(req.ProfileToken, sizeof(req.ProfileToken), "Profile_1");
    req.TimeoutFlag = 1;
    req.Timeout = 10;
    ASSERT_EQ(onvif_ptz_ContinuousMove(&device, &req, nullptr), 1) << onvif_GetErrString(&device);
    // Timeout still holds 10 here; only the flag changes, so the second request shows that the
    // flag decides.
    req.TimeoutFlag = 0;
    ASSERT_EQ(onvif_ptz_ContinuousMove(&device, &req, nullptr), 1) << onvif_GetErrString(&device);
    auto reqs = sim.requests();
    // Fatal on purpose, since the lines below index both requests.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[0].body.find("<tptz:Timeout>PT10S</tptz:Timeout>"), std::string::npos);
    EXPECT_EQ(reqs[1].body.find("<tptz:Timeout>"), std::string::npos);
}

} // namespace
