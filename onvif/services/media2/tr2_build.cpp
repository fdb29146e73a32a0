// Request body builders of the media 2.0 service: token pairs, profiles and
// configuration references, encoder bodies, OSDs and privacy masks.
#include "onvif/services/media2/tr2_build.h"

#include "base/sys_log.h"
#include "onvif/services/media/media_body_out.h"
#include "onvif/services/media/trt_build.h"

namespace {

// Appends what an element writer of trt_build.h produces.
#define VX_EMBED(o, fn, rec) mb_advance((o), fn(mb_tail(o), mb_room(o), (rec)))

int missing_request(const char* op)
{
    log_ios_print(LL_ERROR, "tr2: %s called without its request record", op);
    return -1;
}

void w_multicast_block(MB_OUT* o, const onvif_MulticastConfiguration* m)
{
    VX_EMBED(o, build_MulticastConfiguration_xml, m);
}

void w_video_encoder2(MB_OUT* o, const onvif_VideoEncoder2Configuration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    mb_elem(o, "tt:Encoding", c->Encoding);
    mb_printf(o, "<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>",
        c->Resolution.Width, c->Resolution.Height);
    if (c->RateControlFlag) {
        mb_printf(o, "<tt:RateControl");
        if (c->RateControl.ConstantBitRateFlag)
            mb_printf(o, " ConstantBitRate=\"%s\"", mb_bool(c->RateControl.ConstantBitRate));
        mb_printf(o, "><tt:FrameRateLimit>");
        mb_float(o, c->RateControl.FrameRateLimit, 2);
        mb_printf(o, "</tt:FrameRateLimit><tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>",
            c->RateControl.BitrateLimit);
    }
    if (c->MulticastFlag)
        w_multicast_block(o, &c->Multicast);
    mb_printf(o, "<tt:Quality>");
    mb_float(o, c->Quality, 2);
    mb_printf(o, "</tt:Quality>");
}

void w_audio_encoder2(MB_OUT* o, const onvif_AudioEncoder2Configuration* c)
{
    mb_elem(o, "tt:Name", c->Name);
    mb_elem_int(o, "tt:UseCount", c->UseCount);
    mb_elem(o, "tt:Encoding", c->Encoding);
    mb_elem_int(o, "tt:Bitrate", c->Bitrate);
    mb_elem_int(o, "tt:SampleRate", c->SampleRate);
    if (c->MulticastFlag)
        w_multicast_block(o, &c->Multicast);
}

void w_config_ref(MB_OUT* o, const onvif_ConfigurationRef* r)
{
    mb_elem(o, "tr2:Type", r->Type);
    if (r->TokenFlag)
        mb_elem(o, "tr2:Token", r->Token);
}

void w_token_pair(MB_OUT* o, const tr2_GetConfiguration* r)
{
    if (r->ConfigurationTokenFlag)
        mb_elem(o, "tr2:ConfigurationToken", r->ConfigurationToken);
    if (r->ProfileTokenFlag)
        mb_elem(o, "tr2:ProfileToken", r->ProfileToken);
}

void w_polygon(MB_OUT* o, const onvif_Polygon* p)
{
    if (p->PointCount > 100) {
        log_ios_print(LL_ERROR, "tr2: polygon of %u points (at most 100)", p->PointCount);
        mb_fail(o);
        return;
    }
    mb_printf(o, "<tt:Polygon>");
    for (uint32_t i = 0; i < p->PointCount; i++) {
        mb_printf(o, "<tt:Point x=\"");
        mb_float(o, p->Point[i].x, 2);
        mb_printf(o, "\" y=\"");
        mb_float(o, p->Point[i].y, 2);
        mb_printf(o, "\" />");
    }
    mb_printf(o, "</tt:Polygon>");
}

void w_color(MB_OUT* o, const onvif_Color* c)
{
    mb_printf(o, "<tt:Color X=\"");
    mb_float(o, c->X, 2);
    mb_printf(o, "\" Y=\"");
    mb_float(o, c->Y, 2);
    mb_printf(o, "\" Z=\"");
    mb_float(o, c->Z, 2);
    mb_printf(o, "\"");
    if (c->ColorspaceFlag)
        mb_attr(o, "Colorspace", c->Colorspace);
    mb_printf(o, " />");
}

void w_mask(MB_OUT* o, const onvif_Mask* m)
{
    mb_elem(o, "tr2:ConfigurationToken", m->ConfigurationToken);
    w_polygon(o, &m->Polygon);
    mb_elem(o, "tr2:Type", m->Type);
    if (m->ColorFlag)
        w_color(o, &m->Color);
    mb_elem_bool(o, "tr2:Enabled", m->Enabled);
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

int token_pair_op(char* buf, int size, const char* op, const tr2_GetConfiguration* req)
{
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<tr2:%s>", op);
    if (req)
        w_token_pair(&o, req);
    mb_printf(&o, "</tr2:%s>", op);
    return mb_result(&o);
}

int one_token(char* buf, int size, const char* op, const char* tag, const char* token)
{
    if (token == nullptr)
        return missing_request(op);
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<tr2:%s><tr2:%s>", op, tag);
    mb_text(&o, token);
    mb_printf(&o, "</tr2:%s></tr2:%s>", tag, op);
    return mb_result(&o);
}

// <tr2:Op><tr2:Elem token="..">body</tr2:Elem></tr2:Op>
template <typename T>
int wrap_token(char* buf, int size, const char* op, const char* elem, const T* rec, void (*writer)(MB_OUT*, const T*))
{
    if (rec == nullptr)
        return missing_request(op);
    MB_OUT o;
    mb_init(&o, buf, size);
    mb_printf(&o, "<tr2:%s><tr2:%s", op, elem);
    mb_attr(&o, "token", rec->token);
    mb_printf(&o, ">");
    writer(&o, rec);
    mb_printf(&o, "</tr2:%s></tr2:%s>", elem, op);
    return mb_result(&o);
}

// Writes the configuration entries; a count outside the array is refused.
void w_config_refs(MB_OUT* o, int count, const onvif_ConfigurationRef* refs)
{
    if (count < 0 || count > 10) {
        log_ios_print(LL_ERROR, "tr2: %d configuration entries (0 to 10)", count);
        mb_fail(o);
        return;
    }
    for (int i = 0; i < count; i++) {
        mb_printf(o, "<tr2:Configuration>");
        w_config_ref(o, &refs[i]);
        mb_printf(o, "</tr2:Configuration>");
    }
}

#define VX_BODY_WRITER(name, T, fn)                                                                \
    void name(MB_OUT* o, const T* rec)                                                             \
    {                                                                                              \
        VX_EMBED(o, fn, rec);                                                                      \
    }
VX_BODY_WRITER(w_video_source, onvif_VideoSourceConfiguration, build_VideoSourceConfiguration_xml)
VX_BODY_WRITER(w_metadata, onvif_MetadataConfiguration, build_MetadataConfiguration_xml)
VX_BODY_WRITER(w_audio_source, onvif_AudioSourceConfiguration, build_AudioSourceConfiguration_xml)
VX_BODY_WRITER(w_audio_output, onvif_AudioOutputConfiguration, build_AudioOutputConfiguration_xml)
VX_BODY_WRITER(w_audio_decoder, onvif_AudioDecoderConfiguration, build_AudioDecoderConfiguration_xml)
VX_BODY_WRITER(w_osd, onvif_OSDConfiguration, build_OSDConfiguration_xml)

} // namespace

int build_VideoEncoder2Configuration_xml(char* buf, int size, const onvif_VideoEncoder2Configuration* cfg)
{
    return run_writer(buf, size, cfg, w_video_encoder2);
}
int build_AudioEncoder2Configuration_xml(char* buf, int size, const onvif_AudioEncoder2Configuration* cfg)
{
    return run_writer(buf, size, cfg, w_audio_encoder2);
}
int build_tr2_ConfigurationRef(char* buf, int size, const onvif_ConfigurationRef* ref)
{
    return run_writer(buf, size, ref, w_config_ref);
}
int build_tr2_GetConfiguration_xml(char* buf, int size, const tr2_GetConfiguration* req)
{
    return run_writer(buf, size, req, w_token_pair);
}
int build_Mask_xml(char* buf, int size, const onvif_Mask* mask)
{
    return run_writer(buf, size, mask, w_mask);
}
int build_Polygon_xml(char* buf, int size, const onvif_Polygon* polygon)
{
    return run_writer(buf, size, polygon, w_polygon);
}
int build_Color_xml(char* buf, int size, const onvif_Color* color)
{
    return run_writer(buf, size, color, w_color);
}

#define VX_TR2_PAIR(Op)                                                                            \
    int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetConfiguration* p_req) \
    {                                                                                              \
        (void)p_dev;                                                                               \
        return token_pair_op(p_buf, mlen, #Op, p_req);                                             \
    }
VX_TR2_PAIR(GetVideoEncoderConfigurations)
VX_TR2_PAIR(GetVideoEncoderConfigurationOptions)
VX_TR2_PAIR(GetVideoSourceConfigurations)
VX_TR2_PAIR(GetVideoSourceConfigurationOptions)
VX_TR2_PAIR(GetMetadataConfigurations)
VX_TR2_PAIR(GetMetadataConfigurationOptions)
VX_TR2_PAIR(GetAudioEncoderConfigurations)
VX_TR2_PAIR(GetAudioSourceConfigurations)
VX_TR2_PAIR(GetAudioSourceConfigurationOptions)
VX_TR2_PAIR(GetAudioEncoderConfigurationOptions)
VX_TR2_PAIR(GetAudioOutputConfigurations)
VX_TR2_PAIR(GetAudioOutputConfigurationOptions)
VX_TR2_PAIR(GetAudioDecoderConfigurations)
VX_TR2_PAIR(GetAudioDecoderConfigurationOptions)
VX_TR2_PAIR(GetAnalyticsConfigurations)

#define VX_TR2_TOKEN(Op, Tag)                                                                      \
    int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, char* p_req)              \
    {                                                                                              \
        (void)p_dev;                                                                               \
        return one_token(p_buf, mlen, #Op, Tag, p_req);                                            \
    }
VX_TR2_TOKEN(DeleteProfile, "Token")
VX_TR2_TOKEN(SetSynchronizationPoint, "ProfileToken")
VX_TR2_TOKEN(GetVideoEncoderInstances, "ConfigurationToken")
VX_TR2_TOKEN(GetSnapshotUri, "ProfileToken")
VX_TR2_TOKEN(StartMulticastStreaming, "ProfileToken")
VX_TR2_TOKEN(StopMulticastStreaming, "ProfileToken")
VX_TR2_TOKEN(GetVideoSourceModes, "VideoSourceToken")
VX_TR2_TOKEN(DeleteOSD, "OSDToken")
VX_TR2_TOKEN(GetOSDOptions, "ConfigurationToken")
VX_TR2_TOKEN(DeleteMask, "Token")
VX_TR2_TOKEN(GetMaskOptions, "ConfigurationToken")

int build_tr2_SetVideoEncoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_VideoEncoder2Configuration* p_req)
{
    (void)p_dev;
    if (p_req == nullptr)
        return missing_request("SetVideoEncoderConfiguration");
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:SetVideoEncoderConfiguration><tr2:Configuration");
    mb_attr(&o, "token", p_req->token);
    if (p_req->GovLengthFlag)
        mb_printf(&o, " GovLength=\"%d\"", p_req->GovLength);
    if (p_req->AnchorFrameDistanceFlag)
        mb_printf(&o, " AnchorFrameDistance=\"%d\"", p_req->AnchorFrameDistance);
    if (p_req->ProfileFlag)
        mb_attr(&o, "Profile", p_req->Profile);
    mb_printf(&o, " GuaranteedFrameRate=\"%s\" Signed=\"%s\">", mb_bool(p_req->GuaranteedFrameRate),
        mb_bool(p_req->Signed));
    w_video_encoder2(&o, p_req);
    mb_printf(&o, "</tr2:Configuration></tr2:SetVideoEncoderConfiguration>");
    return mb_result(&o);
}

int build_tr2_GetProfiles_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetProfiles_REQ* p_req)
{
    (void)p_dev;
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:GetProfiles>");
    if (p_req) {
        if (p_req->TokenFlag)
            mb_elem(&o, "tr2:Token", p_req->Token);
        if (p_req->TypeCount < 0 || p_req->TypeCount > 10) {
            log_ios_print(LL_ERROR, "tr2: GetProfiles with %d types (0 to 10)", p_req->TypeCount);
            mb_fail(&o);
        }
        for (int i = 0; i < p_req->TypeCount && i < 10; i++)
            mb_elem(&o, "tr2:Type", p_req->Type[i]);
    }
    mb_printf(&o, "</tr2:GetProfiles>");
    return mb_result(&o);
}

int build_tr2_CreateProfile_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_CreateProfile_REQ* p_req)
{
    (void)p_dev;
    if (p_req == nullptr)
        return missing_request("CreateProfile");
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:CreateProfile>");
    mb_elem(&o, "tr2:Name", p_req->Name);
    w_config_refs(&o, p_req->ConfigurationCount, p_req->Configuration);
    mb_printf(&o, "</tr2:CreateProfile>");
    return mb_result(&o);
}

int build_tr2_GetStreamUri_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetStreamUri_REQ* p_req)
{
    (void)p_dev;
    if (p_req == nullptr)
        return missing_request("GetStreamUri");
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:GetStreamUri>");
    mb_elem(&o, "tr2:Protocol", p_req->Protocol);
    mb_elem(&o, "tr2:ProfileToken", p_req->ProfileToken);
    mb_printf(&o, "</tr2:GetStreamUri>");
    return mb_result(&o);
}

int build_tr2_SetVideoSourceConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_VideoSourceConfiguration* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "SetVideoSourceConfiguration", "Configuration", p_req, w_video_source);
}

int build_tr2_SetMetadataConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_MetadataConfiguration* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "SetMetadataConfiguration", "Configuration", p_req, w_metadata);
}

int build_tr2_SetAudioSourceConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioSourceConfiguration* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "SetAudioSourceConfiguration", "Configuration", p_req, w_audio_source);
}

int build_tr2_SetAudioEncoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioEncoder2Configuration* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "SetAudioEncoderConfiguration", "Configuration", p_req, w_audio_encoder2);
}

int build_tr2_AddConfiguration_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_AddConfiguration_REQ* p_req)
{
    (void)p_dev;
    if (p_req == nullptr)
        return missing_request("AddConfiguration");
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:AddConfiguration>");
    mb_elem(&o, "tr2:ProfileToken", p_req->ProfileToken);
    if (p_req->NameFlag)
        mb_elem(&o, "tr2:Name", p_req->Name);
    w_config_refs(&o, p_req->ConfigurationCount, p_req->Configuration);
    mb_printf(&o, "</tr2:AddConfiguration>");
    return mb_result(&o);
}

int build_tr2_RemoveConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_RemoveConfiguration_REQ* p_req)
{
    (void)p_dev;
    if (p_req == nullptr)
        return missing_request("RemoveConfiguration");
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:RemoveConfiguration>");
    mb_elem(&o, "tr2:ProfileToken", p_req->ProfileToken);
    w_config_refs(&o, p_req->ConfigurationCount, p_req->Configuration);
    mb_printf(&o, "</tr2:RemoveConfiguration>");
    return mb_result(&o);
}

int build_tr2_SetAudioOutputConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioOutputConfiguration* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "SetAudioOutputConfiguration", "Configuration", p_req, w_audio_output);
}

int build_tr2_SetAudioDecoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioDecoderConfiguration* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "SetAudioDecoderConfiguration", "Configuration", p_req, w_audio_decoder);
}

int build_tr2_SetVideoSourceMode_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_SetVideoSourceMode_REQ* p_req)
{
    (void)p_dev;
    if (p_req == nullptr)
        return missing_request("SetVideoSourceMode");
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:SetVideoSourceMode>");
    mb_elem(&o, "tr2:VideoSourceToken", p_req->VideoSourceToken);
    mb_elem(&o, "tr2:VideoSourceModeToken", p_req->VideoSourceModeToken);
    mb_printf(&o, "</tr2:SetVideoSourceMode>");
    return mb_result(&o);
}

int build_tr2_CreateOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_OSDConfiguration* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "CreateOSD", "OSD", p_req, w_osd);
}

int build_tr2_SetOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_OSDConfiguration* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "SetOSD", "OSD", p_req, w_osd);
}

int build_tr2_GetOSDs_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetOSDs_REQ* p_req)
{
    (void)p_dev;
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:GetOSDs>");
    if (p_req && p_req->OSDTokenFlag)
        mb_elem(&o, "tr2:OSDToken", p_req->OSDToken);
    if (p_req && p_req->ConfigurationTokenFlag)
        mb_elem(&o, "tr2:ConfigurationToken", p_req->ConfigurationToken);
    mb_printf(&o, "</tr2:GetOSDs>");
    return mb_result(&o);
}

int build_tr2_GetMasks_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetMasks_REQ* p_req)
{
    (void)p_dev;
    MB_OUT o;
    mb_init(&o, p_buf, mlen);
    mb_printf(&o, "<tr2:GetMasks>");
    if (p_req && p_req->TokenFlag)
        mb_elem(&o, "tr2:Token", p_req->Token);
    if (p_req && p_req->ConfigurationTokenFlag)
        mb_elem(&o, "tr2:ConfigurationToken", p_req->ConfigurationToken);
    mb_printf(&o, "</tr2:GetMasks>");
    return mb_result(&o);
}

int build_tr2_SetMask_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_Mask* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "SetMask", "Mask", p_req, w_mask);
}

int build_tr2_CreateMask_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_Mask* p_req)
{
    (void)p_dev;
    return wrap_token(p_buf, mlen, "CreateMask", "Mask", p_req, w_mask);
}
