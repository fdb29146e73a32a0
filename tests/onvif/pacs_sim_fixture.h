// The camera simulator with the physical access control and thermal services,
// and a device record whose service paths point at them.
#pragma once

#include "tests/onvif/camera_sim_fixture.h"

#include <cstdio>
#include <string>

namespace vxtest {

inline bool start_pacs_sim(CameraSim& sim)
{
    return sim.start("none", "admin", "admin",
        {"--with", "thermal,accessrules,schedule,accesscontrol,doorcontrol,credential"});
}

inline void init_pacs_device(const CameraSim& sim, ONVIF_DEVICE* device)
{
    sim.init_device(device);
    onvif_Capabilities& c = device->Capabilities;
    snprintf(c.AccessControl.XAddr.path, sizeof(c.AccessControl.XAddr.path), "/onvif/accesscontrol_service");
    snprintf(c.DoorControl.XAddr.path, sizeof(c.DoorControl.XAddr.path), "/onvif/doorcontrol_service");
    snprintf(c.Thermal.XAddr.path, sizeof(c.Thermal.XAddr.path), "/onvif/thermal_service");
    snprintf(c.Credential.XAddr.path, sizeof(c.Credential.XAddr.path), "/onvif/credential_service");
    snprintf(c.AccessRules.XAddr.path, sizeof(c.AccessRules.XAddr.path), "/onvif/accessrules_service");
    snprintf(c.Schedule.XAddr.path, sizeof(c.Schedule.XAddr.path), "/onvif/schedule_service");
}

// The number of times needle occurs in text.
inline size_t count_of(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}

} // namespace vxtest
