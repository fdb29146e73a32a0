// What the device dialog and command tests share: the window test environment,
// the camera simulator on loopback and one online device record in the store
// pointing at it.
#pragma once

#include "tests/app/device_test_util.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/ui/main/window_test_env.h"

#include <QTest>

#include <cstring>
#include <string>
#include <vector>

namespace vxtest {

class ConfigSimEnv {
public:
    // Starts the simulator (extra: its options) and adds the device, online.
    bool start(const std::vector<std::string>& extra = {})
    {
        if (!sim.start("none", "admin", "admin", extra))
            return false;
        ONVIF_DEVICE_EX record = makeDevice("127.0.0.1", sim.port(), "", 1);
        strcpy(record.onvif_device.username, "admin");
        strcpy(record.onvif_device.password, "admin");
        strcpy(record.onvif_device.binfo.XAddr.path, "/onvif/device_service");
        record.onvif_device.timeout = 5000;
        device = env.store.addDevice(&record);
        return device != nullptr;
    }

    // The operations the simulator was asked for, in order.
    std::vector<std::string> ops() const
    {
        std::vector<std::string> out;
        for (const SimRequest& request : sim.requests())
            if (!request.op.empty())
                out.push_back(request.op);
        return out;
    }
    int count(const std::string& op) const
    {
        int n = 0;
        for (const std::string& seen : ops())
            n += seen == op ? 1 : 0;
        return n;
    }
    // The body of the last request for op ("" when none).
    std::string lastBody(const std::string& op) const
    {
        std::string body;
        for (const SimRequest& request : sim.requests())
            if (request.op == op)
                body = request.body;
        return body;
    }

    WindowTestEnv env;
    CameraSim sim;
    ONVIF_DEVICE_EX* device = nullptr;
};

} // namespace vxtest
