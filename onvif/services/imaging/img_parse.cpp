// Reply parsers of the imaging service.
#include "onvif/services/imaging/img_parse.h"

#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_media_cfg.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/onvif_parse_walk.h"

// A Min/Max range child; its presence bit is set when the element is present.
#define VX_RANGE(node, name, field, flag)                                                          \
    do {                                                                                           \
        XMLN* r_ = xml_node_soap_get((node), (name));                                              \
        if (r_) {                                                                                  \
            parse_FloatRange(r_, &(field));                                                        \
            (flag) = 1;                                                                            \
        }                                                                                          \
    } while (0)

namespace {

// Turns the XML nodes of imaging service replies into the records of img_res.h. The operation
// parsers find the reply's main element and hand it to an element parser, which calls further
// parsers for nested elements. Modes arrive as spellings and are folded into one bit per spelling,
// while ranges go through VX_RANGE. Apart from the service capabilities and imaging settings
// parsers, the functions written out here return 1 whatever they find, so callers learn what a
// reply held from the presence bits and not from the return value.
const char* const k_on_off[] = {"ON", "OFF"};
const char* const k_auto_manual[] = {"Auto", "Manual"};

} // namespace

int parse_BacklightCompensationOptions(XMLN* node, onvif_BacklightCompensationOptions* o)
{
    // Bit i of m stands for entry i of the spelling table, so the shifts below depend on the order
    // in k_on_off. With m equal to 2 only Mode_OFF is set. Reordering the table without the shifts
    // would swap the modes.
    uint32_t m = onvif_spelling_bits(node, "Mode", k_on_off, 2, 0, 0);
    o->Mode_ON |= m & 1;
    o->Mode_OFF |= (m >> 1) & 1;
    // LevelFlag tells only that a Level element was there. The result of parse_FloatRange is not
    // looked at, so the flag does not promise that both bounds were read.
    VX_RANGE(node, "Level", o->Level, o->LevelFlag);
    return 1;
}

int parse_ExposureOptions(XMLN* node, onvif_ExposureOptions* o)
{
    // k_auto_manual puts Auto in bit 0 and Manual in bit 1. A value of 3 therefore means that both
    // modes are offered, and 0 that neither spelling was found.
    uint32_t m = onvif_spelling_bits(node, "Mode", k_auto_manual, 2, 0, 0);
    o->Mode_AUTO |= m & 1;
    o->Mode_MANUAL |= (m >> 1) & 1;
    static const char* const priorities[] = {"LowNoise", "FrameRate"};
    // m is used again for a second table, so the two Mode bits have to be stored before this call
    // replaces them.
    m = onvif_spelling_bits(node, "Priority", priorities, 2, 0, 0);
    o->Priority_LowNoise |= m & 1;
    o->Priority_FrameRate |= (m >> 1) & 1;
    VX_RANGE(node, "MinExposureTime", o->MinExposureTime, o->MinExposureTimeFlag);
    VX_RANGE(node, "MaxExposureTime", o->MaxExposureTime, o->MaxExposureTimeFlag);
    VX_RANGE(node, "MinGain", o->MinGain, o->MinGainFlag);
    VX_RANGE(node, "MaxGain", o->MaxGain, o->MaxGainFlag);
    VX_RANGE(node, "MinIris", o->MinIris, o->MinIrisFlag);
    VX_RANGE(node, "MaxIris", o->MaxIris, o->MaxIrisFlag);
    VX_RANGE(node, "ExposureTime", o->ExposureTime, o->ExposureTimeFlag);
    VX_RANGE(node, "Gain", o->Gain, o->GainFlag);
    VX_RANGE(node, "Iris", o->Iris, o->IrisFlag);
    return 1;
}

int parse_FocusOptions(XMLN* node, onvif_FocusOptions* o)
{
    // The element is called AutoFocusModes here, not Mode as in the exposure and white balance
    // options, though it uses the same two spellings.
    uint32_t m = onvif_spelling_bits(node, "AutoFocusModes", k_auto_manual, 2, 0, 0);
    o->AutoFocusModes_AUTO |= m & 1;
    o->AutoFocusModes_MANUAL |= (m >> 1) & 1;
    VX_RANGE(node, "DefaultSpeed", o->DefaultSpeed, o->DefaultSpeedFlag);
    VX_RANGE(node, "NearLimit", o->NearLimit, o->NearLimitFlag);
    VX_RANGE(node, "FarLimit", o->FarLimit, o->FarLimitFlag);
    return 1;
}

int parse_WideDynamicRangeOptions(XMLN* node, onvif_WideDynamicRangeOptions* o)
{
    uint32_t m = onvif_spelling_bits(node, "Mode", k_on_off, 2, 0, 0);
    o->Mode_ON |= m & 1;
    o->Mode_OFF |= (m >> 1) & 1;
    VX_RANGE(node, "Level", o->Level, o->LevelFlag);
    return 1;
}

int parse_WhiteBalanceOptions(XMLN* node, onvif_WhiteBalanceOptions* o)
{
    uint32_t m = onvif_spelling_bits(node, "Mode", k_auto_manual, 2, 0, 0);
    o->Mode_AUTO |= m & 1;
    o->Mode_MANUAL |= (m >> 1) & 1;
    VX_RANGE(node, "YrGain", o->YrGain, o->YrGainFlag);
    VX_RANGE(node, "YbGain", o->YbGain, o->YbGainFlag);
    return 1;
}

int parse_ImagingOptions(XMLN* node, onvif_ImagingOptions* o)
{
    static const char* const ircut[] = {"ON", "OFF", "Auto"};
    // Three spellings need three bits: an m of 5 sets the ON and AUTO fields and leaves OFF alone.
    // The OR keeps bits that were already set, so a record that is used again without clearing
    // would add up the modes of both replies.
    uint32_t m = onvif_spelling_bits(node, "IrCutFilterModes", ircut, 3, 0, 1);
    o->IrCutFilterMode_ON |= m & 1;
    o->IrCutFilterMode_OFF |= (m >> 1) & 1;
    o->IrCutFilterMode_AUTO |= (m >> 2) & 1;

    XMLN* n = xml_node_soap_get(node, "BacklightCompensation");
    // The flag follows the presence of the element alone. An empty BacklightCompensation element
    // still sets it, with no mode bit and no LevelFlag inside, so readers must check the inner
    // bits as well.
    if (n) {
        parse_BacklightCompensationOptions(n, &o->BacklightCompensation);
        o->BacklightCompensationFlag = 1;
    }
    VX_RANGE(node, "Brightness", o->Brightness, o->BrightnessFlag);
    VX_RANGE(node, "ColorSaturation", o->ColorSaturation, o->ColorSaturationFlag);
    VX_RANGE(node, "Contrast", o->Contrast, o->ContrastFlag);
    n = xml_node_soap_get(node, "Exposure");
    if (n) {
        parse_ExposureOptions(n, &o->Exposure);
        o->ExposureFlag = 1;
    }
    n = xml_node_soap_get(node, "Focus");
    if (n) {
        parse_FocusOptions(n, &o->Focus);
        o->FocusFlag = 1;
    }
    VX_RANGE(node, "Sharpness", o->Sharpness, o->SharpnessFlag);
    n = xml_node_soap_get(node, "WideDynamicRange");
    if (n) {
        parse_WideDynamicRangeOptions(n, &o->WideDynamicRange);
        o->WideDynamicRangeFlag = 1;
    }
    n = xml_node_soap_get(node, "WhiteBalance");
    if (n) {
        parse_WhiteBalanceOptions(n, &o->WhiteBalance);
        o->WhiteBalanceFlag = 1;
    }
    return 1;
}

int parse_ImagingPreset(XMLN* node, onvif_ImagingPreset* preset)
{
    // Name is a child element, while token and type are attributes of the preset element itself,
    // hence the two different macros.
    VX_CHILD_TEXT(node, "Name", preset->Name);
    VX_ATTR_TEXT(node, "token", preset->token);
    VX_ATTR_TEXT(node, "type", preset->type);
    return 1;
}

int parse_FocusStatus(XMLN* node, onvif_FocusStatus* status)
{
    VX_CHILD_FLOAT(node, "Position", status->Position);
    VX_CHILD_ENUM(node, "MoveStatus", status->MoveStatus, MoveStatus);
    // An absent Error and an empty one are treated alike: ErrorFlag is not set and the Error text
    // is not touched. Otherwise the copy is given the size of the field, 100 bytes, as its limit.
    const char* err = onvif_child_text(node, "Error");
    if (err && err[0] != '\0') {
        onvif_copy_text(status->Error, int(sizeof(status->Error)), err);
        status->ErrorFlag = 1;
    }
    return 1;
}

int parse_ImagingStatus(XMLN* node, onvif_ImagingStatus* status)
{
    // A status without FocusStatus20 is still a successful parse. The caller must test
    // FocusStatus20Flag before it reads the position or the move status.
    if (onvif_child_into(node, "FocusStatus20", parse_FocusStatus, &status->FocusStatus20))
        status->FocusStatus20Flag = 1;
    return 1;
}

int parse_AbsoluteFocusOptions(XMLN* node, onvif_AbsoluteFocusOptions* o)
{
    // The record has no presence bit for Position and the result is dropped here, so the record
    // cannot show whether the element was in the reply. Speed, which has a bit, goes through
    // VX_RANGE instead.
    onvif_child_into(node, "Position", parse_FloatRange, &o->Position);
    VX_RANGE(node, "Speed", o->Speed, o->SpeedFlag);
    return 1;
}

int parse_RelativeFocusOptions20(XMLN* node, onvif_RelativeFocusOptions20* o)
{
    onvif_child_into(node, "Distance", parse_FloatRange, &o->Distance);
    VX_RANGE(node, "Speed", o->Speed, o->SpeedFlag);
    return 1;
}

int parse_ContinuousFocusOptions(XMLN* node, onvif_ContinuousFocusOptions* o)
{
    onvif_child_into(node, "Speed", parse_FloatRange, &o->Speed);
    return 1;
}

int parse_MoveOptions20(XMLN* node, onvif_MoveOptions20* o)
{
    // The three kinds of move are looked up independently, so any mix can be flagged. A reply with
    // Absolute and Continuous gives flags 1, 0 and 1, and the Relative part must then not be read.
    XMLN* n = xml_node_soap_get(node, "Absolute");
    if (n) {
        parse_AbsoluteFocusOptions(n, &o->Absolute);
        o->AbsoluteFlag = 1;
    }
    n = xml_node_soap_get(node, "Relative");
    if (n) {
        parse_RelativeFocusOptions20(n, &o->Relative);
        o->RelativeFlag = 1;
    }
    n = xml_node_soap_get(node, "Continuous");
    if (n) {
        parse_ContinuousFocusOptions(n, &o->Continuous);
        o->ContinuousFlag = 1;
    }
    return 1;
}

// Returns the support field itself, so that field must be 0 on entry. The operation table ensures
// this with ONVIF_RESET_ZERO; with an old 1 left in it, a reply without Capabilities would count
// as a success.
int parse_img_GetServiceCapabilities(XMLN* p_node, img_GetServiceCapabilities_RES* p_res)
{
    if (onvif_child_into(p_node, "Capabilities", parse_ImagingServiceCapabilities, p_res))
        p_res->support = 1;
    return p_res->support;
}

int parse_img_GetImagingSettings(XMLN* p_node, img_GetImagingSettings_RES* p_res)
{
    XMLN* n = xml_node_soap_get(p_node, "ImagingSettings");
    // Leaves before the record is touched, so the caller's settings survive a reply without the
    // element.
    if (n == nullptr)
        return 0;
    parse_ImagingSettings(n, &p_res->ImagingSettings);
    return 1;
}

// GetOptions and GetMoveOptions fill a named field of their record. GetStatus fills the record
// itself, because its reply type is just another name for onvif_ImagingStatus.
ONVIF_CHILD_PARSER(img, GetOptions, "ImagingOptions", ONVIF_INTO_FIELD(ImagingOptions, parse_ImagingOptions))
ONVIF_CHILD_PARSER(img, GetStatus, "Status", ONVIF_INTO_RECORD(parse_ImagingStatus))
ONVIF_CHILD_PARSER(img, GetMoveOptions, "MoveOptions", ONVIF_INTO_FIELD(MoveOptions, parse_MoveOptions20))
ONVIF_RUN_PARSER(img, GetPresets, "Preset", Preset, ImagingPreset, parse_ImagingPreset)

int parse_img_GetCurrentPreset(XMLN* p_node, img_GetCurrentPreset_RES* p_res)
{
    // A reply without a Preset is not an error. The return value is 1 either way, and PresetFlag
    // alone tells whether a preset came back.
    if (onvif_child_into(p_node, "Preset", parse_ImagingPreset, &p_res->Preset))
        p_res->PresetFlag = 1;
    return 1;
}
