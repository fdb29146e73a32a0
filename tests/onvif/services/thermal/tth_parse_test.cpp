// Thermal reply parsers over replies written from the thermal WSDL.
#include "onvif/services/thermal/tth_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vxtest::ParsedXml;

// Wraps the inner XML in the reply element for an operation: GetConfigurations gives a
// tth:GetConfigurationsResponse root. Both prefixes are declared here, so inner text can use tth
// and tt freely. An empty inner text gives a reply with no children.
std::string response(const std::string& op, const std::string& inner)
{
    return "<tth:" + op + "Response xmlns:tth=\"http://www.onvif.org/ver10/thermal/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\">" + inner + "</tth:" + op + "Response>";
}

// A configuration with both optional parts, the NUC table and the cooler. The table has a high
// temperature but no low one, so the two flags can be told apart.
const char kConfig[] = "<tth:ColorPalette token=\"P1\" Type=\"Custom\"><tth:Name>Iron</tth:Name></tth:ColorPalette>"
                       "<tth:Polarity>BlackHot</tth:Polarity><tth:NUCTable token=\"N1\" HighTemperature=\"150.5\">"
                       "<tth:Name>Low</tth:Name></tth:NUCTable><tth:Cooler><tth:Enabled>true</tth:Enabled>"
                       "<tth:RunTime>12.5</tth:RunTime></tth:Cooler>";

// Two video sources, one with every optional part and one with none, become two list nodes in
// document order. The second shows that flags are not carried over from the first.
TEST(TthParse, ConfigurationsPerVideoSource)
{
    // The std::string is needed because kConfig is a char array, and two plain character pointers
    // cannot be added.
    ParsedXml x(response("GetConfigurations",
        std::string("<tth:Configurations token=\"VS1\"><tth:Configuration>") + kConfig +
            "</tth:Configuration></tth:Configurations><tth:Configurations token=\"VS2\"><tth:Configuration>"
            "<tth:ColorPalette token=\"P2\" Type=\"x\"><tth:Name>n</tth:Name></tth:ColorPalette>"
            "<tth:Polarity>WhiteHot</tth:Polarity></tth:Configuration></tth:Configurations>"));
    tth_GetConfigurations_RES r = {};
    ASSERT_EQ(1, parse_tth_GetConfigurations(x.root(), &r));
    // Both nodes are checked before use, since the code below dereferences the second as well.
    ASSERT_TRUE(r.Configurations && r.Configurations->next);
    EXPECT_STREQ("VS1", r.Configurations->token);
    const onvif_ThermalConfiguration& c = r.Configurations->ThermalConfiguration;
    EXPECT_STREQ("Iron", c.ColorPalette.Name);
    EXPECT_STREQ("Custom", c.ColorPalette.Type);
    EXPECT_EQ(Polarity_BlackHot, c.Polarity);
    EXPECT_EQ(1u, c.NUCTableFlag);
    // The missing attribute leaves its flag at 0, while the high temperature beside it is flagged
    // and converted.
    EXPECT_EQ(0u, c.NUCTable.LowTemperatureFlag);
    EXPECT_EQ(1u, c.NUCTable.HighTemperatureFlag);
    EXPECT_FLOAT_EQ(150.5f, c.NUCTable.HighTemperature);
    EXPECT_EQ(1u, c.CoolerFlag);
    EXPECT_EQ(1u, c.Cooler.RunTimeFlag);
    const onvif_ThermalConfiguration& c2 = r.Configurations->next->ThermalConfiguration;
    EXPECT_EQ(0u, c2.NUCTableFlag);
    EXPECT_EQ(0u, c2.CoolerFlag);
    // Frees the whole list through its head, so c and c2 are not valid after this.
    onvif_free_ThermalConfigurations(&r.Configurations);
}

// Three replies with different shapes: options as linked lists, radiometry values with optional
// fields, and radiometry limits as minimum and maximum pairs.
TEST(TthParse, OptionsAndRadiometry)
{
    ParsedXml o(response("GetConfigurationOptions",
        "<tth:ConfigurationOptions><tth:ColorPalette token=\"P1\" Type=\"a\"><tth:Name>1</tth:Name></tth:ColorPalette>"
        "<tth:ColorPalette token=\"P2\" Type=\"b\"><tth:Name>2</tth:Name></tth:ColorPalette>"
        "<tth:NUCTable token=\"N1\" LowTemperature=\"-20\"><tth:Name>n</tth:Name></tth:NUCTable>"
        "<tth:CoolerOptions><tth:Enabled>true</tth:Enabled></tth:CoolerOptions></tth:ConfigurationOptions>"));
    // Palettes and NUC tables may repeat, so each becomes a list that the caller frees separately.
    // The cooler options are a plain member with a flag.
    tth_GetConfigurationOptions_RES opt = {};
    ASSERT_EQ(1, parse_tth_GetConfigurationOptions(o.root(), &opt));
    ASSERT_TRUE(opt.ColorPalette && opt.ColorPalette->next);
    ASSERT_NE(nullptr, opt.NUCTable);
    EXPECT_FLOAT_EQ(-20.f, opt.NUCTable->NUCTable.LowTemperature);
    EXPECT_EQ(1u, opt.CoolerOptionsFlag);
    EXPECT_EQ(1, opt.CoolerOptions.Enabled);
    onvif_free_ColorPalettes(&opt.ColorPalette);
    onvif_free_NUCTables(&opt.NUCTable);

    ParsedXml rc(response("GetRadiometryConfiguration",
        "<tth:Configuration><tth:RadiometryGlobalParameters><tth:ReflectedAmbientTemperature>20"
        "</tth:ReflectedAmbientTemperature><tth:Emissivity>0.95</tth:Emissivity><tth:DistanceToObject>5"
        "</tth:DistanceToObject><tth:ExtOpticsTransmittance>0.5</tth:ExtOpticsTransmittance>"
        "</tth:RadiometryGlobalParameters></tth:Configuration>"));
    // The radiometry result holds its values directly, so there is nothing to free.
    tth_GetRadiometryConfiguration_RES r = {};
    ASSERT_EQ(1, parse_tth_GetRadiometryConfiguration(rc.root(), &r));
    EXPECT_EQ(1u, r.RadiometryGlobalParametersFlag);
    EXPECT_FLOAT_EQ(0.95f, r.RadiometryGlobalParameters.Emissivity);
    // Humidity is not in the reply and transmittance is, so the two checks together show that the
    // flags follow the elements present.
    EXPECT_EQ(0u, r.RadiometryGlobalParameters.RelativeHumidityFlag);
    EXPECT_EQ(1u, r.RadiometryGlobalParameters.ExtOpticsTransmittanceFlag);

    // The limits sit in tt elements inside tth ones. Atmospheric temperature is an optional range
    // that is sent, and humidity is one that is left out.
    ParsedXml ro(response("GetRadiometryConfigurationOptions",
        "<tth:ConfigurationOptions><tth:RadiometryGlobalParameterOptions>"
        "<tth:ReflectedAmbientTemperature><tt:Min>-40</tt:Min><tt:Max>100</tt:Max></tth:ReflectedAmbientTemperature>"
        "<tth:Emissivity><tt:Min>0.1</tt:Min><tt:Max>1</tt:Max></tth:Emissivity>"
        "<tth:AtmosphericTemperature><tt:Min>-1</tt:Min><tt:Max>1</tt:Max></tth:AtmosphericTemperature>"
        "</tth:RadiometryGlobalParameterOptions></tth:ConfigurationOptions>"));
    tth_GetRadiometryConfigurationOptions_RES ropt = {};
    ASSERT_EQ(1, parse_tth_GetRadiometryConfigurationOptions(ro.root(), &ropt));
    const onvif_RadiometryGlobalParameterOptions& g = ropt.RadiometryGlobalParameterOptions;
    EXPECT_FLOAT_EQ(-40.f, g.ReflectedAmbientTemperature.Min);
    EXPECT_FLOAT_EQ(0.1f, g.Emissivity.Min);
    EXPECT_FLOAT_EQ(1.f, g.Emissivity.Max);
    EXPECT_EQ(0u, g.RelativeHumidityFlag);
    EXPECT_EQ(1u, g.AtmosphericTemperatureFlag);
}

// The capability is an attribute, so an element without children is enough for success. A reply
// with no Capabilities element returns 0, which lets a caller tell a missing answer from a
// radiometry value of false.
TEST(TthParse, Capabilities)
{
    ParsedXml caps(response("GetServiceCapabilities", "<tth:Capabilities Radiometry=\"true\"/>"));
    tth_GetServiceCapabilities_RES c = {};
    ASSERT_EQ(1, parse_tth_GetServiceCapabilities(caps.root(), &c));
    EXPECT_EQ(1u, c.Radiometry);
    ParsedXml none(response("GetServiceCapabilities", ""));
    tth_GetServiceCapabilities_RES n = {};
    EXPECT_EQ(0, parse_tth_GetServiceCapabilities(none.root(), &n));
}

} // namespace
