// Reply parsers of the media (ver10) service operations.
#include "onvif/services/media/trt_parse.h"

#include "onvif/model/media_parse_options.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_media_cfg.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/onvif_util.h"

namespace {

// Children named name from the first one on, in document order. Siblings of
// other names between them (extensions) are skipped rather than taken as items.
#define VX_FOR_NAMED(var, parent, tag)                                                             \
    for (XMLN* var = xml_node_soap_get((parent), (tag)); var != nullptr; var = var->next)          \
        if (soap_strcmp(var->name, (tag)) == 0)

// Takes fixed and token from the attributes of the profile element itself, then hands the same
// node to parse_Profile for the rest. Single-profile replies and the GetProfiles list both come
// through here, so a change reaches CreateProfile, GetProfile and GetProfiles alike.
void read_profile(XMLN* node, ONVIF_PROFILE* profile)
{
    VX_ATTR_BOOL(node, "fixed", profile->fixed);
    VX_ATTR_TEXT(node, "token", profile->token);
    parse_Profile(node, profile);
}

// Shared by the stream and snapshot replies. The result is 0 only when the MediaUri element is
// missing. A MediaUri with no Uri, or with one that onvif_parse_uri refuses, still gives 1, so a
// caller has to look at uri->Uri as well as the result.
int read_media_uri(XMLN* p_node, onvif_MediaUri* uri)
{
    XMLN* m = xml_node_soap_get(p_node, "MediaUri");
    if (m == nullptr)
        return 0;
    if (const char* t = onvif_child_text(m, "Uri")) {
        // sizeof gives the buffer's capacity only while Uri is an array member; with a pointer it
        // would give the pointer's size. On a nonzero result the text is cut to empty, so nothing
        // half-written is left to be used as an address.
        if (onvif_parse_uri(t, uri->Uri, int(sizeof(uri->Uri))) != 0)
            uri->Uri[0] = '\0';
    }
    VX_CHILD_BOOL(m, "InvalidAfterConnect", uri->InvalidAfterConnect);
    VX_CHILD_BOOL(m, "InvalidAfterReboot", uri->InvalidAfterReboot);
    // Without a Timeout text the field is not touched and keeps what the caller's record held
    // before the call.
    if (const char* t = onvif_child_text(m, "Timeout"))
        uri->Timeout = parse_Time(t);
    return 1;
}

// Configuration lists: one appended node per Configurations child.
#define VX_CFG_LIST(Op, T, parser)                                                                 \
    int parse_trt_##Op(XMLN* p_node, trt_##Op##_RES* p_res)                                        \
    {                                                                                              \
        VX_FOR_NAMED(c, p_node, "Configurations")                                                  \
        {                                                                                          \
            if (auto* n = onvif_add_##T(&p_res->Configurations))                                   \
                parser(c, &n->T);                                                                  \
        }                                                                                          \
        return 1;                                                                                  \
    }

// One configuration; missing means failure when required is set.
#define VX_CFG_ONE(Op, parser, required)                                                           \
    int parse_trt_##Op(XMLN* p_node, trt_##Op##_RES* p_res)                                        \
    {                                                                                              \
        XMLN* c = xml_node_soap_get(p_node, "Configuration");                                      \
        if (c == nullptr)                                                                          \
            return (required) ? 0 : 1;                                                             \
        parser(c, &p_res->Configuration);                                                          \
        return 1;                                                                                  \
    }

} // namespace

// Here support is input as well as output, so the record must be initialised before the call. When
// Capabilities is absent, the reply counts as good only if support was already set: support 1
// gives 1, support 0 gives 0.
int parse_trt_GetServiceCapabilities(XMLN* p_node, trt_GetServiceCapabilities_RES* p_res)
{
    XMLN* caps = xml_node_soap_get(p_node, "Capabilities");
    if (caps == nullptr)
        return p_res->support ? 1 : 0;
    parse_MediaServiceCapabilities(caps, p_res);
    // Set whatever parse_MediaServiceCapabilities returns, since the presence of the element is
    // what counts. A later call with the same record then succeeds even without Capabilities.
    p_res->support = 1;
    return 1;
}

int parse_trt_GetVideoSources(XMLN* p_node, trt_GetVideoSources_RES* p_res)
{
    // The macro ends in an if, and this block is that if's body, so an else placed after it would
    // bind to the name test. For children VideoSources, Extension, VideoSources the block runs
    // twice.
    VX_FOR_NAMED(s, p_node, "VideoSources")
    {
        // When no row can be added, the item is skipped and the loop goes on. The function still
        // returns 1, so the list can be shorter than the reply, and a reply with no sources is a
        // success that adds nothing.
        if (auto* n = onvif_add_VideoSource(&p_res->VideoSources)) {
            VX_ATTR_TEXT(s, "token", n->VideoSource.token);
            parse_VideoSource(s, &n->VideoSource);
        }
    }
    return 1;
}

// Only the token attribute and the Channels child are kept, so there is no separate element parser
// as there is for video sources.
int parse_trt_GetAudioSources(XMLN* p_node, trt_GetAudioSources_RES* p_res)
{
    VX_FOR_NAMED(s, p_node, "AudioSources")
    {
        if (auto* n = onvif_add_AudioSource(&p_res->AudioSources)) {
            VX_ATTR_TEXT(s, "token", n->AudioSource.token);
            VX_CHILD_INT(s, "Channels", n->AudioSource.Channels);
        }
    }
    return 1;
}

// The result is 1 whether or not a Profile child is there. A caller that needs to know must
// examine the record, which should therefore start out cleared.
int parse_trt_CreateProfile(XMLN* p_node, trt_CreateProfile_RES* p_res)
{
    onvif_child_into(p_node, "Profile", read_profile, &p_res->Profile);
    return 1;
}

int parse_trt_GetProfile(XMLN* p_node, trt_GetProfile_RES* p_res)
{
    // Compiles only while a GetProfile record pointer converts to a CreateProfile record pointer,
    // as with two names for one type. Giving either record its own layout means giving this
    // operation its own body.
    return parse_trt_CreateProfile(p_node, p_res);
}

int parse_trt_GetProfiles(XMLN* p_node, trt_GetProfiles_RES* p_res)
{
    VX_FOR_NAMED(p, p_node, "Profiles")
    {
        if (ONVIF_PROFILE* profile = onvif_add_profile(&p_res->Profiles))
            read_profile(p, profile);
    }
    return 1;
}

int parse_trt_GetVideoSourceModes(XMLN* p_node, trt_GetVideoSourceModes_RES* p_res)
{
    VX_FOR_NAMED(m, p_node, "VideoSourceModes")
    {
        if (auto* n = onvif_add_VideoSourceMode(&p_res->VideoSourceModes))
            parse_VideoSourceMode(m, &n->VideoSourceMode);
    }
    return 1;
}

ONVIF_CHILD_PARSER(trt, SetVideoSourceMode, "Reboot", ONVIF_INTO_BOOL(Reboot))

VX_CFG_LIST(GetVideoSourceConfigurations, VideoSourceConfiguration, parse_VideoSourceConfiguration)
VX_CFG_LIST(GetVideoEncoderConfigurations, VideoEncoderConfiguration, parse_VideoEncoderConfiguration)
VX_CFG_LIST(GetAudioSourceConfigurations, AudioSourceConfiguration, parse_AudioSourceConfiguration)
VX_CFG_LIST(GetAudioEncoderConfigurations, AudioEncoderConfiguration, parse_AudioEncoderConfiguration)
VX_CFG_LIST(GetCompatibleVideoEncoderConfigurations, VideoEncoderConfiguration, parse_VideoEncoderConfiguration)
VX_CFG_LIST(GetCompatibleAudioEncoderConfigurations, AudioEncoderConfiguration, parse_AudioEncoderConfiguration)
VX_CFG_LIST(GetAudioOutputConfigurations, AudioOutputConfiguration, parse_AudioOutputConfiguration)
VX_CFG_LIST(GetAudioDecoderConfigurations, AudioDecoderConfiguration, parse_AudioDecoderConfiguration)
VX_CFG_LIST(GetVideoAnalyticsConfigurations, VideoAnalyticsConfiguration, parse_VideoAnalyticsConfiguration)
VX_CFG_LIST(GetCompatibleVideoAnalyticsConfigurations, VideoAnalyticsConfiguration, parse_VideoAnalyticsConfiguration)
VX_CFG_LIST(GetMetadataConfigurations, MetadataConfiguration, parse_MetadataConfiguration)
VX_CFG_LIST(GetCompatibleMetadataConfigurations, MetadataConfiguration, parse_MetadataConfiguration)

VX_CFG_ONE(GetVideoSourceConfiguration, parse_VideoSourceConfiguration, true)
VX_CFG_ONE(GetVideoEncoderConfiguration, parse_VideoEncoderConfiguration, true)
VX_CFG_ONE(GetAudioSourceConfiguration, parse_AudioSourceConfiguration, false)
VX_CFG_ONE(GetAudioEncoderConfiguration, parse_AudioEncoderConfiguration, true)
VX_CFG_ONE(GetAudioOutputConfiguration, parse_AudioOutputConfiguration, false)
VX_CFG_ONE(GetAudioDecoderConfiguration, parse_AudioDecoderConfiguration, false)
VX_CFG_ONE(GetVideoAnalyticsConfiguration, parse_VideoAnalyticsConfiguration, false)
VX_CFG_ONE(GetMetadataConfiguration, parse_MetadataConfiguration, false)

int parse_trt_GetVideoSourceConfigurationOptions(XMLN* p_node, trt_GetVideoSourceConfigurationOptions_RES* p_res)
{
    XMLN* o = xml_node_soap_get(p_node, "Options");
    if (o == nullptr)
        return 0;
    // The option parser's own result becomes the result of the operation, so both a missing
    // Options element and a 0 from that parser reach the caller as 0.
    return parse_VideoSourceConfigurationOptions(o, &p_res->Options);
}

int parse_trt_GetVideoEncoderConfigurationOptions(XMLN* p_node, trt_GetVideoEncoderConfigurationOptions_RES* p_res)
{
    XMLN* o = xml_node_soap_get(p_node, "Options");
    if (o == nullptr)
        return 0;
    return parse_VideoEncoderConfigurationOptions(o, &p_res->Options);
}

// The reply nests the name: an outer Options element holds repeated Options children, one per
// choice. A missing outer element is a success with no choices added, unlike the video option
// replies, which return 0.
int parse_trt_GetAudioEncoderConfigurationOptions(XMLN* p_node, trt_GetAudioEncoderConfigurationOptions_RES* p_res)
{
    XMLN* outer = xml_node_soap_get(p_node, "Options");
    if (outer == nullptr)
        return 1;
    VX_FOR_RUN(o, outer, "Options")
    {
        // Tested before the slot is used, so sizes 0, 1 and 2 fill entries 0, 1 and 2, and a
        // fourth child ends the loop with the first three kept. The limit must not exceed the
        // length of the Options array, and sizeOptions must be 0 on entry because counting
        // continues from it.
        if (p_res->Options.sizeOptions >= 3)
            break;
        // The old size picks the slot and is then raised, so the entry counts whatever the parser
        // returns.
        parse_AudioEncoderConfigurationOption(o, &p_res->Options.Options[p_res->Options.sizeOptions++]);
    }
    return 1;
}

int parse_trt_GetStreamUri(XMLN* p_node, trt_GetStreamUri_RES* p_res)
{
    return read_media_uri(p_node, &p_res->MediaUri);
}

int parse_trt_GetSnapshotUri(XMLN* p_node, trt_GetSnapshotUri_RES* p_res)
{
    return read_media_uri(p_node, &p_res->MediaUri);
}

int parse_trt_GetGuaranteedNumberOfVideoEncoderInstances(
    XMLN* p_node, trt_GetGuaranteedNumberOfVideoEncoderInstances_RES* p_res)
{
    VX_CHILD_INT(p_node, "TotalNumber", p_res->TotalNumber);
    // The limits per encoding are optional in the reply, so each number has a flag beside it; test
    // the flag before relying on the number.
    VX_CHILD_INT_FLAG(p_node, "JPEG", p_res->JPEG, p_res->JPEGFlag);
    VX_CHILD_INT_FLAG(p_node, "H264", p_res->H264, p_res->H264Flag);
    VX_CHILD_INT_FLAG(p_node, "MPEG4", p_res->MPEG4, p_res->MPEG4Flag);
    return 1;
}

int parse_trt_GetAudioOutputs(XMLN* p_node, trt_GetAudioOutputs_RES* p_res)
{
    VX_FOR_RUN(a, p_node, "AudioOutputs")
    {
        // The attribute macro is the whole body of this if, which has no braces. Reading a second
        // field from the element needs braces, or it would run with n null.
        if (auto* n = onvif_add_AudioOutput(&p_res->AudioOutputs))
            VX_ATTR_TEXT(a, "token", n->AudioOutput.token);
    }
    return 1;
}

int parse_trt_GetAudioOutputConfigurationOptions(XMLN* p_node, trt_GetAudioOutputConfigurationOptions_RES* p_res)
{
    onvif_child_into(p_node, "Options", parse_AudioOutputConfigurationOptions, &p_res->Options);
    return 1;
}

int parse_trt_GetAudioDecoderConfigurationOptions(XMLN* p_node, trt_GetAudioDecoderConfigurationOptions_RES* p_res)
{
    onvif_child_into(p_node, "Options", parse_AudioDecoderConfigurationOptions, &p_res->Options);
    return 1;
}

int parse_trt_GetOSDs(XMLN* p_node, trt_GetOSDs_RES* p_res)
{
    VX_FOR_NAMED(o, p_node, "OSDs")
    {
        // The parser is given the OSDs element itself, so whatever is needed from its attributes
        // has to be read there; nothing is read from them here.
        if (auto* n = onvif_add_OSDConfiguration(&p_res->OSDs))
            parse_OSDConfiguration(o, &n->OSDConfiguration);
    }
    return 1;
}

int parse_trt_GetOSD(XMLN* p_node, trt_GetOSD_RES* p_res)
{
    // Uses the same element parser as the GetOSDs list, so both replies fill an OSD record alike.
    // A missing OSD child still returns 1.
    onvif_child_into(p_node, "OSD", parse_OSDConfiguration, &p_res->OSD);
    return 1;
}

int parse_trt_GetOSDOptions(XMLN* p_node, trt_GetOSDOptions_RES* p_res)
{
    onvif_child_into(p_node, "OSDOptions", parse_OSDOptions, &p_res->OSDOptions);
    return 1;
}

ONVIF_CHILD_PARSER(trt, CreateOSD, "OSDToken", ONVIF_INTO_TEXT(OSDToken))

int parse_trt_GetMetadataConfigurationOptions(XMLN* p_node, trt_GetMetadataConfigurationOptions_RES* p_res)
{
    onvif_child_into(p_node, "Options", parse_MetadataConfigurationOptions, &p_res->Options);
    return 1;
}
