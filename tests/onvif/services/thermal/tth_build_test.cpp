// Thermal request bodies: golden texts per branch, bounds and validation
// against the thermal schema.
#include "onvif/services/thermal/tth_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vxtest::bind_body;
using vxtest::BodyRow;

// Builds the rows that both tests below run. One request per operation is filled step by step, and
// a row is pushed after each step, so a later row contains everything set before it. Reordering
// the steps changes the texts expected further down.
std::vector<BodyRow> rows()
{
    std::vector<BodyRow> r;
    // This builder takes a bare token instead of a request struct, so a lambda adapts it to the
    // row's buffer and length call. The token array lives inside the lambda and is therefore valid
    // for every run of the row.
    r.push_back({"GetConfiguration", [](char* b, int n) {
                     char token[100] = "VS1";
                     return build_tth_GetConfiguration_xml(b, n, nullptr, token);
                 },
        "tth:GetConfiguration",
        "<tth:GetConfiguration><tth:VideoSourceToken>VS1</tth:VideoSourceToken></tth:GetConfiguration>"});
    // Starting from zero leaves the NUC table and cooler flags off, so neither element is written.
    // The palette's Type attribute is written even when empty, and a Polarity of zero comes out as
    // WhiteHot.
    tth_SetConfiguration_REQ c = {};
    strcpy(c.VideoSourceToken, "VS1");
    strcpy(c.Configuration.ColorPalette.Name, "Iron");
    strcpy(c.Configuration.ColorPalette.token, "P1");
    r.push_back({"SetConfiguration_flags0", bind_body(build_tth_SetConfiguration_xml, c), "tth:SetConfiguration",
        "<tth:SetConfiguration><tth:VideoSourceToken>VS1</tth:VideoSourceToken><tth:Configuration>"
        "<tth:ColorPalette token=\"P1\" Type=\"\"><tth:Name>Iron</tth:Name></tth:ColorPalette><tth:Polarity>WhiteHot"
        "</tth:Polarity></tth:Configuration></tth:SetConfiguration>"});
    strcpy(c.Configuration.ColorPalette.Type, "Custom");
    c.Configuration.Polarity = Polarity_BlackHot;
    // The flag adds the NUCTable element. Its temperature attributes have flags of their own,
    // still 0 here, so only the token appears.
    c.Configuration.NUCTableFlag = 1;
    strcpy(c.Configuration.NUCTable.token, "N1");
    strcpy(c.Configuration.NUCTable.Name, "Low");
    c.Configuration.CoolerFlag = 1;
    c.Configuration.Cooler.Enabled = 1;
    r.push_back({"SetConfiguration_nuc_cooler", bind_body(build_tth_SetConfiguration_xml, c), "tth:SetConfiguration",
        "<tth:SetConfiguration><tth:VideoSourceToken>VS1</tth:VideoSourceToken><tth:Configuration>"
        "<tth:ColorPalette token=\"P1\" Type=\"Custom\"><tth:Name>Iron</tth:Name></tth:ColorPalette><tth:Polarity>"
        "BlackHot</tth:Polarity><tth:NUCTable token=\"N1\"><tth:Name>Low</tth:Name></tth:NUCTable><tth:Cooler>"
        "<tth:Enabled>true</tth:Enabled></tth:Cooler></tth:Configuration></tth:SetConfiguration>"});
    // The temperatures become attributes of NUCTable, while the cooler's run time becomes a child
    // element. Floats are written with six decimals, so 150.5 gives 150.500000 and 12.25 gives
    // 12.250000.
    c.Configuration.NUCTable.LowTemperatureFlag = c.Configuration.NUCTable.HighTemperatureFlag = 1;
    c.Configuration.NUCTable.LowTemperature = -20.0f;
    c.Configuration.NUCTable.HighTemperature = 150.5f;
    c.Configuration.Cooler.RunTimeFlag = 1;
    c.Configuration.Cooler.RunTime = 12.25f;
    r.push_back({"SetConfiguration_temperatures", bind_body(build_tth_SetConfiguration_xml, c),
        "tth:SetConfiguration",
        "<tth:SetConfiguration><tth:VideoSourceToken>VS1</tth:VideoSourceToken><tth:Configuration>"
        "<tth:ColorPalette token=\"P1\" Type=\"Custom\"><tth:Name>Iron</tth:Name></tth:ColorPalette><tth:Polarity>"
        "BlackHot</tth:Polarity><tth:NUCTable token=\"N1\" LowTemperature=\"-20.000000\" "
        "HighTemperature=\"150.500000\"><tth:Name>Low</tth:Name></tth:NUCTable><tth:Cooler><tth:Enabled>true"
        "</tth:Enabled><tth:RunTime>12.250000</tth:RunTime></tth:Cooler></tth:Configuration></tth:SetConfiguration>"});

    // With the parameters flag at 0 the Configuration element is still written, just with nothing
    // inside.
    tth_SetRadiometryConfiguration_REQ rc = {};
    strcpy(rc.VideoSourceToken, "VS1");
    r.push_back({"SetRadiometryConfiguration_empty", bind_body(build_tth_SetRadiometryConfiguration_xml, rc),
        "tth:SetRadiometryConfiguration",
        "<tth:SetRadiometryConfiguration><tth:VideoSourceToken>VS1</tth:VideoSourceToken><tth:Configuration>"
        "</tth:Configuration></tth:SetRadiometryConfiguration>"});
    // Turns on the parameter block. Ambient temperature, emissivity and distance are set without
    // flags of their own, while the optics transmittance needs one.
    rc.Configuration.RadiometryGlobalParametersFlag = 1;
    onvif_RadiometryGlobalParameters& p = rc.Configuration.RadiometryGlobalParameters;
    p.ReflectedAmbientTemperature = 20.0f;
    // 0.95 has no exact float value, but rounding to six decimals still gives 0.950000.
    p.Emissivity = 0.95f;
    p.DistanceToObject = 2.5f;
    // The other optional parameters keep a zero flag and must be missing from the expected text.
    p.ExtOpticsTransmittanceFlag = 1;
    p.ExtOpticsTransmittance = 0.5f;
    r.push_back({"SetRadiometryConfiguration", bind_body(build_tth_SetRadiometryConfiguration_xml, rc),
        "tth:SetRadiometryConfiguration",
        "<tth:SetRadiometryConfiguration><tth:VideoSourceToken>VS1</tth:VideoSourceToken><tth:Configuration>"
        "<tth:RadiometryGlobalParameters><tth:ReflectedAmbientTemperature>20.000000</tth:ReflectedAmbientTemperature>"
        "<tth:Emissivity>0.950000</tth:Emissivity><tth:DistanceToObject>2.500000</tth:DistanceToObject>"
        "<tth:ExtOpticsTransmittance>0.500000</tth:ExtOpticsTransmittance></tth:RadiometryGlobalParameters>"
        "</tth:Configuration></tth:SetRadiometryConfiguration>"});
    return r;
}

// Compares the built bodies with the expected texts; a change to element order or number format
// shows up here first.
TEST(TthBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

// Runs the same rows against the schema, so a golden text that was itself written wrongly does not
// pass unnoticed.
TEST(TthBuild, BodiesValidateAgainstSchema)
{
    vxtest::expect_schema_rows(rows());
}

} // namespace
