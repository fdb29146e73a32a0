// PTZ request bodies: golden texts per conditional branch, well-formedness,
// bounds, and validation against the ONVIF PTZ schema.
#include "onvif/services/ptz/ptz_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using vxtest::BodyFn;

// Checks the PTZ request builders by comparing their output with exact XML text. rows() pairs
// bound requests with expected bodies, and two tests walk that table: one for text,
// well-formedness and bounds, the other for the schema. Presence flags in a request decide which
// optional parts appear, so many requests are built, changed and bound again to reach another
// branch. A tour with spots is built in its own test, which frees the list afterwards. The closing
// tests cover null requests and the schema check itself.
#define PT "http://www.onvif.org/ver10/tptz/PanTiltSpaces/"
// Both macros are string literals ending in a slash, so a space name is added by writing the next
// literal beside them, and the compiler joins the two. A const char* variable could not be joined
// this way.
#define ZS "http://www.onvif.org/ver10/tptz/ZoomSpaces/"

// Sets the pan/tilt part alone. Everything else stays zero, so the built element has no space
// attribute and no zoom part until the caller adds them. The result is also assigned to
// velocities, translations and positions, so the type must stay assignable to those fields.
onvif_PTZSpeed pan_tilt(float x, float y)
{
    onvif_PTZSpeed s = {};
    s.PanTiltFlag = 1;
    s.PanTilt.x = x;
    s.PanTilt.y = y;
    return s;
}

// Copies the request into the returned function, so a row keeps the values it had when bound and
// later edits to q affect only the rows that follow. Without mutable the captured copy would be
// const and its address a pointer to const. The third builder argument stays null, so a bound body
// comes from the request alone.
template <class Req, class Fn> BodyFn bind(Fn fn, const Req& req)
{
    return [fn, r = req](char* buf, int size) mutable { return fn(buf, size, nullptr, &r); };
}

// One case of the table. The name labels failures and is also the key that ties a schema error
// back to its row, so it must be unique. root goes to the well-formedness check, and golden is a
// std::string because some expected texts are joined at run time.
struct Row {
    const char* name;
    BodyFn fn;
    const char* root;
    std::string golden;
    bool schema_valid; // false: a deliberate difference from the schema
};

// Builds the whole table afresh on each call, so the two tests that walk it share no requests.
// Within a block a request is filled, bound, altered and bound again, so statement order matters:
// a row inherits what the earlier lines of its block have set.
std::vector<Row> rows()
{
    std::vector<Row> r;
    // The first three builders take no request, so a plain lambda adapts them instead of bind.
    // Their empty element is expected in the self-closing form with a space before the slash, and
    // since the comparison is on exact text, another equivalent spelling would fail.
    r.push_back({"GetServiceCapabilities",
        [](char* b, int n) { return build_ptz_GetServiceCapabilities_xml(b, n, nullptr); },
        "tptz:GetServiceCapabilities", "<tptz:GetServiceCapabilities />", true});
    r.push_back({"GetNodes", [](char* b, int n) { return build_ptz_GetNodes_xml(b, n, nullptr); },
        "tptz:GetNodes", "<tptz:GetNodes />", true});
    r.push_back({"GetConfigurations",
        [](char* b, int n) { return build_ptz_GetConfigurations_xml(b, n, nullptr); },
        "tptz:GetConfigurations", "<tptz:GetConfigurations />", true});
    {
        ptz_GetNode_REQ q = {};
        // The angle brackets in the token must come out as entities. Written raw, they would open
        // a bogus tag and the body would no longer be well formed.
        strcpy(q.NodeToken, "node<1>");
        r.push_back({"GetNode_escapes_token", bind(build_ptz_GetNode_xml, q), "tptz:GetNode",
            "<tptz:GetNode><tptz:NodeToken>node&lt;1&gt;</tptz:NodeToken></tptz:GetNode>", true});
    }
    {
        // One request object serves five builders, which compiles only while each of them accepts
        // a pointer to this type. The expected bodies differ in nothing but the root element.
        ptz_GetPresets_REQ q = {};
        strcpy(q.ProfileToken, "prof_1");
        r.push_back({"GetPresets", bind(build_ptz_GetPresets_xml, q), "tptz:GetPresets",
            "<tptz:GetPresets><tptz:ProfileToken>prof_1</tptz:ProfileToken></tptz:GetPresets>", true});
        r.push_back({"SetHomePosition", bind(build_ptz_SetHomePosition_xml, q), "tptz:SetHomePosition",
            "<tptz:SetHomePosition><tptz:ProfileToken>prof_1</tptz:ProfileToken></tptz:SetHomePosition>", true});
        r.push_back({"GetStatus", bind(build_ptz_GetStatus_xml, q), "tptz:GetStatus",
            "<tptz:GetStatus><tptz:ProfileToken>prof_1</tptz:ProfileToken></tptz:GetStatus>", true});
        r.push_back({"GetPresetTours", bind(build_ptz_GetPresetTours_xml, q), "tptz:GetPresetTours",
            "<tptz:GetPresetTours><tptz:ProfileToken>prof_1</tptz:ProfileToken></tptz:GetPresetTours>", true});
        r.push_back({"CreatePresetTour", bind(build_ptz_CreatePresetTour_xml, q), "tptz:CreatePresetTour",
            "<tptz:CreatePresetTour><tptz:ProfileToken>prof_1</tptz:ProfileToken></tptz:CreatePresetTour>", true});
    }
    {
        ptz_SetPreset_REQ q = {};
        strcpy(q.ProfileToken, "p");
        strcpy(q.PresetToken, "t9");
        strcpy(q.PresetName, "Gate & yard");
        // Name and token each have their own flag. In the body the name comes before the token,
        // whatever order the fields are filled in here, and the ampersand in the name must be
        // escaped.
        q.PresetNameFlag = 1;
        q.PresetTokenFlag = 1;
        r.push_back({"SetPreset_name_and_token", bind(build_ptz_SetPreset_xml, q), "tptz:SetPreset",
            "<tptz:SetPreset><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetName>Gate &amp; yard"
            "</tptz:PresetName><tptz:PresetToken>t9</tptz:PresetToken></tptz:SetPreset>",
            true});
        q.PresetName[0] = '\0'; // flag set but empty: no element
        // The token text t9 is still in the struct, but with its flag cleared it must not be
        // written. The flag decides, not leftover content; the name needs both its flag and some
        // text.
        q.PresetTokenFlag = 0;
        r.push_back({"SetPreset_empty_name_flag_only", bind(build_ptz_SetPreset_xml, q), "tptz:SetPreset",
            "<tptz:SetPreset><tptz:ProfileToken>p</tptz:ProfileToken></tptz:SetPreset>", true});
    }
    {
        ptz_RemovePreset_REQ q = {};
        strcpy(q.ProfileToken, "p");
        strcpy(q.PresetToken, "3");
        r.push_back({"RemovePreset", bind(build_ptz_RemovePreset_xml, q), "tptz:RemovePreset",
            "<tptz:RemovePreset><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetToken>3"
            "</tptz:PresetToken></tptz:RemovePreset>",
            true});
    }
    {
        ptz_GotoPreset_REQ q = {};
        strcpy(q.ProfileToken, "p");
        strcpy(q.PresetToken, "3");
        // SpeedFlag is still 0, so no Speed element is expected at all. The next row differs from
        // this one by that flag alone.
        r.push_back({"GotoPreset_no_speed", bind(build_ptz_GotoPreset_xml, q), "tptz:GotoPreset",
            "<tptz:GotoPreset><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetToken>3"
            "</tptz:PresetToken></tptz:GotoPreset>",
            true});
        q.SpeedFlag = 1; // a speed with neither part: the element is empty
        r.push_back({"GotoPreset_empty_speed", bind(build_ptz_GotoPreset_xml, q), "tptz:GotoPreset",
            "<tptz:GotoPreset><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetToken>3"
            "</tptz:PresetToken><tptz:Speed></tptz:Speed></tptz:GotoPreset>",
            true});
        // The assignment replaces the whole Speed struct, so the zoom fields have to be set after
        // it. Set earlier, they would be back at zero and the Zoom element would be missing.
        q.Speed = pan_tilt(0.5f, -0.25f);
        q.Speed.ZoomFlag = 1;
        q.Speed.Zoom.x = 1;
        // The space attribute has a flag of its own on each part. Pan/tilt leaves it clear and
        // gets only x and y, while zoom sets it and gets the full URI after x.
        q.Speed.Zoom.spaceFlag = 1;
        strcpy(q.Speed.Zoom.space, ZS "ZoomGenericSpeedSpace");
        r.push_back({"GotoPreset_speed", bind(build_ptz_GotoPreset_xml, q), "tptz:GotoPreset",
            "<tptz:GotoPreset><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetToken>3</tptz:PresetToken>"
            "<tptz:Speed><tt:PanTilt x=\"0.500000\" y=\"-0.250000\"></tt:PanTilt><tt:Zoom x=\"1.000000\" "
            "space=\"" ZS "ZoomGenericSpeedSpace\"></tt:Zoom></tptz:Speed></tptz:GotoPreset>",
            true});
    }
    {
        ptz_GotoHomePosition_REQ q = {};
        strcpy(q.ProfileToken, "p");
        r.push_back({"GotoHomePosition", bind(build_ptz_GotoHomePosition_xml, q), "tptz:GotoHomePosition",
            "<tptz:GotoHomePosition><tptz:ProfileToken>p</tptz:ProfileToken></tptz:GotoHomePosition>", true});
        q.SpeedFlag = 1;
        q.Speed.ZoomFlag = 1;
        // 0.3f has no exact binary form and is really about 0.30000001, but the six decimals of
        // the output round it to 0.300000. The pan/tilt flag is clear, so Zoom is the only child
        // of Speed.
        q.Speed.Zoom.x = 0.3f;
        r.push_back({"GotoHomePosition_speed", bind(build_ptz_GotoHomePosition_xml, q), "tptz:GotoHomePosition",
            "<tptz:GotoHomePosition><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Speed><tt:Zoom "
            "x=\"0.300000\"></tt:Zoom></tptz:Speed></tptz:GotoHomePosition>",
            true});
    }
    {
        ptz_ContinuousMove_REQ q = {};
        strcpy(q.ProfileToken, "p");
        // No flag is set for Velocity itself, yet the element is expected; only its parts depend
        // on flags. A zero y is still written, as 0.000000, because x and y appear together once
        // pan/tilt is flagged.
        q.Velocity = pan_tilt(-0.5f, 0);
        // This must follow the assignment above, which would otherwise clear the flag and the
        // space text again.
        q.Velocity.PanTilt.spaceFlag = 1;
        strcpy(q.Velocity.PanTilt.space, PT "VelocityGenericSpace");
        r.push_back({"ContinuousMove_no_timeout", bind(build_ptz_ContinuousMove_xml, q), "tptz:ContinuousMove",
            "<tptz:ContinuousMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Velocity><tt:PanTilt "
            "x=\"-0.500000\" y=\"0.000000\" space=\"" PT "VelocityGenericSpace\"></tt:PanTilt>"
            "</tptz:Velocity></tptz:ContinuousMove>",
            true});
        q.TimeoutFlag = 1;
        // The number counts seconds and is written as an XML duration, so 5 becomes PT5S. The
        // element is the last child, after Velocity.
        q.Timeout = 5;
        r.push_back({"ContinuousMove_timeout", bind(build_ptz_ContinuousMove_xml, q), "tptz:ContinuousMove",
            "<tptz:ContinuousMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Velocity><tt:PanTilt "
            "x=\"-0.500000\" y=\"0.000000\" space=\"" PT "VelocityGenericSpace\"></tt:PanTilt>"
            "</tptz:Velocity><tptz:Timeout>PT5S</tptz:Timeout></tptz:ContinuousMove>",
            true});
    }
    {
        ptz_RelativeMove_REQ q = {};
        strcpy(q.ProfileToken, "p");
        q.Translation = pan_tilt(0.1f, 0.2f);
        r.push_back({"RelativeMove", bind(build_ptz_RelativeMove_xml, q), "tptz:RelativeMove",
            "<tptz:RelativeMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Translation><tt:PanTilt "
            "x=\"0.100000\" y=\"0.200000\"></tt:PanTilt></tptz:Translation></tptz:RelativeMove>",
            true});
        // The row above holds its own copy with SpeedFlag 0, so this change adds a Speed to the
        // second row only. The translation carries over unchanged.
        q.SpeedFlag = 1;
        q.Speed = pan_tilt(1, 1);
        r.push_back({"RelativeMove_speed", bind(build_ptz_RelativeMove_xml, q), "tptz:RelativeMove",
            "<tptz:RelativeMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Translation><tt:PanTilt "
            "x=\"0.100000\" y=\"0.200000\"></tt:PanTilt></tptz:Translation><tptz:Speed><tt:PanTilt "
            "x=\"1.000000\" y=\"1.000000\"></tt:PanTilt></tptz:Speed></tptz:RelativeMove>",
            true});
    }
    {
        ptz_AbsoluteMove_REQ q = {};
        strcpy(q.ProfileToken, "p");
        // Only zoom is given, so Position holds no PanTilt at all. An axis that is not flagged is
        // left out instead of being sent as 0, which in an absolute move would be a real target.
        q.Position.ZoomFlag = 1;
        q.Position.Zoom.x = 0.75f;
        r.push_back({"AbsoluteMove", bind(build_ptz_AbsoluteMove_xml, q), "tptz:AbsoluteMove",
            "<tptz:AbsoluteMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Position><tt:Zoom "
            "x=\"0.750000\"></tt:Zoom></tptz:Position></tptz:AbsoluteMove>",
            true});
    }
    {
        ptz_Stop_REQ q = {};
        strcpy(q.ProfileToken, "p");
        r.push_back({"Stop_plain", bind(build_ptz_Stop_xml, q), "tptz:Stop",
            "<tptz:Stop><tptz:ProfileToken>p</tptz:ProfileToken></tptz:Stop>", true});
        // Each axis has a presence flag and a separate value. PanTilt is flagged with 1 and gives
        // true; Zoom is flagged with 0 and must still appear, as false, which is not the same as
        // leaving it out like the row above.
        q.PanTiltFlag = 1;
        q.PanTilt = 1;
        q.ZoomFlag = 1;
        q.Zoom = 0;
        r.push_back({"Stop_both", bind(build_ptz_Stop_xml, q), "tptz:Stop",
            "<tptz:Stop><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PanTilt>true</tptz:PanTilt>"
            "<tptz:Zoom>false</tptz:Zoom></tptz:Stop>",
            true});
    }
    {
        ptz_GetConfiguration_REQ q = {};
        strcpy(q.PTZConfigurationToken, "cfg");
        r.push_back({"GetConfiguration", bind(build_ptz_GetConfiguration_xml, q), "tptz:GetConfiguration",
            "<tptz:GetConfiguration><tptz:PTZConfigurationToken>cfg</tptz:PTZConfigurationToken>"
            "</tptz:GetConfiguration>",
            true});
        // This request has its own type, and both its field and its element are called
        // ConfigurationToken, without the PTZ prefix used in the row above.
        ptz_GetConfigurationOptions_REQ o = {};
        strcpy(o.ConfigurationToken, "cfg");
        r.push_back({"GetConfigurationOptions", bind(build_ptz_GetConfigurationOptions_xml, o),
            "tptz:GetConfigurationOptions",
            "<tptz:GetConfigurationOptions><tptz:ConfigurationToken>cfg</tptz:ConfigurationToken>"
            "</tptz:GetConfigurationOptions>",
            true});
    }
    // Six default spaces expected in every SetConfiguration body, although the requests below set
    // none of them: the builder supplies these URIs itself. The spelling PantTilt in the first
    // element is the ONVIF schema's own name, so correcting it would break validation.
    const std::string spaces =
        "<tt:DefaultAbsolutePantTiltPositionSpace>" PT "PositionGenericSpace</tt:DefaultAbsolutePantTiltPositionSpace>"
        "<tt:DefaultAbsoluteZoomPositionSpace>" ZS "PositionGenericSpace</tt:DefaultAbsoluteZoomPositionSpace>"
        "<tt:DefaultRelativePanTiltTranslationSpace>" PT "TranslationGenericSpace</tt:DefaultRelativePanTiltTranslationSpace>"
        "<tt:DefaultRelativeZoomTranslationSpace>" ZS "TranslationGenericSpace</tt:DefaultRelativeZoomTranslationSpace>"
        "<tt:DefaultContinuousPanTiltVelocitySpace>" PT "VelocityGenericSpace</tt:DefaultContinuousPanTiltVelocitySpace>"
        "<tt:DefaultContinuousZoomVelocitySpace>" ZS "VelocityGenericSpace</tt:DefaultContinuousZoomVelocitySpace>";
    {
        ptz_SetConfiguration_REQ q = {};
        // c is a reference into q, so edits made through it reach the request that bind copies. A
        // plain copy here would leave q zeroed.
        onvif_PTZConfiguration& c = q.PTZConfiguration;
        strcpy(c.token, "cfg");
        strcpy(c.Name, "PTZ");
        strcpy(c.NodeToken, "n0");
        c.UseCount = 2;
        c.MoveRamp = 3; // presence bits clear: the ramps are written all the same
        c.PresetRamp = 4;
        c.PresetTourRamp = 5;
        r.push_back({"SetConfiguration_minimal", bind(build_ptz_SetConfiguration_xml, q), "tptz:SetConfiguration",
            "<tptz:SetConfiguration><tptz:PTZConfiguration token=\"cfg\" MoveRamp=\"3\" PresetRamp=\"4\" "
            "PresetTourRamp=\"5\"><tt:Name>PTZ</tt:Name><tt:UseCount>2</tt:UseCount><tt:NodeToken>n0"
            "</tt:NodeToken>" + spaces + "</tptz:PTZConfiguration><tptz:ForcePersistence>false"
            "</tptz:ForcePersistence></tptz:SetConfiguration>",
            true});
        c.ExtensionFlag = 1; // extension without a control direction: both tags, empty
        // ForcePersistence is a value without a presence flag: the element is there in all three
        // rows, false while the field is 0 and true from here on.
        q.ForcePersistence = 1;
        r.push_back({"SetConfiguration_empty_extension", bind(build_ptz_SetConfiguration_xml, q),
            "tptz:SetConfiguration",
            "<tptz:SetConfiguration><tptz:PTZConfiguration token=\"cfg\" MoveRamp=\"3\" PresetRamp=\"4\" "
            "PresetTourRamp=\"5\"><tt:Name>PTZ</tt:Name><tt:UseCount>2</tt:UseCount><tt:NodeToken>n0"
            "</tt:NodeToken>" + spaces + "<tt:Extension></tt:Extension></tptz:PTZConfiguration>"
            "<tptz:ForcePersistence>true</tptz:ForcePersistence></tptz:SetConfiguration>",
            true});
        // Adds the optional parts on top of the values above; ExtensionFlag and ForcePersistence
        // stay set. The assignments may come in a different order, but the text may not: speed,
        // time-out, pan/tilt limits, zoom limits, then Extension, even though Extension is filled
        // first here.
        c.Extension.PTControlDirectionFlag = 1;
        c.Extension.PTControlDirection.EFlipFlag = 1;
        // The enumerator becomes the text of a nested Mode element, here ON, and AUTO for the
        // reverse mode below. Each of the two parts is written by its own flag.
        c.Extension.PTControlDirection.EFlip = EFlipMode_ON;
        c.Extension.PTControlDirection.ReverseFlag = 1;
        c.Extension.PTControlDirection.Reverse = ReverseMode_AUTO;
        c.DefaultPTZSpeedFlag = 1;
        c.DefaultPTZSpeed = pan_tilt(0.5f, 0.5f);
        c.DefaultPTZTimeoutFlag = 1;
        c.DefaultPTZTimeout = 10;
        c.PanTiltLimitsFlag = 1;
        // No space URI is set for the limits, yet each expected Range starts with a generic
        // position space, so the builder supplies that too. Pan/tilt carries an X and a Y range,
        // zoom an X range only, and bounds have six decimals: -0.5 gives -0.500000.
        c.PanTiltLimits.XRange = {-1, 1};
        c.PanTiltLimits.YRange = {-0.5f, 0.5f};
        c.ZoomLimitsFlag = 1;
        c.ZoomLimits.XRange = {0, 1};
        r.push_back({"SetConfiguration_full", bind(build_ptz_SetConfiguration_xml, q), "tptz:SetConfiguration",
            "<tptz:SetConfiguration><tptz:PTZConfiguration token=\"cfg\" MoveRamp=\"3\" PresetRamp=\"4\" "
            "PresetTourRamp=\"5\"><tt:Name>PTZ</tt:Name><tt:UseCount>2</tt:UseCount><tt:NodeToken>n0"
            "</tt:NodeToken>" + spaces +
                "<tt:DefaultPTZSpeed><tt:PanTilt x=\"0.500000\" y=\"0.500000\"></tt:PanTilt></tt:DefaultPTZSpeed>"
                "<tt:DefaultPTZTimeout>PT10S</tt:DefaultPTZTimeout>"
                "<tt:PanTiltLimits><tt:Range><tt:URI>" PT "PositionGenericSpace</tt:URI><tt:XRange><tt:Min>"
                "-1.000000</tt:Min><tt:Max>1.000000</tt:Max></tt:XRange><tt:YRange><tt:Min>-0.500000</tt:Min>"
                "<tt:Max>0.500000</tt:Max></tt:YRange></tt:Range></tt:PanTiltLimits>"
                "<tt:ZoomLimits><tt:Range><tt:URI>" ZS "PositionGenericSpace</tt:URI><tt:XRange><tt:Min>"
                "0.000000</tt:Min><tt:Max>1.000000</tt:Max></tt:XRange></tt:Range></tt:ZoomLimits>"
                "<tt:Extension><tt:PTControlDirection><tt:EFlip><tt:Mode>ON</tt:Mode></tt:EFlip><tt:Reverse>"
                "<tt:Mode>AUTO</tt:Mode></tt:Reverse></tt:PTControlDirection></tt:Extension>"
                "</tptz:PTZConfiguration><tptz:ForcePersistence>true</tptz:ForcePersistence>"
                "</tptz:SetConfiguration>",
            true});
    }
    {
        ptz_GetPresetTour_REQ q = {};
        strcpy(q.ProfileToken, "p");
        strcpy(q.PresetTourToken, "tour1");
        // Common children of the four tour bodies below, which differ in the root and, for the
        // operation, in one more element. The first literal is wrapped in std::string because two
        // character pointers cannot be added.
        const char* tail = "<tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetTourToken>tour1</tptz:PresetTourToken>";
        r.push_back({"GetPresetTour", bind(build_ptz_GetPresetTour_xml, q), "tptz:GetPresetTour",
            std::string("<tptz:GetPresetTour>") + tail + "</tptz:GetPresetTour>", true});
        r.push_back({"GetPresetTourOptions", bind(build_ptz_GetPresetTourOptions_xml, q), "tptz:GetPresetTourOptions",
            std::string("<tptz:GetPresetTourOptions>") + tail + "</tptz:GetPresetTourOptions>", true});
        r.push_back({"RemovePresetTour", bind(build_ptz_RemovePresetTour_xml, q), "tptz:RemovePresetTour",
            std::string("<tptz:RemovePresetTour>") + tail + "</tptz:RemovePresetTour>", true});
        // The operation adds a field, so it has its own request type and the tokens are filled in
        // again. The enumerator is written as the word Pause, after both tokens.
        ptz_OperatePresetTour_REQ op = {};
        strcpy(op.ProfileToken, "p");
        strcpy(op.PresetTourToken, "tour1");
        op.Operation = PTZPresetTourOperation_Pause;
        r.push_back({"OperatePresetTour", bind(build_ptz_OperatePresetTour_xml, op), "tptz:OperatePresetTour",
            std::string("<tptz:OperatePresetTour>") + tail +
                "<tptz:Operation>Pause</tptz:Operation></tptz:OperatePresetTour>",
            true});
    }
    {
        ptz_SendAuxiliaryCommand_REQ q = {};
        strcpy(q.ProfileToken, "p");
        // Neither the colon nor the bar is special in XML text, so the command must pass through
        // unchanged, with no escaping.
        strcpy(q.AuxiliaryData, "tt:Wiper|On");
        r.push_back({"SendAuxiliaryCommand", bind(build_ptz_SendAuxiliaryCommand_xml, q),
            "tptz:SendAuxiliaryCommand",
            "<tptz:SendAuxiliaryCommand><tptz:ProfileToken>p</tptz:ProfileToken><tptz:AuxiliaryData>"
            "tt:Wiper|On</tptz:AuxiliaryData></tptz:SendAuxiliaryCommand>",
            true});
    }
    {
        ptz_GeoMove_REQ q = {};
        strcpy(q.ProfileToken, "p");
        // Target is written even though no coordinate is flagged, while Speed and the area sizes
        // disappear entirely when their flags are clear.
        r.push_back({"GeoMove_bare_target", bind(build_ptz_GeoMove_xml, q), "tptz:GeoMove",
            "<tptz:GeoMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Target></tptz:Target></tptz:GeoMove>",
            true});
        // The three coordinates become attributes of Target, while the area sizes become child
        // elements after Speed, height before width. The numbers chosen are exact in binary, so
        // six decimals show them without rounding: 47.25 gives 47.250000.
        q.Target.lonFlag = q.Target.latFlag = q.Target.elevationFlag = 1;
        q.Target.lon = 8.5;
        q.Target.lat = 47.25;
        q.Target.elevation = 410;
        q.SpeedFlag = 1;
        q.Speed = pan_tilt(1, 0);
        q.AreaHeightFlag = q.AreaWidthFlag = 1;
        q.AreaHeight = 20;
        q.AreaWidth = 30;
        r.push_back({"GeoMove_full", bind(build_ptz_GeoMove_xml, q), "tptz:GeoMove",
            "<tptz:GeoMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Target lon=\"8.500000\" "
            "lat=\"47.250000\" elevation=\"410.000000\"></tptz:Target><tptz:Speed><tt:PanTilt x=\"1.000000\" "
            "y=\"0.000000\"></tt:PanTilt></tptz:Speed><tptz:AreaHeight>20.000000</tptz:AreaHeight>"
            "<tptz:AreaWidth>30.000000</tptz:AreaWidth></tptz:GeoMove>",
            true});
    }
    {
        // A tour with no spots and no starting-condition bits.
        ptz_ModifyPresetTour_REQ q = {};
        strcpy(q.ProfileToken, "p");
        strcpy(q.PresetTour.token, "tour1");
        // Everything after the name comes from zeroed fields: the state reads Idle and the
        // automatic start false. Status and StartingCondition are written even with nothing set in
        // them, whereas the current spot and the spot list leave no element.
        strcpy(q.PresetTour.Name, "Round");
        r.push_back({"ModifyPresetTour_empty", bind(build_ptz_ModifyPresetTour_xml, q), "tptz:ModifyPresetTour",
            "<tptz:ModifyPresetTour><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetTour token=\"tour1\">"
            "<tt:Name>Round</tt:Name><tt:Status><tt:State>Idle</tt:State></tt:Status><tt:AutoStart>false"
            "</tt:AutoStart><tt:StartingCondition></tt:StartingCondition></tptz:PresetTour>"
            "</tptz:ModifyPresetTour>",
            true});
    }
    return r;
}

// Needs no schema kit, so the exact texts are checked on any machine. The expectations here do not
// end the loop, so one failing row does not hide the others.
TEST(PtzBuild, GoldenBodiesWellFormedAndBounded)
{
    for (const Row& row : rows()) {
        // Adds the row name to any failure raised in this pass, including those from inside the
        // helper functions, which could not otherwise be told apart.
        SCOPED_TRACE(row.name);
        std::string body = vxtest::build_body(row.fn);
        EXPECT_EQ(row.golden, body);
        vxtest::expect_well_formed(body, row.root);
        vxtest::expect_bounded(row.fn, body);
    }
}

TEST(PtzBuild, BodiesValidateAgainstSchema)
{
    // The skip ends this test only; the golden texts are compared in the test above whether or not
    // the kit is there.
    if (!vxtest::schema_kit_present())
        GTEST_SKIP() << "ONVIF schema kit not installed";
    std::vector<std::pair<std::string, std::string>> bodies;
    std::set<std::string> expected_invalid;
    for (const Row& row : rows()) {
        // Bodies are gathered first and validated in one call, with the row name as the key that
        // links each error to its row.
        bodies.push_back({row.name, vxtest::build_body(row.fn)});
        if (!row.schema_valid)
            expected_invalid.insert(row.name);
    }
    auto errors = vxtest::schema_errors(bodies);
    for (const auto& [name, err] : errors) {
        // A row marked as differing has to fail validation. If it began to pass, its empty error
        // would be reported here, a sign that the mark no longer fits. Other rows must come back
        // with an empty error.
        if (expected_invalid.count(name)) {
            EXPECT_NE("", err) << name << " was expected to differ from the schema";
        } else {
            EXPECT_EQ("", err) << name;
        }
    }
}

// A preset tour with spots: the spot's preset-detail parts are written each by
// its own bit, spots in list order, the starting condition with all its parts.
TEST(PtzBuild, PresetTourBody)
{
    ptz_ModifyPresetTour_REQ q = {};
    strcpy(q.ProfileToken, "p");
    // A reference into q, so the spots and conditions set through it are part of the request that
    // is bound further down.
    onvif_PresetTour& t = q.PresetTour;
    strcpy(t.token, "T");
    strcpy(t.Name, "N");
    t.AutoStart = 1;
    t.Status.State = PTZPresetTourState_Touring;
    t.Status.CurrentTourSpotFlag = 1;
    // The flag says the element is written and the next field gives its value, true. The token and
    // position flags stay clear, so Home is the only part of this detail.
    t.Status.CurrentTourSpot.PresetDetail.HomeFlag = 1;
    t.Status.CurrentTourSpot.PresetDetail.Home = 1;
    // Only the presence flag is set and the value stays 0, so the text must say false. This part
    // is an attribute of StartingCondition, while the recurring time, duration and direction are
    // child elements.
    t.StartingCondition.RandomPresetOrderFlag = 1;
    t.StartingCondition.RecurringTimeFlag = 1;
    t.StartingCondition.RecurringTime = 3;
    t.StartingCondition.RecurringDurationFlag = 1;
    // The duration stays in seconds: 90 gives PT90S and is not split into a minute and a half. The
    // recurring time above is a plain count and is written as 3.
    t.StartingCondition.RecurringDuration = 90;
    t.StartingCondition.DirectionFlag = 1;
    t.StartingCondition.Direction = PTZPresetTourDirection_Backward;
    // The expected text has spot a before spot b, so the add call must append to the list and
    // return the new node. If it put new nodes in front, the two TourSpot elements would swap.
    _PTZPresetTourSpotList* s1 = onvif_add_PTZPresetTourSpot(&t.TourSpot);
    _PTZPresetTourSpotList* s2 = onvif_add_PTZPresetTourSpot(&t.TourSpot);
    // The lines below write through both pointers, so a failed add must end the test here; an
    // EXPECT would carry on and dereference null.
    ASSERT_TRUE(s1 && s2);
    s1->PTZPresetTourSpot.PresetDetail.PresetTokenFlag = 1;
    strcpy(s1->PTZPresetTourSpot.PresetDetail.PresetToken, "a");
    s1->PTZPresetTourSpot.StayTimeFlag = 1;
    s1->PTZPresetTourSpot.StayTime = 10;
    s2->PTZPresetTourSpot.PresetDetail.PresetTokenFlag = 1;
    strcpy(s2->PTZPresetTourSpot.PresetDetail.PresetToken, "b");
    // The second spot carries a token and a position together, and both must be written, token
    // first. It has no stay time, while the first spot has one but no speed, so each optional part
    // is seen both present and absent.
    s2->PTZPresetTourSpot.PresetDetail.PTZPositionFlag = 1;
    s2->PTZPresetTourSpot.PresetDetail.PTZPosition = pan_tilt(0, 1);
    s2->PTZPresetTourSpot.SpeedFlag = 1;
    // Only the flag is set, so x keeps its 0 and is still written, as 0.000000. A zero value alone
    // never suppresses a flagged part.
    s2->PTZPresetTourSpot.Speed.ZoomFlag = 1;

    // The bound function is a temporary that ends with this statement, so nothing built from the
    // request uses the spot list once it is freed below.
    std::string body = vxtest::build_body(bind(build_ptz_ModifyPresetTour_xml, q));
    EXPECT_EQ("<tptz:ModifyPresetTour><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetTour token=\"T\">"
              "<tt:Name>N</tt:Name><tt:Status><tt:State>Touring</tt:State><tt:CurrentTourSpot><tt:PresetDetail>"
              "<tt:Home>true</tt:Home></tt:PresetDetail></tt:CurrentTourSpot></tt:Status>"
              "<tt:AutoStart>true</tt:AutoStart><tt:StartingCondition RandomPresetOrder=\"false\">"
              "<tt:RecurringTime>3</tt:RecurringTime><tt:RecurringDuration>PT90S</tt:RecurringDuration>"
              "<tt:Direction>Backward</tt:Direction></tt:StartingCondition>"
              "<tt:TourSpot><tt:PresetDetail><tt:PresetToken>a</tt:PresetToken></tt:PresetDetail>"
              "<tt:StayTime>PT10S</tt:StayTime></tt:TourSpot>"
              "<tt:TourSpot><tt:PresetDetail><tt:PresetToken>b</tt:PresetToken><tt:PTZPosition><tt:PanTilt "
              "x=\"0.000000\" y=\"1.000000\"></tt:PanTilt></tt:PTZPosition></tt:PresetDetail><tt:Speed>"
              "<tt:Zoom x=\"0.000000\"></tt:Zoom></tt:Speed></tt:TourSpot>"
              "</tptz:PresetTour></tptz:ModifyPresetTour>",
        body);
    vxtest::expect_well_formed(body, "tptz:ModifyPresetTour");
    if (vxtest::schema_kit_present()) {
        // The schema's open content after the preset-detail choice admits the
        // further parts.
        auto errors = vxtest::schema_errors({{"tour", body}});
        EXPECT_EQ("", errors["tour"]);
    }
    // The nodes came from the add calls in this test, so they are released here, after the last
    // build that reads them.
    onvif_free_PTZPresetTourSpots(&t.TourSpot);
}

TEST(PtzBuild, MissingRequestIsRefused)
{
    // The marker text shows that a refused call writes nothing, not even an opening tag or a
    // terminator at the start. Each call must return -1 when the request pointer is null, and the
    // buffer is compared once after all four.
    char buf[256] = "untouched";
    EXPECT_EQ(-1, build_ptz_GotoPreset_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_ptz_ContinuousMove_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_ptz_GetPresetTour_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_ptz_GeoMove_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_STREQ("untouched", buf);
}

} // namespace

namespace {

// The schema check itself rejects a misordered body, so a pass above means something.
TEST(PtzBuild, SchemaCheckRejectsMisorderedBody)
{
    if (!vxtest::schema_kit_present())
        GTEST_SKIP() << "ONVIF schema kit not installed";
    // Both children are present and closed correctly but swapped: the valid GotoPreset rows put
    // ProfileToken first. The order is therefore the fault the schema has to report.
    auto errors = vxtest::schema_errors({{"bad",
        "<tptz:GotoPreset><tptz:PresetToken>3</tptz:PresetToken><tptz:ProfileToken>p</tptz:ProfileToken>"
        "</tptz:GotoPreset>"}});
    // An empty string would mean the body was accepted, so some error text is required, whatever
    // its wording.
    EXPECT_NE("", errors["bad"]);
}

} // namespace
