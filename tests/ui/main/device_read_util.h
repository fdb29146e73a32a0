// Helpers of the window's device list tests: a simulator camera in the store and
// waiting on the UI thread's event loop for what the window does.
#pragma once

#include "app/device_data.h"
#include "onvif/core/onvif_transport.h"
#include "tests/app/device_test_util.h"
#include "tests/onvif/camera_sim_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <dirent.h>

namespace vxtest {

// Runs the event loop until done() holds; false when it did not within the bound
// (a guard against hanging, not a speed check).
template <typename Done> bool processUntil(Done done, int boundMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A LAN record of the simulator at host:port with the account and method.
inline ONVIF_DEVICE_EX simRecord(int port, const char* user = "admin", const char* password = "admin",
    int wsSecurity = 1, const char* host = "127.0.0.1")
{
    ONVIF_DEVICE_EX device = makeDevice(host, port);
    onvif_SetAuthInfo(&device.onvif_device, user, password);
    onvif_SetAuthMethod(&device.onvif_device, wsSecurity);
    device.onvif_device.timeout = 3000;
    return device;
}

// Threads of this process now.
inline int processThreads()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// Whether the simulator was asked op on a path holding service ("media2_service"),
// with body text holding needle (empty: any).
inline bool asked(const CameraSim& sim, const std::string& op, const std::string& service,
    const std::string& needle = "")
{
    for (const SimRequest& r : sim.requests())
        if (r.op == op && r.path.find(service) != std::string::npos &&
            (needle.empty() || r.body.find(needle) != std::string::npos))
            return true;
    return false;
}

} // namespace vxtest
