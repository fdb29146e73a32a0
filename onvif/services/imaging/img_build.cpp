// Request bodies of the imaging service operations and the imaging element writers.
#include "onvif/services/imaging/img_build.h"

#include "onvif/core/onvif_out_xml.h"

namespace {

// Writes the whole body for operations whose only argument is a video source token. op is printed
// as it stands into both the start and the end tag, so it must be a fixed name, while the token
// goes through the text writer. Callers check their request for null before reading the token from
// it.
int token_body(char* p_buf, int mlen, const char* op, const char* token)
{
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<timg:%s><timg:VideoSourceToken>", op);
    onvif_out_text(&o, token);
    onvif_out_printf(&o, "</timg:VideoSourceToken></timg:%s>", op);
    return onvif_out_result(&o);
}

// Result of the element writers: 1 while everything fitted and 0 once the buffer has overflowed.
// They append to a buffer owned by the caller, so the length or failure of the full body is
// settled later by onvif_out_result.
int done(const ONVIF_OUT* o) { return o->overflow ? 0 : 1; }

} // namespace

// The mode is always written; the level goes out only when its flag is set, so an unset value is
// not sent as 0.
int build_BacklightCompensation_xml(ONVIF_OUT* out, const onvif_BacklightCompensation* blc)
{
    onvif_out_printf(out, "<tt:Mode>%s</tt:Mode>", onvif_BacklightCompensationModeToString(blc->Mode));
    if (blc->LevelFlag)
        onvif_out_elem_float(out, "tt:Level", blc->Level, 6);
    return done(out);
}

// The elements follow the order of the ONVIF schema, where they form a sequence, so new ones must
// go in at their schema position and not simply at the end.
int build_Exposure_xml(ONVIF_OUT* out, const onvif_Exposure* e)
{
    onvif_out_printf(out, "<tt:Mode>%s</tt:Mode>", onvif_ExposureModeToString(e->Mode));
    if (e->PriorityFlag)
        onvif_out_printf(out, "<tt:Priority>%s</tt:Priority>", onvif_ExposurePriorityToString(e->Priority));
    // One flag covers all four edges, so the window is written whole or not at all. The edges are
    // attributes, which is why the tag is assembled in pieces around the float writer.
    if (e->WindowFlag) {
        onvif_out_printf(out, "<tt:Window bottom=\"");
        onvif_out_float(out, e->Window.bottom, 2);
        onvif_out_printf(out, "\" top=\"");
        onvif_out_float(out, e->Window.top, 2);
        onvif_out_printf(out, "\" right=\"");
        onvif_out_float(out, e->Window.right, 2);
        onvif_out_printf(out, "\" left=\"");
        onvif_out_float(out, e->Window.left, 2);
        onvif_out_printf(out, "\"></tt:Window>");
    }
    if (e->MinExposureTimeFlag)
        onvif_out_elem_float(out, "tt:MinExposureTime", e->MinExposureTime, 6);
    if (e->MaxExposureTimeFlag)
        onvif_out_elem_float(out, "tt:MaxExposureTime", e->MaxExposureTime, 6);
    if (e->MinGainFlag)
        onvif_out_elem_float(out, "tt:MinGain", e->MinGain, 6);
    if (e->MaxGainFlag)
        onvif_out_elem_float(out, "tt:MaxGain", e->MaxGain, 6);
    if (e->MinIrisFlag)
        onvif_out_elem_float(out, "tt:MinIris", e->MinIris, 6);
    if (e->MaxIrisFlag)
        onvif_out_elem_float(out, "tt:MaxIris", e->MaxIris, 6);
    // These last three are the fixed values, as opposed to the minimum and maximum limits above.
    // They are sent whenever flagged, whatever the mode says; nothing here checks that the two
    // agree.
    if (e->ExposureTimeFlag)
        onvif_out_elem_float(out, "tt:ExposureTime", e->ExposureTime, 6);
    if (e->GainFlag)
        onvif_out_elem_float(out, "tt:Gain", e->Gain, 6);
    if (e->IrisFlag)
        onvif_out_elem_float(out, "tt:Iris", e->Iris, 6);
    return done(out);
}

// As with the exposure, the mode always goes out and each limit or speed depends on its own flag,
// in schema order.
int build_FocusConfiguration_xml(ONVIF_OUT* out, const onvif_FocusConfiguration* f)
{
    onvif_out_printf(out, "<tt:AutoFocusMode>%s</tt:AutoFocusMode>", onvif_AutoFocusModeToString(f->AutoFocusMode));
    if (f->DefaultSpeedFlag)
        onvif_out_elem_float(out, "tt:DefaultSpeed", f->DefaultSpeed, 6);
    if (f->NearLimitFlag)
        onvif_out_elem_float(out, "tt:NearLimit", f->NearLimit, 6);
    if (f->FarLimitFlag)
        onvif_out_elem_float(out, "tt:FarLimit", f->FarLimit, 6);
    return done(out);
}

int build_WideDynamicRange_xml(ONVIF_OUT* out, const onvif_WideDynamicRange* wdr)
{
    onvif_out_printf(out, "<tt:Mode>%s</tt:Mode>", onvif_WideDynamicModeToString(wdr->Mode));
    if (wdr->LevelFlag)
        onvif_out_elem_float(out, "tt:Level", wdr->Level, 6);
    return done(out);
}

// The two gains are flagged separately, so one can be sent without the other.
int build_WhiteBalance_xml(ONVIF_OUT* out, const onvif_WhiteBalance* wb)
{
    onvif_out_printf(out, "<tt:Mode>%s</tt:Mode>", onvif_WhiteBalanceModeToString(wb->Mode));
    if (wb->CrGainFlag)
        onvif_out_elem_float(out, "tt:CrGain", wb->CrGain, 6);
    if (wb->CbGainFlag)
        onvif_out_elem_float(out, "tt:CbGain", wb->CbGain, 6);
    return done(out);
}

// Writes only the settings whose flag is set; a record with no flags adds nothing. Groups with
// children of their own are handed to their writer through onvif_out_wrap, simple values are
// written directly, and the order is again that of the schema.
int build_ImagingSettings_xml(ONVIF_OUT* out, const onvif_ImagingSettings* s)
{
    if (s->BacklightCompensationFlag) {
        onvif_out_wrap(out, "tt:BacklightCompensation", build_BacklightCompensation_xml, &s->BacklightCompensation);
    }
    if (s->BrightnessFlag)
        onvif_out_elem_float(out, "tt:Brightness", s->Brightness, 6);
    if (s->ColorSaturationFlag)
        onvif_out_elem_float(out, "tt:ColorSaturation", s->ColorSaturation, 6);
    if (s->ContrastFlag)
        onvif_out_elem_float(out, "tt:Contrast", s->Contrast, 6);
    if (s->ExposureFlag) {
        onvif_out_wrap(out, "tt:Exposure", build_Exposure_xml, &s->Exposure);
    }
    if (s->FocusFlag) {
        onvif_out_wrap(out, "tt:Focus", build_FocusConfiguration_xml, &s->Focus);
    }
    if (s->IrCutFilterFlag)
        onvif_out_printf(out, "<tt:IrCutFilter>%s</tt:IrCutFilter>", onvif_IrCutFilterModeToString(s->IrCutFilter));
    if (s->SharpnessFlag)
        onvif_out_elem_float(out, "tt:Sharpness", s->Sharpness, 6);
    if (s->WideDynamicRangeFlag) {
        onvif_out_wrap(out, "tt:WideDynamicRange", build_WideDynamicRange_xml, &s->WideDynamicRange);
    }
    if (s->WhiteBalanceFlag) {
        onvif_out_wrap(out, "tt:WhiteBalance", build_WhiteBalance_xml, &s->WhiteBalance);
    }
    return done(out);
}

// The three kinds of move have independent flags and are not made exclusive here: with two flags
// set both elements are written, and with none the content is empty. The caller chooses by setting
// a single flag.
int build_FocusMove_xml(ONVIF_OUT* out, const onvif_FocusMove* m)
{
    if (m->AbsoluteFlag) {
        onvif_out_printf(out, "<tt:Absolute>");
        onvif_out_elem_float(out, "tt:Position", m->Absolute.Position, 2);
        // The position is sent whenever this kind is chosen, whereas the speed is optional; the
        // relative move treats its distance and speed alike.
        if (m->Absolute.SpeedFlag)
            onvif_out_elem_float(out, "tt:Speed", m->Absolute.Speed, 2);
        onvif_out_printf(out, "</tt:Absolute>");
    }
    if (m->RelativeFlag) {
        onvif_out_printf(out, "<tt:Relative>");
        onvif_out_elem_float(out, "tt:Distance", m->Relative.Distance, 2);
        if (m->Relative.SpeedFlag)
            onvif_out_elem_float(out, "tt:Speed", m->Relative.Speed, 2);
        onvif_out_printf(out, "</tt:Relative>");
    }
    if (m->ContinuousFlag) {
        onvif_out_printf(out, "<tt:Continuous>");
        // A continuous move has no other argument, so its speed carries no flag and is always
        // written.
        onvif_out_elem_float(out, "tt:Speed", m->Continuous.Speed, 2);
        onvif_out_printf(out, "</tt:Continuous>");
    }
    return done(out);
}

// The operation has no arguments, so there is no request record and no null case.
int build_img_GetServiceCapabilities_xml(char* p_buf, int mlen, ONVIF_DEVICE*)
{
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<timg:GetServiceCapabilities />");
    return onvif_out_result(&o);
}

int build_img_GetImagingSettings_xml(char* p_buf, int mlen, ONVIF_DEVICE*, img_GetImagingSettings_REQ* p_req)
{
    // The null test comes first because the token is read from the record in the same expression;
    // -1 reports the missing record.
    return p_req ? token_body(p_buf, mlen, "GetImagingSettings", p_req->VideoSourceToken) : -1;
}

namespace {

// Writes the children only, without the SetImagingSettings element. The token comes first, then
// the settings, then the persistence choice, as the schema orders them.
void w_set_imaging_settings(ONVIF_OUT* o, const img_SetImagingSettings_REQ* r)
{
    onvif_out_elem(o, "timg:VideoSourceToken", r->VideoSourceToken);
    onvif_out_wrap(o, "timg:ImagingSettings", build_ImagingSettings_xml, &r->ImagingSettings);
    // A clear flag omits the element and leaves the choice to the device, while a set flag with a
    // value of 0 sends an explicit false.
    if (r->ForcePersistenceFlag)
        onvif_out_elem_bool(o, "timg:ForcePersistence", r->ForcePersistence);
}

// As above, only the children are written. The Focus element is written even when no kind of move
// is flagged, and is then without content.
void w_move(ONVIF_OUT* o, const img_Move_REQ* r)
{
    onvif_out_elem(o, "timg:VideoSourceToken", r->VideoSourceToken);
    onvif_out_wrap(o, "timg:Focus", build_FocusMove_xml, &r->Focus);
}

} // namespace

// The name used for the functions, img, differs from the XML prefix, timg, so this row passes
// both.
ONVIF_PREFIX_BODY_ROW(img, timg, SetImagingSettings, w_set_imaging_settings)

int build_img_GetOptions_xml(char* p_buf, int mlen, ONVIF_DEVICE*, img_GetOptions_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetOptions", p_req->VideoSourceToken) : -1;
}

ONVIF_PREFIX_BODY_ROW(img, timg, Move, w_move)

int build_img_Stop_xml(char* p_buf, int mlen, ONVIF_DEVICE*, img_Stop_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "Stop", p_req->VideoSourceToken) : -1;
}

int build_img_GetStatus_xml(char* p_buf, int mlen, ONVIF_DEVICE*, img_GetStatus_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetStatus", p_req->VideoSourceToken) : -1;
}

int build_img_GetMoveOptions_xml(char* p_buf, int mlen, ONVIF_DEVICE*, img_GetMoveOptions_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetMoveOptions", p_req->VideoSourceToken) : -1;
}

int build_img_GetPresets_xml(char* p_buf, int mlen, ONVIF_DEVICE*, img_GetPresets_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetPresets", p_req->VideoSourceToken) : -1;
}

int build_img_GetCurrentPreset_xml(char* p_buf, int mlen, ONVIF_DEVICE*, img_GetCurrentPreset_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetCurrentPreset", p_req->VideoSourceToken) : -1;
}

// Two tokens are needed here, so token_body does not fit and the body is written out in full.
int build_img_SetCurrentPreset_xml(char* p_buf, int mlen, ONVIF_DEVICE*, img_SetCurrentPreset_REQ* p_req)
{
    if (p_req == nullptr)
        return -1;
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<timg:SetCurrentPreset><timg:VideoSourceToken>");
    onvif_out_text(&o, p_req->VideoSourceToken);
    onvif_out_printf(&o, "</timg:VideoSourceToken><timg:PresetToken>");
    // Both tokens go through the text writer and not into the format string, so markup characters
    // in them are left to that writer to handle.
    onvif_out_text(&o, p_req->PresetToken);
    onvif_out_printf(&o, "</timg:PresetToken></timg:SetCurrentPreset>");
    return onvif_out_result(&o);
}
