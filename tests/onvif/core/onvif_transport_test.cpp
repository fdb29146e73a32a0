// The SOAP transport against the camera simulator: authentication retries,
// HTML and fault answers, the fall-back to the device address, time-outs, the
// gate, the central refusals, and what reaches the log.
#include "onvif/core/onvif_transport.h"

#include "base/io_gate.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_envelope.h"
#include "onvif/core/onvif_op_reqs.h"
#include "onvif/core/onvif_ops.h"
#include "tests/base/kit_log_capture.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/onvif_bind_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using vxtest::BindOp;

// The reply record of the test binding of GetDeviceInformation.
struct InfoRes {
    char Manufacturer[64];
};

// Runs as the reply handler of the test binding; returning 0 makes the call fail. An element
// without text is treated like a missing one, and res must point to an InfoRes.
int parse_info(XMLN* response, void* res)
{
    XMLN* m = xml_node_soap_get(response, "Manufacturer");
    if (m == nullptr || m->data == nullptr)
        return 0;
    // The copy is bounded by the field, so a longer name is cut to 63 characters and still
    // terminated.
    snprintf(static_cast<InfoRes*>(res)->Manufacturer, sizeof(InfoRes::Manufacturer), "%s", m->data);
    return 1;
}

// Given to the binding as its reset function; its size must match the record that parse_info
// fills.
void zero_info(void* res)
{
    memset(res, 0, sizeof(InfoRes));
}

// Lines of the kit log holding text.
int log_count(const vxtest::KitLogCapture& log, const std::string& text)
{
    // One copy is taken and searched, so lines logged during the count cannot shift the positions.
    std::string all = log.text();
    int n = 0;
    // The search resumes one character after the last match, so it counts occurrences rather than
    // lines: a text that appears twice on one line counts as two.
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        n++;
    return n;
}

// The fixture starts no simulator by itself. Each test calls start() first with the authentication
// it needs; until then device_ is null and info() must not be called.
class Transport : public ::testing::Test {
protected:
    // Returns void because a fatal assertion can only be used in a function without a result.
    void start(const std::string& auth, const std::string& user = "admin", const std::string& password = "admin")
    {
        ASSERT_TRUE(sim_.start(auth, user, password));
        device_ = std::make_unique<ONVIF_DEVICE>();
        sim_.init_device(device_.get());
    }
    // Returns 1 for success and 0 for failure, with the cause left in the device. A null res asks
    // for the result alone.
    int info(InfoRes* res)
    {
        return onvif_tds_GetDeviceInformation(device_.get(), nullptr, res);
    }

    vxtest::CameraSim sim_;
    std::unique_ptr<ONVIF_DEVICE> device_;
    // There is no body builder, so the request is an empty element; the reply goes through
    // parse_info, and zero_info clears the record.
    BindOp bind_{eTDS_GetDeviceInformation, nullptr, &parse_info, &zero_info};
};

TEST_F(Transport, PlainCallFillsTheReply)
{
    start("none");
    InfoRes res;
    // Filled with a visible character, so the exact match below shows that both the name and its
    // terminator were written by the call.
    memset(&res, 'x', sizeof(res));
    ASSERT_EQ(info(&res), 1) << onvif_GetErrString(device_.get());
    EXPECT_STREQ(res.Manufacturer, "Vextora");
    EXPECT_EQ(device_->errCode, 0);
    EXPECT_STREQ(onvif_GetErrString(device_.get()), "OK");
    auto reqs = sim_.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/onvif/device_service");
    EXPECT_EQ(reqs[0].action, "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation");
    EXPECT_EQ(reqs[0].op, "GetDeviceInformation");
    EXPECT_TRUE(reqs[0].wellformed);
}

// The binding still has parse_info, which writes through its argument, so a null record must not
// be passed on to it as it stands.
TEST_F(Transport, NullReplyIsOnlyChecked)
{
    start("none");
    EXPECT_EQ(info(nullptr), 1);
}

TEST_F(Transport, WsSecurityDigestIsAccepted)
{
    start("wsse", "admin", "pa55word");
    // Repeats the set-up made by start(), this time with the account's own password and
    // WS-Security switched on.
    sim_.init_device(device_.get(), "admin", "pa55word", 1);
    device_->fetchTime = 1;
    InfoRes res;
    ASSERT_EQ(info(&res), 1) << onvif_GetErrString(device_.get());
    EXPECT_STREQ(res.Manufacturer, "Vextora");

    // A wrong password is a NotAuthorized fault: -9 and "Authentication failed".
    onvif_SetAuthInfo(device_.get(), "admin", "wrong");
    // The same device is used again, so this also shows that an earlier success does not hide a
    // later refusal.
    EXPECT_EQ(info(&res), 0);
    EXPECT_EQ(device_->errCode, -9);
    EXPECT_EQ(device_->authFailed, 1);
    EXPECT_STREQ(onvif_GetErrString(device_.get()), "Authentication failed");
}

// The first request carries no Authorization header and is answered with a challenge; the second
// answers that challenge. Both bodies hold a WS-Security token, which has to be built again for
// the second request.
TEST_F(Transport, DigestChallengeIsAnsweredOnceWithAFreshRequest)
{
    start("digest");
    sim_.init_device(device_.get(), "admin", "admin", 1);
    device_->fetchTime = 1;
    InfoRes res;
    ASSERT_EQ(info(&res), 1) << onvif_GetErrString(device_.get());
    auto reqs = sim_.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].authorization, "");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(reqs[1].authorization.rfind("Digest ", 0), 0u) << reqs[1].authorization;
    EXPECT_NE(reqs[0].body, reqs[1].body); // new nonce and Created time
}

// The simulator answers the retry with another 401. Exactly two requests, the first and one answer
// to the challenge, show that the transport does not go on trying.
TEST_F(Transport, SecondChallengeFailsAuthentication)
{
    start("none");
    ASSERT_TRUE(sim_.control("{\"fault\": \"401loop\"}"));
    EXPECT_EQ(info(nullptr), 0);
    EXPECT_EQ(device_->errCode, -9);
    EXPECT_EQ(device_->authFailed, 1);
    EXPECT_STREQ(onvif_GetErrString(device_.get()), "Authentication failed");
    EXPECT_EQ(sim_.requests().size(), 2u);
}

TEST_F(Transport, HtmlPageIsAParseFailureWithOneWarning)
{
    start("none");
    vxtest::KitLogCapture log(LL_WARN);
    ASSERT_TRUE(sim_.control("{\"fault\": \"html\"}"));
    EXPECT_EQ(info(nullptr), 0);
    EXPECT_EQ(device_->errCode, -7);
    EXPECT_STREQ(onvif_GetErrString(device_.get()), "Parse failed");
    // The simulator's port differs between runs, so the expected line is put together here.
    std::string line = "[ONVIF] Non-ONVIF device responded with HTML (127.0.0.1:" + std::to_string(sim_.port()) + ")";
    EXPECT_EQ(log_count(log, "[WARN] " + line), 1) << log.text();
}

// On the direct route only the two authentication subcodes give -9 and set the flag. The others
// are left to the reply handler and end as -8, without the fault's reason in the error text.
TEST_F(Transport, FaultsByTheirSubcode)
{
    start("none");
    struct Case {
        const char* fault;
        int code;
        bool auth;
        const char* text;
    } cases[] = {
        {"fault:NotAuthorized", -9, true, "Authentication failed"},
        {"fault:FailedAuthentication", -9, true, "Authentication failed"},
        {"fault:InvalidArgVal", -8, false, "Handle failed"},
        {"fault:ActionNotSupported", -8, false, "Handle failed"},
    };
    for (const Case& c : cases) {
        // Gives for example {"fault": "fault:NotAuthorized"}; the inner prefix belongs to the
        // simulator's value.
        ASSERT_TRUE(sim_.control(std::string("{\"fault\": \"") + c.fault + "\"}"));
        EXPECT_EQ(info(nullptr), 0) << c.fault;
        EXPECT_EQ(device_->errCode, c.code) << c.fault;
        // The third row follows two that set the flag, so it passes only if each call clears it.
        EXPECT_EQ(device_->authFailed != 0, c.auth) << c.fault;
        EXPECT_STREQ(onvif_GetErrString(device_.get()), c.text) << c.fault;
    }
}

TEST_F(Transport, ClosedConnectionIsAReceiveFailure)
{
    start("none");
    ASSERT_TRUE(sim_.control("{\"fault\": \"close\"}"));
    EXPECT_EQ(info(nullptr), 0);
    EXPECT_EQ(device_->errCode, ONVIF_ERR_RX_CLOSED);
    EXPECT_STREQ(onvif_GetErrString(device_.get()), "Connection closed before the reply was complete");
}

TEST_F(Transport, UnreachableServiceAddressFallsBackToTheDevice)
{
    start("none");
    // Nothing listens on 127.0.0.2 (the simulator binds 127.0.0.1 only).
    http_req req;
    // Built by hand and passed straight to the transport, because the entry point would choose the
    // device's own host.
    onvif_XAddr other = {};
    snprintf(other.host, sizeof(other.host), "127.0.0.2");
    other.port = sim_.port();
    snprintf(other.path, sizeof(other.path), "/onvif/media_service");
    onvif_init_req(&req, &other);
    InfoRes res;
    ASSERT_EQ(http_onvif_trans(&req, 3000, eTDS_GetDeviceInformation, device_.get(), nullptr, &res), 1)
        << onvif_GetErrString(device_.get());
    auto reqs = sim_.requests();
    // One request arrived and it has the original path, so falling back replaces the address and
    // leaves the path alone.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/onvif/media_service");
}

// Here the unreachable address is the device's own, so there is no other address to fall back to
// and the call ends as a connect failure.
TEST_F(Transport, UnreachableDeviceAddressFailsAfterOneAttempt)
{
    start("none");
    onvif_initDevice(device_.get(), "127.0.0.2", sim_.port(), 0);
    EXPECT_EQ(info(nullptr), 0);
    EXPECT_EQ(device_->errCode, -1);
    EXPECT_STREQ(onvif_GetErrString(device_.get()), "Connect failure");
    EXPECT_TRUE(sim_.requests().empty());
}

TEST_F(Transport, TimeOutZeroMeansTenSeconds)
{
    start("none");
    // A reply 1.6 s late still arrives with the default time-out ...
    ASSERT_TRUE(sim_.control("{\"fault\": \"slow:1600\", \"fault_count\": 1}"));
    onvif_SetReqTimeout(device_.get(), 0);
    EXPECT_EQ(info(nullptr), 1) << onvif_GetErrString(device_.get());
    // ... and misses a 200 ms one (receive waits count whole seconds, at least one).
    ASSERT_TRUE(sim_.control("{\"fault\": \"slow:1600\", \"fault_count\": 1}"));
    // The 200 ms are rounded up to one second, and the reply comes after 1.6 s, so it is missed. A
    // delay under one second would still arrive in time, so the simulated delay must stay above
    // that.
    onvif_SetReqTimeout(device_.get(), 200);
    EXPECT_EQ(info(nullptr), 0);
    EXPECT_EQ(device_->errCode, -4);
}

TEST_F(Transport, PullMessagesWaitsForItsOwnTimeout)
{
    start("none");
    // Accepts any reply, since this test is about waiting and not about content.
    BindOp pull(eTEV_PullMessages, nullptr, [](XMLN*, void*) { return 1; });
    snprintf(device_->subscriptionAddress, sizeof(device_->subscriptionAddress), "http://127.0.0.1:%d/pull",
        device_->binfo.XAddr.port);
    ASSERT_TRUE(sim_.control("{\"echo\": true, \"fault\": \"slow:1600\"}"));
    onvif_SetReqTimeout(device_.get(), 200);
    // The first number is the poll's own time-out in seconds. Three seconds outlast the delay of
    // 1.6 s even though the device's time-out is only 200 ms.
    tev_PullMessages_REQ req = {3, 10};
    EXPECT_EQ(onvif_tev_PullMessages(device_.get(), &req, nullptr), 1) << onvif_GetErrString(device_.get());
    // With zero in the record only the device's 200 ms remain, waited as one second, so the same
    // delay now ends in a receive time-out.
    tev_PullMessages_REQ quick = {0, 10};
    EXPECT_EQ(onvif_tev_PullMessages(device_.get(), &quick, nullptr), 0);
    EXPECT_EQ(device_->errCode, -4);
}

// A request on a subscription goes to its reference address whole: path and
// query as the camera wrote them, bytes a request line cannot hold encoded, the
// device's own address when the reference's host does not answer or is a name.
TEST_F(Transport, SubscriptionRequestsGoToTheReferenceAddress)
{
    start("none");
    ASSERT_TRUE(sim_.control("{\"echo\": true}"));
    const std::string port = std::to_string(device_->binfo.XAddr.port);
    // Each address is paired with the request target the simulator must see. An address without a
    // path gets a slash before its query, a fragment is dropped, and bytes outside ASCII are
    // encoded one by one: the two bytes C3 A9 become %C3%A9.
    struct Case {
        std::string address;
        const char* path;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/onvif/events_service?sub=3", "/onvif/events_service?sub=3"},
        {"http://127.0.0.1:" + port + "?sub=3", "/?sub=3"},
        {"http://127.0.0.1:" + port + "/f?a=1&b=2#part", "/f?a=1&b=2"},
        {"http://127.0.0.1:" + port + "/a b/\xc3\xa9", "/a%20b/%C3%A9"},
        {"http://127.0.0.2:1/unreachable?s=1", "/unreachable?s=1"},
        {"http://camera.invalid:" + port + "/named?s=2", "/named?s=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        snprintf(device_->subscriptionAddress, sizeof(device_->subscriptionAddress), "%s", c.address.c_str());
        // The simulator's log grows from case to case, so each case checks that exactly one
        // request was added. An attempt at an unreachable host leaves nothing in it; only the
        // fallback is seen.
        const size_t before = sim_.requests().size();
        EXPECT_EQ(onvif_tev_Renew(device_.get(), nullptr, nullptr), 1) << onvif_GetErrString(device_.get());
        auto reqs = sim_.requests();
        ASSERT_EQ(reqs.size(), before + 1);
        EXPECT_EQ(reqs.back().op, "Renew");
        EXPECT_EQ(reqs.back().path, c.path);
    }
    // Operations that are not on a subscription keep their service's path.
    EXPECT_EQ(onvif_tev_GetEventProperties(device_.get(), nullptr, nullptr), 1);
    // The subscription address is still set from the last case, so this shows that it is used only
    // for operations on a subscription.
    EXPECT_EQ(sim_.requests().back().path, onvif_service_path(device_.get(), ONVIF_SVC_tev));
}

TEST_F(Transport, StoppedGateReturnsAtOnceKeepingCodeZero)
{
    start("none");
    ASSERT_TRUE(sim_.control("{\"fault\": \"slow:3000\"}"));
    MacOnvifIo::Gate gate;
    gate.stop();
    MacOnvifIo::GateScope scope(&gate);
    // Set to an old failure, so the zero below must have been written by this call.
    device_->errCode = -4;
    // A result of 0 together with code 0 is how a stopped call differs from a failed one, which
    // leaves a negative code.
    EXPECT_EQ(info(nullptr), 0);
    EXPECT_EQ(device_->errCode, 0);
    // Nothing reached the camera, so nothing waited for its slow reply.
    EXPECT_TRUE(sim_.requests().empty());
}

TEST_F(Transport, GateStoppedDuringTheCallAbandonsIt)
{
    start("none");
    // The reply would come after a minute, within the request's time-out.
    ASSERT_TRUE(sim_.control("{\"fault\": \"slow:60000\"}"));
    // Longer than the simulated delay of 60 seconds, so neither a reply nor a time-out can end the
    // call before the gate does.
    onvif_SetReqTimeout(device_.get(), 90000);
    MacOnvifIo::Gate gate;
    // The launch policy forces a thread of its own; a deferred call would not start until its
    // result was asked for. The gate scope is opened inside, on the thread that makes the call.
    auto call = std::async(std::launch::async, [&] {
        MacOnvifIo::GateScope scope(&gate);
        return info(nullptr);
    });
    // Stopped once the request is at the camera: the call ends long before the reply.
    for (int i = 0; i < 2000 && sim_.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives up after 2000 waits of 10 ms, about 20 seconds. Without this check a
    // request that never arrived would turn the test into one of a gate stopped beforehand.
    ASSERT_FALSE(sim_.requests().empty());
    gate.stop();
    // Thirty seconds is half the simulated delay, so a call that has ended by now was not ended by
    // the reply.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(call.get(), 0);
}

TEST_F(Transport, LookupWithoutAnAnswerIsNotCalledAnInvalidHost)
{
    start("none");
    // An earlier lookup that outran its time still holds the gate: this one gets
    // no answer either, and the log says so instead of blaming the name.
    MacOnvifIo::Gate gate;
    auto hold = std::make_shared<std::mutex>(); // the detached worker may outlive the test
    // Locked before the worker starts, so the worker is certain to block and run() has to give up
    // on it.
    hold->lock();
    // The lambda holds its own shared pointer, which keeps the mutex alive for as long as the
    // worker needs it.
    EXPECT_FALSE(gate.run(1, [hold] {
        std::lock_guard<std::mutex> wait(*hold);
        return 0;
    }));
    vxtest::KitLogCapture log(LL_WARN);
    {
        MacOnvifIo::GateScope scope(&gate);
        // A name rather than an address, so the call needs a lookup and has to go through the
        // occupied gate.
        onvif_initDevice(device_.get(), "localhost", sim_.port(), 0);
        // This value comes back in the log line checked below, so the two must be changed
        // together.
        onvif_SetReqTimeout(device_.get(), 1500);
        EXPECT_EQ(info(nullptr), 0);
        EXPECT_EQ(device_->errCode, ONVIF_ERR_CONNECT);
        EXPECT_TRUE(sim_.requests().empty());
        // An address literal needs no look-up: it is not held up by the gate.
        onvif_initDevice(device_.get(), "127.0.0.1", sim_.port(), 0);
        EXPECT_EQ(info(nullptr), 1);
    }
    // Lets the blocked worker finish. It is done on the thread that took the lock, as std::mutex
    // requires.
    hold->unlock();
    EXPECT_EQ(log_count(log, "[HTTP] name lookup of localhost gave no answer within 1500 ms"), 1) << log.text();
    EXPECT_EQ(log_count(log, "invalid host"), 0) << log.text();
    // The single request is the one to the address literal; the lookup that got no answer sent
    // nothing.
    EXPECT_EQ(sim_.requests().size(), 1u);
}

TEST_F(Transport, CentralRefusals)
{
    start("none");
    vxtest::KitLogCapture log(LL_WARN);
    struct Case {
        eOnvifAction action;
        const char* line;
    } cases[] = {
        {eTSC_GetScheduleInfo, "[ONVIF] onvif_tsc_GetScheduleInfo is not available in this build (act=378)"},
        {eTTH_GetConfigurations, "[ONVIF] onvif_tth_GetConfigurations is not available in this build (act=342)"},
    };
    for (const Case& c : cases) {
        log.clear();
        onvif_op_impl_unbind(c.action); // as an operation whose service is not built
        http_req req;
        onvif_init_req(&req, &device_->binfo.XAddr);
        // Called directly rather than through the entry point, so the refusal is shown to come
        // from the transport itself.
        EXPECT_EQ(http_onvif_trans(&req, 1000, c.action, device_.get(), nullptr, nullptr), 0);
        // A null override brings back the operation's normal binding, so later tests find it in
        // place.
        onvif_op_impl_override(c.action, nullptr);
        EXPECT_EQ(device_->errCode, -8);
        EXPECT_TRUE(log_count(log, std::string("[WARN] ") + c.line) == 1) << log.text();
    }
    // A bound operation called without its required record.
    BindOp users(eTDS_CreateUsers);
    log.clear();
    EXPECT_EQ(onvif_tds_CreateUsers(device_.get(), nullptr, nullptr), 0);
    EXPECT_EQ(device_->errCode, -8);
    EXPECT_TRUE(log_count(log, "[WARN] [ONVIF] onvif_tds_CreateUsers called without its request record") == 1) << log.text();
    // PullMessages' entry point reads nothing from a missing record.
    BindOp pull(eTEV_PullMessages, nullptr, [](XMLN*, void*) { return 1; });
    EXPECT_EQ(onvif_tev_PullMessages(device_.get(), nullptr, nullptr), 0);
    EXPECT_EQ(device_->errCode, -8);
    // An unknown number is -8 too, not "OK".
    http_req req;
    onvif_init_req(&req, &device_->binfo.XAddr);
    log.clear();
    // Operation numbers run from 1 to 408, so 409 is the first one past the table.
    EXPECT_EQ(http_onvif_trans(&req, 1000, eOnvifAction(409), device_.get(), nullptr, nullptr), 0);
    EXPECT_EQ(device_->errCode, -8);
    EXPECT_TRUE(log_count(log, "[ERROR] [ONVIF-TRANS] action not found (act=409)") == 1) << log.text();
    // Covers every refusal above at once: none of them may reach the camera.
    EXPECT_TRUE(sim_.requests().empty());
}

// Produces a body that alone is as long as the whole request buffer, so no room is left for the
// envelope. If the space offered is no larger than that, it returns -1 instead of writing past the
// end.
int oversized_body(char* buf, int size, ONVIF_DEVICE*, void*)
{
    const int want = ONVIF_REQ_BUF_SIZE;
    if (want >= size)
        return -1;
    memset(buf, ' ', size_t(want));
    return want;
}

TEST_F(Transport, OversizedRequestIsRefusedNotCut)
{
    start("none");
    vxtest::KitLogCapture log(LL_WARN);
    BindOp big(eTDS_SetUser, &oversized_body);
    // Only needs to be non-null to get past the check for a missing record; oversized_body does
    // not read it.
    char req[4] = {};
    EXPECT_EQ(onvif_tds_SetUser(device_.get(), req, nullptr), 0);
    // The same code as a failed allocation, so the log line is what tells the two apart.
    EXPECT_EQ(device_->errCode, -2);
    EXPECT_TRUE(log_count(log, "[ERROR] [ONVIF] request of onvif_tds_SetUser does not fit in 40960 bytes, not sent") == 1)
        << log.text();
    EXPECT_TRUE(sim_.requests().empty());
}

TEST_F(Transport, ServicePathsFollowTheCapabilities)
{
    start("none");
    ASSERT_TRUE(sim_.control("{\"echo\": true}"));
    BindOp profiles(eTRT_GetProfiles, nullptr, [](XMLN*, void*) { return 1; });
    // Empty media path: the device service path.
    EXPECT_EQ(onvif_trt_GetProfiles(device_.get(), nullptr, nullptr), 1);
    // A media address on another host: the device's host and port, the media path.
    onvif_XAddr& media = device_->Capabilities.Media.XAddr;
    snprintf(media.host, sizeof(media.host), "192.0.2.1");
    // Neither this port nor the host above leads to the simulator, so the request can only arrive
    // if both are replaced by the device's own.
    media.port = 1;
    snprintf(media.path, sizeof(media.path), "/onvif/Media");
    EXPECT_EQ(onvif_trt_GetProfiles(device_.get(), nullptr, nullptr), 1) << onvif_GetErrString(device_.get());
    auto reqs = sim_.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/onvif/device_service");
    EXPECT_EQ(reqs[1].path, "/onvif/Media");
}

TEST_F(Transport, LoggedRequestsCarryNoSecret)
{
    start("digest", "admin", "Very$ecret1");
    sim_.init_device(device_.get(), "admin", "Very$ecret1", 1);
    device_->fetchTime = 1;
    // Captured at trace level so that the logged requests themselves are included in the search.
    vxtest::KitLogCapture log(LL_TRACE);
    ASSERT_EQ(info(nullptr), 1) << onvif_GetErrString(device_.get());
    auto reqs = sim_.requests();
    ASSERT_EQ(reqs.size(), 2u);
    std::string text = log.text();
    size_t pw = reqs[1].body.find("#PasswordDigest\">");
    ASSERT_NE(pw, std::string::npos);
    // The marker is 17 characters long, so the digest starts at pw + 17 and runs up to the next
    // opening bracket.
    std::string digest = reqs[1].body.substr(pw + 17, reqs[1].body.find('<', pw) - pw - 17);
    // An empty string is found in every text, so the search below would say nothing about the
    // digest.
    ASSERT_FALSE(digest.empty());
    EXPECT_EQ(text.find(digest), std::string::npos);
    EXPECT_EQ(text.find("Very$ecret1"), std::string::npos);
    std::string response = reqs[1].authorization.substr(reqs[1].authorization.find("response="));
    // The start of the answer to the challenge is enough to find it, even if the log had cut the
    // line short.
    EXPECT_EQ(text.find(response.substr(0, 30)), std::string::npos);
    // These two checks show that the token and the header were logged at all; with an empty log
    // the searches above would pass without proving anything.
    EXPECT_NE(text.find("<wsse:Password Type="), std::string::npos);
    EXPECT_NE(text.find("Authorization: ***"), std::string::npos) << text;
}

// Real accounts with markup or quotes in their name log in: the WS-Security
// Username is XML-escaped and the Digest username is a quoted-string, both read
// back by the simulator as a camera would.
TEST_F(Transport, UserNamesWithMarkupAndQuotesLogIn)
{
    // Each row sets the simulator's authentication and whether the device sends a WS-Security
    // token. The second name already contains an escaped ampersand, which must be escaped once
    // more and read back exactly as written here.
    const struct {
        const char* auth;
        int ws_security;
        const char* user;
    } cases[] = {
        {"wsse", 1, "op&1"},
        {"wsse", 1, "a<b>\"c'&amp;"},
        {"digest", 0, "op&1"},
        {"digest", 0, "adm\"in\\x"},
        {"basic", 1, "op&1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.auth) + " " + c.user);
        // The account is fixed when the simulator starts, so each name needs a restart. The
        // request log is cleared as well, or the loop at the end would check requests of earlier
        // cases.
        sim_.stop();
        ASSERT_TRUE(sim_.start(c.auth, c.user, "pa55word"));
        sim_.clear_log();
        device_ = std::make_unique<ONVIF_DEVICE>();
        sim_.init_device(device_.get(), c.user, "pa55word", c.ws_security);
        device_->fetchTime = 1;
        InfoRes res;
        EXPECT_EQ(info(&res), 1) << onvif_GetErrString(device_.get());
        EXPECT_EQ(device_->authFailed, 0);
        for (const auto& r : sim_.requests())
            EXPECT_TRUE(r.wellformed) << r.body;
    }
}

// A user name holding a line break (or another control character) is refused
// before anything is sent, with one ERROR line: it can neither add a header line
// of its own nor break the XML of the token.
TEST_F(Transport, UserNameWithAControlCharacterIsNeverSent)
{
    // The rows cover all three places a name can go: a quoted header value, a Basic header and the
    // XML token. In the last name the hexadecimal escape ends before the letter m, so it holds the
    // single byte 01.
    const struct {
        const char* auth;
        int ws_security;
        const char* user;
    } cases[] = {
        {"digest", 0, "adm\"in\r\nX-Injected: yes"},
        {"basic", 1, "admin\r\nX-Injected: yes"},
        {"wsse", 1, "adm\nin"},
        {"wsse", 1, "ad\x01min"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.auth);
        sim_.stop();
        ASSERT_TRUE(sim_.start(c.auth, "admin", "admin"));
        sim_.clear_log();
        device_ = std::make_unique<ONVIF_DEVICE>();
        sim_.init_device(device_.get(), c.user, "admin", c.ws_security);
        device_->fetchTime = 1;
        // Declared inside the loop, so the count of one below applies to this case alone.
        vxtest::KitLogCapture log;
        EXPECT_EQ(info(nullptr), 0);
        EXPECT_EQ(device_->errCode, ONVIF_ERR_AUTH_FAULT);
        EXPECT_EQ(device_->authFailed, 1);
        EXPECT_EQ(log_count(log, "the user name for 127.0.0.1 holds a control character"), 1) << log.text();
        // With Digest the first request would normally go out without the name, so an empty log
        // shows that the name is checked before that first request as well.
        EXPECT_TRUE(sim_.requests().empty());
    }
}

TEST(OnvifTransportSetters, BoundsAndTexts)
{
    ONVIF_DEVICE d;
    memset(&d, 0, sizeof(d));
    onvif_SetAuthInfo(&d, std::string(40, 'u').c_str(), "pw");
    // Longer input is cut, not refused: 40 characters become 31, and a host of 200 becomes 127.
    EXPECT_EQ(std::string(d.username), std::string(31, 'u'));
    onvif_initDevice(&d, std::string(200, 'h').c_str(), 80, 1);
    EXPECT_EQ(strlen(d.binfo.XAddr.host), 127u);
    EXPECT_STREQ(d.binfo.XAddr.path, "/onvif/device_service");
    EXPECT_EQ(d.binfo.XAddr.https, 1);
    onvif_SetAuthMethod(&d, 1);
    EXPECT_EQ(d.wsSecurity, 1);
    // The token is used for method 1; method 2 switches it off again, so the value is translated
    // rather than stored as given.
    onvif_SetAuthMethod(&d, 2);
    EXPECT_EQ(d.wsSecurity, 0);

    EXPECT_STREQ(onvif_GetErrString(nullptr), "");
    // Indexed by the negated code, so the order matters: -4 picks entry 4, "Receive timeout".
    const char* texts[] = {"OK", "Connect failure", "Memory malloc failure", "Not support https", "Receive timeout",
        "Invalid content type", "Null content", "Parse failed", "Handle failed"};
    for (int code = 0; code >= -8; code--) {
        d.errCode = code;
        EXPECT_STREQ(onvif_GetErrString(&d), texts[-code]);
    }
    d.errCode = -9;
    // For -9 with authFailed clear, the text is the fault's own reason rather than a fixed one.
    snprintf(d.fault.Reason, sizeof(d.fault.Reason), "Sender not authorized");
    EXPECT_STREQ(onvif_GetErrString(&d), "Sender not authorized");
    const char* rx_texts[] = {"Connection closed before the reply was complete", "Reply too large",
        "Malformed HTTP reply", "Reply not complete within the deadline"};
    // The index restarts at -10: code -12 gives entry 2, "Malformed HTTP reply".
    for (int code = -10; code >= -13; code--) {
        d.errCode = code;
        EXPECT_STREQ(onvif_GetErrString(&d), rx_texts[-10 - code]);
    }
    d.errCode = 0;
    // The flag outranks the code; with code 0 alone the text would be "OK".
    d.authFailed = 1;
    EXPECT_STREQ(onvif_GetErrString(&d), "Authentication failed");

    http_req req;
    onvif_XAddr a = {};
    snprintf(a.host, sizeof(a.host), "cam.local");
    a.port = 443;
    a.https = 1;
    // The address has no path, so the request takes the device service path; its https field
    // becomes the TLS flag.
    onvif_init_req(&req, &a);
    EXPECT_STREQ(req.path, "/onvif/device_service");
    EXPECT_TRUE(req.flags & HTTP_REQ_USE_TLS);
    EXPECT_EQ(req.port, 443u);
}

} // namespace

// Device reads fail side by side on their own threads: each thread's error text is
// its own (a shared buffer is a race that ThreadSanitizer reports here), and stays
// the thread's until its next call.
TEST(TransportErrorText, EachThreadKeepsItsOwnText)
{
    ONVIF_DEVICE timedOut {};
    timedOut.errCode = ONVIF_ERR_RX_TIMEOUT;
    ONVIF_DEVICE refused {};
    refused.errCode = ONVIF_ERR_CONNECT;
    // Counts wrong texts instead of asserting, so the second thread only hands back a number and
    // the main thread does the checking.
    auto read = [](ONVIF_DEVICE* device, const char* expected) {
        int wrong = 0;
        for (int i = 0; i < 2000; i++) {
            const char* text = onvif_GetErrString(device);
            // Yields between fetching the text and comparing it, which gives the other thread a
            // chance to overwrite a shared buffer.
            std::this_thread::yield();
            wrong += std::strcmp(text, expected) != 0;
        }
        return wrong;
    };
    // Starts at -1, so a thread that did not finish its reading cannot pass for one that found no
    // errors.
    int otherWrong = -1;
    std::thread other([&] { otherWrong = read(&refused, "Connect failure"); });
    EXPECT_EQ(0, read(&timedOut, "Receive timeout"));
    // The join must come before the check below; it makes the other thread's write to otherWrong
    // visible here without a race.
    other.join();
    EXPECT_EQ(0, otherWrong);
}
