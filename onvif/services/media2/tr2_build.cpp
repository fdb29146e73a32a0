// Request body builders of the media 2.0 service: token pairs, profiles and
// configuration references, encoder bodies, OSDs and privacy masks.
#include "onvif/services/media2/tr2_build.h"

#include "base/sys_log.h"
#include "onvif/core/onvif_out_xml.h"
#include "onvif/services/media/trt_build.h"

namespace {

// Appends what an element writer of trt_build.h produces.
#define VX_EMBED(o, fn, rec) onvif_out_advance((o), fn(onvif_out_tail(o), onvif_out_room(o), (rec)))

// Turns request records into the XML bodies of media 2.0 operations, written as text into the
// caller's buffer. A builder sets up an ONVIF_OUT cursor on the buffer, writes the operation
// element, lets a w_ writer fill in the content and returns onvif_out_result. Writers return
// nothing: they record a failure on the cursor with onvif_out_fail, and output may go on after it,
// so only the final result tells whether the body is usable. Content shared with the ver10 service
// comes from the trt_build.h writers through VX_EMBED. Builders that cannot work without a record
// log the operation through missing_request and return its -1.
int missing_request(const char* op)
{
    log_ios_print(LL_ERROR, "tr2: %s called without its request record", op);
    return -1;
}

void w_multicast_block(ONVIF_OUT* o, const onvif_MulticastConfiguration* m)
{
    // The nested writer gets the unwritten end of the buffer and the room left there, and its
    // return value goes to onvif_out_advance to move the cursor. The arguments must come from the
    // same cursor, or the text would land in the wrong place.
    VX_EMBED(o, build_MulticastConfiguration_xml, m);
}

// Writes child elements only. The token, GovLength, AnchorFrameDistance, Profile,
// GuaranteedFrameRate and Signed attributes belong in the enclosing start tag, which
// build_tr2_SetVideoEncoderConfiguration_xml writes before calling this. The ONVIF schema defines
// the children as a sequence, so their order must be kept.
void w_video_encoder2(ONVIF_OUT* o, const onvif_VideoEncoder2Configuration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    onvif_out_elem(o, "tt:Encoding", c->Encoding);
    onvif_out_printf(o, "<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>",
        c->Resolution.Width, c->Resolution.Height);
    if (c->RateControlFlag) {
        // The start tag stays open here so that ConstantBitRate can still be added as an
        // attribute; the next unconditional write closes it.
        onvif_out_printf(o, "<tt:RateControl");
        if (c->RateControl.ConstantBitRateFlag)
            onvif_out_printf(o, " ConstantBitRate=\"%s\"", onvif_bool_text(c->RateControl.ConstantBitRate));
        onvif_out_printf(o, "><tt:FrameRateLimit>");
        onvif_out_float(o, c->RateControl.FrameRateLimit, 2);
        onvif_out_printf(o, "</tt:FrameRateLimit><tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>",
            c->RateControl.BitrateLimit);
    }
    if (c->MulticastFlag)
        w_multicast_block(o, &c->Multicast);
    // Quality is written whatever the flags say and has to follow the optional RateControl and
    // Multicast elements.
    onvif_out_printf(o, "<tt:Quality>");
    onvif_out_float(o, c->Quality, 2);
    onvif_out_printf(o, "</tt:Quality>");
}

void w_audio_encoder2(ONVIF_OUT* o, const onvif_AudioEncoder2Configuration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    onvif_out_elem(o, "tt:Encoding", c->Encoding);
    onvif_out_elem_int(o, "tt:Bitrate", c->Bitrate);
    onvif_out_elem_int(o, "tt:SampleRate", c->SampleRate);
    if (c->MulticastFlag)
        w_multicast_block(o, &c->Multicast);
}

// Writes no enclosing element, so that the caller can choose one; w_config_refs wraps each entry
// in tr2:Configuration. Without TokenFlag the entry names only a type.
void w_config_ref(ONVIF_OUT* o, const onvif_ConfigurationRef* r)
{
    onvif_out_elem(o, "tr2:Type", r->Type);
    if (r->TokenFlag)
        onvif_out_elem(o, "tr2:Token", r->Token);
}

// With both flags clear this writes nothing, which leaves the operation element empty.
void w_token_pair(ONVIF_OUT* o, const tr2_GetConfiguration* r)
{
    if (r->ConfigurationTokenFlag)
        onvif_out_elem(o, "tr2:ConfigurationToken", r->ConfigurationToken);
    if (r->ProfileTokenFlag)
        onvif_out_elem(o, "tr2:ProfileToken", r->ProfileToken);
}

void w_polygon(ONVIF_OUT* o, const onvif_Polygon* p)
{
    // Tested before any output and before the array is read: 100 points pass, 101 are refused and
    // no part of the polygon is written. Zero points give an empty Polygon element.
    if (p->PointCount > 100) {
        log_ios_print(LL_ERROR, "tr2: polygon of %u points (at most 100)", p->PointCount);
        // The return ends only this writer. When called from w_mask, the elements after the
        // polygon are still written, and the failure is left for the final onvif_out_result.
        onvif_out_fail(o);
        return;
    }
    onvif_out_printf(o, "<tt:Polygon>");
    for (uint32_t i = 0; i < p->PointCount; i++) {
        // The numbers are attribute values, so the quotes around them are written by hand before
        // and after onvif_out_float.
        onvif_out_printf(o, "<tt:Point x=\"");
        onvif_out_float(o, p->Point[i].x, 2);
        onvif_out_printf(o, "\" y=\"");
        onvif_out_float(o, p->Point[i].y, 2);
        onvif_out_printf(o, "\" />");
    }
    onvif_out_printf(o, "</tt:Polygon>");
}

void w_color(ONVIF_OUT* o, const onvif_Color* c)
{
    onvif_out_printf(o, "<tt:Color X=\"");
    onvif_out_float(o, c->X, 2);
    onvif_out_printf(o, "\" Y=\"");
    onvif_out_float(o, c->Y, 2);
    onvif_out_printf(o, "\" Z=\"");
    onvif_out_float(o, c->Z, 2);
    // Closes the quote of Z but not the tag, because Colorspace may still follow. No space is
    // written before onvif_out_attr here or in wrap_token, so the separator is left to that
    // function.
    onvif_out_printf(o, "\"");
    if (c->ColorspaceFlag)
        onvif_out_attr(o, "Colorspace", c->Colorspace);
    onvif_out_printf(o, " />");
}

// The mask's own token is not written here: wrap_token puts it on the tr2:Mask start tag. The
// elements follow the schema's order, with the optional Color between Type and Enabled.
void w_mask(ONVIF_OUT* o, const onvif_Mask* m)
{
    onvif_out_elem(o, "tr2:ConfigurationToken", m->ConfigurationToken);
    w_polygon(o, &m->Polygon);
    onvif_out_elem(o, "tr2:Type", m->Type);
    if (m->ColorFlag)
        w_color(o, &m->Color);
    onvif_out_elem_bool(o, "tr2:Enabled", m->Enabled);
}

// Produces a bare fragment without an operation element. A null record marks the cursor as failed
// and is reported through onvif_out_result, without the log line that missing_request gives. T is
// deduced from both the record and the writer, so the two must agree exactly.
template <typename T> int run_writer(char* buf, int size, const T* rec, void (*writer)(ONVIF_OUT*, const T*))
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    if (rec == nullptr)
        onvif_out_fail(&o);
    else
        writer(&o, rec);
    return onvif_out_result(&o);
}

// Here a null req is valid and gives the empty operation element, the same body as a record with
// both flags clear.
int token_pair_op(char* buf, int size, const char* op, const tr2_GetConfiguration* req)
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<tr2:%s>", op);
    if (req)
        w_token_pair(&o, req);
    onvif_out_printf(&o, "</tr2:%s>", op);
    return onvif_out_result(&o);
}

int one_token(char* buf, int size, const char* op, const char* tag, const char* token)
{
    // Only null is refused, before the buffer is touched; an empty string still produces the
    // element. The tag is passed without its prefix, because the format below adds "tr2:" to it.
    if (token == nullptr)
        return missing_request(op);
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<tr2:%s><tr2:%s>", op, tag);
    onvif_out_text(&o, token);
    onvif_out_printf(&o, "</tr2:%s></tr2:%s>", tag, op);
    return onvif_out_result(&o);
}

// <tr2:Op><tr2:Elem token="..">body</tr2:Elem></tr2:Op>
template <typename T>
int wrap_token(char* buf, int size, const char* op, const char* elem, const T* rec, void (*writer)(ONVIF_OUT*, const T*))
{
    // Must come before rec->token is read below. It returns without initialising the cursor, so
    // the buffer keeps its old content.
    if (rec == nullptr)
        return missing_request(op);
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    // The inner start tag is left open for the token attribute, which is written for every record,
    // without a flag. Any type used as T therefore needs a token member.
    onvif_out_printf(&o, "<tr2:%s><tr2:%s", op, elem);
    onvif_out_attr(&o, "token", rec->token);
    onvif_out_printf(&o, ">");
    writer(&o, rec);
    onvif_out_printf(&o, "</tr2:%s></tr2:%s>", elem, op);
    return onvif_out_result(&o);
}

// Writes the configuration entries; a count outside the array is refused.
void w_config_refs(ONVIF_OUT* o, int count, const onvif_ConfigurationRef* refs)
{
    // The count is signed, so both ends are tested. 0 is valid and writes nothing, 10 reads up to
    // refs[9], and 11 fails before any entry is read. Elements the caller wrote earlier, such as
    // the profile token, remain in the buffer.
    if (count < 0 || count > 10) {
        log_ios_print(LL_ERROR, "tr2: %d configuration entries (0 to 10)", count);
        onvif_out_fail(o);
        return;
    }
    for (int i = 0; i < count; i++) {
        onvif_out_wrap(o, "tr2:Configuration", w_config_ref, &refs[i]);
    }
}

// Adapts a trt_build.h function taking a buffer, a size and a record to the cursor and record
// signature that wrap_token expects.
#define VX_BODY_WRITER(name, T, fn)                                                                \
    void name(ONVIF_OUT* o, const T* rec)                                                             \
    {                                                                                              \
        VX_EMBED(o, fn, rec);                                                                      \
    }
// Only records that both services share are listed. The video and audio encoders have their own
// media 2.0 types and so use the writers above.
VX_BODY_WRITER(w_video_source, onvif_VideoSourceConfiguration, build_VideoSourceConfiguration_xml)
VX_BODY_WRITER(w_metadata, onvif_MetadataConfiguration, build_MetadataConfiguration_xml)
VX_BODY_WRITER(w_audio_source, onvif_AudioSourceConfiguration, build_AudioSourceConfiguration_xml)
VX_BODY_WRITER(w_audio_output, onvif_AudioOutputConfiguration, build_AudioOutputConfiguration_xml)
VX_BODY_WRITER(w_audio_decoder, onvif_AudioDecoderConfiguration, build_AudioDecoderConfiguration_xml)
VX_BODY_WRITER(w_osd, onvif_OSDConfiguration, build_OSDConfiguration_xml)

void w_create_profile(ONVIF_OUT* o, const tr2_CreateProfile_REQ* r)
{
    onvif_out_elem(o, "tr2:Name", r->Name);
    // A count of 0 leaves a request with just the name.
    w_config_refs(o, r->ConfigurationCount, r->Configuration);
}

void w_stream_uri(ONVIF_OUT* o, const tr2_GetStreamUri_REQ* r)
{
    onvif_out_elem(o, "tr2:Protocol", r->Protocol);
    onvif_out_elem(o, "tr2:ProfileToken", r->ProfileToken);
}

void w_add_configuration(ONVIF_OUT* o, const tr2_AddConfiguration_REQ* r)
{
    onvif_out_elem(o, "tr2:ProfileToken", r->ProfileToken);
    // The optional name goes between the profile token and the configurations; RemoveConfiguration
    // has the same layout without it.
    if (r->NameFlag)
        onvif_out_elem(o, "tr2:Name", r->Name);
    w_config_refs(o, r->ConfigurationCount, r->Configuration);
}

void w_remove_configuration(ONVIF_OUT* o, const tr2_RemoveConfiguration_REQ* r)
{
    onvif_out_elem(o, "tr2:ProfileToken", r->ProfileToken);
    w_config_refs(o, r->ConfigurationCount, r->Configuration);
}

void w_video_source_mode(ONVIF_OUT* o, const tr2_SetVideoSourceMode_REQ* r)
{
    onvif_out_elem(o, "tr2:VideoSourceToken", r->VideoSourceToken);
    onvif_out_elem(o, "tr2:VideoSourceModeToken", r->VideoSourceModeToken);
}

// "<tr2:op>" with its optional token and configuration token (null: left out);
// a request without either gives the bare element.
int optional_tokens(char* buf, int size, const char* op, const char* tag, const char* token,
                    const char* configurationToken)
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<tr2:%s>", op);
    // Unlike in one_token and wrap_token, tag must already carry its "tr2:" prefix, since it is
    // passed on unchanged. Only null leaves the element out; an empty string is still handed to
    // onvif_out_elem.
    if (token != nullptr)
        onvif_out_elem(&o, tag, token);
    if (configurationToken != nullptr)
        onvif_out_elem(&o, "tr2:ConfigurationToken", configurationToken);
    onvif_out_printf(&o, "</tr2:%s>", op);
    return onvif_out_result(&o);
}

} // namespace

ONVIF_WRITER_ROW(VideoEncoder2Configuration, run_writer, w_video_encoder2)
ONVIF_WRITER_ROW(AudioEncoder2Configuration, run_writer, w_audio_encoder2)
int build_tr2_ConfigurationRef(char* buf, int size, const onvif_ConfigurationRef* ref)
{
    // Gives the type and optional token with no element around them, so the caller has to supply
    // the enclosing tag.
    return run_writer(buf, size, ref, w_config_ref);
}
int build_tr2_GetConfiguration_xml(char* buf, int size, const tr2_GetConfiguration* req)
{
    // Differs from the pair operations built by token_pair_op: there is no operation element, and
    // a null req is a failure instead of an empty request.
    return run_writer(buf, size, req, w_token_pair);
}
ONVIF_WRITER_ROW(Mask, run_writer, w_mask)
ONVIF_WRITER_ROW(Polygon, run_writer, w_polygon)
ONVIF_WRITER_ROW(Color, run_writer, w_color)

#define VX_TR2_PAIR(Op)                                                                            \
    int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetConfiguration* p_req) \
    {                                                                                              \
        (void)p_dev;                                                                               \
        return token_pair_op(p_buf, mlen, #Op, p_req);                                             \
    }
VX_TR2_PAIR_OPS(VX_TR2_PAIR)

#define VX_TR2_TOKEN(Op, Tag)                                                                      \
    int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, char* p_req)              \
    {                                                                                              \
        (void)p_dev;                                                                               \
        return one_token(p_buf, mlen, #Op, Tag, p_req);                                            \
    }
VX_TR2_TOKEN_OPS(VX_TR2_TOKEN)

// The operations whose body is one record inside "<tr2:Elem token=…>".
#define VX_TR2_WRAP(Op, Record, Elem, writer)                                                      \
    int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE*, Record* p_req)                 \
    {                                                                                              \
        return wrap_token(p_buf, mlen, #Op, Elem, p_req, writer);                                  \
    }

int build_tr2_SetVideoEncoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_VideoEncoder2Configuration* p_req)
{
    (void)p_dev;
    // Built by hand because wrap_token can write only the token attribute, while this element
    // carries several more.
    if (p_req == nullptr)
        return missing_request("SetVideoEncoderConfiguration");
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tr2:SetVideoEncoderConfiguration><tr2:Configuration");
    onvif_out_attr(&o, "token", p_req->token);
    if (p_req->GovLengthFlag)
        onvif_out_printf(&o, " GovLength=\"%d\"", p_req->GovLength);
    if (p_req->AnchorFrameDistanceFlag)
        onvif_out_printf(&o, " AnchorFrameDistance=\"%d\"", p_req->AnchorFrameDistance);
    if (p_req->ProfileFlag)
        onvif_out_attr(&o, "Profile", p_req->Profile);
    // These two attributes have no flag and are always sent. With GovLength 30 flagged and the
    // other flags clear, the tag holds token, GovLength, GuaranteedFrameRate and Signed, in that
    // order. The closing bracket ends the attributes, so a new one must be added before it.
    onvif_out_printf(&o, " GuaranteedFrameRate=\"%s\" Signed=\"%s\">", onvif_bool_text(p_req->GuaranteedFrameRate),
        onvif_bool_text(p_req->Signed));
    w_video_encoder2(&o, p_req);
    onvif_out_printf(&o, "</tr2:Configuration></tr2:SetVideoEncoderConfiguration>");
    return onvif_out_result(&o);
}

// A null p_req is accepted and gives the bare GetProfiles element.
int build_tr2_GetProfiles_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetProfiles_REQ* p_req)
{
    (void)p_dev;
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tr2:GetProfiles>");
    if (p_req) {
        if (p_req->TokenFlag)
            onvif_out_elem(&o, "tr2:Token", p_req->Token);
        // Unlike w_config_refs this does not return; it marks the cursor as failed and lets the
        // loop's own limit protect the array.
        if (p_req->TypeCount < 0 || p_req->TypeCount > 10) {
            log_ios_print(LL_ERROR, "tr2: GetProfiles with %d types (0 to 10)", p_req->TypeCount);
            onvif_out_fail(&o);
        }
        // The second bound keeps reads inside the ten entries that the check above allows: with
        // TypeCount 12 only Type[0] to Type[9] are read, and with a negative count the loop does
        // not run.
        for (int i = 0; i < p_req->TypeCount && i < 10; i++)
            onvif_out_elem(&o, "tr2:Type", p_req->Type[i]);
    }
    onvif_out_printf(&o, "</tr2:GetProfiles>");
    return onvif_out_result(&o);
}

// VX_TR2_WRAP serves the operations whose single child element carries a token attribute;
// ONVIF_BODY_ROW takes those whose writer supplies the whole content. The audio encoder fits the
// first form because token is its only attribute.
ONVIF_BODY_ROW(tr2, CreateProfile, w_create_profile)
ONVIF_BODY_ROW(tr2, GetStreamUri, w_stream_uri)
VX_TR2_WRAP(SetVideoSourceConfiguration, onvif_VideoSourceConfiguration, "Configuration", w_video_source)
VX_TR2_WRAP(SetMetadataConfiguration, onvif_MetadataConfiguration, "Configuration", w_metadata)
VX_TR2_WRAP(SetAudioSourceConfiguration, onvif_AudioSourceConfiguration, "Configuration", w_audio_source)
VX_TR2_WRAP(SetAudioEncoderConfiguration, onvif_AudioEncoder2Configuration, "Configuration", w_audio_encoder2)
ONVIF_BODY_ROW(tr2, AddConfiguration, w_add_configuration)
ONVIF_BODY_ROW(tr2, RemoveConfiguration, w_remove_configuration)
VX_TR2_WRAP(SetAudioOutputConfiguration, onvif_AudioOutputConfiguration, "Configuration", w_audio_output)
VX_TR2_WRAP(SetAudioDecoderConfiguration, onvif_AudioDecoderConfiguration, "Configuration", w_audio_decoder)
ONVIF_BODY_ROW(tr2, SetVideoSourceMode, w_video_source_mode)
VX_TR2_WRAP(CreateOSD, onvif_OSDConfiguration, "OSD", w_osd)
VX_TR2_WRAP(SetOSD, onvif_OSDConfiguration, "OSD", w_osd)

int build_tr2_GetOSDs_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tr2_GetOSDs_REQ* p_req)
{
    // A null request and a clear flag both become a null argument, which leaves the element out.
    // The && is evaluated before the ?:, so p_req is not dereferenced when it is null.
    return optional_tokens(p_buf, mlen, "GetOSDs", "tr2:OSDToken", p_req && p_req->OSDTokenFlag ? p_req->OSDToken : nullptr,
        p_req && p_req->ConfigurationTokenFlag ? p_req->ConfigurationToken : nullptr);
}

int build_tr2_GetMasks_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tr2_GetMasks_REQ* p_req)
{
    // The mask's token element is named tr2:Token, whereas GetOSDs uses tr2:OSDToken.
    return optional_tokens(p_buf, mlen, "GetMasks", "tr2:Token", p_req && p_req->TokenFlag ? p_req->Token : nullptr,
        p_req && p_req->ConfigurationTokenFlag ? p_req->ConfigurationToken : nullptr);
}

// Both operations send the same content under different operation names, so CreateMask also sends
// whatever token the caller left in the record.
VX_TR2_WRAP(SetMask, onvif_Mask, "Mask", w_mask)
VX_TR2_WRAP(CreateMask, onvif_Mask, "Mask", w_mask)
