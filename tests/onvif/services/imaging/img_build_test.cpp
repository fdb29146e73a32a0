// Imaging request bodies: golden texts per conditional branch, well-formedness,
// bounds, and validation against the ONVIF imaging schema.
#include "onvif/services/imaging/img_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::BodyFn;
using vxtest::bind_body;

using Row = vxtest::BodyRow;

// A zeroed request with only the token filled in. Every optional part is off because its flag is
// 0, so a test switches on just the fields it wants to see in the text.
img_SetImagingSettings_REQ settings_req()
{
    img_SetImagingSettings_REQ q = {};
    strcpy(q.VideoSourceToken, "vs0");
    return q;
}

// One table feeds both the golden and the schema test, so a row added here is covered twice. A row
// holds a label, a callable that fills a buffer, the root element's name and the exact expected
// body. The requests are locals, and some are changed after being bound, so the rows depend on
// bind_body keeping its own copy of the request.
std::vector<Row> rows()
{
    std::vector<Row> r;
    // A plain lambda adapts this builder, since it takes no request for bind_body to hold.
    r.push_back({"GetServiceCapabilities",
        [](char* b, int n) { return build_img_GetServiceCapabilities_xml(b, n, nullptr); },
        "timg:GetServiceCapabilities", "<timg:GetServiceCapabilities />"});
    img_GetImagingSettings_REQ t = {};
    // The token contains a double quote, so the seven rows made from it also check escaping: it
    // must come out as &amp;quot; in the body.
    strcpy(t.VideoSourceToken, "vs\"0");
    // These builders share one function pointer type, so each must accept
    // img_GetImagingSettings_REQ or an alias of it. Giving one of them a distinct request struct
    // would stop this table from compiling, and its row would have to be written out separately.
    struct {
        const char* name;
        int (*fn)(char*, int, ONVIF_DEVICE*, img_GetImagingSettings_REQ*);
    } token_ops[] = {
        {"GetImagingSettings", build_img_GetImagingSettings_xml},
        {"GetOptions", build_img_GetOptions_xml},
        {"Stop", build_img_Stop_xml},
        {"GetStatus", build_img_GetStatus_xml},
        {"GetMoveOptions", build_img_GetMoveOptions_xml},
        {"GetPresets", build_img_GetPresets_xml},
        {"GetCurrentPreset", build_img_GetCurrentPreset_xml},
    };
    for (const auto& op : token_ops) {
        // The operation's name serves as row label and, behind the timg prefix, as the element
        // name, so the expected open and close tags are derived from it.
        std::string root = std::string("timg:") + op.name;
        r.push_back({op.name, bind_body(op.fn, t), root,
            "<" + root + "><timg:VideoSourceToken>vs&quot;0</timg:VideoSourceToken></" + root + ">"});
    }
    {
        img_SetCurrentPreset_REQ q = {};
        strcpy(q.VideoSourceToken, "vs0");
        strcpy(q.PresetToken, "day");
        r.push_back({"SetCurrentPreset", bind_body(build_img_SetCurrentPreset_xml, q), "timg:SetCurrentPreset",
            "<timg:SetCurrentPreset><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:PresetToken>day"
            "</timg:PresetToken></timg:SetCurrentPreset>"});
    }
    {
        // The three rows grow from the same q: nothing set, then brightness, then brightness with
        // persistence. Their order matters, since what one row sets is still there in the next.
        img_SetImagingSettings_REQ q = settings_req();
        // With no setting switched on, the ImagingSettings element is still written, only empty.
        r.push_back({"SetImagingSettings_empty", bind_body(build_img_SetImagingSettings_xml, q),
            "timg:SetImagingSettings",
            "<timg:SetImagingSettings><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:ImagingSettings>"
            "</timg:ImagingSettings></timg:SetImagingSettings>"});
        q.ImagingSettings.BrightnessFlag = 1;
        q.ImagingSettings.Brightness = 50;
        r.push_back({"SetImagingSettings_brightness_only", bind_body(build_img_SetImagingSettings_xml, q),
            "timg:SetImagingSettings",
            "<timg:SetImagingSettings><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:ImagingSettings>"
            "<tt:Brightness>50.000000</tt:Brightness></timg:ImagingSettings></timg:SetImagingSettings>"});
        // The flag decides whether the element appears and the value decides its text. Flag 1 with
        // value 0 must therefore write "false" and not leave the element out.
        q.ForcePersistenceFlag = 1;
        q.ForcePersistence = 0;
        r.push_back({"SetImagingSettings_force_persistence", bind_body(build_img_SetImagingSettings_xml, q),
            "timg:SetImagingSettings",
            "<timg:SetImagingSettings><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:ImagingSettings>"
            "<tt:Brightness>50.000000</tt:Brightness></timg:ImagingSettings><timg:ForcePersistence>false"
            "</timg:ForcePersistence></timg:SetImagingSettings>"});
    }
    {
        // Turns on nearly every optional branch at once to pin the order of the elements as well
        // as their texts. Brightness is the exception: its flag stays 0 here, so the expected body
        // goes from BacklightCompensation straight to ColorSaturation.
        img_SetImagingSettings_REQ q = settings_req();
        onvif_ImagingSettings& s = q.ImagingSettings;
        s.BacklightCompensationFlag = 1;
        s.BacklightCompensation.Mode = BacklightCompensationMode_ON;
        s.BacklightCompensation.LevelFlag = 1;
        s.BacklightCompensation.Level = 0.5f;
        s.ColorSaturationFlag = 1;
        s.ColorSaturation = 60;
        s.ContrastFlag = 1;
        s.Contrast = 40;
        s.ExposureFlag = 1;
        s.Exposure.Mode = ExposureMode_MANUAL;
        s.Exposure.PriorityFlag = 1;
        s.Exposure.Priority = ExposurePriority_FrameRate;
        s.Exposure.WindowFlag = 1;
        // Filled by position, so the struct's member order matters: {1, 0, 1, 0} must read bottom
        // 1, top 0, right 1, left 0. The window attributes are written with two decimals, while
        // the elements around them have six.
        s.Exposure.Window = {1, 0, 1, 0}; // bottom, top, right, left
        s.Exposure.MinExposureTimeFlag = s.Exposure.MaxExposureTimeFlag = 1;
        s.Exposure.MinExposureTime = 10;
        s.Exposure.MaxExposureTime = 40000;
        // Four flags are raised but only MaxGain gets a value. MinGain, MinIris and MaxIris keep
        // the zero from settings_req and are expected as 0.000000, which shows that a zero value
        // is written when its flag is set.
        s.Exposure.MinGainFlag = s.Exposure.MaxGainFlag = s.Exposure.MinIrisFlag = s.Exposure.MaxIrisFlag = 1;
        s.Exposure.MaxGain = 100;
        s.Exposure.ExposureTimeFlag = s.Exposure.GainFlag = s.Exposure.IrisFlag = 1;
        s.Exposure.ExposureTime = 33.3f;
        s.Exposure.Gain = 12;
        // A negative value, to check that the sign reaches the text: -1.000000.
        s.Exposure.Iris = -1;
        s.FocusFlag = 1;
        s.Focus.AutoFocusMode = AutoFocusMode_MANUAL;
        s.Focus.DefaultSpeedFlag = s.Focus.NearLimitFlag = s.Focus.FarLimitFlag = 1;
        s.Focus.DefaultSpeed = 1;
        s.Focus.NearLimit = 0.5f;
        s.Focus.FarLimit = 100;
        s.IrCutFilterFlag = 1;
        s.IrCutFilter = IrCutFilterMode_AUTO;
        s.SharpnessFlag = 1;
        s.Sharpness = 7;
        s.WideDynamicRangeFlag = 1;
        s.WideDynamicRange.Mode = WideDynamicMode_ON;
        s.WideDynamicRange.LevelFlag = 1;
        s.WideDynamicRange.Level = 80;
        s.WhiteBalanceFlag = 1;
        s.WhiteBalance.Mode = WhiteBalanceMode_MANUAL;
        s.WhiteBalance.CrGainFlag = s.WhiteBalance.CbGainFlag = 1;
        s.WhiteBalance.CrGain = 128;
        s.WhiteBalance.CbGain = 64;
        r.push_back({"SetImagingSettings_all", bind_body(build_img_SetImagingSettings_xml, q), "timg:SetImagingSettings",
            "<timg:SetImagingSettings><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:ImagingSettings>"
            "<tt:BacklightCompensation><tt:Mode>ON</tt:Mode><tt:Level>0.500000</tt:Level></tt:BacklightCompensation>"
            "<tt:ColorSaturation>60.000000</tt:ColorSaturation><tt:Contrast>40.000000</tt:Contrast>"
            "<tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:Priority>FrameRate</tt:Priority>"
            "<tt:Window bottom=\"1.00\" top=\"0.00\" right=\"1.00\" left=\"0.00\"></tt:Window>"
            "<tt:MinExposureTime>10.000000</tt:MinExposureTime><tt:MaxExposureTime>40000.000000</tt:MaxExposureTime>"
            "<tt:MinGain>0.000000</tt:MinGain><tt:MaxGain>100.000000</tt:MaxGain><tt:MinIris>0.000000</tt:MinIris>"
            "<tt:MaxIris>0.000000</tt:MaxIris><tt:ExposureTime>33.300000</tt:ExposureTime><tt:Gain>12.000000"
            "</tt:Gain><tt:Iris>-1.000000</tt:Iris></tt:Exposure>"
            "<tt:Focus><tt:AutoFocusMode>MANUAL</tt:AutoFocusMode><tt:DefaultSpeed>1.000000</tt:DefaultSpeed>"
            "<tt:NearLimit>0.500000</tt:NearLimit><tt:FarLimit>100.000000</tt:FarLimit></tt:Focus>"
            "<tt:IrCutFilter>AUTO</tt:IrCutFilter><tt:Sharpness>7.000000</tt:Sharpness>"
            "<tt:WideDynamicRange><tt:Mode>ON</tt:Mode><tt:Level>80.000000</tt:Level></tt:WideDynamicRange>"
            "<tt:WhiteBalance><tt:Mode>MANUAL</tt:Mode><tt:CrGain>128.000000</tt:CrGain><tt:CbGain>64.000000"
            "</tt:CbGain></tt:WhiteBalance></timg:ImagingSettings></timg:SetImagingSettings>"});
    }
    {
        // Without any kind of movement chosen, the Focus element is still written, empty. Move
        // values use two decimals, so the speed of -0.5 in the next row becomes -0.50, unlike the
        // six decimals of the settings.
        img_Move_REQ q = {};
        strcpy(q.VideoSourceToken, "vs0");
        r.push_back({"Move_empty", bind_body(build_img_Move_xml, q), "timg:Move",
            "<timg:Move><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:Focus></timg:Focus></timg:Move>"});
        q.Focus.ContinuousFlag = 1;
        q.Focus.Continuous.Speed = -0.5f;
        r.push_back({"Move_continuous", bind_body(build_img_Move_xml, q), "timg:Move",
            "<timg:Move><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:Focus><tt:Continuous><tt:Speed>"
            "-0.50</tt:Speed></tt:Continuous></timg:Focus></timg:Move>"});
        // Clears ContinuousFlag left by the row before; otherwise a Continuous element would
        // appear in this body too. Only Focus is reset, so the token stays in place.
        q.Focus = {};
        q.Focus.AbsoluteFlag = 1;
        q.Focus.Absolute.Position = 0.25f;
        q.Focus.Absolute.SpeedFlag = 1;
        q.Focus.Absolute.Speed = 1;
        // Absolute and relative are both flagged: the builder does not pick one but writes each
        // that is set, absolute first. The relative speed flag is left at 0, so Relative holds a
        // Distance only.
        q.Focus.RelativeFlag = 1;
        q.Focus.Relative.Distance = -0.1f;
        r.push_back({"Move_absolute_and_relative", bind_body(build_img_Move_xml, q), "timg:Move",
            "<timg:Move><timg:VideoSourceToken>vs0</timg:VideoSourceToken><timg:Focus><tt:Absolute><tt:Position>"
            "0.25</tt:Position><tt:Speed>1.00</tt:Speed></tt:Absolute><tt:Relative><tt:Distance>-0.10"
            "</tt:Distance></tt:Relative></timg:Focus></timg:Move>"});
    }
    return r;
}

TEST(ImgBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

TEST(ImgBuild, BodiesValidateAgainstSchema)
{
    // The schema check needs files that may not be installed, so the test is skipped rather than
    // failed without them. The golden test above does not depend on them.
    if (!vxtest::schema_kit_present())
        GTEST_SKIP() << "ONVIF schema kit not installed";
    vxtest::expect_schema_rows(rows());
}

// A null request must be turned down with -1 before anything is written.
TEST(ImgBuild, MissingRequestIsRefused)
{
    // The marker text is compared once, after the three calls, so a write by any one of them, even
    // a terminator at the start, makes the last check fail.
    char buf[128] = "untouched";
    EXPECT_EQ(-1, build_img_SetImagingSettings_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_img_Move_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_img_GetOptions_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_STREQ("untouched", buf);
}

} // namespace
