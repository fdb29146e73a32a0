// Reply parsers of the media 2.0 service: encoder configurations and options,
// profiles with their configuration sets, addresses, OSDs and masks.
#include "onvif/services/media2/tr2_parse.h"

#include "onvif/model/media_parse_options.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_media_cfg.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/onvif_util.h"

namespace {

// Children named name from the first one on; other siblings are skipped.
#define VX_FOR_NAMED(var, parent, tag)                                                             \
    for (XMLN* var = xml_node_soap_get((parent), (tag)); var != nullptr; var = var->next)          \
        if (soap_strcmp(var->name, (tag)) == 0)

// Generates a complete list parser. With GetMasks, "Masks", Masks, Mask and parse_Mask it defines
// parse_tr2_GetMasks, which calls onvif_add_Mask on p_res->Masks and then parse_Mask on the Mask
// member of the new node. T therefore has to fit both the onvif_add_ function and the node's
// member name. A child whose node cannot be added is dropped and the loop goes on. The result is 1
// in every case, so a reply without matching children is a success with nothing added.
#define VX_LIST(Op, child, field, T, parser)                                                       \
    int parse_tr2_##Op(XMLN* p_node, tr2_##Op##_RES* p_res)                                        \
    {                                                                                              \
        VX_FOR_RUN(c, p_node, child)                                                               \
        {                                                                                          \
            if (auto* n = onvif_add_##T(&p_res->field))                                            \
                parser(c, &n->T);                                                                  \
        }                                                                                          \
        return 1;                                                                                  \
    }

// Shared by the stream and snapshot replies, which pass the size of their own buffer. Without a
// Uri child dst is left as it was, so the record has to be cleared beforehand.
void read_uri(XMLN* p_node, char* dst, int size)
{
    const char* t = onvif_child_text(p_node, "Uri");
    // A nonzero result means the text was refused; cutting dst to an empty string keeps any
    // partial output from being taken for an address.
    if (t && onvif_parse_uri(t, dst, size) != 0)
        dst[0] = '\0';
}

} // namespace

int parse_VideoRateControl2(XMLN* node, onvif_VideoRateControl2* rc)
{
    VX_CHILD_FLOAT(node, "FrameRateLimit", rc->FrameRateLimit);
    VX_CHILD_INT(node, "BitrateLimit", rc->BitrateLimit);
    // The flag separates an explicit false from a missing attribute: "false" gives value 0 with
    // flag 1, while no attribute leaves both fields untouched.
    if (const char* t = xml_attr_get(node, "ConstantBitRate")) {
        rc->ConstantBitRate = uint8_t(parse_Bool(t));
        rc->ConstantBitRateFlag = 1;
    }
    return 1;
}

// Serves the GetVideoEncoderConfigurations list and the VideoEncoder part of a profile. It returns
// 1 however little the node holds, so callers have to look at the flags, and fields without one
// keep their earlier value when absent.
int parse_VideoEncoder2Configuration(XMLN* node, onvif_VideoEncoder2Configuration* cfg)
{
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_TEXT(node, "Encoding", cfg->Encoding);
    // The result is not kept and there is no flag, so in a cleared record a missing Resolution
    // shows as zeros.
    onvif_child_into(node, "Resolution", parse_VideoResolution, &cfg->Resolution);
    // The result of onvif_child_into decides the flag, so RateControl should be read just when
    // RateControlFlag is 1. Multicast below follows the same rule.
    if (onvif_child_into(node, "RateControl", parse_VideoRateControl2, &cfg->RateControl))
        cfg->RateControlFlag = 1;
    if (onvif_child_into(node, "Multicast", parse_MulticastConfiguration, &cfg->Multicast))
        cfg->MulticastFlag = 1;
    VX_CHILD_FLOAT(node, "Quality", cfg->Quality);
    // GovLength, Profile and AnchorFrameDistance are attributes of the configuration element,
    // unlike Quality above, which is a child element.
    VX_ATTR_INT_FLAG(node, "GovLength", cfg->GovLength, cfg->GovLengthFlag);
    VX_ATTR_TEXT_FLAG(node, "Profile", cfg->Profile, cfg->ProfileFlag);
    VX_ATTR_INT_FLAG(node, "AnchorFrameDistance", cfg->AnchorFrameDistance, cfg->AnchorFrameDistanceFlag);
    // GuaranteedFrameRate and Signed have no flag, so in a cleared record an absent attribute and
    // "false" look the same.
    if (const char* t = xml_attr_get(node, "GuaranteedFrameRate"))
        cfg->GuaranteedFrameRate = parse_Bool(t) ? 1 : 0;
    if (const char* t = xml_attr_get(node, "Signed"))
        cfg->Signed = parse_Bool(t) ? 1 : 0;
    return 1;
}

// Describes the limits for one Encoding; a reply with several Options elements gives one such
// record for each list node.
int parse_VideoEncoder2ConfigurationOptions(XMLN* node, onvif_VideoEncoder2ConfigurationOptions* opt)
{
    VX_CHILD_TEXT(node, "Encoding", opt->Encoding);
    onvif_child_into(node, "QualityRange", parse_FloatRange, &opt->QualityRange);
    // The count stays local and is not stored in opt. A reader can tell unused entries just by the
    // zeros of the cleared record.
    int n = 0;
    VX_FOR_RUN(r, node, "ResolutionsAvailable")
    {
        // The test comes before the write, so indexes 0 to 31 are filled and a 33rd resolution
        // ends the loop.
        if (n >= 32)
            break;
        // The slot is used up even if Width or Height is missing, which leaves that side at its
        // earlier value.
        VX_CHILD_INT(r, "Width", opt->ResolutionsAvailable[n].Width);
        VX_CHILD_INT(r, "Height", opt->ResolutionsAvailable[n].Height);
        n++;
    }
    onvif_child_into(node, "BitrateRange", parse_IntRange, &opt->BitrateRange);
    // The range is stored as the attribute's text, as are FrameRatesSupported and
    // ProfilesSupported; splitting them into values is left to the reader of the record.
    VX_ATTR_TEXT_FLAG(node, "GovLengthRange", opt->GovLengthRange, opt->GovLengthRangeFlag);
    VX_ATTR_INT_FLAG(node, "MaxAnchorFrameDistance", opt->MaxAnchorFrameDistance, opt->MaxAnchorFrameDistanceFlag);
    VX_ATTR_TEXT_FLAG(node, "FrameRatesSupported", opt->FrameRatesSupported, opt->FrameRatesSupportedFlag);
    VX_ATTR_TEXT_FLAG(node, "ProfilesSupported", opt->ProfilesSupported, opt->ProfilesSupportedFlag);
    if (const char* t = xml_attr_get(node, "ConstantBitRateSupported"))
        opt->ConstantBitRateSupported = parse_Bool(t) ? 1 : 0;
    if (const char* t = xml_attr_get(node, "GuaranteedFrameRateSupported"))
        opt->GuaranteedFrameRateSupported = parse_Bool(t) ? 1 : 0;
    return 1;
}

// Also used for the GetAudioDecoderConfigurationOptions reply, so a change here affects both
// operations.
int parse_AudioEncoder2ConfigurationOptions(XMLN* node, onvif_AudioEncoder2ConfigurationOptions* opt)
{
    VX_CHILD_TEXT(node, "Encoding", opt->Encoding);
    onvif_child_into(node, "BitrateList", parse_IntList, &opt->BitrateList);
    onvif_child_into(node, "SampleRateList", parse_IntList, &opt->SampleRateList);
    return 1;
}

// Bitrate and SampleRate are plain children without flags, so a missing one cannot be told from 0
// in a cleared record.
int parse_AudioEncoder2Configuration(XMLN* node, onvif_AudioEncoder2Configuration* cfg)
{
    VX_CHILD_TEXT(node, "Name", cfg->Name);
    VX_CHILD_INT(node, "UseCount", cfg->UseCount);
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_TEXT(node, "Encoding", cfg->Encoding);
    if (onvif_child_into(node, "Multicast", parse_MulticastConfiguration, &cfg->Multicast))
        cfg->MulticastFlag = 1;
    VX_CHILD_INT(node, "Bitrate", cfg->Bitrate);
    VX_CHILD_INT(node, "SampleRate", cfg->SampleRate);
    return 1;
}

// Each part has its own flag, and an absent part is no error: the function returns 1 even if none
// is found. The part parsers are the ones the list replies use, so a change to one of them also
// changes what profiles contain.
int parse_ConfigurationSet(XMLN* node, onvif_ConfigurationSet* set)
{
    if (onvif_child_into(node, "VideoSource", parse_VideoSourceConfiguration, &set->VideoSource))
        set->VideoSourceFlag = 1;
    if (onvif_child_into(node, "AudioSource", parse_AudioSourceConfiguration, &set->AudioSource))
        set->AudioSourceFlag = 1;
    // The encoder parts use the Encoder2 parsers of this file, with Encoding as text and GovLength
    // as an attribute.
    if (onvif_child_into(node, "VideoEncoder", parse_VideoEncoder2Configuration, &set->VideoEncoder))
        set->VideoEncoderFlag = 1;
    if (onvif_child_into(node, "AudioEncoder", parse_AudioEncoder2Configuration, &set->AudioEncoder))
        set->AudioEncoderFlag = 1;
    if (onvif_child_into(node, "Analytics", parse_VideoAnalyticsConfiguration, &set->Analytics))
        set->AnalyticsFlag = 1;
    if (onvif_child_into(node, "PTZ", parse_PTZConfiguration, &set->PTZ))
        set->PTZFlag = 1;
    if (onvif_child_into(node, "Metadata", parse_MetadataConfiguration, &set->Metadata))
        set->MetadataFlag = 1;
    if (onvif_child_into(node, "AudioOutput", parse_AudioOutputConfiguration, &set->AudioOutput))
        set->AudioOutputFlag = 1;
    if (onvif_child_into(node, "AudioDecoder", parse_AudioDecoderConfiguration, &set->AudioDecoder))
        set->AudioDecoderFlag = 1;
    return 1;
}

// Reads just the children. The token and fixed attributes are filled by parse_tr2_GetProfiles
// before it calls this, so another caller has to read them itself.
int parse_MediaProfile(XMLN* node, onvif_MediaProfile* profile)
{
    VX_CHILD_TEXT(node, "Name", profile->Name);
    onvif_child_into(node, "Configurations", parse_ConfigurationSet, &profile->Configurations);
    return 1;
}

int parse_Polygon(XMLN* node, onvif_Polygon* polygon)
{
    // The count restarts at zero, so parsing into a used record replaces its points instead of
    // appending to them.
    polygon->PointCount = 0;
    VX_FOR_RUN(p, node, "Point")
    {
        // Stops before index 100 is written; a polygon of 120 points keeps its first 100.
        if (polygon->PointCount >= 100)
            break;
        // The count goes up before the coordinates are read, so a Point lacking x or y still takes
        // a slot and keeps the old value there.
        onvif_Vector* v = &polygon->Point[polygon->PointCount++];
        const char* t;
        // Coordinates are attributes: x="-0.5" y="1" gives v->x -0.5 and v->y 1. Text that is not
        // a number becomes 0 through atof.
        if ((t = xml_attr_get(p, "x")) != nullptr)
            v->x = float(atof(t));
        if ((t = xml_attr_get(p, "y")) != nullptr)
            v->y = float(atof(t));
    }
    return 1;
}

int parse_Mask(XMLN* node, onvif_Mask* mask)
{
    VX_CHILD_TEXT(node, "ConfigurationToken", mask->ConfigurationToken);
    onvif_child_into(node, "Polygon", parse_Polygon, &mask->Polygon);
    VX_CHILD_TEXT(node, "Type", mask->Type);
    // Color is optional in a mask, and its values mean something just when ColorFlag is 1.
    if (onvif_child_into(node, "Color", parse_Color, &mask->Color))
        mask->ColorFlag = 1;
    VX_CHILD_BOOL(node, "Enabled", mask->Enabled);
    VX_ATTR_TEXT(node, "token", mask->token);
    return 1;
}

int parse_MaskOptions(XMLN* node, onvif_MaskOptions* opt)
{
    VX_CHILD_INT(node, "MaxMasks", opt->MaxMasks);
    VX_CHILD_INT(node, "MaxPoints", opt->MaxPoints);
    opt->sizeTypes = 0;
    VX_FOR_RUN(t, node, "Types")
    {
        // An element without data ends the whole loop, not just its own turn: after "Color" and an
        // empty Types, a following "Blurred" is not stored and sizeTypes stays 1. The limit is 10
        // entries.
        if (t->data == nullptr || opt->sizeTypes >= 10)
            break;
        // The row size bounds the copy, and the increment makes sizeTypes both the next index and
        // the final count.
        onvif_copy_text(opt->Types[opt->sizeTypes++], int(sizeof(opt->Types[0])), t->data);
    }
    onvif_child_into(node, "Color", parse_ColorOptions, &opt->Color);
    VX_ATTR_BOOL(node, "RectangleOnly", opt->RectangleOnly);
    VX_ATTR_BOOL(node, "SingleColorOnly", opt->SingleColorOnly);
    return 1;
}

int parse_EncoderInstanceInfo(XMLN* node, onvif_EncoderInstanceInfo* info)
{
    info->sizeCodec = 0;
    VX_FOR_RUN(c, node, "Codec")
    {
        // Up to 10 codecs are kept; an 11th ends the loop.
        if (info->sizeCodec >= 10)
            break;
        onvif_EncoderInstance* e = &info->Codec[info->sizeCodec++];
        VX_CHILD_TEXT(c, "Encoding", e->Encoding);
        VX_CHILD_INT(c, "Number", e->Number);
    }
    // Total is the number the device states, not a sum over Codec, so it does not depend on how
    // many entries were kept.
    VX_CHILD_INT(node, "Total", info->Total);
    return 1;
}

int parse_tr2_GetServiceCapabilities(XMLN* p_node, tr2_GetServiceCapabilities_RES* p_res)
{
    XMLN* caps = xml_node_soap_get(p_node, "Capabilities");
    // Without Capabilities the outcome rests on what the record held before: support already set
    // gives 1, otherwise 0.
    if (caps == nullptr)
        return p_res->support ? 1 : 0;
    parse_Media2ServiceCapabilities(caps, p_res);
    // Set whenever the element exists, whatever the capabilities parser returned.
    p_res->support = 1;
    return 1;
}

// The operation name also selects the reply record, here tr2_GetVideoEncoderConfigurations_RES,
// and has to match the declaration in tr2_parse.h.
VX_LIST(GetVideoEncoderConfigurations, "Configurations", Configurations, VideoEncoder2Configuration,
    parse_VideoEncoder2Configuration)
VX_LIST(GetVideoEncoderConfigurationOptions, "Options", Options, VideoEncoder2ConfigurationOptions,
    parse_VideoEncoder2ConfigurationOptions)
VX_LIST(GetVideoSourceConfigurations, "Configurations", Configurations, VideoSourceConfiguration,
    parse_VideoSourceConfiguration)
VX_LIST(GetMetadataConfigurations, "Configurations", Configurations, MetadataConfiguration, parse_MetadataConfiguration)
VX_LIST(GetAudioEncoderConfigurations, "Configurations", Configurations, AudioEncoder2Configuration,
    parse_AudioEncoder2Configuration)
VX_LIST(GetAudioSourceConfigurations, "Configurations", Configurations, AudioSourceConfiguration,
    parse_AudioSourceConfiguration)
VX_LIST(GetAudioEncoderConfigurationOptions, "Options", Options, AudioEncoder2ConfigurationOptions,
    parse_AudioEncoder2ConfigurationOptions)
VX_LIST(GetAudioDecoderConfigurationOptions, "Options", Options, AudioEncoder2ConfigurationOptions,
    parse_AudioEncoder2ConfigurationOptions)
VX_LIST(GetAudioOutputConfigurations, "Configurations", Configurations, AudioOutputConfiguration,
    parse_AudioOutputConfiguration)
VX_LIST(GetAudioDecoderConfigurations, "Configurations", Configurations, AudioDecoderConfiguration,
    parse_AudioDecoderConfiguration)
VX_LIST(GetVideoSourceModes, "VideoSourceModes", VideoSourceModes, VideoSourceMode, parse_VideoSourceMode)
VX_LIST(GetOSDs, "OSDs", OSDs, OSDConfiguration, parse_OSDConfiguration)
VX_LIST(GetAnalyticsConfigurations, "Configurations", Configurations, VideoAnalyticsConfiguration,
    parse_VideoAnalyticsConfiguration)
VX_LIST(GetMasks, "Masks", Masks, Mask, parse_Mask)

int parse_tr2_GetProfiles(XMLN* p_node, tr2_GetProfiles_RES* p_res)
{
    // Written out instead of using VX_LIST because attributes of the Profiles element are read as
    // well. VX_FOR_NAMED passes over foreign siblings, so Profiles, another element, Profiles
    // yields two entries.
    VX_FOR_NAMED(p, p_node, "Profiles")
    {
        if (auto* n = onvif_add_MediaProfile(&p_res->Profiles)) {
            VX_ATTR_BOOL(p, "fixed", n->MediaProfile.fixed);
            VX_ATTR_TEXT(p, "token", n->MediaProfile.token);
            parse_MediaProfile(p, &n->MediaProfile);
        }
    }
    return 1;
}

// Reads the token of the new profile into the single Token field of the reply.
ONVIF_CHILD_PARSER(tr2, CreateProfile, "Token", ONVIF_INTO_TEXT(Token))

int parse_tr2_GetStreamUri(XMLN* p_node, tr2_GetStreamUri_RES* p_res)
{
    read_uri(p_node, p_res->Uri, int(sizeof(p_res->Uri)));
    return 1;
}

int parse_tr2_GetSnapshotUri(XMLN* p_node, tr2_GetSnapshotUri_RES* p_res)
{
    read_uri(p_node, p_res->Uri, int(sizeof(p_res->Uri)));
    return 1;
}

int parse_tr2_GetVideoSourceConfigurationOptions(XMLN* p_node, tr2_GetVideoSourceConfigurationOptions_RES* p_res)
{
    // Unlike the other options replies written out below, a missing Options element is a failure
    // here, and otherwise the reader's own result is passed on.
    XMLN* o = xml_node_soap_get(p_node, "Options");
    if (o == nullptr)
        return 0;
    return parse_VideoSourceConfigurationOptions(o, &p_res->Options);
}

int parse_tr2_GetMetadataConfigurationOptions(XMLN* p_node, tr2_GetMetadataConfigurationOptions_RES* p_res)
{
    // The result is ignored, so a reply without Options still succeeds and the record keeps its
    // cleared state.
    onvif_child_into(p_node, "Options", parse_MetadataConfigurationOptions, &p_res->Options);
    return 1;
}

int parse_tr2_GetVideoEncoderInstances(XMLN* p_node, tr2_GetVideoEncoderInstances_RES* p_res)
{
    onvif_child_into(p_node, "Info", parse_EncoderInstanceInfo, &p_res->Info);
    return 1;
}

int parse_tr2_GetAudioOutputConfigurationOptions(XMLN* p_node, tr2_GetAudioOutputConfigurationOptions_RES* p_res)
{
    onvif_child_into(p_node, "Options", parse_AudioOutputConfigurationOptions, &p_res->Options);
    return 1;
}

ONVIF_CHILD_PARSER(tr2, SetVideoSourceMode, "Reboot", ONVIF_INTO_BOOL(Reboot))
ONVIF_CHILD_PARSER(tr2, CreateOSD, "OSDToken", ONVIF_INTO_TEXT(OSDToken))

int parse_tr2_GetOSDOptions(XMLN* p_node, tr2_GetOSDOptions_RES* p_res)
{
    // The element is named OSDOptions here, while the mask reply below uses plain Options.
    onvif_child_into(p_node, "OSDOptions", parse_OSDOptions, &p_res->OSDOptions);
    return 1;
}

// The element is Token for a mask but OSDToken for an OSD, matching the field names of the two
// records.
ONVIF_CHILD_PARSER(tr2, CreateMask, "Token", ONVIF_INTO_TEXT(Token))

int parse_tr2_GetMaskOptions(XMLN* p_node, tr2_GetMaskOptions_RES* p_res)
{
    onvif_child_into(p_node, "Options", parse_MaskOptions, &p_res->Options);
    return 1;
}
