// Thermal operations against the camera simulator: a configuration set and
// read back, options, and radiometry with an emissivity of 0.95 sent as
// "0.950000".
#include "onvif/services/thermal/tth_build.h"
#include "onvif/services/thermal/tth_parse.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "tests/onvif/pacs_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives each test a newly started simulator and a device set up to talk to it, so settings written
// by one test do not reach the next.
class TthSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here stops the test before its body runs. The simulator has to be up
        // first, because the device is set up from it.
        ASSERT_TRUE(vxtest::start_pacs_sim(sim_));
        vxtest::init_pacs_device(sim_, &device_);
    }
    vxtest::CameraSim sim_;
    ONVIF_DEVICE device_;
    char source_[100] = "VideoSource_1";
};

// Writes radiometry values, looks at the request as sent, then reads them back. A second write
// without the parameters must clear them.
TEST_F(TthSim, EmissivityGoesOutWithSixDecimalsAndComesBack)
{
    tth_SetRadiometryConfiguration_REQ set = {};
    strcpy(set.VideoSourceToken, source_);
    set.Configuration.RadiometryGlobalParametersFlag = 1;
    onvif_RadiometryGlobalParameters& p = set.Configuration.RadiometryGlobalParameters;
    p.ReflectedAmbientTemperature = 21.5f;
    p.Emissivity = 0.95f;
    p.DistanceToObject = 3.0f;
    // Humidity is the one optional value sent, so it alone should come back flagged.
    p.RelativeHumidityFlag = 1;
    p.RelativeHumidity = 0.4f;
    ASSERT_EQ(1, onvif_tth_SetRadiometryConfiguration(&device_, &set, nullptr)) << onvif_GetErrString(&device_);
    // Looks at the last recorded request, so it has to come before the next operation adds
    // another.
    EXPECT_NE(std::string::npos, sim_.requests().back().body.find("<tth:Emissivity>0.950000</tth:Emissivity>"));

    tth_GetRadiometryConfiguration_RES read = {};
    ASSERT_EQ(1, onvif_tth_GetRadiometryConfiguration(&device_, source_, &read));
    EXPECT_EQ(1u, read.RadiometryGlobalParametersFlag);
    EXPECT_FLOAT_EQ(0.95f, read.RadiometryGlobalParameters.Emissivity);
    EXPECT_FLOAT_EQ(21.5f, read.RadiometryGlobalParameters.ReflectedAmbientTemperature);
    EXPECT_EQ(1u, read.RadiometryGlobalParameters.RelativeHumidityFlag);
    EXPECT_EQ(0u, read.RadiometryGlobalParameters.AtmosphericTemperatureFlag);

    // Without the parameters, an empty configuration.
    set.Configuration.RadiometryGlobalParametersFlag = 0;
    // Only the flag was cleared; the old numbers are still in the struct. They must not be sent,
    // and the read below confirms that the stored set is gone.
    ASSERT_EQ(1, onvif_tth_SetRadiometryConfiguration(&device_, &set, nullptr));
    // A fresh struct makes the zero flag come from this reply and not from the earlier read.
    tth_GetRadiometryConfiguration_RES none = {};
    ASSERT_EQ(1, onvif_tth_GetRadiometryConfiguration(&device_, source_, &none));
    EXPECT_EQ(0u, none.RadiometryGlobalParametersFlag);

    tth_GetRadiometryConfigurationOptions_RES options = {};
    ASSERT_EQ(1, onvif_tth_GetRadiometryConfigurationOptions(&device_, source_, &options));
    EXPECT_FLOAT_EQ(0.01f, options.RadiometryGlobalParameterOptions.Emissivity.Min);
    EXPECT_EQ(1u, options.RadiometryGlobalParameterOptions.AtmosphericTemperatureFlag);
}

// Picks a palette and a NUC table from the offered options, stores them and reads the
// configuration back.
TEST_F(TthSim, ConfigurationSetAndReadBack)
{
    tth_GetConfigurationOptions_RES options = {};
    ASSERT_EQ(1, onvif_tth_GetConfigurationOptions(&device_, source_, &options));
    ASSERT_TRUE(options.ColorPalette && options.ColorPalette->next);
    ASSERT_NE(nullptr, options.NUCTable);

    tth_SetConfiguration_REQ set = {};
    strcpy(set.VideoSourceToken, source_);
    // Takes the second palette, so the read-back cannot pass merely because the first one was in
    // force.
    set.Configuration.ColorPalette = options.ColorPalette->next->ColorPalette;
    set.Configuration.Polarity = Polarity_BlackHot;
    set.Configuration.NUCTableFlag = 1;
    set.Configuration.NUCTable = options.NUCTable->NUCTable;
    set.Configuration.CoolerFlag = 1;
    set.Configuration.Cooler.Enabled = 0;
    // The chosen entries were copied by value above, so the lists can go now. Freeing them before
    // the next assertion means a failed set does not leak them.
    onvif_free_ColorPalettes(&options.ColorPalette);
    onvif_free_NUCTables(&options.NUCTable);
    ASSERT_EQ(1, onvif_tth_SetConfiguration(&device_, &set, nullptr)) << onvif_GetErrString(&device_);

    tth_GetConfigurations_RES all = {};
    ASSERT_EQ(1, onvif_tth_GetConfigurations(&device_, nullptr, &all));
    ASSERT_NE(nullptr, all.Configurations);
    EXPECT_STREQ(source_, all.Configurations->token);
    const onvif_ThermalConfiguration& c = all.Configurations->ThermalConfiguration;
    EXPECT_STREQ("Palette_2", c.ColorPalette.token);
    EXPECT_EQ(Polarity_BlackHot, c.Polarity);
    // The low temperature was never typed in here; it travelled from the options through the set
    // request and back.
    EXPECT_EQ(1u, c.NUCTable.LowTemperatureFlag);
    EXPECT_FLOAT_EQ(-20.f, c.NUCTable.LowTemperature);
    EXPECT_EQ(1u, c.CoolerFlag);
    EXPECT_EQ(0, c.Cooler.Enabled);
    // The run time flag was left at 0 in the request, so none may appear in the reply.
    EXPECT_EQ(0u, c.Cooler.RunTimeFlag);
    onvif_free_ThermalConfigurations(&all.Configurations);

    tth_GetServiceCapabilities_RES caps = {};
    ASSERT_EQ(1, onvif_tth_GetServiceCapabilities(&device_, nullptr, &caps));
    EXPECT_EQ(1u, caps.Radiometry);
    char unknown[100] = "VideoSource_9";
    tth_GetConfiguration_RES cfg = {};
    // An unknown source makes the call return 0, and the reason is then found in the device's
    // fault record.
    EXPECT_EQ(0, onvif_tth_GetConfiguration(&device_, unknown, &cfg));
    EXPECT_STREQ("ter:NoSource", device_.fault.Subcode);
}

} // namespace
