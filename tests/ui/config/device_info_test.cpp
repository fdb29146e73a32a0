// The device information dialog on the camera simulator: identity, scopes,
// highest version and interfaces; a LAN camera without a name scope has no name;
// an offline camera is not asked.
#include "ui/config/device_info.h"

#include "tests/ui/config/config_sim_env.h"
#include "ui/kit/device_call.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Reads a line edit by its object name. The name must exist in the dialog, as the result of
// findChild is used without a check.
QString field(DeviceInfo& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

TEST(DeviceInfoVersion, TheHighestWins)
{
    const onvif_Version service {2, 60};
    const onvif_Version supported[] = {{2, 0}, {2, 60}, {16, 12}};
    // Versions compare as numbers, major first: 16.12 beats 2.60, although as text "16" sorts
    // before "2".
    EXPECT_EQ(DeviceInfo::highestVersion(service, supported, 3), QStringLiteral("16.12"));
    // With a count of 2 the third entry is out of reach, so 16.12 must not win.
    EXPECT_EQ(DeviceInfo::highestVersion(service, supported, 2), QStringLiteral("2.60"));
    // With no entries the service version stands alone, and the null array must not be read.
    EXPECT_EQ(DeviceInfo::highestVersion({0, 0}, nullptr, 0), QStringLiteral("0.0"));
    const onvif_Version minors[] = {{2, 61}};
    // With equal majors the minor decides: 61 is above 60.
    EXPECT_EQ(DeviceInfo::highestVersion(service, minors, 1), QStringLiteral("2.61"));
}

class DeviceInfoSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }
    vxtest::ConfigSimEnv sim;
};

TEST_F(DeviceInfoSim, ShowsWhatTheCameraSays)
{
    DeviceInfo dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    // The interface address is the field waited for, and the others are read right after it, so
    // the test relies on them being filled by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field(dialog, "editIPAddress").isEmpty(); }, 30000));
    EXPECT_EQ(field(dialog, "editIp"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(field(dialog, "editURI"), QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(sim.sim.port()));
    EXPECT_EQ(field(dialog, "editSerialNumber"), QStringLiteral("SIM0001"));
    EXPECT_EQ(field(dialog, "editName"), QStringLiteral("VextoraSim"));
    EXPECT_EQ(field(dialog, "editMACAddress"), QStringLiteral("02:00:00:00:00:01"));
    EXPECT_EQ(field(dialog, "editIPAddress"), QStringLiteral("127.0.0.1"));
    // The store keeps the identity it was told.
    EXPECT_STREQ(sim.device->onvif_device.DeviceInformation.SerialNumber, "SIM0001");
}

TEST_F(DeviceInfoSim, TheStoreIsLeftAloneWhileADeviceReadRuns)
{
    // Any value other than 0 marks a read as running; no thread stands behind this 1.
    sim.device->info_thread = pthread_t(1); // as the window marks a running read
    {
        // The dialog still shows what the camera says. It is destroyed at the end of the block, so
        // the store is checked after the dialog can no longer write to it.
        DeviceInfo dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field(dialog, "editSerialNumber").isEmpty(); }, 30000));
        EXPECT_EQ(field(dialog, "editSerialNumber"), QStringLiteral("SIM0001"));
    }
    EXPECT_STREQ(sim.device->onvif_device.DeviceInformation.SerialNumber, "");
    // Takes the marker back before the fixture is torn down.
    sim.device->info_thread = 0;
}

TEST_F(DeviceInfoSim, ALanCameraWithoutANameScopeHasNoName)
{
    // Replaces the scopes with a single location, so no scope gives a name.
    ASSERT_TRUE(sim.sim.control("{\"scopes\": [\"onvif://www.onvif.org/location/Hall\"]}"));
    DeviceInfo dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    // Waits for the location because the name is expected to stay empty and could not show that
    // the read has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field(dialog, "editLocation").isEmpty(); }, 30000));
    EXPECT_EQ(field(dialog, "editLocation"), QStringLiteral("Hall"));
    EXPECT_EQ(field(dialog, "editName"), QString());
}

TEST_F(DeviceInfoSim, AnOfflineCameraIsNotAsked)
{
    sim.device->state = 0;
    DeviceInfo dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    // No read is in flight: the status line would say so.
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("labStatus"))->text().isEmpty());
    // The address and the URI come from the device record, so they are shown even without a
    // camera; the manufacturer would need a request.
    EXPECT_EQ(field(dialog, "editIp"), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(field(dialog, "editURI").isEmpty());
    EXPECT_TRUE(field(dialog, "editManufacturer").isEmpty());
    EXPECT_TRUE(sim.ops().empty());
}

} // namespace
