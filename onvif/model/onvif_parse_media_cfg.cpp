// Parsers of the media configuration family (ONVIF media service schema types).
#include "onvif/model/onvif_parse_media_cfg.h"

#include "base/xml_writer.h"
#include "onvif/model/onvif_list_tail.h"
#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Duration child into seconds; true when it had text.
bool child_duration(XMLN* node, const char* name, int32_t* seconds)
{
    // A missing text ends the call before *seconds is touched, so the record keeps whatever value
    // its caller put there, zero in a cleared record.
    const char* t = onvif_child_text(node, name);
    if (t == nullptr)
        return false;
    // Nothing is checked after the conversion, so a true result means that text was found, not
    // that it was a well-formed duration.
    parse_XSDDuration(t, seconds);
    return true;
}

// The element's first child serialised into a new heap text, or null.
char* serialise_first_child(XMLN* node)
{
    // The node is dereferenced at once, so a null one has to be caught by the caller, as
    // onvif_serialise_first_child does. Siblings after the first child are not written.
    XMLN* child = node->first_child;
    if (child == nullptr)
        return nullptr;
    // The computed length serves twice: it sizes the allocation and it is the limit handed to the
    // writer. Zero or less is treated as nothing to write.
    int bound = xml_calc_buf_len(child);
    if (bound <= 0)
        return nullptr;
    // The buffer is zero-filled and 8 bytes longer than the limit the writer gets, so text that
    // fills the whole bound is still followed by a terminator. For a bound of 120 this allocates
    // 128 bytes.
    char* text = static_cast<char*>(calloc(1, size_t(bound) + 8));
    if (text == nullptr)
        return nullptr;
    // A negative result means the writer failed; the buffer has not been handed to anyone yet, so
    // it must be released here or it would leak.
    if (xml_write_buf(child, text, bound) < 0) {
        free(text);
        return nullptr;
    }
    return text;
}

// Looks up the named child and lets parse_FloatRange fill the range from it. An absent child
// leaves the range as it was, and no presence is reported to the caller.
void parse_FloatRangeChild(XMLN* node, const char* name, onvif_FloatRange* range)
{
    XMLN* r = xml_node_soap_get(node, name);
    if (r != nullptr)
        parse_FloatRange(r, range);
}

} // namespace

// The values are attributes here, not child elements. Each goes through atoi on its own:
// width="1920" gives 1920, text that does not start with a number gives 0, and an absent attribute
// leaves its field alone.
int parse_IntRectangle(XMLN* node, onvif_IntRectangle* rect)
{
    VX_ATTR_INT(node, "height", rect->height);
    VX_ATTR_INT(node, "width", rect->width);
    VX_ATTR_INT(node, "x", rect->x);
    VX_ATTR_INT(node, "y", rect->y);
    return 1;
}

// Spelled out by hand because the shared macros have no float reader for attributes. The edges are
// independent of each other and carry no presence bits, so an absent edge cannot be told from one
// sent as 0 in a cleared record.
int parse_Rectangle(XMLN* node, onvif_Rectangle* rect)
{
    const char* t;
    if ((t = xml_attr_get(node, "bottom")) != nullptr)
        rect->bottom = float(atof(t));
    if ((t = xml_attr_get(node, "top")) != nullptr)
        rect->top = float(atof(t));
    if ((t = xml_attr_get(node, "right")) != nullptr)
        rect->right = float(atof(t));
    if ((t = xml_attr_get(node, "left")) != nullptr)
        rect->left = float(atof(t));
    return 1;
}

// The bit tells a sent zero from silence: a Degree of 0 gives Degree 0 with DegreeFlag 1, while a
// missing Degree leaves both at 0 in a cleared record.
int parse_Rotate(XMLN* node, onvif_Rotate* rotate)
{
    VX_CHILD_ENUM(node, "Mode", rotate->Mode, RotateMode);
    VX_CHILD_INT_FLAG(node, "Degree", rotate->Degree, rotate->DegreeFlag);
    return 1;
}

int parse_VideoSourceConfigurationExtension(XMLN* node, onvif_VideoSourceConfigurationExtension* ext)
{
    XMLN* rotate = xml_node_soap_get(node, "Rotate");
    if (rotate != nullptr) {
        // The bit records that the element exists, whatever it holds: an empty Rotate element
        // still sets RotateFlag, with DegreeFlag left at 0. The nested structures further down
        // follow the same rule.
        ext->RotateFlag = 1;
        parse_Rotate(rotate, &ext->Rotate);
    }
    return 1;
}

// The text macros pass sizeof(field) as the copy limit, so token, Name and SourceToken must stay
// char arrays inside the struct. Turned into pointers, they would silently get the size of a
// pointer as their limit.
int parse_VideoSourceConfiguration(XMLN* node, onvif_VideoSourceConfiguration* cfg)
{
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    VX_CHILD_TEXT(node, "SourceToken", cfg->SourceToken);
    // Bounds has no presence bit, unlike Extension below, so after a reply without it the
    // rectangle just keeps the caller's zeros.
    onvif_child_into(node, "Bounds", parse_IntRectangle, &cfg->Bounds);
    XMLN* ext = xml_node_soap_get(node, "Extension");
    if (ext != nullptr) {
        cfg->ExtensionFlag = 1;
        parse_VideoSourceConfigurationExtension(ext, &cfg->Extension);
    }
    return 1;
}

int parse_AudioSourceConfiguration(XMLN* node, onvif_AudioSourceConfiguration* cfg)
{
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    VX_CHILD_TEXT(node, "SourceToken", cfg->SourceToken);
    return 1;
}

// The address sits one level deeper than the rest, inside the Address element, while the other
// values are direct children. Video encoder, audio encoder and metadata configurations share this
// reader.
int parse_MulticastConfiguration(XMLN* node, onvif_MulticastConfiguration* multicast)
{
    VX_CHILD_TEXT(xml_node_soap_get(node, "Address"), "IPv4Address", multicast->IPv4Address);
    VX_CHILD_INT(node, "Port", multicast->Port);
    VX_CHILD_INT(node, "TTL", multicast->TTL);
    // Read so that a configuration written back keeps the camera's setting.
    VX_CHILD_BOOL(node, "AutoStart", multicast->AutoStart);
    return 1;
}

// Used both for the native size of a video source and for the size an encoder is set to, so a
// change here affects both.
int parse_VideoResolution(XMLN* node, onvif_VideoResolution* resolution)
{
    VX_CHILD_INT(node, "Width", resolution->Width);
    VX_CHILD_INT(node, "Height", resolution->Height);
    return 1;
}

// Mode has no presence bit, but Level has one, so a device that sends only a mode leaves LevelFlag
// at 0 and the level must then not be taken as a real 0.
int parse_BacklightCompensation(XMLN* node, onvif_BacklightCompensation* blc)
{
    VX_CHILD_ENUM(node, "Mode", blc->Mode, BacklightCompensationMode);
    VX_CHILD_FLOAT_FLAG(node, "Level", blc->Level, blc->LevelFlag);
    return 1;
}

// Every value except Mode has its own presence bit, because devices may send limits without fixed
// values or the reverse. A reply with only MinGain and MaxGain sets just those two bits.
int parse_Exposure(XMLN* node, onvif_Exposure* e)
{
    VX_CHILD_ENUM(node, "Mode", e->Mode, ExposureMode);
    // Read by hand because the shared enum macro does not set a presence bit; IrCutFilter in
    // parse_ImagingSettings is read the same way for that reason.
    const char* t = onvif_child_text(node, "Priority");
    if (t != nullptr) {
        e->Priority = onvif_StringToExposurePriority(t);
        e->PriorityFlag = 1;
    }
    // The window's edges are attributes of this element, so the element is passed to
    // parse_Rectangle directly instead of being searched for children.
    XMLN* window = xml_node_soap_get(node, "Window");
    if (window != nullptr) {
        e->WindowFlag = 1;
        parse_Rectangle(window, &e->Window);
    }
    VX_CHILD_FLOAT_FLAG(node, "MinExposureTime", e->MinExposureTime, e->MinExposureTimeFlag);
    VX_CHILD_FLOAT_FLAG(node, "MaxExposureTime", e->MaxExposureTime, e->MaxExposureTimeFlag);
    VX_CHILD_FLOAT_FLAG(node, "MinGain", e->MinGain, e->MinGainFlag);
    VX_CHILD_FLOAT_FLAG(node, "MaxGain", e->MaxGain, e->MaxGainFlag);
    VX_CHILD_FLOAT_FLAG(node, "MinIris", e->MinIris, e->MinIrisFlag);
    VX_CHILD_FLOAT_FLAG(node, "MaxIris", e->MaxIris, e->MaxIrisFlag);
    VX_CHILD_FLOAT_FLAG(node, "ExposureTime", e->ExposureTime, e->ExposureTimeFlag);
    VX_CHILD_FLOAT_FLAG(node, "Gain", e->Gain, e->GainFlag);
    VX_CHILD_FLOAT_FLAG(node, "Iris", e->Iris, e->IrisFlag);
    return 1;
}

// The speed and both limits are flagged separately, so a reply that gives only NearLimit leaves
// FarLimitFlag at 0 rather than suggesting a far limit of 0.
int parse_FocusConfiguration(XMLN* node, onvif_FocusConfiguration* focus)
{
    VX_CHILD_ENUM(node, "AutoFocusMode", focus->AutoFocusMode, AutoFocusMode);
    VX_CHILD_FLOAT_FLAG(node, "DefaultSpeed", focus->DefaultSpeed, focus->DefaultSpeedFlag);
    VX_CHILD_FLOAT_FLAG(node, "NearLimit", focus->NearLimit, focus->NearLimitFlag);
    VX_CHILD_FLOAT_FLAG(node, "FarLimit", focus->FarLimit, focus->FarLimitFlag);
    return 1;
}

int parse_WideDynamicRange(XMLN* node, onvif_WideDynamicRange* wdr)
{
    VX_CHILD_ENUM(node, "Mode", wdr->Mode, WideDynamicMode);
    VX_CHILD_FLOAT_FLAG(node, "Level", wdr->Level, wdr->LevelFlag);
    return 1;
}

// The two gains are flagged one by one; neither depends on the Mode that was read, so gains sent
// along with an automatic mode are kept as well.
int parse_WhiteBalance(XMLN* node, onvif_WhiteBalance* wb)
{
    VX_CHILD_ENUM(node, "Mode", wb->Mode, WhiteBalanceMode);
    VX_CHILD_FLOAT_FLAG(node, "CrGain", wb->CrGain, wb->CrGainFlag);
    VX_CHILD_FLOAT_FLAG(node, "CbGain", wb->CbGain, wb->CbGainFlag);
    return 1;
}

// Plain numbers are read straight from this element, while grouped settings go to their own
// parsers after their bit is set. All lookups are by name, so the order of elements in the reply
// does not matter.
int parse_ImagingSettings(XMLN* node, onvif_ImagingSettings* s)
{
    // One variable is reused for each lookup; it must be assigned again before every use, as it
    // holds null after a group that was absent.
    XMLN* child;
    if ((child = xml_node_soap_get(node, "BacklightCompensation")) != nullptr) {
        s->BacklightCompensationFlag = 1;
        parse_BacklightCompensation(child, &s->BacklightCompensation);
    }
    VX_CHILD_FLOAT_FLAG(node, "Brightness", s->Brightness, s->BrightnessFlag);
    VX_CHILD_FLOAT_FLAG(node, "ColorSaturation", s->ColorSaturation, s->ColorSaturationFlag);
    VX_CHILD_FLOAT_FLAG(node, "Contrast", s->Contrast, s->ContrastFlag);
    if ((child = xml_node_soap_get(node, "Exposure")) != nullptr) {
        s->ExposureFlag = 1;
        parse_Exposure(child, &s->Exposure);
    }
    if ((child = xml_node_soap_get(node, "Focus")) != nullptr) {
        s->FocusFlag = 1;
        parse_FocusConfiguration(child, &s->Focus);
    }
    const char* t = onvif_child_text(node, "IrCutFilter");
    if (t != nullptr) {
        s->IrCutFilter = onvif_StringToIrCutFilterMode(t);
        s->IrCutFilterFlag = 1;
    }
    VX_CHILD_FLOAT_FLAG(node, "Sharpness", s->Sharpness, s->SharpnessFlag);
    if ((child = xml_node_soap_get(node, "WideDynamicRange")) != nullptr) {
        s->WideDynamicRangeFlag = 1;
        parse_WideDynamicRange(child, &s->WideDynamicRange);
    }
    if ((child = xml_node_soap_get(node, "WhiteBalance")) != nullptr) {
        s->WhiteBalanceFlag = 1;
        parse_WhiteBalance(child, &s->WhiteBalance);
    }
    return 1;
}

// Resolution is filled without a presence bit, whereas Imaging gets one, so a caller can tell a
// source that sent no imaging settings from one whose settings are all zero.
int parse_VideoSource(XMLN* node, onvif_VideoSource* source)
{
    VX_CHILD_FLOAT(node, "Framerate", source->Framerate);
    XMLN* child;
    if ((child = xml_node_soap_get(node, "Resolution")) != nullptr)
        parse_VideoResolution(child, &source->Resolution);
    if ((child = xml_node_soap_get(node, "Imaging")) != nullptr) {
        source->ImagingFlag = 1;
        parse_ImagingSettings(child, &source->Imaging);
    }
    return 1;
}

int parse_AudioSource(XMLN* node, onvif_AudioSource* source)
{
    VX_CHILD_INT(node, "Channels", source->Channels);
    return 1;
}

// Both texts are attributes. An absent one is not an error and leaves its field as it was, which
// is an empty string in a cleared record.
int parse_SimpleItem(XMLN* node, onvif_SimpleItem* item)
{
    VX_ATTR_TEXT(node, "Name", item->Name);
    VX_ATTR_TEXT(node, "Value", item->Value);
    return 1;
}

int parse_ElementItem(XMLN* node, onvif_ElementItem* item)
{
    // Without a Name the call ends here with 1 and the child is not serialised, so the item keeps
    // no Any text that lacks a name.
    const char* name = xml_attr_get(node, "Name");
    if (name == nullptr)
        return 1;
    onvif_copy_text(item->Name, sizeof(item->Name), name);
    // The new text is made before the old one is released, so a failed serialisation leaves the
    // previous Any and its bit as they were. Since the old pointer is freed, the record must have
    // been zeroed or hold a heap text; an uninitialised pointer would crash here.
    char* any = serialise_first_child(node);
    if (any != nullptr) {
        free(item->Any);
        item->Any = any;
        item->AnyFlag = 1;
    }
    return 1;
}

// Builds two separate lists, so the order between simple and element items is not kept. Each run
// ends at the first sibling with another name: for SimpleItem A, SimpleItem B, ElementItem C,
// SimpleItem D, the simple list gets A and B and the element list gets C.
int parse_ItemList(XMLN* node, onvif_ItemList* items)
{
    OnvifListTail<_SimpleItemList> simple(&items->SimpleItem);
    VX_FOR_RUN(s, node, "SimpleItem")
    {
        _SimpleItemList* n = simple.append(&onvif_add_SimpleItem);
        // When no node could be had, this item is skipped and the walk goes on, so a list can be
        // shorter than the run in the reply although the result is still 1.
        if (n != nullptr)
            parse_SimpleItem(s, &n->SimpleItem);
    }
    OnvifListTail<_ElementItemList> element(&items->ElementItem);
    VX_FOR_RUN(e, node, "ElementItem")
    {
        _ElementItemList* n = element.append(&onvif_add_ElementItem);
        if (n != nullptr)
            parse_ElementItem(e, &n->ElementItem);
    }
    return 1;
}

// Parameters are handed to parse_ItemList, so one config owns up to two lists of heap nodes, and
// element items in them may own a further heap text. Releasing a config has to reach all three
// levels.
int parse_Config(XMLN* node, onvif_Config* config)
{
    VX_ATTR_TEXT(node, "Name", config->Name);
    VX_ATTR_TEXT(node, "Type", config->Type);
    onvif_child_into(node, "Parameters", parse_ItemList, &config->Parameters);
    // One extra attribute beside Name and Type is kept as ready XML text.
    XMLN* last = node->last_attr;
    if (xml_attr_get(node, "Type") != nullptr && last != nullptr && last->name != nullptr
        && soap_strcmp(last->name, "Type") != 0) {
        snprintf(config->AnyAttribute, sizeof(config->AnyAttribute) - 1, "%s=\"%s\"", last->name,
            last->data ? last->data : "");
        config->AnyAttributeFlag = 1;
    }
    return 1;
}

int parse_VideoRateControl(XMLN* node, onvif_VideoRateControl* rc)
{
    // This one is an attribute of RateControl, whereas the limits below are child elements, so it
    // needs the other lookup.
    const char* t = xml_attr_get(node, "ConstantBitRate");
    if (t != nullptr) {
        rc->ConstantBitRate = uint8_t(parse_Bool(t));
        rc->ConstantBitRateFlag = 1;
    }
    t = onvif_child_text(node, "FrameRateLimit");
    if (t != nullptr) // a fraction such as 29.97 is truncated toward zero
        rc->FrameRateLimit = int32_t(atof(t));
    VX_CHILD_INT(node, "EncodingInterval", rc->EncodingInterval);
    VX_CHILD_INT(node, "BitrateLimit", rc->BitrateLimit);
    return 1;
}

// Only called when the encoding just read is H264. Neither value has a presence bit here; the
// caller's H264Flag covers the whole part.
int parse_H264Configuration(XMLN* node, onvif_H264Configuration* h264)
{
    VX_CHILD_INT(node, "GovLength", h264->GovLength);
    VX_CHILD_ENUM(node, "H264Profile", h264->H264Profile, H264Profile);
    return 1;
}

int parse_Mpeg4Configuration(XMLN* node, onvif_Mpeg4Configuration* mpeg4)
{
    VX_CHILD_INT(node, "GovLength", mpeg4->GovLength);
    VX_CHILD_ENUM(node, "Mpeg4Profile", mpeg4->Mpeg4Profile, Mpeg4Profile);
    return 1;
}

// Encoding has to be read before the codec part, because the choice between MPEG4 and H264 further
// down is made on cfg->Encoding.
int parse_VideoEncoderConfiguration(XMLN* node, onvif_VideoEncoderConfiguration* cfg)
{
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    // Looked up once and used twice, as the enum value and as the unchanged text. Both stay
    // untouched when the element is missing.
    const char* encoding = onvif_child_text(node, "Encoding");
    if (encoding != nullptr) {
        cfg->Encoding = onvif_StringToVideoEncoding(encoding);
        onvif_copy_text(cfg->EncodingText, sizeof(cfg->EncodingText), encoding);
    }
    XMLN* child;
    if ((child = xml_node_soap_get(node, "Resolution")) != nullptr)
        parse_VideoResolution(child, &cfg->Resolution);
    VX_CHILD_INT(node, "Quality", cfg->Quality);
    if ((child = xml_node_soap_get(node, "RateControl")) != nullptr) {
        cfg->RateControlFlag = 1;
        parse_VideoRateControl(child, &cfg->RateControl);
    }
    // The codec element is searched only under the matching encoding. A reply with Encoding H264
    // that carries both an MPEG4 and an H264 element sets H264Flag alone. With no Encoding
    // element, the value already in the record decides.
    if (cfg->Encoding == VideoEncoding_MPEG4) {
        if ((child = xml_node_soap_get(node, "MPEG4")) != nullptr) {
            cfg->MPEG4Flag = 1;
            parse_Mpeg4Configuration(child, &cfg->MPEG4);
        }
    } else if (cfg->Encoding == VideoEncoding_H264) {
        if ((child = xml_node_soap_get(node, "H264")) != nullptr) {
            cfg->H264Flag = 1;
            parse_H264Configuration(child, &cfg->H264);
        }
    }
    if ((child = xml_node_soap_get(node, "Multicast")) != nullptr)
        parse_MulticastConfiguration(child, &cfg->Multicast);
    // The result is ignored because SessionTimeout has no presence bit here; an absent timeout
    // leaves the field unchanged. parse_PTZConfiguration uses the same helper's result to set a
    // bit.
    child_duration(node, "SessionTimeout", &cfg->SessionTimeout);
    return 1;
}

// Follows the layout of the video encoder without a codec part: the audio encoding is kept only as
// an enum value, not as text, and no nested part depends on it.
int parse_AudioEncoderConfiguration(XMLN* node, onvif_AudioEncoderConfiguration* cfg)
{
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    VX_CHILD_ENUM(node, "Encoding", cfg->Encoding, AudioEncoding);
    VX_CHILD_INT(node, "Bitrate", cfg->Bitrate);
    VX_CHILD_INT(node, "SampleRate", cfg->SampleRate);
    onvif_child_into(node, "Multicast", parse_MulticastConfiguration, &cfg->Multicast);
    child_duration(node, "SessionTimeout", &cfg->SessionTimeout);
    return 1;
}

// Both axes are nested inside one Range element. When that is missing neither range is touched,
// yet the caller has already set PanTiltLimitsFlag.
int parse_PanTiltLimits(XMLN* node, onvif_PanTiltLimits* limits)
{
    XMLN* range = xml_node_soap_get(node, "Range");
    if (range == nullptr)
        return 1;
    parse_FloatRangeChild(range, "XRange", &limits->XRange);
    parse_FloatRangeChild(range, "YRange", &limits->YRange);
    return 1;
}

// Zoom has a single axis, and its bounds are read from the XRange element under Range.
int parse_ZoomLimits(XMLN* node, onvif_ZoomLimits* limits)
{
    parse_FloatRangeChild(xml_node_soap_get(node, "Range"), "XRange", &limits->XRange);
    return 1;
}

// The three ramps are attributes with presence bits, the remaining values are child elements.
// Speed, timeout and both limits are optional and flagged, so a caller can write back just what
// the device had sent.
int parse_PTZConfiguration(XMLN* node, onvif_PTZConfiguration* cfg)
{
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_ATTR_INT_FLAG(node, "MoveRamp", cfg->MoveRamp, cfg->MoveRampFlag);
    VX_ATTR_INT_FLAG(node, "PresetRamp", cfg->PresetRamp, cfg->PresetRampFlag);
    VX_ATTR_INT_FLAG(node, "PresetTourRamp", cfg->PresetTourRamp, cfg->PresetTourRampFlag);
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    VX_CHILD_TEXT(node, "NodeToken", cfg->NodeToken);
    XMLN* child;
    if ((child = xml_node_soap_get(node, "DefaultPTZSpeed")) != nullptr) {
        cfg->DefaultPTZSpeedFlag = 1;
        parse_PTZSpeed(child, &cfg->DefaultPTZSpeed);
    }
    // The bit is set only when the element had text, so a timeout that was not sent stays distinct
    // from one of zero seconds.
    if (child_duration(node, "DefaultPTZTimeout", &cfg->DefaultPTZTimeout))
        cfg->DefaultPTZTimeoutFlag = 1;
    if ((child = xml_node_soap_get(node, "PanTiltLimits")) != nullptr) {
        cfg->PanTiltLimitsFlag = 1;
        parse_PanTiltLimits(child, &cfg->PanTiltLimits);
    }
    if ((child = xml_node_soap_get(node, "ZoomLimits")) != nullptr) {
        cfg->ZoomLimitsFlag = 1;
        parse_ZoomLimits(child, &cfg->ZoomLimits);
    }
    return 1;
}

// Shared walk behind the module and rule parsers, which differ only in the element name. The head
// is not cleared first, so parsing into a list that already has nodes adds to it. A node that
// cannot be had drops that one entry.
static int parse_config_run(XMLN* node, const char* name, _ConfigList** head)
{
    VX_FOR_RUN(m, node, name)
    {
        _ConfigList* n = onvif_add_Config(head);
        if (n != nullptr)
            parse_Config(m, &n->Config);
    }
    return 1;
}

int parse_AnalyticsEngineConfiguration(XMLN* node, _ConfigList** modules)
{
    return parse_config_run(node, "AnalyticsModule", modules);
}

int parse_RuleEngineConfiguration(XMLN* node, _ConfigList** rules)
{
    return parse_config_run(node, "Rule", rules);
}

// The modules and rules each sit in a wrapper element, which is found first and then walked. There
// are no presence bits here, so an empty wrapper and a missing one both leave the list as it was.
int parse_VideoAnalyticsConfiguration(XMLN* node, onvif_VideoAnalyticsConfiguration* cfg)
{
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    XMLN* child;
    if ((child = xml_node_soap_get(node, "AnalyticsEngineConfiguration")) != nullptr)
        parse_AnalyticsEngineConfiguration(child, &cfg->AnalyticsEngineConfiguration);
    if ((child = xml_node_soap_get(node, "RuleEngineConfiguration")) != nullptr)
        parse_RuleEngineConfiguration(child, &cfg->RuleEngineConfiguration);
    return 1;
}

// Presence is flagged for status, events, analytics, compression type and engine configuration.
// GeoLocation, ShapePolygon, Multicast and SessionTimeout have no bit, so their absence looks like
// the caller's zeros.
int parse_MetadataConfiguration(XMLN* node, onvif_MetadataConfiguration* cfg)
{
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_ATTR_TEXT_FLAG(node, "CompressionType", cfg->CompressionType, cfg->CompressionTypeFlag);
    VX_ATTR_BOOL(node, "GeoLocation", cfg->GeoLocation);
    VX_ATTR_BOOL(node, "ShapePolygon", cfg->ShapePolygon);
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    XMLN* child;
    if ((child = xml_node_soap_get(node, "PTZStatus")) != nullptr) {
        cfg->PTZStatusFlag = 1;
        parse_PTZFilter(child, &cfg->PTZStatus);
    }
    if ((child = xml_node_soap_get(node, "Events")) != nullptr) {
        cfg->EventsFlag = 1;
        parse_EventSubscription(child, &cfg->Events);
    }
    // The bit means that a value was sent, not that analytics are on: the text false gives
    // Analytics 0 with AnalyticsFlag 1.
    VX_CHILD_BOOL_FLAG(node, "Analytics", cfg->Analytics, cfg->AnalyticsFlag);
    if ((child = xml_node_soap_get(node, "Multicast")) != nullptr)
        parse_MulticastConfiguration(child, &cfg->Multicast);
    child_duration(node, "SessionTimeout", &cfg->SessionTimeout);
    // Uses the same module walk as the video analytics configuration, so these nodes are also heap
    // nodes owned by this record's list.
    if ((child = xml_node_soap_get(node, "AnalyticsEngineConfiguration")) != nullptr) {
        cfg->AnalyticsEngineConfigurationFlag = 1;
        parse_AnalyticsEngineConfiguration(child, &cfg->AnalyticsEngineConfiguration);
    }
    return 1;
}

// The configurations are not stored inline but as nodes on the profile's own lists, so an empty
// list head means the profile has no such configuration. Each block looks up its element first, so
// no node is made for one that is absent.
int parse_Profile(XMLN* node, ONVIF_PROFILE* profile)
{
    VX_CHILD_TEXT(node, "Name", profile->Name);
    XMLN* c;
    if ((c = xml_node_soap_get(node, "VideoSourceConfiguration")) != nullptr) {
        // The parser runs only when a node was had; otherwise this configuration is left out, the
        // other six are still read, and the result stays 1.
        if (auto* n = onvif_add_VideoSourceConfiguration(&profile->VideoSourceConfiguration))
            parse_VideoSourceConfiguration(c, &n->VideoSourceConfiguration);
    }
    if ((c = xml_node_soap_get(node, "AudioSourceConfiguration")) != nullptr) {
        if (auto* n = onvif_add_AudioSourceConfiguration(&profile->AudioSourceConfiguration))
            parse_AudioSourceConfiguration(c, &n->AudioSourceConfiguration);
    }
    if ((c = xml_node_soap_get(node, "VideoEncoderConfiguration")) != nullptr) {
        if (auto* n = onvif_add_VideoEncoderConfiguration(&profile->VideoEncoderConfiguration))
            parse_VideoEncoderConfiguration(c, &n->VideoEncoderConfiguration);
    }
    if ((c = xml_node_soap_get(node, "AudioEncoderConfiguration")) != nullptr) {
        if (auto* n = onvif_add_AudioEncoderConfiguration(&profile->AudioEncoderConfiguration))
            parse_AudioEncoderConfiguration(c, &n->AudioEncoderConfiguration);
    }
    if ((c = xml_node_soap_get(node, "PTZConfiguration")) != nullptr) {
        if (auto* n = onvif_add_PTZConfiguration(&profile->PTZConfiguration))
            parse_PTZConfiguration(c, &n->PTZConfiguration);
    }
    if ((c = xml_node_soap_get(node, "VideoAnalyticsConfiguration")) != nullptr) {
        if (auto* n = onvif_add_VideoAnalyticsConfiguration(&profile->VideoAnalyticsConfiguration))
            parse_VideoAnalyticsConfiguration(c, &n->VideoAnalyticsConfiguration);
    }
    if ((c = xml_node_soap_get(node, "MetadataConfiguration")) != nullptr) {
        if (auto* n = onvif_add_MetadataConfiguration(&profile->MetadataConfiguration))
            parse_MetadataConfiguration(c, &n->MetadataConfiguration);
    }
    return 1;
}

// Makes the file-local helper available to other parsers and adds the null check that the helper
// itself does not do.
char* onvif_serialise_first_child(XMLN* node)
{
    return node ? serialise_first_child(node) : nullptr;
}
