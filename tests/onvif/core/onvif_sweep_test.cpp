// A sweep over the whole operation table against the camera simulator: bound
// to a plain body, every operation sends a well-formed envelope with its
// SOAPAction to its service's path; every row is bound; and a row unbound by
// the test hook fails cleanly without sending anything.
#include "onvif/core/onvif_ops.h"

#include "base/sys_log.h"
#include "onvif/core/onvif_envelope.h"
#include "onvif/core/onvif_op_impl.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_device_types.h"
#include "tests/base/kit_log_capture.h"
#include "tests/onvif/camera_sim_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef int (*entry_fn)(ONVIF_DEVICE*, void*, void*);

struct Entry {
    eOnvifAction action;
    entry_fn fn;
};

const Entry kEntries[] = {
#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset) {e##SVC##_##Name, &onvif_##svc##_##Name},
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP
};

int accept_any(XMLN*, void*)
{
    return 1;
}

// Each service gets a path of its own, so a request sent to the wrong one shows.
void give_paths(ONVIF_DEVICE* d)
{
#define ONVIF_SVC(svc, SVC, body_prefix, caps, name)                                                   \
    snprintf(d->Capabilities.caps.XAddr.path, sizeof(d->Capabilities.caps.XAddr.path), "/svc/%s", #svc);
#include "onvif/core/ops/onvif_services.def"
#undef ONVIF_SVC
    // Requests on a subscription go to its reference address whole, query included.
    snprintf(d->subscriptionAddress, sizeof(d->subscriptionAddress), "http://127.0.0.1:%d/sub?id=1",
        d->binfo.XAddr.port);
}

std::string expected_path(eOnvifAction action)
{
    if (onvif_on_subscription(action))
        return "/sub?id=1";
    const ONVIF_OP_INFO* info = onvif_op_info(action);
    if (info->service == ONVIF_SVC_tds)
        return "/onvif/device_service";
    return std::string("/svc/") + onvif_svc_info(info->service)->prefix;
}

TEST(OnvifSweep, EveryOperationTakesItsRoad)
{
    ASSERT_EQ(sizeof(kEntries) / sizeof(kEntries[0]), 408u);
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    ASSERT_TRUE(sim.control("{\"echo\": true}"));
    ONVIF_DEVICE device;
    sim.init_device(&device);
    give_paths(&device);
    std::vector<char> request(65536, 0); // a zero record of any operation
    static char no_policy[] = "";
    onvif_BinaryData policy = {};
    policy.Data = no_policy;

    std::vector<ONVIF_OP_IMPL> impls(408);
    for (const Entry& e : kEntries) {
        const ONVIF_OP_INFO* info = onvif_op_info(e.action);
        ONVIF_OP_IMPL& impl = impls[size_t(e.action - 1)];
        // A bound operation keeps its own body builder; the reply is only accepted,
        // since the simulator echoes an empty response to everything here.
        const ONVIF_OP_IMPL* bound = onvif_op_impl(e.action);
        impl = {e.action, bound ? bound->build : nullptr,
            info->reply == ONVIF_REPLY_PARSED ? &accept_any : nullptr, nullptr};
        onvif_op_impl_override(e.action, &impl);
        void* req = info->req == ONVIF_REQ_NONE ? nullptr : request.data();
        if (e.action == eTDS_SetAccessPolicy)
            req = &policy; // its record must point to the policy text
        EXPECT_EQ(e.fn(&device, req, nullptr), 1) << info->name << " (" << e.action << "): "
                                                  << onvif_GetErrString(&device);
        onvif_op_impl_override(e.action, nullptr);
    }

    auto reqs = sim.requests();
    ASSERT_EQ(reqs.size(), 408u);
    for (size_t i = 0; i < reqs.size(); i++) {
        eOnvifAction a = kEntries[i].action;
        const ONVIF_OP_INFO* info = onvif_op_info(a);
        EXPECT_TRUE(reqs[i].wellformed) << info->name;
        EXPECT_EQ(reqs[i].action, onvif_find_action_by_type(a)->action_url) << info->name;
        EXPECT_EQ(reqs[i].path, expected_path(a)) << info->name;
        EXPECT_EQ(reqs[i].op, info->name) << a;
    }
}

// With every service built, every row of the table is bound.
TEST(OnvifSweep, EveryOperationIsBound)
{
    std::string unbound;
    for (const Entry& e : kEntries)
        if (onvif_op_impl(e.action) == nullptr)
            unbound += std::string(" ") + onvif_svc_info(onvif_op_info(e.action)->service)->prefix + "_" +
                       onvif_op_info(e.action)->name;
    EXPECT_EQ("", unbound) << "operations not bound";
}

// An operation that is not bound fails cleanly: nothing is sent, the reply
// record is not written, and one WARN line names it.
TEST(OnvifSweep, AnUnboundOperationFailsCleanly)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    ONVIF_DEVICE device;
    sim.init_device(&device);
    vxtest::KitLogCapture log(LL_WARN);
    std::vector<char> request(65536, 0);
    for (eOnvifAction action : {eTCR_GetCredentialList, eTDS_GetDeviceInformation}) {
        const ONVIF_OP_INFO* info = onvif_op_info(action);
        ASSERT_EQ(1, onvif_op_impl_unbind(action));
        ASSERT_EQ(nullptr, onvif_op_impl(action));
        const Entry* e = std::find_if(std::begin(kEntries), std::end(kEntries),
            [action](const Entry& x) { return x.action == action; });
        void* req = info->req == ONVIF_REQ_NONE ? nullptr : request.data();
        EXPECT_EQ(e->fn(&device, req, request.data()), 0) << info->name;
        onvif_op_impl_override(action, nullptr);
        EXPECT_EQ(device.errCode, -8) << info->name;
        EXPECT_STREQ(onvif_GetErrString(&device), "Handle failed");
        std::string line = std::string("[WARN] [ONVIF] onvif_") + onvif_svc_info(info->service)->prefix + "_" +
                           info->name + " is not available in this build";
        EXPECT_NE(log.text().find(line), std::string::npos) << line;
        EXPECT_NE(nullptr, onvif_op_impl(action)); // bound again
    }
    EXPECT_TRUE(sim.requests().empty());
    for (char c : request)
        ASSERT_EQ(c, 0);
}

} // namespace
