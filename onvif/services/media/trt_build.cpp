// Request body builders of the media (ver10) service and the shared element
// writers (multicast, source and encoder configurations, analytics parameters,
// metadata, audio output and decoder, OSD).
#include "onvif/services/media/trt_build.h"

#include "base/sys_log.h"
#include "onvif/services/media/media_body_out.h"
#include "onvif/model/onvif_enums.h"

namespace {

void w_multicast(MB_OUT* o, const onvif_MulticastConfiguration* m)
{
    // Only IPv4 group addresses are kept by the records.
    mb_printf(o, "<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type>");
    mb_elem(o, "tt:IPv4Address", m->IPv4Address);
    mb_printf(o, "</tt:Address><tt:Port>%d</tt:Port><tt:TTL>%d</tt:TTL><tt:AutoStart>%s</tt:AutoStart></tt:Multicast>",
        m->Port, m->TTL, mb_bool(m->AutoStart));
}

void w_video_source(MB_OUT* o, const onvif_VideoSourceConfiguration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    mb_elem(o, "tt:SourceToken", c->SourceToken);
    mb_printf(o, "<tt:Bounds x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"></tt:Bounds>", c->Bounds.x,
        c->Bounds.y, c->Bounds.width, c->Bounds.height);
    if (c->ExtensionFlag) {
        mb_printf(o, "<tt:Extension>");
        if (c->Extension.RotateFlag) {
            mb_printf(o, "<tt:Rotate><tt:Mode>%s</tt:Mode>", onvif_RotateModeToString(c->Extension.Rotate.Mode));
            if (c->Extension.Rotate.DegreeFlag)
                mb_elem_int(o, "tt:Degree", c->Extension.Rotate.Degree);
            mb_printf(o, "</tt:Rotate>");
        }
        mb_printf(o, "</tt:Extension>");
    }
}

void w_audio_source(MB_OUT* o, const onvif_AudioSourceConfiguration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    mb_elem(o, "tt:SourceToken", c->SourceToken);
}

void w_stream_setup(MB_OUT* o, const onvif_StreamSetup* s)
{
    mb_printf(o, "<tt:Stream>%s</tt:Stream><tt:Transport><tt:Protocol>%s</tt:Protocol></tt:Transport>",
        onvif_StreamTypeToString(s->Stream), onvif_TransportProtocolToString(s->Protocol));
}

void w_video_encoder(MB_OUT* o, const onvif_VideoEncoderConfiguration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    if (c->Encoding >= VideoEncoding_JPEG && c->Encoding <= VideoEncoding_H264) {
        mb_printf(o, "<tt:Encoding>%s</tt:Encoding>", onvif_VideoEncodingToString(c->Encoding));
    } else if (c->EncodingText[0] != '\0') {
        // An encoding the enumeration cannot hold (H265 ...) goes back as the
        // camera named it, never under another codec's name.
        mb_elem(o, "tt:Encoding", c->EncodingText);
    } else {
        log_ios_print(LL_ERROR, "trt: video encoder %s has no encoding that can be written", c->token);
        mb_fail(o);
        return;
    }
    mb_printf(o, "<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>",
        c->Resolution.Width, c->Resolution.Height);
    mb_elem_int(o, "tt:Quality", c->Quality);
    if (c->RateControlFlag)
        mb_printf(o, "<tt:RateControl><tt:FrameRateLimit>%d</tt:FrameRateLimit><tt:EncodingInterval>%d</tt:EncodingInterval><tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>",
            c->RateControl.FrameRateLimit, c->RateControl.EncodingInterval, c->RateControl.BitrateLimit);
    // The codec part follows Encoding alone, whatever the presence bits say.
    if (c->Encoding == VideoEncoding_H264)
        mb_printf(o, "<tt:H264><tt:GovLength>%d</tt:GovLength><tt:H264Profile>%s</tt:H264Profile></tt:H264>",
            c->H264.GovLength, onvif_H264ProfileToString(c->H264.H264Profile));
    else if (c->Encoding == VideoEncoding_MPEG4)
        mb_printf(o, "<tt:MPEG4><tt:GovLength>%d</tt:GovLength><tt:Mpeg4Profile>%s</tt:Mpeg4Profile></tt:MPEG4>",
            c->MPEG4.GovLength, onvif_Mpeg4ProfileToString(c->MPEG4.Mpeg4Profile));
    w_multicast(o, &c->Multicast);
    mb_printf(o, "<tt:SessionTimeout>PT%dS</tt:SessionTimeout>", c->SessionTimeout);
}

void w_audio_encoder(MB_OUT* o, const onvif_AudioEncoderConfiguration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    mb_printf(o, "<tt:Encoding>%s</tt:Encoding>", onvif_AudioEncodingToString(c->Encoding));
    mb_elem_int(o, "tt:Bitrate", c->Bitrate);
    mb_elem_int(o, "tt:SampleRate", c->SampleRate);
    w_multicast(o, &c->Multicast);
    mb_printf(o, "<tt:SessionTimeout>PT%dS</tt:SessionTimeout>", c->SessionTimeout);
}

void w_simple_item(MB_OUT* o, const onvif_SimpleItem* item)
{
    mb_printf(o, "<tt:SimpleItem");
    mb_attr(o, "Name", item->Name);
    mb_attr(o, "Value", item->Value);
    mb_printf(o, " />");
}

void w_parameters(MB_OUT* o, const onvif_Config* config)
{
    mb_printf(o, "<tt:Parameters>");
    for (_SimpleItemList* s = config->Parameters.SimpleItem; s; s = s->next)
        w_simple_item(o, &s->SimpleItem);
    for (_ElementItemList* e = config->Parameters.ElementItem; e; e = e->next) {
        mb_printf(o, "<tt:ElementItem");
        mb_attr(o, "Name", e->ElementItem.Name);
        mb_printf(o, ">");
        if (e->ElementItem.AnyFlag && e->ElementItem.Any)
            mb_raw(o, e->ElementItem.Any); // serialised XML captured from a reply
        mb_printf(o, "</tt:ElementItem>");
    }
    mb_printf(o, "</tt:Parameters>");
}

// Start tag of a module or rule, with its extra attribute inserted raw.
void w_config_start(MB_OUT* o, const char* tag, const onvif_Config* config)
{
    mb_printf(o, "<%s", tag);
    mb_attr(o, "Name", config->Name);
    mb_attr(o, "Type", config->Type);
    if (config->AnyAttributeFlag)
        mb_printf(o, " %s", config->AnyAttribute);
    mb_printf(o, ">");
}

void w_metadata_modules(MB_OUT* o, _ConfigList* modules)
{
    for (_ConfigList* m = modules; m; m = m->next) {
        w_config_start(o, "tt:AnalyticsModule", &m->Config);
        mb_printf(o, "\r\n");
        w_parameters(o, &m->Config);
        mb_printf(o, "</tt:AnalyticsModule>\r\n");
    }
}

void w_video_analytics(MB_OUT* o, const onvif_VideoAnalyticsConfiguration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    mb_printf(o, "<tt:AnalyticsEngineConfiguration>");
    for (_ConfigList* m = c->AnalyticsEngineConfiguration; m; m = m->next) {
        w_config_start(o, "tt:AnalyticsModule", &m->Config);
        w_parameters(o, &m->Config);
        mb_printf(o, "</tt:AnalyticsModule>");
    }
    mb_printf(o, "</tt:AnalyticsEngineConfiguration><tt:RuleEngineConfiguration>");
    for (_ConfigList* r = c->RuleEngineConfiguration; r; r = r->next) {
        w_config_start(o, "tt:Rule", &r->Config);
        w_parameters(o, &r->Config);
        mb_printf(o, "</tt:Rule>");
    }
    mb_printf(o, "</tt:RuleEngineConfiguration>");
}

void w_metadata(MB_OUT* o, const onvif_MetadataConfiguration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    if (c->PTZStatusFlag)
        mb_printf(o, "<tt:PTZStatus><tt:Status>%s</tt:Status><tt:Position>%s</tt:Position></tt:PTZStatus>",
            mb_bool(c->PTZStatus.Status), mb_bool(c->PTZStatus.Position));
    if (c->EventsFlag) {
        mb_printf(o, "<tt:Events>\r\n<tt:Filter>\r\n<wsnt:TopicExpression");
        mb_attr(o, "Dialect", c->Events.Dialect);
        mb_printf(o, ">");
        mb_text(o, c->Events.TopicExpression);
        mb_printf(o, "</wsnt:TopicExpression>\r\n</tt:Filter>\r\n</tt:Events>\r\n");
    }
    if (c->AnalyticsFlag)
        mb_elem_bool(o, "tt:Analytics", c->Analytics);
    w_multicast(o, &c->Multicast);
    mb_printf(o, "<tt:SessionTimeout>PT%dS</tt:SessionTimeout>", c->SessionTimeout);
    if (c->AnalyticsEngineConfigurationFlag) {
        mb_printf(o, "<tt:AnalyticsEngineConfiguration>");
        w_metadata_modules(o, c->AnalyticsEngineConfiguration);
        mb_printf(o, "</tt:AnalyticsEngineConfiguration>");
    }
}

void w_audio_output(MB_OUT* o, const onvif_AudioOutputConfiguration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    mb_elem(o, "tt:OutputToken", c->OutputToken);
    if (c->SendPrimacyFlag)
        mb_elem(o, "tt:SendPrimacy", c->SendPrimacy);
    mb_elem_int(o, "tt:OutputLevel", c->OutputLevel);
}

void w_audio_decoder(MB_OUT* o, const onvif_AudioDecoderConfiguration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
}

void w_osd_color(MB_OUT* o, const onvif_OSDColor* c)
{
    mb_printf(o, "<tt:Color X=\"");
    mb_float(o, c->X, 6);
    mb_printf(o, "\" Y=\"");
    mb_float(o, c->Y, 6);
    mb_printf(o, "\" Z=\"");
    mb_float(o, c->Z, 6);
    mb_printf(o, "\"");
    // The colour space read from the camera goes back with the colour.
    mb_attr(o, "Colorspace", c->ColorspaceFlag ? c->Colorspace : "");
    mb_printf(o, "></tt:Color>");
}

void w_osd_color_elem(MB_OUT* o, const char* tag, const onvif_OSDColor* c)
{
    if (c->TransparentFlag)
        mb_printf(o, "<%s Transparent=\"%d\">", tag, c->Transparent);
    else
        mb_printf(o, "<%s>", tag);
    w_osd_color(o, c);
    mb_printf(o, "</%s>", tag);
}

void w_osd_text(MB_OUT* o, const onvif_OSDTextConfiguration* t)
{
    mb_printf(o, "<tt:Type>%s</tt:Type>", onvif_OSDTextTypeToString(t->Type));
    if (t->DateFormatFlag)
        mb_elem(o, "tt:DateFormat", t->DateFormat);
    if (t->TimeFormatFlag)
        mb_elem(o, "tt:TimeFormat", t->TimeFormat);
    if (t->FontSizeFlag)
        mb_elem_int(o, "tt:FontSize", t->FontSize);
    if (t->FontColorFlag)
        w_osd_color_elem(o, "tt:FontColor", &t->FontColor);
    if (t->BackgroundColorFlag)
        w_osd_color_elem(o, "tt:BackgroundColor", &t->BackgroundColor);
    if (t->PlainTextFlag)
        mb_elem(o, "tt:PlainText", t->PlainText);
}

void w_osd(MB_OUT* o, const onvif_OSDConfiguration* c)
{
    mb_elem(o, "tt:VideoSourceConfigurationToken", c->VideoSourceConfigurationToken);
    mb_printf(o, "<tt:Type>%s</tt:Type>", onvif_OSDTypeToString(c->Type));
    mb_printf(o, "<tt:Position><tt:Type>%s</tt:Type>", onvif_OSDPosTypeToString(c->Position.Type));
    if (c->Position.PosFlag) {
        mb_printf(o, "<tt:Pos x=\"");
        mb_float(o, c->Position.Pos.x, 2);
        mb_printf(o, "\" y=\"");
        mb_float(o, c->Position.Pos.y, 2);
        mb_printf(o, "\" />");
    }
    mb_printf(o, "</tt:Position>");
    if (c->TextStringFlag) {
        mb_printf(o, "<tt:TextString>");
        w_osd_text(o, &c->TextString);
        mb_printf(o, "</tt:TextString>");
    }
    if (c->ImageFlag) {
        mb_printf(o, "<tt:Image>");
        mb_elem(o, "tt:ImgPath", c->Image.ImgPath);
        mb_printf(o, "</tt:Image>");
    }
}

template <typename T> int run_writer(char* buf, int size, const T* rec, void (*writer)(MB_OUT*, const T*))
{
    MB_OUT o;
    mb_init(&o, buf, size);
    if (rec == nullptr)
        mb_fail(&o);
    else
        writer(&o, rec);
    return mb_result(&o);
}

int missing_request(const char* op)
{
    log_ios_print(LL_ERROR, "trt: %s called without its request record", op);
    return -1;
}

// <trt:Op><trt:Tag>text</trt:Tag></trt:Op>
int one_token(char* buf, int size, const char* op, const char* tag, const char* token)
{
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<trt:%s><trt:%s>", op, tag);
    mb_text(&o, token);
    mb_printf(&o, "</trt:%s></trt:%s>", tag, op);
    return mb_result(&o);
}

int add_config(char* buf, int size, const char* op, const trt_AddConfiguration_REQ* req)
{
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<trt:%s>", op);
    mb_elem(&o, "trt:ProfileToken", req->ProfileToken);
    mb_elem(&o, "trt:ConfigurationToken", req->ConfigurationToken);
    mb_printf(&o, "</trt:%s>", op);
    return mb_result(&o);
}

// Options of the video and audio sources and encoders: each token when its bit
// is set and it is not empty, the configuration token first.
int video_options(char* buf, int size, const char* op, const trt_GetConfigurationOptions_REQ* req)
{
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<trt:%s>", op);
    if (req) {
        if (req->ConfigurationTokenFlag && req->ConfigurationToken[0])
            mb_elem(&o, "trt:ConfigurationToken", req->ConfigurationToken);
        if (req->ProfileTokenFlag && req->ProfileToken[0])
            mb_elem(&o, "trt:ProfileToken", req->ProfileToken);
    }
    mb_printf(&o, "</trt:%s>", op);
    return mb_result(&o);
}

// Options of audio outputs, decoders and metadata: the presence bits alone
// decide.
int other_options(char* buf, int size, const char* op, const trt_GetOtherConfigurationOptions_REQ* req)
{
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<trt:%s>", op);
    if (req) {
        if (req->ConfigurationTokenFlag)
            mb_elem(&o, "trt:ConfigurationToken", req->ConfigurationToken);
        if (req->ProfileTokenFlag)
            mb_elem(&o, "trt:ProfileToken", req->ProfileToken);
    }
    mb_printf(&o, "</trt:%s>", op);
    return mb_result(&o);
}

// <trt:Op><trt:Configuration token="..">body</trt:Configuration><trt:ForcePersistence>..</trt:ForcePersistence></trt:Op>
template <typename T>
int set_config(char* buf, int size, const char* op, const T* cfg, uint8_t force, void (*writer)(MB_OUT*, const T*))
{
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<trt:%s><trt:Configuration", op);
    mb_attr(&o, "token", cfg->token);
    mb_printf(&o, ">");
    writer(&o, cfg);
    mb_printf(&o, "</trt:Configuration>");
    mb_elem_bool(&o, "trt:ForcePersistence", force);
    mb_printf(&o, "</trt:%s>", op);
    return mb_result(&o);
}

int osd_write(char* buf, int size, const char* op, const onvif_OSDConfiguration* osd)
{
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<trt:%s><trt:OSD", op);
    mb_attr(&o, "token", osd->token);
    mb_printf(&o, ">");
    w_osd(&o, osd);
    mb_printf(&o, "</trt:OSD></trt:%s>", op);
    return mb_result(&o);
}

} // namespace

// Element writers.

int build_MulticastConfiguration_xml(char* buf, int size, const onvif_MulticastConfiguration* multicast)
{
    return run_writer(buf, size, multicast, w_multicast);
}
int build_VideoSourceConfiguration_xml(char* buf, int size, const onvif_VideoSourceConfiguration* cfg)
{
    return run_writer(buf, size, cfg, w_video_source);
}
int build_AudioSourceConfiguration_xml(char* buf, int size, const onvif_AudioSourceConfiguration* cfg)
{
    return run_writer(buf, size, cfg, w_audio_source);
}
int build_StreamSetup_xml(char* buf, int size, const onvif_StreamSetup* setup)
{
    return run_writer(buf, size, setup, w_stream_setup);
}
int build_VideoEncoderConfiguration_xml(char* buf, int size, const onvif_VideoEncoderConfiguration* cfg)
{
    return run_writer(buf, size, cfg, w_video_encoder);
}
int build_AudioEncoderConfiguration_xml(char* buf, int size, const onvif_AudioEncoderConfiguration* cfg)
{
    return run_writer(buf, size, cfg, w_audio_encoder);
}
int build_SimpleItem_xml(char* buf, int size, const onvif_SimpleItem* item)
{
    return run_writer(buf, size, item, w_simple_item);
}
int build_Config_xml(char* buf, int size, const onvif_Config* config)
{
    return run_writer(buf, size, config, w_parameters);
}
int build_AnalyticsEngineConfiguration_xml(char* buf, int size, _ConfigList* modules)
{
    MB_OUT o;
    mb_init(&o, buf, size);
    w_metadata_modules(&o, modules);
    return mb_result(&o);
}
int build_VideoAnalyticsConfiguration_xml(char* buf, int size, const onvif_VideoAnalyticsConfiguration* cfg)
{
    return run_writer(buf, size, cfg, w_video_analytics);
}
int build_MetadataConfiguration_xml(char* buf, int size, const onvif_MetadataConfiguration* cfg)
{
    return run_writer(buf, size, cfg, w_metadata);
}
int build_AudioOutputConfiguration_xml(char* buf, int size, const onvif_AudioOutputConfiguration* cfg)
{
    return run_writer(buf, size, cfg, w_audio_output);
}
int build_AudioDecoderConfiguration_xml(char* buf, int size, const onvif_AudioDecoderConfiguration* cfg)
{
    return run_writer(buf, size, cfg, w_audio_decoder);
}
int build_OSDColor_xml(char* buf, int size, const onvif_OSDColor* color)
{
    return run_writer(buf, size, color, w_osd_color);
}
int build_OSDTextConfiguration_xml(char* buf, int size, const onvif_OSDTextConfiguration* text)
{
    return run_writer(buf, size, text, w_osd_text);
}
int build_OSDConfiguration_xml(char* buf, int size, const onvif_OSDConfiguration* osd)
{
    return run_writer(buf, size, osd, w_osd);
}

// Operation bodies.

#define VX_REQUIRE(Op)                                                                             \
    (void)p_dev;                                                                                   \
    if (p_req == nullptr)                                                                          \
        return missing_request(#Op);

#define VX_ONE_TOKEN(Op, Tag, Field)                                                               \
    int build_trt_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_##Op##_REQ* p_req)    \
    {                                                                                              \
        VX_REQUIRE(Op)                                                                             \
        return one_token(p_buf, mlen, #Op, Tag, p_req->Field);                                     \
    }
#define VX_ADD(Op)                                                                                 \
    int build_trt_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_##Op##_REQ* p_req)    \
    {                                                                                              \
        VX_REQUIRE(Op)                                                                             \
        return add_config(p_buf, mlen, #Op, p_req);                                                \
    }
#define VX_SET(Op, writer)                                                                         \
    int build_trt_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_##Op##_REQ* p_req)    \
    {                                                                                              \
        VX_REQUIRE(Op)                                                                             \
        return set_config(p_buf, mlen, #Op, &p_req->Configuration, p_req->ForcePersistence, writer); \
    }
#define VX_VIDEO_OPTIONS(Op)                                                                       \
    int build_trt_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_##Op##_REQ* p_req)    \
    {                                                                                              \
        (void)p_dev;                                                                               \
        return video_options(p_buf, mlen, #Op, p_req);                                             \
    }

int build_trt_CreateProfile_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_CreateProfile_REQ* p_req)
{
    VX_REQUIRE(CreateProfile)
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<trt:CreateProfile>");
    mb_elem(&o, "trt:Name", p_req->Name);
    if (p_req->TokenFlag && p_req->Token[0])
        mb_elem(&o, "trt:Token", p_req->Token);
    mb_printf(&o, "</trt:CreateProfile>");
    return mb_result(&o);
}

VX_ONE_TOKEN(GetProfile, "ProfileToken", ProfileToken)
VX_ADD(AddVideoEncoderConfiguration)
VX_ADD(AddVideoSourceConfiguration)
VX_ADD(AddAudioEncoderConfiguration)
VX_ADD(AddAudioSourceConfiguration)
VX_ADD(AddPTZConfiguration)
VX_ONE_TOKEN(RemoveVideoEncoderConfiguration, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(RemoveVideoSourceConfiguration, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(RemoveAudioEncoderConfiguration, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(RemoveAudioSourceConfiguration, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(RemovePTZConfiguration, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(DeleteProfile, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetVideoSourceConfiguration, "ConfigurationToken", ConfigurationToken)
VX_ONE_TOKEN(GetVideoEncoderConfiguration, "ConfigurationToken", ConfigurationToken)
VX_ONE_TOKEN(GetAudioSourceConfiguration, "ConfigurationToken", ConfigurationToken)
VX_ONE_TOKEN(GetAudioEncoderConfiguration, "ConfigurationToken", ConfigurationToken)
VX_SET(SetVideoSourceConfiguration, w_video_source)
VX_SET(SetVideoEncoderConfiguration, w_video_encoder)
VX_SET(SetAudioSourceConfiguration, w_audio_source)
VX_SET(SetAudioEncoderConfiguration, w_audio_encoder)
VX_VIDEO_OPTIONS(GetVideoSourceConfigurationOptions)
VX_VIDEO_OPTIONS(GetVideoEncoderConfigurationOptions)
VX_VIDEO_OPTIONS(GetAudioSourceConfigurationOptions)
VX_VIDEO_OPTIONS(GetAudioEncoderConfigurationOptions)

int build_trt_GetStreamUri_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetStreamUri_REQ* p_req)
{
    VX_REQUIRE(GetStreamUri)
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<trt:GetStreamUri><trt:StreamSetup>");
    w_stream_setup(&o, &p_req->StreamSetup);
    mb_printf(&o, "</trt:StreamSetup>");
    mb_elem(&o, "trt:ProfileToken", p_req->ProfileToken);
    mb_printf(&o, "</trt:GetStreamUri>");
    return mb_result(&o);
}

VX_ONE_TOKEN(SetSynchronizationPoint, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetSnapshotUri, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetCompatibleVideoEncoderConfigurations, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetCompatibleAudioEncoderConfigurations, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetVideoSourceModes, "VideoSourceToken", VideoSourceToken)

int build_trt_SetVideoSourceMode_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_SetVideoSourceMode_REQ* p_req)
{
    VX_REQUIRE(SetVideoSourceMode)
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<trt:SetVideoSourceMode>");
    mb_elem(&o, "trt:VideoSourceToken", p_req->VideoSourceToken);
    mb_elem(&o, "trt:VideoSourceModeToken", p_req->VideoSourceModeToken);
    mb_printf(&o, "</trt:SetVideoSourceMode>");
    return mb_result(&o);
}

VX_ONE_TOKEN(GetGuaranteedNumberOfVideoEncoderInstances, "ConfigurationToken", ConfigurationToken)
VX_ONE_TOKEN(GetAudioOutputConfiguration, "ConfigurationToken", ConfigurationToken)

int build_trt_GetAudioOutputConfigurationOptions_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetAudioOutputConfigurationOptions_REQ* p_req)
{
    VX_REQUIRE(GetAudioOutputConfigurationOptions)
    return other_options(p_buf, mlen, "GetAudioOutputConfigurationOptions", p_req);
}

VX_SET(SetAudioOutputConfiguration, w_audio_output)
VX_ONE_TOKEN(GetAudioDecoderConfiguration, "ConfigurationToken", ConfigurationToken)

int build_trt_GetAudioDecoderConfigurationOptions_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetAudioDecoderConfigurationOptions_REQ* p_req)
{
    VX_REQUIRE(GetAudioDecoderConfigurationOptions)
    return other_options(p_buf, mlen, "GetAudioDecoderConfigurationOptions", p_req);
}

VX_SET(SetAudioDecoderConfiguration, w_audio_decoder)
VX_ADD(AddAudioOutputConfiguration)
VX_ADD(AddAudioDecoderConfiguration)
VX_ONE_TOKEN(RemoveAudioOutputConfiguration, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(RemoveAudioDecoderConfiguration, "ProfileToken", ProfileToken)

int build_trt_GetOSDs_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetOSDs_REQ* p_req)
{
    (void)p_dev;
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<trt:GetOSDs>");
    if (p_req && p_req->ConfigurationTokenFlag && p_req->ConfigurationToken[0])
        mb_elem(&o, "trt:ConfigurationToken", p_req->ConfigurationToken);
    mb_printf(&o, "</trt:GetOSDs>");
    return mb_result(&o);
}

VX_ONE_TOKEN(GetOSD, "OSDToken", OSDToken)

int build_trt_SetOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_SetOSD_REQ* p_req)
{
    VX_REQUIRE(SetOSD)
    return osd_write(p_buf, mlen, "SetOSD", &p_req->OSD);
}

VX_ONE_TOKEN(GetOSDOptions, "ConfigurationToken", ConfigurationToken)

int build_trt_CreateOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_CreateOSD_REQ* p_req)
{
    VX_REQUIRE(CreateOSD)
    return osd_write(p_buf, mlen, "CreateOSD", &p_req->OSD);
}

VX_ONE_TOKEN(DeleteOSD, "OSDToken", OSDToken)
VX_ADD(AddVideoAnalyticsConfiguration)
VX_ONE_TOKEN(GetVideoAnalyticsConfiguration, "ConfigurationToken", ConfigurationToken)
VX_ONE_TOKEN(RemoveVideoAnalyticsConfiguration, "ProfileToken", ProfileToken)
VX_SET(SetVideoAnalyticsConfiguration, w_video_analytics)
VX_ADD(AddMetadataConfiguration)
VX_ONE_TOKEN(GetMetadataConfiguration, "ConfigurationToken", ConfigurationToken)
VX_ONE_TOKEN(RemoveMetadataConfiguration, "ProfileToken", ProfileToken)

int build_trt_SetMetadataConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_SetMetadataConfiguration_REQ* p_req)
{
    VX_REQUIRE(SetMetadataConfiguration)
    const onvif_MetadataConfiguration* c = &p_req->Configuration;
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<trt:SetMetadataConfiguration><trt:Configuration");
    mb_attr(&o, "token", c->token);
    mb_attr(&o, "CompressionType", c->CompressionTypeFlag ? c->CompressionType : "");
    mb_printf(&o, " GeoLocation=\"%s\" ShapePolygon=\"%s\">", mb_bool(c->GeoLocation), mb_bool(c->ShapePolygon));
    w_metadata(&o, c);
    mb_printf(&o, "</trt:Configuration>");
    mb_elem_bool(&o, "trt:ForcePersistence", p_req->ForcePersistence);
    mb_printf(&o, "</trt:SetMetadataConfiguration>");
    return mb_result(&o);
}

int build_trt_GetMetadataConfigurationOptions_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetMetadataConfigurationOptions_REQ* p_req)
{
    (void)p_dev;
    return other_options(p_buf, mlen, "GetMetadataConfigurationOptions", p_req);
}

VX_ONE_TOKEN(GetCompatibleVideoAnalyticsConfigurations, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetCompatibleMetadataConfigurations, "ProfileToken", ProfileToken)
