// Request bodies of the PTZ service operations and the PTZ element writers.
#include "onvif/services/ptz/ptz_build.h"

#include "onvif/model/onvif_list.h"
#include "onvif/core/onvif_out_xml.h"

namespace {

// The speed or vector inside its enclosing element: "<tag>" speed "</tag>".
void out_speed(ONVIF_OUT* o, const char* tag, const onvif_PTZSpeed* speed)
{
    // The writer's return value is dropped because an overflow stays recorded in o and surfaces
    // when the builder takes its result. If the speed has neither flag set, the enclosing element
    // is still written, with nothing inside.
    onvif_out_printf(o, "<%s>", tag);
    build_PTZSpeed_xml(o, speed);
    onvif_out_printf(o, "</%s>", tag);
}

// An operation that carries one token: "<tptz:Op><tptz:Tag>token</tptz:Tag></tptz:Op>".
int token_body(char* p_buf, int mlen, const char* op, const char* tag, const char* token)
{
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tptz:%s>", op);
    onvif_out_printf(&o, "<tptz:%s>", tag);
    // The token comes from the caller's record, so it goes through the text writer, which escapes
    // it. Passing it through the printf calls around it would let a character such as an ampersand
    // break the XML.
    onvif_out_text(&o, token);
    onvif_out_printf(&o, "</tptz:%s>", tag);
    onvif_out_printf(&o, "</tptz:%s>", op);
    return onvif_out_result(&o);
}

// For operations without parameters: the whole body is one self-closed element, so no request
// record is needed.
int empty_body(char* p_buf, int mlen, const char* op)
{
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tptz:%s />", op);
    return onvif_out_result(&o);
}

// A tour's profile and tour tokens, the body of three operations.
int tour_token_body(char* p_buf, int mlen, const char* op, const ptz_GetPresetTour_REQ* p_req)
{
    // Checked before the writer is set up, so a missing record gives -1 and leaves p_buf as it
    // was.
    if (p_req == nullptr)
        return -1;
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tptz:%s>", op);
    onvif_out_elem(&o, "tptz:ProfileToken", p_req->ProfileToken);
    onvif_out_elem(&o, "tptz:PresetTourToken", p_req->PresetTourToken);
    onvif_out_printf(&o, "</tptz:%s>", op);
    return onvif_out_result(&o);
}

// Constant children for the absolute, relative and continuous default spaces, one for pan/tilt and
// one for zoom in each case. build_PTZConfiguration_xml writes them for every configuration and
// takes none of these URIs from the record. The literals join into one string, so no separator
// appears between the elements.
const char k_default_spaces[] =
    "<tt:DefaultAbsolutePantTiltPositionSpace>http://www.onvif.org/ver10/tptz/PanTiltSpaces/"
    "PositionGenericSpace</tt:DefaultAbsolutePantTiltPositionSpace>"
    "<tt:DefaultAbsoluteZoomPositionSpace>http://www.onvif.org/ver10/tptz/ZoomSpaces/"
    "PositionGenericSpace</tt:DefaultAbsoluteZoomPositionSpace>"
    "<tt:DefaultRelativePanTiltTranslationSpace>http://www.onvif.org/ver10/tptz/PanTiltSpaces/"
    "TranslationGenericSpace</tt:DefaultRelativePanTiltTranslationSpace>"
    "<tt:DefaultRelativeZoomTranslationSpace>http://www.onvif.org/ver10/tptz/ZoomSpaces/"
    "TranslationGenericSpace</tt:DefaultRelativeZoomTranslationSpace>"
    "<tt:DefaultContinuousPanTiltVelocitySpace>http://www.onvif.org/ver10/tptz/PanTiltSpaces/"
    "VelocityGenericSpace</tt:DefaultContinuousPanTiltVelocitySpace>"
    "<tt:DefaultContinuousZoomVelocitySpace>http://www.onvif.org/ver10/tptz/ZoomSpaces/"
    "VelocityGenericSpace</tt:DefaultContinuousZoomVelocitySpace>";

} // namespace

// Pan/tilt and zoom are independent: a record with only ZoomFlag set yields a lone Zoom element,
// and the device sees no pan/tilt part at all, which differs from sending x and y as 0. The
// enclosing element is the caller's task, which lets the same code serve speeds, velocities,
// translations and positions.
int build_PTZSpeed_xml(ONVIF_OUT* out, const onvif_PTZSpeed* speed)
{
    if (speed->PanTiltFlag) {
        onvif_out_printf(out, "<tt:PanTilt");
        onvif_out_attr_float(out, "x", speed->PanTilt.x, 6);
        onvif_out_attr_float(out, "y", speed->PanTilt.y, 6);
        // The start tag is still open here, so the optional attribute has to be added before the
        // closing bracket is printed below.
        if (speed->PanTilt.spaceFlag)
            onvif_out_attr(out, "space", speed->PanTilt.space);
        onvif_out_printf(out, "></tt:PanTilt>");
    }
    // Zoom has a single axis, so there is an x and no y.
    if (speed->ZoomFlag) {
        onvif_out_printf(out, "<tt:Zoom");
        onvif_out_attr_float(out, "x", speed->Zoom.x, 6);
        if (speed->Zoom.spaceFlag)
            onvif_out_attr(out, "space", speed->Zoom.space);
        onvif_out_printf(out, "></tt:Zoom>");
    }
    // The flag covers the whole body, not just this element: 0 can also mean that an earlier write
    // had already overflowed.
    return out->overflow ? 0 : 1;
}

// A vector has the same layout of optional pan/tilt and zoom parts as a speed, so its pointer is
// passed on without a cast. A change to the speed writer therefore changes positions and
// translations too.
int build_PTZVector_xml(ONVIF_OUT* out, const onvif_PTZVector* vector)
{
    return build_PTZSpeed_xml(out, vector);
}

int build_PTZConfigurationExtension_xml(ONVIF_OUT* out, const onvif_PTZConfigurationExtension* ext)
{
    // Without the control direction there is nothing to write, which counts as success unless the
    // body had overflowed before.
    if (!ext->PTControlDirectionFlag)
        return out->overflow ? 0 : 1;
    const onvif_PTControlDirection* dir = &ext->PTControlDirection;
    onvif_out_printf(out, "<tt:PTControlDirection>");
    // EFlip and Reverse each depend on their own flag. With both clear, the PTControlDirection
    // element is still sent, but empty.
    if (dir->EFlipFlag)
        onvif_out_printf(out, "<tt:EFlip><tt:Mode>%s</tt:Mode></tt:EFlip>",
            onvif_EFlipModeToString(dir->EFlip));
    if (dir->ReverseFlag)
        onvif_out_printf(out, "<tt:Reverse><tt:Mode>%s</tt:Mode></tt:Reverse>",
            onvif_ReverseModeToString(dir->Reverse));
    return onvif_out_printf(out, "</tt:PTControlDirection>");
}

// Writes only the children. The caller opens the element and adds the token and ramp attributes,
// as build_ptz_SetConfiguration_xml does. The ONVIF schema defines the children as a sequence, so
// new ones must go in at their schema position rather than at the end.
int build_PTZConfiguration_xml(ONVIF_OUT* out, const onvif_PTZConfiguration* cfg)
{
    onvif_out_elem(out, "tt:Name", cfg->Name);
    onvif_out_printf(out, "<tt:UseCount>%d</tt:UseCount>", int(cfg->UseCount));
    onvif_out_elem(out, "tt:NodeToken", cfg->NodeToken);
    // The constant is passed as an argument and not as the format, so a percent sign in it could
    // never be read as a conversion.
    onvif_out_printf(out, "%s", k_default_spaces);
    if (cfg->DefaultPTZSpeedFlag)
        out_speed(out, "tt:DefaultPTZSpeed", &cfg->DefaultPTZSpeed);
    // The timeout is in whole seconds and is written as an XML duration without conversion to
    // minutes: 90 becomes PT90S.
    if (cfg->DefaultPTZTimeoutFlag)
        onvif_out_printf(out, "<tt:DefaultPTZTimeout>PT%dS</tt:DefaultPTZTimeout>",
            int(cfg->DefaultPTZTimeout));
    // Only the four range ends come from the record. The space URI is fixed to the generic
    // position space, so the limits must be expressed in that space.
    if (cfg->PanTiltLimitsFlag) {
        const onvif_PanTiltLimits* l = &cfg->PanTiltLimits;
        onvif_out_printf(out, "<tt:PanTiltLimits><tt:Range><tt:URI>http://www.onvif.org/ver10/tptz/"
                              "PanTiltSpaces/PositionGenericSpace</tt:URI><tt:XRange>");
        onvif_out_elem_float(out, "tt:Min", l->XRange.Min, 6);
        onvif_out_elem_float(out, "tt:Max", l->XRange.Max, 6);
        onvif_out_printf(out, "</tt:XRange><tt:YRange>");
        onvif_out_elem_float(out, "tt:Min", l->YRange.Min, 6);
        onvif_out_elem_float(out, "tt:Max", l->YRange.Max, 6);
        onvif_out_printf(out, "</tt:YRange></tt:Range></tt:PanTiltLimits>");
    }
    // Same shape as the pan/tilt limits, but with one axis and the zoom position space.
    if (cfg->ZoomLimitsFlag) {
        const onvif_ZoomLimits* l = &cfg->ZoomLimits;
        onvif_out_printf(out, "<tt:ZoomLimits><tt:Range><tt:URI>http://www.onvif.org/ver10/tptz/"
                              "ZoomSpaces/PositionGenericSpace</tt:URI><tt:XRange>");
        onvif_out_elem_float(out, "tt:Min", l->XRange.Min, 6);
        onvif_out_elem_float(out, "tt:Max", l->XRange.Max, 6);
        onvif_out_printf(out, "</tt:XRange></tt:Range></tt:ZoomLimits>");
    }
    // The wrapper puts the Extension tags around whatever the given writer appends, so that writer
    // must not print them itself.
    if (cfg->ExtensionFlag) {
        onvif_out_wrap(out, "tt:Extension", build_PTZConfigurationExtension_xml, &cfg->Extension);
    }
    return out->overflow ? 0 : 1;
}

// Writes the inside of a tour spot; the tags come from onvif_out_wrap, under the name TourSpot in
// a tour and CurrentTourSpot in a status.
int build_PTZPresetTourSpot_xml(ONVIF_OUT* out, const onvif_PTZPresetTourSpot* spot)
{
    const onvif_PTZPresetTourPresetDetail* d = &spot->PresetDetail;
    onvif_out_printf(out, "<tt:PresetDetail>");
    // The three ways to name the position are tested separately, and each one whose flag is set is
    // written. Choosing a single one is up to whoever fills the record.
    if (d->PresetTokenFlag)
        onvif_out_elem(out, "tt:PresetToken", d->PresetToken);
    // HomeFlag decides whether the element is sent and Home decides its value, so an explicit
    // false differs from leaving it out.
    if (d->HomeFlag)
        onvif_out_printf(out, "<tt:Home>%s</tt:Home>", d->Home ? "true" : "false");
    if (d->PTZPositionFlag)
        out_speed(out, "tt:PTZPosition", &d->PTZPosition);
    onvif_out_printf(out, "</tt:PresetDetail>");
    if (spot->SpeedFlag)
        out_speed(out, "tt:Speed", &spot->Speed);
    if (spot->StayTimeFlag)
        onvif_out_printf(out, "<tt:StayTime>PT%dS</tt:StayTime>", int(spot->StayTime));
    return out->overflow ? 0 : 1;
}

// Unlike the spot and tour writers, this one prints its own enclosing element, so callers must not
// wrap it again.
int build_PTZPresetTourStatus_xml(ONVIF_OUT* out, const onvif_PTZPresetTourStatus* status)
{
    onvif_out_printf(out, "<tt:Status><tt:State>%s</tt:State>",
        onvif_PTZPresetTourStateToString(status->State));
    if (status->CurrentTourSpotFlag) {
        onvif_out_wrap(out, "tt:CurrentTourSpot", build_PTZPresetTourSpot_xml, &status->CurrentTourSpot);
    }
    return onvif_out_printf(out, "</tt:Status>");
}

// Writes the children of a tour; the enclosing element and its token attribute belong to the
// caller, as in w_modify_tour. The name, status and auto start are written without any presence
// test.
int build_PresetTour_xml(ONVIF_OUT* out, const onvif_PresetTour* tour)
{
    onvif_out_elem(out, "tt:Name", tour->Name);
    build_PTZPresetTourStatus_xml(out, &tour->Status);
    onvif_out_printf(out, "<tt:AutoStart>%s</tt:AutoStart>", tour->AutoStart ? "true" : "false");

    const onvif_PTZPresetTourStartingCondition* c = &tour->StartingCondition;
    // RandomPresetOrder is an attribute and has to sit inside the start tag, so there are two
    // forms of that tag. Both branches open the same element, which is closed once below.
    if (c->RandomPresetOrderFlag)
        onvif_out_printf(out, "<tt:StartingCondition RandomPresetOrder=\"%s\">",
            c->RandomPresetOrder ? "true" : "false");
    else
        onvif_out_printf(out, "<tt:StartingCondition>");
    // RecurringTime is a plain number, while RecurringDuration next to it is a duration in
    // seconds: 3 and 60 give 3 and PT60S.
    if (c->RecurringTimeFlag)
        onvif_out_printf(out, "<tt:RecurringTime>%d</tt:RecurringTime>", int(c->RecurringTime));
    if (c->RecurringDurationFlag)
        onvif_out_printf(out, "<tt:RecurringDuration>PT%dS</tt:RecurringDuration>",
            int(c->RecurringDuration));
    if (c->DirectionFlag)
        onvif_out_printf(out, "<tt:Direction>%s</tt:Direction>",
            onvif_PTZPresetTourDirectionToString(c->Direction));
    onvif_out_printf(out, "</tt:StartingCondition>");

    // The spots go out in list order, which is the order of the tour. An empty list writes no
    // TourSpot element. The list is only read and stays with the caller.
    for (const _PTZPresetTourSpotList* n = tour->TourSpot; n != nullptr; n = n->next) {
        onvif_out_wrap(out, "tt:TourSpot", build_PTZPresetTourSpot_xml, &n->PTZPresetTourSpot);
    }
    return out->overflow ? 0 : 1;
}

int build_ptz_GetServiceCapabilities_xml(char* p_buf, int mlen, ONVIF_DEVICE*)
{
    return empty_body(p_buf, mlen, "GetServiceCapabilities");
}

int build_ptz_GetNodes_xml(char* p_buf, int mlen, ONVIF_DEVICE*)
{
    return empty_body(p_buf, mlen, "GetNodes");
}

// The null test comes before the token is read, so a missing record returns -1 without touching
// the buffer. The other single-token builders follow the same pattern.
int build_ptz_GetNode_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_GetNode_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetNode", "NodeToken", p_req->NodeToken) : -1;
}

int build_ptz_GetPresets_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_GetPresets_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetPresets", "ProfileToken", p_req->ProfileToken) : -1;
}

namespace {

// The name and token need both their flag and a non-empty text. A record with PresetTokenFlag set
// but PresetToken empty sends no token, which in ONVIF asks for a new preset, whereas a token
// names an existing one to overwrite.
void w_set_preset(ONVIF_OUT* o, const ptz_SetPreset_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    if (r->PresetNameFlag && r->PresetName[0] != '\0')
        onvif_out_elem(o, "tptz:PresetName", r->PresetName);
    if (r->PresetTokenFlag && r->PresetToken[0] != '\0')
        onvif_out_elem(o, "tptz:PresetToken", r->PresetToken);
}

// Both tokens are required by the operation, so they are written without a test, even if empty.
void w_remove_preset(ONVIF_OUT* o, const ptz_RemovePreset_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    onvif_out_elem(o, "tptz:PresetToken", r->PresetToken);
}

void w_goto_preset(ONVIF_OUT* o, const ptz_GotoPreset_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    onvif_out_elem(o, "tptz:PresetToken", r->PresetToken);
    // When the flag is clear the Speed element is left out completely, leaving the choice of speed
    // to the device.
    if (r->SpeedFlag)
        out_speed(o, "tptz:Speed", &r->Speed);
}

void w_goto_home(ONVIF_OUT* o, const ptz_GotoHomePosition_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    if (r->SpeedFlag)
        out_speed(o, "tptz:Speed", &r->Speed);
}

} // namespace

// The writers above emit only the children, so the operation element has to come from these rows.
// The first name selects the C++ names and the second is the XML prefix.
ONVIF_PREFIX_BODY_ROW(ptz, tptz, SetPreset, w_set_preset)
ONVIF_PREFIX_BODY_ROW(ptz, tptz, RemovePreset, w_remove_preset)
ONVIF_PREFIX_BODY_ROW(ptz, tptz, GotoPreset, w_goto_preset)
ONVIF_PREFIX_BODY_ROW(ptz, tptz, GotoHomePosition, w_goto_home)

int build_ptz_SetHomePosition_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_SetHomePosition_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "SetHomePosition", "ProfileToken", p_req->ProfileToken)
                 : -1;
}

int build_ptz_GetStatus_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_GetStatus_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetStatus", "ProfileToken", p_req->ProfileToken) : -1;
}

namespace {

void w_continuous_move(ONVIF_OUT* o, const ptz_ContinuousMove_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    // Velocity is written whatever its flags say. For pan 0.5 without zoom, set PanTiltFlag with x
    // 0.5 and y 0 and leave ZoomFlag clear; Velocity then holds a PanTilt element alone.
    out_speed(o, "tptz:Velocity", &r->Velocity);
    if (r->TimeoutFlag)
        onvif_out_printf(o, "<tptz:Timeout>PT%dS</tptz:Timeout>", int(r->Timeout));
}

// The translation is mandatory and the speed optional. Both share one record shape, so only the
// tag tells the device which is the distance and which is the rate.
void w_relative_move(ONVIF_OUT* o, const ptz_RelativeMove_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    out_speed(o, "tptz:Translation", &r->Translation);
    if (r->SpeedFlag)
        out_speed(o, "tptz:Speed", &r->Speed);
}

// Mirrors the relative move, with the target under Position in place of Translation.
void w_absolute_move(ONVIF_OUT* o, const ptz_AbsoluteMove_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    out_speed(o, "tptz:Position", &r->Position);
    if (r->SpeedFlag)
        out_speed(o, "tptz:Speed", &r->Speed);
}

// Each axis has two bits: the flag sends the element and the value fills it. With both flags set,
// PanTilt 0 and Zoom 1 give false and true, which stops the zoom and lets pan and tilt go on.
void w_stop(ONVIF_OUT* o, const ptz_Stop_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    if (r->PanTiltFlag)
        onvif_out_printf(o, "<tptz:PanTilt>%s</tptz:PanTilt>", r->PanTilt ? "true" : "false");
    if (r->ZoomFlag)
        onvif_out_printf(o, "<tptz:Zoom>%s</tptz:Zoom>", r->Zoom ? "true" : "false");
}

} // namespace

ONVIF_PREFIX_BODY_ROW(ptz, tptz, ContinuousMove, w_continuous_move)
ONVIF_PREFIX_BODY_ROW(ptz, tptz, RelativeMove, w_relative_move)
ONVIF_PREFIX_BODY_ROW(ptz, tptz, AbsoluteMove, w_absolute_move)
ONVIF_PREFIX_BODY_ROW(ptz, tptz, Stop, w_stop)

int build_ptz_GetConfigurations_xml(char* p_buf, int mlen, ONVIF_DEVICE*)
{
    return empty_body(p_buf, mlen, "GetConfigurations");
}

// The element is called PTZConfigurationToken here, but ConfigurationToken in
// GetConfigurationOptions. The two names are not interchangeable.
int build_ptz_GetConfiguration_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_GetConfiguration_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetConfiguration", "PTZConfigurationToken",
                       p_req->PTZConfigurationToken)
                 : -1;
}

int build_ptz_SetConfiguration_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_SetConfiguration_REQ* p_req)
{
    if (p_req == nullptr)
        return -1;
    const onvif_PTZConfiguration* cfg = &p_req->PTZConfiguration;
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    // The start tag is left open until the ramps are printed, since the token and ramps are
    // attributes of PTZConfiguration and not children.
    onvif_out_printf(&o, "<tptz:SetConfiguration><tptz:PTZConfiguration");
    onvif_out_attr(&o, "token", cfg->token);
    // The three ramps are always written, whatever their presence bits.
    onvif_out_printf(&o, " MoveRamp=\"%d\" PresetRamp=\"%d\" PresetTourRamp=\"%d\">", int(cfg->MoveRamp),
        int(cfg->PresetRamp), int(cfg->PresetTourRamp));
    build_PTZConfiguration_xml(&o, cfg);
    // ForcePersistence has no presence flag, so it is sent in every request, as false when the
    // record was zeroed.
    onvif_out_printf(&o, "</tptz:PTZConfiguration><tptz:ForcePersistence>%s</tptz:ForcePersistence>",
        p_req->ForcePersistence ? "true" : "false");
    onvif_out_printf(&o, "</tptz:SetConfiguration>");
    // No step above is checked on its own: an overflow is remembered in o, and this call turns it
    // into -1 for the caller.
    return onvif_out_result(&o);
}

int build_ptz_GetConfigurationOptions_xml(char* p_buf, int mlen, ONVIF_DEVICE*,
    ptz_GetConfigurationOptions_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetConfigurationOptions", "ConfigurationToken",
                       p_req->ConfigurationToken)
                 : -1;
}

int build_ptz_GetPresetTours_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_GetPresetTours_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetPresetTours", "ProfileToken", p_req->ProfileToken) : -1;
}

// These operations, and RemovePresetTour below, take the same two tokens. Their request records
// must stay compatible with ptz_GetPresetTour_REQ, the type the shared helper reads.
ONVIF_HELPER_BODY_ROW(ptz, GetPresetTour, tour_token_body)
ONVIF_HELPER_BODY_ROW(ptz, GetPresetTourOptions, tour_token_body)

int build_ptz_CreatePresetTour_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_CreatePresetTour_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "CreatePresetTour", "ProfileToken", p_req->ProfileToken)
                 : -1;
}

namespace {

// The tour's token goes into the start tag as an attribute, because build_PresetTour_xml writes
// children only. The tag therefore has to be closed before that call.
void w_modify_tour(ONVIF_OUT* o, const ptz_ModifyPresetTour_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    onvif_out_printf(o, "<tptz:PresetTour");
    onvif_out_attr(o, "token", r->PresetTour.token);
    onvif_out_printf(o, ">");
    build_PresetTour_xml(o, &r->PresetTour);
    onvif_out_printf(o, "</tptz:PresetTour>");
}

void w_operate_tour(ONVIF_OUT* o, const ptz_OperatePresetTour_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    onvif_out_elem(o, "tptz:PresetTourToken", r->PresetTourToken);
    // The operation is sent by its spelling from the enumeration, so it needs no escaping, unlike
    // the two tokens.
    onvif_out_printf(o, "<tptz:Operation>%s</tptz:Operation>", onvif_PTZPresetTourOperationToString(r->Operation));
}

} // namespace

ONVIF_PREFIX_BODY_ROW(ptz, tptz, ModifyPresetTour, w_modify_tour)
ONVIF_PREFIX_BODY_ROW(ptz, tptz, OperatePresetTour, w_operate_tour)

ONVIF_HELPER_BODY_ROW(ptz, RemovePresetTour, tour_token_body)

namespace {

// The auxiliary data is free text from the record and goes through the element writer, which
// escapes it.
void w_aux_command(ONVIF_OUT* o, const ptz_SendAuxiliaryCommand_REQ* r)
{
    onvif_out_elem(o, "tptz:ProfileToken", r->ProfileToken);
    onvif_out_elem(o, "tptz:AuxiliaryData", r->AuxiliaryData);
}

} // namespace

ONVIF_PREFIX_BODY_ROW(ptz, tptz, SendAuxiliaryCommand, w_aux_command)

int build_ptz_GeoMove_xml(char* p_buf, int mlen, ONVIF_DEVICE*, ptz_GeoMove_REQ* p_req)
{
    // Has to come before the address of Target is taken from the record.
    if (p_req == nullptr)
        return -1;
    const onvif_GeoLocation* t = &p_req->Target;
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tptz:GeoMove>");
    onvif_out_elem(&o, "tptz:ProfileToken", p_req->ProfileToken);
    onvif_out_printf(&o, "<tptz:Target");
    // Each coordinate is an attribute with its own flag, so a position without elevation simply
    // omits it and 0 remains a usable value. The Target element itself is written even when no
    // flag is set.
    if (t->lonFlag)
        onvif_out_attr_float(&o, "lon", float(t->lon), 6);
    if (t->latFlag)
        onvif_out_attr_float(&o, "lat", float(t->lat), 6);
    if (t->elevationFlag)
        onvif_out_attr_float(&o, "elevation", t->elevation, 6);
    onvif_out_printf(&o, "></tptz:Target>");
    if (p_req->SpeedFlag)
        out_speed(&o, "tptz:Speed", &p_req->Speed);
    // Height and width are independent of each other; setting one flag does not require or add the
    // other.
    if (p_req->AreaHeightFlag)
        onvif_out_elem_float(&o, "tptz:AreaHeight", p_req->AreaHeight, 6);
    if (p_req->AreaWidthFlag)
        onvif_out_elem_float(&o, "tptz:AreaWidth", p_req->AreaWidth, 6);
    onvif_out_printf(&o, "</tptz:GeoMove>");
    return onvif_out_result(&o);
}
