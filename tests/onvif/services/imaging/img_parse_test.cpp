// Imaging reply parsers over small replies written from the ONVIF schema.
#include "onvif/services/imaging/img_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// A macro and not a constant, because the compiler joins adjacent string literals and a named
// array could not be placed between them. The leading space separates the declarations from the
// element name before them.
#define NS " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""

TEST(ImgParse, ImagingSettingsRequiredAndNotCleared)
{
    // A reply without ImagingSettings is a failure here. GetStatus below differs: it accepts a
    // reply with no Status.
    ParsedXml missing("<timg:GetImagingSettingsResponse" NS "/>");
    img_GetImagingSettings_RES res = {};
    EXPECT_EQ(0, parse_img_GetImagingSettings(missing.root(), &res));

    // Fields the reply lacks keep what the caller put there.
    res.ImagingSettings.Sharpness = 42;
    // Holds two known settings and an Extension with an unknown child, which must be passed over
    // without failing the call. Sharpness is left out, so the 42 stored above has to survive. A
    // caller that wants no old values must therefore clear the struct itself.
    ParsedXml doc("<timg:GetImagingSettingsResponse" NS "><timg:ImagingSettings><tt:Brightness>55.5</tt:Brightness>"
                  "<tt:IrCutFilter>AUTO</tt:IrCutFilter><tt:Extension><tt:Vendor/></tt:Extension>"
                  "</timg:ImagingSettings></timg:GetImagingSettingsResponse>");
    EXPECT_EQ(1, parse_img_GetImagingSettings(doc.root(), &res));
    EXPECT_FLOAT_EQ(55.5f, res.ImagingSettings.Brightness);
    EXPECT_EQ(1u, res.ImagingSettings.BrightnessFlag);
    EXPECT_EQ(IrCutFilterMode_AUTO, res.ImagingSettings.IrCutFilter);
    EXPECT_FLOAT_EQ(42, res.ImagingSettings.Sharpness);
}

TEST(ImgParse, OptionsRangesAndSpellings)
{
    // Packs many option shapes into one reply: repeated modes, an empty mode, mixed spellings such
    // as "Auto" and "manual", a range with nothing inside and a few absent elements.
    ParsedXml doc(
        "<timg:GetOptionsResponse" NS "><timg:ImagingOptions>"
        "<tt:IrCutFilterModes>ON</tt:IrCutFilterModes><tt:IrCutFilterModes/><tt:IrCutFilterModes>Auto"
        "</tt:IrCutFilterModes>"
        "<tt:BacklightCompensation><tt:Mode>OFF</tt:Mode><tt:Level><tt:Min>0</tt:Min><tt:Max>1</tt:Max></tt:Level>"
        "</tt:BacklightCompensation>"
        "<tt:Brightness><tt:Min>0</tt:Min><tt:Max>100</tt:Max></tt:Brightness>"
        "<tt:Contrast/>"
        "<tt:Exposure><tt:Mode>AUTO</tt:Mode><tt:Mode>MANUAL</tt:Mode><tt:Priority>LowNoise</tt:Priority>"
        "<tt:MaxExposureTime><tt:Min>10</tt:Min><tt:Max>40000</tt:Max></tt:MaxExposureTime><tt:Gain/></tt:Exposure>"
        "<tt:Focus><tt:AutoFocusModes>manual</tt:AutoFocusModes><tt:NearLimit><tt:Min>0.1</tt:Min><tt:Max>1</tt:Max>"
        "</tt:NearLimit></tt:Focus>"
        "<tt:WideDynamicRange><tt:Mode>ON</tt:Mode></tt:WideDynamicRange>"
        "<tt:WhiteBalance><tt:Mode>Auto</tt:Mode><tt:YrGain><tt:Min>0</tt:Min><tt:Max>255</tt:Max></tt:YrGain>"
        "<tt:YbGain><tt:Min>10</tt:Min><tt:Max>20</tt:Max></tt:YbGain></tt:WhiteBalance>"
        "</timg:ImagingOptions></timg:GetOptionsResponse>");
    img_GetOptions_RES res = {};
    EXPECT_EQ(1, parse_img_GetOptions(doc.root(), &res));
    const onvif_ImagingOptions& o = res.ImagingOptions;
    // Repeated mode elements each set a flag of their own, so ON and AUTO are both 1 while OFF,
    // never listed, stays 0. "Auto" in the reply still counts as AUTO, so letter case must not
    // decide the match.
    EXPECT_EQ(1u, o.IrCutFilterMode_ON);
    EXPECT_EQ(0u, o.IrCutFilterMode_OFF);
    EXPECT_EQ(1u, o.IrCutFilterMode_AUTO); // an empty mode is passed over
    EXPECT_EQ(1u, o.BacklightCompensationFlag);
    EXPECT_EQ(1u, o.BacklightCompensation.Mode_OFF);
    EXPECT_EQ(0u, o.BacklightCompensation.Mode_ON);
    EXPECT_EQ(1u, o.BacklightCompensation.LevelFlag);
    EXPECT_EQ(1u, o.BrightnessFlag);
    EXPECT_FLOAT_EQ(100, o.Brightness.Max);
    EXPECT_EQ(1u, o.ContrastFlag); // present, even with nothing inside
    EXPECT_EQ(0u, o.ColorSaturationFlag);
    EXPECT_EQ(1u, o.Exposure.Mode_AUTO);
    EXPECT_EQ(1u, o.Exposure.Mode_MANUAL);
    EXPECT_EQ(1u, o.Exposure.Priority_LowNoise);
    EXPECT_EQ(1u, o.Exposure.MaxExposureTimeFlag);
    EXPECT_FLOAT_EQ(40000, o.Exposure.MaxExposureTime.Max);
    // An empty Gain element sets its flag while the absent Iris does not: in these options a flag
    // stands for presence, and the range may still hold zeros.
    EXPECT_EQ(1u, o.Exposure.GainFlag);
    EXPECT_EQ(0u, o.Exposure.IrisFlag);
    EXPECT_EQ(1u, o.Focus.AutoFocusModes_MANUAL);
    EXPECT_EQ(1u, o.Focus.NearLimitFlag);
    EXPECT_FLOAT_EQ(0.1f, o.Focus.NearLimit.Min);
    EXPECT_EQ(1u, o.WideDynamicRange.Mode_ON);
    EXPECT_EQ(0u, o.WideDynamicRange.LevelFlag);
    EXPECT_EQ(1u, o.WhiteBalance.Mode_AUTO);
    // YrGain runs from 0 to 255 and YbGain from 10 to 20. The ranges differ so that filling one
    // from the other's element would show.
    EXPECT_FLOAT_EQ(255, o.WhiteBalance.YrGain.Max);
    EXPECT_FLOAT_EQ(10, o.WhiteBalance.YbGain.Min); // read from its own element
    EXPECT_FLOAT_EQ(20, o.WhiteBalance.YbGain.Max);
    EXPECT_EQ(0u, o.SharpnessFlag);
}

TEST(ImgParse, StatusMoveOptionsAndPresets)
{
    ParsedXml status("<timg:GetStatusResponse" NS "><timg:Status><tt:FocusStatus20><tt:Position>0.4</tt:Position>"
                     "<tt:MoveStatus>MOVING</tt:MoveStatus><tt:Error/></tt:FocusStatus20></timg:Status>"
                     "</timg:GetStatusResponse>");
    img_GetStatus_RES st = {};
    EXPECT_EQ(1, parse_img_GetStatus(status.root(), &st));
    EXPECT_EQ(1u, st.FocusStatus20Flag);
    EXPECT_FLOAT_EQ(0.4f, st.FocusStatus20.Position);
    EXPECT_EQ(MoveStatus_MOVING, st.FocusStatus20.MoveStatus);
    // The Error element is there but empty, and its flag stays 0. That is the opposite of the
    // empty Contrast and Gain options above, whose flags are set by presence alone.
    EXPECT_EQ(0u, st.FocusStatus20.ErrorFlag);

    // A reply with no Status still returns 1, so the caller must check FocusStatus20Flag before
    // using the position.
    ParsedXml no_status("<timg:GetStatusResponse" NS "/>");
    img_GetStatus_RES st2 = {};
    EXPECT_EQ(1, parse_img_GetStatus(no_status.root(), &st2));
    EXPECT_EQ(0u, st2.FocusStatus20Flag);

    // Absolute has a position range but no speed, and Relative is absent, so the flags are tested
    // at two levels: the kind of move and the optional part inside it.
    ParsedXml move("<timg:GetMoveOptionsResponse" NS "><timg:MoveOptions><tt:Absolute><tt:Position><tt:Min>0</tt:Min>"
                   "<tt:Max>1</tt:Max></tt:Position></tt:Absolute><tt:Continuous><tt:Speed><tt:Min>-1</tt:Min>"
                   "<tt:Max>1</tt:Max></tt:Speed></tt:Continuous></timg:MoveOptions></timg:GetMoveOptionsResponse>");
    img_GetMoveOptions_RES mo = {};
    EXPECT_EQ(1, parse_img_GetMoveOptions(move.root(), &mo));
    EXPECT_EQ(1u, mo.MoveOptions.AbsoluteFlag);
    EXPECT_EQ(0u, mo.MoveOptions.Absolute.SpeedFlag);
    EXPECT_FLOAT_EQ(1, mo.MoveOptions.Absolute.Position.Max);
    EXPECT_EQ(0u, mo.MoveOptions.RelativeFlag);
    EXPECT_EQ(1u, mo.MoveOptions.ContinuousFlag);
    EXPECT_FLOAT_EQ(-1, mo.MoveOptions.Continuous.Speed.Min);

    // The second preset's type is 80 characters long and must come back as its first 63, so an
    // overlong attribute is cut and its preset is kept.
    ParsedXml presets("<timg:GetPresetsResponse" NS "><timg:Preset token=\"p1\" type=\"Daylight\"><tt:Name>Day</tt:Name>"
                      "</timg:Preset><timg:Preset token=\"p2\" type=\"" + std::string(80, 'y') +
                      "\"><tt:Name>Night</tt:Name></timg:Preset></timg:GetPresetsResponse>");
    img_GetPresets_RES pr = {};
    EXPECT_EQ(1, parse_img_GetPresets(presets.root(), &pr));
    // Both nodes must exist before the checks below follow the links; this one is fatal for that
    // reason.
    ASSERT_TRUE(pr.Preset && pr.Preset->next);
    EXPECT_STREQ("p1", pr.Preset->ImagingPreset.token);
    EXPECT_STREQ("Daylight", pr.Preset->ImagingPreset.type);
    EXPECT_STREQ("Night", pr.Preset->next->ImagingPreset.Name);
    EXPECT_EQ(std::string(63, 'y'), pr.Preset->next->ImagingPreset.type);
    EXPECT_EQ(nullptr, pr.Preset->next->next);
    // GetPresets returns a linked list that the caller has to release. GetCurrentPreset below
    // stores its preset inside the result struct, so there is no list to free after it.
    onvif_free_ImagingPresets(&pr.Preset);

    ParsedXml current("<timg:GetCurrentPresetResponse" NS "><timg:Preset token=\"p1\" type=\"Daylight\">"
                      "<tt:Name>Day</tt:Name></timg:Preset></timg:GetCurrentPresetResponse>");
    img_GetCurrentPreset_RES cp = {};
    EXPECT_EQ(1, parse_img_GetCurrentPreset(current.root(), &cp));
    // The flag tells the caller that a preset was received; the struct member is there in either
    // case.
    EXPECT_EQ(1u, cp.PresetFlag);
    EXPECT_STREQ("Day", cp.Preset.Name);
}

TEST(ImgParse, ServiceCapabilities)
{
    // Support and Presets are separate results: support is set to 1 for a reply that has a
    // Capabilities element, and Presets comes from the attribute.
    ParsedXml caps("<timg:GetServiceCapabilitiesResponse" NS "><timg:Capabilities Presets=\"true\"/>"
                   "</timg:GetServiceCapabilitiesResponse>");
    img_GetServiceCapabilities_RES c = {};
    EXPECT_EQ(1, parse_img_GetServiceCapabilities(caps.root(), &c));
    EXPECT_EQ(1u, c.support);
    EXPECT_EQ(1u, c.Presets);
    // No Capabilities element makes the call return 0, the same rule as in the events service
    // test.
    ParsedXml none("<timg:GetServiceCapabilitiesResponse" NS "/>");
    img_GetServiceCapabilities_RES n = {};
    EXPECT_EQ(0, parse_img_GetServiceCapabilities(none.root(), &n));
}

} // namespace
