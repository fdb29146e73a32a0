// Device records for the application tests: read from the camera simulator the
// way the application reads a camera, or built by hand in memory.
#pragma once

#include "onvif/device_state/onvif_device_release.h"
#include "onvif/device_state/onvif_media2_reads.h"
#include "onvif/device_state/onvif_media_reads.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "tests/onvif/camera_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace vxtest {

// An ONVIF record that frees its lists when it goes.
struct OwnedDevice {
    ONVIF_DEVICE d;
    OwnedDevice() { memset(&d, 0, sizeof(d)); }
    ~OwnedDevice() { onvif_free_device(&d); }
    OwnedDevice(const OwnedDevice&) = delete;
    OwnedDevice& operator=(const OwnedDevice&) = delete;
    ONVIF_DEVICE* operator->() { return &d; }
    const ONVIF_DEVICE* get() const { return &d; }
};

// A test suite whose tests share one simulator without login, started once for
// the suite; each test sets the camera it needs through the control port.
class SharedCameraSimSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sim_ = new CameraSim;
        ASSERT_TRUE(sim_->start("none"));
    }
    static void TearDownTestSuite()
    {
        delete sim_;
        sim_ = nullptr;
    }
    static inline CameraSim* sim_ = nullptr;
};

// Sources, Media profiles with stream addresses and, with twins, the Media2
// profiles of the simulator's camera; false when a read failed.
inline bool read_media(const CameraSim& sim, ONVIF_DEVICE* device, bool twins = false)
{
    sim.init_device(device);
    if (!GetVideoSources(device) || !GetVideoSourceConfigurations(device) || !GetProfiles(device))
        return false;
    GetStreamUris(device, TransportProtocol_RTSP);
    return !twins || tr2_GetProfiles(device);
}

template <size_t N> void set_text(char (&field)[N], const char* text)
{
    snprintf(field, N, "%s", text);
}

} // namespace vxtest
