// Request body builders of the media (ver10) service and the shared element
// writers (multicast, source and encoder configurations, analytics parameters,
// metadata, audio output and decoder, OSD).
#include "onvif/services/media/trt_build.h"

#include "base/sys_log.h"
#include "onvif/core/onvif_out_xml.h"
#include "onvif/model/onvif_enums.h"

namespace {

// Turns media service request records into the XML of the request bodies. The w_ functions append
// the content of one element to an ONVIF_OUT owned by their caller; run_writer offers them as
// stand-alone builders, while set_config, osd_write and the operation functions put the operation
// tags around them. Macros generate the builders whose requests share a shape. Append results are
// not checked along the way: a failure stays marked in the ONVIF_OUT and onvif_out_result turns it
// into -1, so a builder must initialise first and return that result last.
void w_multicast(ONVIF_OUT* o, const onvif_MulticastConfiguration* m)
{
    // Only IPv4 group addresses are kept by the records.
    onvif_out_printf(o, "<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type>");
    onvif_out_elem(o, "tt:IPv4Address", m->IPv4Address);
    onvif_out_printf(o, "</tt:Address><tt:Port>%d</tt:Port><tt:TTL>%d</tt:TTL><tt:AutoStart>%s</tt:AutoStart></tt:Multicast>",
        m->Port, m->TTL, onvif_bool_text(m->AutoStart));
}

// Appends the children only. The start tag with the token attribute comes from the caller,
// set_config in the case of SetVideoSourceConfiguration. The children follow the order of the
// ONVIF schema, which is a sequence, so they must not be rearranged.
void w_video_source(ONVIF_OUT* o, const onvif_VideoSourceConfiguration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    onvif_out_elem(o, "tt:SourceToken", c->SourceToken);
    onvif_out_printf(o, "<tt:Bounds x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"></tt:Bounds>", c->Bounds.x,
        c->Bounds.y, c->Bounds.width, c->Bounds.height);
    // The bits are nested: RotateFlag counts only when ExtensionFlag is set, and DegreeFlag only
    // when both are. With ExtensionFlag alone an empty tt:Extension is written.
    if (c->ExtensionFlag) {
        onvif_out_printf(o, "<tt:Extension>");
        if (c->Extension.RotateFlag) {
            onvif_out_printf(o, "<tt:Rotate><tt:Mode>%s</tt:Mode>", onvif_RotateModeToString(c->Extension.Rotate.Mode));
            if (c->Extension.Rotate.DegreeFlag)
                onvif_out_elem_int(o, "tt:Degree", c->Extension.Rotate.Degree);
            onvif_out_printf(o, "</tt:Rotate>");
        }
        onvif_out_printf(o, "</tt:Extension>");
    }
}

// Starts with the same three children as w_video_source, but an audio source has no bounds and no
// extension.
void w_audio_source(ONVIF_OUT* o, const onvif_AudioSourceConfiguration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    onvif_out_elem(o, "tt:SourceToken", c->SourceToken);
}

// Appends the transport as a single protocol without a nested tunnel. The surrounding StreamSetup
// tags are left to the caller because build_trt_GetStreamUri_xml needs them in the trt namespace.
void w_stream_setup(ONVIF_OUT* o, const onvif_StreamSetup* s)
{
    onvif_out_printf(o, "<tt:Stream>%s</tt:Stream><tt:Transport><tt:Protocol>%s</tt:Protocol></tt:Transport>",
        onvif_StreamTypeToString(s->Stream), onvif_TransportProtocolToString(s->Protocol));
}

// Appends the encoder settings, or refuses the whole body when the record names no encoding. The
// choice of encoding comes early because the codec part further down depends on it.
void w_video_encoder(ONVIF_OUT* o, const onvif_VideoEncoderConfiguration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    // The range test relies on the enumeration running without gaps from VideoEncoding_JPEG to
    // VideoEncoding_H264. A codec added outside that range would fall through to EncodingText.
    if (c->Encoding >= VideoEncoding_JPEG && c->Encoding <= VideoEncoding_H264) {
        onvif_out_printf(o, "<tt:Encoding>%s</tt:Encoding>", onvif_VideoEncodingToString(c->Encoding));
    } else if (c->EncodingText[0] != '\0') {
        // An encoding the enumeration cannot hold (H265 ...) goes back as the
        // camera named it, never under another codec's name.
        onvif_out_elem(o, "tt:Encoding", c->EncodingText);
    } else {
        // Name and UseCount are already in the buffer at this point. Marking the failure makes the
        // final result -1, so the caller must discard that partial text.
        log_ios_print(LL_ERROR, "trt: video encoder %s has no encoding that can be written", c->token);
        onvif_out_fail(o);
        return;
    }
    onvif_out_printf(o, "<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>",
        c->Resolution.Width, c->Resolution.Height);
    onvif_out_elem_int(o, "tt:Quality", c->Quality);
    // Without the flag the element is left out altogether. Writing zeros instead would ask the
    // camera for limits of 0.
    if (c->RateControlFlag)
        onvif_out_printf(o, "<tt:RateControl><tt:FrameRateLimit>%d</tt:FrameRateLimit><tt:EncodingInterval>%d</tt:EncodingInterval><tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>",
            c->RateControl.FrameRateLimit, c->RateControl.EncodingInterval, c->RateControl.BitrateLimit);
    // The codec part follows Encoding alone, whatever the presence bits say.
    if (c->Encoding == VideoEncoding_H264)
        onvif_out_printf(o, "<tt:H264><tt:GovLength>%d</tt:GovLength><tt:H264Profile>%s</tt:H264Profile></tt:H264>",
            c->H264.GovLength, onvif_H264ProfileToString(c->H264.H264Profile));
    else if (c->Encoding == VideoEncoding_MPEG4)
        onvif_out_printf(o, "<tt:MPEG4><tt:GovLength>%d</tt:GovLength><tt:Mpeg4Profile>%s</tt:Mpeg4Profile></tt:MPEG4>",
            c->MPEG4.GovLength, onvif_Mpeg4ProfileToString(c->MPEG4.Mpeg4Profile));
    // JPEG and encodings sent from EncodingText match neither codec branch, so for them the
    // multicast settings follow the rate control, or the quality, directly.
    w_multicast(o, &c->Multicast);
    // The timeout is an XML duration given purely in seconds: 90 becomes PT90S, not a form with
    // minutes.
    onvif_out_printf(o, "<tt:SessionTimeout>PT%dS</tt:SessionTimeout>", c->SessionTimeout);
}

// Appends the audio encoder settings. There is no fallback text as in w_video_encoder, so the
// encoding is whatever name onvif_AudioEncodingToString gives for the enumeration value.
void w_audio_encoder(ONVIF_OUT* o, const onvif_AudioEncoderConfiguration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    onvif_out_printf(o, "<tt:Encoding>%s</tt:Encoding>", onvif_AudioEncodingToString(c->Encoding));
    onvif_out_elem_int(o, "tt:Bitrate", c->Bitrate);
    onvif_out_elem_int(o, "tt:SampleRate", c->SampleRate);
    w_multicast(o, &c->Multicast);
    onvif_out_printf(o, "<tt:SessionTimeout>PT%dS</tt:SessionTimeout>", c->SessionTimeout);
}

void w_simple_item(ONVIF_OUT* o, const onvif_SimpleItem* item)
{
    // The tag is left open without a trailing space, because the attribute helper puts a space in
    // front of the name it writes.
    onvif_out_printf(o, "<tt:SimpleItem");
    onvif_out_attr(o, "Name", item->Name);
    onvif_out_attr(o, "Value", item->Value);
    onvif_out_printf(o, " />");
}

// Appends the parameters of one module or rule. Simple items come first and element items second,
// both in list order, and two empty lists still give an empty tt:Parameters element.
void w_parameters(ONVIF_OUT* o, const onvif_Config* config)
{
    onvif_out_printf(o, "<tt:Parameters>");
    for (_SimpleItemList* s = config->Parameters.SimpleItem; s; s = s->next)
        w_simple_item(o, &s->SimpleItem);
    for (_ElementItemList* e = config->Parameters.ElementItem; e; e = e->next) {
        onvif_out_printf(o, "<tt:ElementItem");
        onvif_out_attr(o, "Name", e->ElementItem.Name);
        onvif_out_printf(o, ">");
        // The bit and the pointer must both be set before the content is used. It goes out
        // unescaped, since escaping would turn its markup into plain text. An item that fails the
        // test is still written, with its Name and no content.
        if (e->ElementItem.AnyFlag && e->ElementItem.Any)
            onvif_out_raw(o, e->ElementItem.Any); // serialised XML captured from a reply
        onvif_out_printf(o, "</tt:ElementItem>");
    }
    onvif_out_printf(o, "</tt:Parameters>");
}

// Start tag of a module or rule, with its extra attribute inserted raw.
void w_config_start(ONVIF_OUT* o, const char* tag, const onvif_Config* config)
{
    onvif_out_printf(o, "<%s", tag);
    onvif_out_attr(o, "Name", config->Name);
    onvif_out_attr(o, "Type", config->Type);
    // Only a space is added, so AnyAttribute must already hold the complete attribute text, quotes
    // included. It is an argument and not the format, so a percent sign in it does no harm.
    if (config->AnyAttributeFlag)
        onvif_out_printf(o, " %s", config->AnyAttribute);
    onvif_out_printf(o, ">");
}

// Appends one tt:AnalyticsModule per list entry, and nothing for a null list. The line breaks
// belong to this variant alone; the module loop in w_video_analytics writes the same structure
// without them.
void w_metadata_modules(ONVIF_OUT* o, _ConfigList* modules)
{
    for (_ConfigList* m = modules; m; m = m->next) {
        w_config_start(o, "tt:AnalyticsModule", &m->Config);
        onvif_out_printf(o, "\r\n");
        w_parameters(o, &m->Config);
        onvif_out_printf(o, "</tt:AnalyticsModule>\r\n");
    }
}

// Appends the analytics engine with its modules and then the rule engine with its rules. Modules
// and rules are the same record type, so only the tag differs. Both engine elements are written
// even when their lists are empty.
void w_video_analytics(ONVIF_OUT* o, const onvif_VideoAnalyticsConfiguration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    onvif_out_printf(o, "<tt:AnalyticsEngineConfiguration>");
    for (_ConfigList* m = c->AnalyticsEngineConfiguration; m; m = m->next) {
        w_config_start(o, "tt:AnalyticsModule", &m->Config);
        w_parameters(o, &m->Config);
        onvif_out_printf(o, "</tt:AnalyticsModule>");
    }
    onvif_out_printf(o, "</tt:AnalyticsEngineConfiguration><tt:RuleEngineConfiguration>");
    for (_ConfigList* r = c->RuleEngineConfiguration; r; r = r->next) {
        w_config_start(o, "tt:Rule", &r->Config);
        w_parameters(o, &r->Config);
        onvif_out_printf(o, "</tt:Rule>");
    }
    onvif_out_printf(o, "</tt:RuleEngineConfiguration>");
}

// Appends the children of a metadata configuration. CompressionType, GeoLocation and ShapePolygon
// are missing here because they are attributes of the start tag, which
// build_trt_SetMetadataConfiguration_xml writes before it calls this.
void w_metadata(ONVIF_OUT* o, const onvif_MetadataConfiguration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    if (c->PTZStatusFlag)
        onvif_out_printf(o, "<tt:PTZStatus><tt:Status>%s</tt:Status><tt:Position>%s</tt:Position></tt:PTZStatus>",
            onvif_bool_text(c->PTZStatus.Status), onvif_bool_text(c->PTZStatus.Position));
    if (c->EventsFlag) {
        // The start tag stays open so that Dialect can be added. Like trt and tt, the wsnt prefix
        // is not declared in the body, so the surrounding envelope has to bind it.
        onvif_out_printf(o, "<tt:Events>\r\n<tt:Filter>\r\n<wsnt:TopicExpression");
        onvif_out_attr(o, "Dialect", c->Events.Dialect);
        onvif_out_printf(o, ">");
        // The expression is escaped as text, so an ampersand or angle bracket in a filter cannot
        // break the document.
        onvif_out_text(o, c->Events.TopicExpression);
        onvif_out_printf(o, "</wsnt:TopicExpression>\r\n</tt:Filter>\r\n</tt:Events>\r\n");
    }
    // The flag decides whether the element appears and the value what it says: flag 1 with value 0
    // sends false, while flag 0 sends nothing.
    if (c->AnalyticsFlag)
        onvif_out_elem_bool(o, "tt:Analytics", c->Analytics);
    w_multicast(o, &c->Multicast);
    onvif_out_printf(o, "<tt:SessionTimeout>PT%dS</tt:SessionTimeout>", c->SessionTimeout);
    // This comes after the session timeout, in schema order, and not next to the tt:Analytics
    // switch it relates to.
    if (c->AnalyticsEngineConfigurationFlag) {
        onvif_out_wrap(o, "tt:AnalyticsEngineConfiguration", w_metadata_modules, c->AnalyticsEngineConfiguration);
    }
}

// Appends the audio output settings. SendPrimacy appears only with its flag, while OutputLevel has
// no flag and is always sent, so the caller must fill it with the level it wants to keep.
void w_audio_output(ONVIF_OUT* o, const onvif_AudioOutputConfiguration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
    onvif_out_elem(o, "tt:OutputToken", c->OutputToken);
    if (c->SendPrimacyFlag)
        onvif_out_elem(o, "tt:SendPrimacy", c->SendPrimacy);
    onvif_out_elem_int(o, "tt:OutputLevel", c->OutputLevel);
}

// Appends the name and use count, which is all that a decoder configuration carries here besides
// the token set_config puts in the start tag.
void w_audio_decoder(ONVIF_OUT* o, const onvif_AudioDecoderConfiguration* c)
{
    onvif_out_elem(o, "tt:Name", c->Name);
    onvif_out_elem_int(o, "tt:UseCount", c->UseCount);
}

// Appends one complete tt:Color element, unlike the writers that give only children. The start tag
// is put together piece by piece because the coordinates have to pass through onvif_out_float,
// with six decimals each.
void w_osd_color(ONVIF_OUT* o, const onvif_OSDColor* c)
{
    onvif_out_printf(o, "<tt:Color X=\"");
    onvif_out_float(o, c->X, 6);
    onvif_out_printf(o, "\" Y=\"");
    onvif_out_float(o, c->Y, 6);
    onvif_out_printf(o, "\" Z=\"");
    onvif_out_float(o, c->Z, 6);
    onvif_out_printf(o, "\"");
    // The colour space read from the camera goes back with the colour.
    onvif_out_attr(o, "Colorspace", c->ColorspaceFlag ? c->Colorspace : "");
    onvif_out_printf(o, "></tt:Color>");
}

// Wraps w_osd_color in the font or background tag. Transparent is an attribute of that outer tag
// and not of tt:Color. With the flag set, a value of 0 is still written, which is not the same as
// leaving the attribute out.
void w_osd_color_elem(ONVIF_OUT* o, const char* tag, const onvif_OSDColor* c)
{
    if (c->TransparentFlag)
        onvif_out_printf(o, "<%s Transparent=\"%d\">", tag, c->Transparent);
    else
        onvif_out_printf(o, "<%s>", tag);
    w_osd_color(o, c);
    onvif_out_printf(o, "</%s>", tag);
}

// Appends the text part of an OSD. Type is always written, but it does not choose the other
// children: they depend on their own flags alone. The caller must therefore keep the flags in line
// with the type.
void w_osd_text(ONVIF_OUT* o, const onvif_OSDTextConfiguration* t)
{
    onvif_out_printf(o, "<tt:Type>%s</tt:Type>", onvif_OSDTextTypeToString(t->Type));
    if (t->DateFormatFlag)
        onvif_out_elem(o, "tt:DateFormat", t->DateFormat);
    if (t->TimeFormatFlag)
        onvif_out_elem(o, "tt:TimeFormat", t->TimeFormat);
    if (t->FontSizeFlag)
        onvif_out_elem_int(o, "tt:FontSize", t->FontSize);
    if (t->FontColorFlag)
        w_osd_color_elem(o, "tt:FontColor", &t->FontColor);
    if (t->BackgroundColorFlag)
        w_osd_color_elem(o, "tt:BackgroundColor", &t->BackgroundColor);
    if (t->PlainTextFlag)
        onvif_out_elem(o, "tt:PlainText", t->PlainText);
}

// Appends the children of an OSD. The token is not among them; osd_write places it in the start
// tag, and users of the stand-alone builder have to do the same.
void w_osd(ONVIF_OUT* o, const onvif_OSDConfiguration* c)
{
    onvif_out_elem(o, "tt:VideoSourceConfigurationToken", c->VideoSourceConfigurationToken);
    onvif_out_printf(o, "<tt:Type>%s</tt:Type>", onvif_OSDTypeToString(c->Type));
    onvif_out_printf(o, "<tt:Position><tt:Type>%s</tt:Type>", onvif_OSDPosTypeToString(c->Position.Type));
    // Coordinates are sent only with PosFlag, otherwise the position consists of its type. They
    // keep two decimals, so an x of 0.123 goes out as 0.12.
    if (c->Position.PosFlag) {
        onvif_out_printf(o, "<tt:Pos x=\"");
        onvif_out_float(o, c->Position.Pos.x, 2);
        onvif_out_printf(o, "\" y=\"");
        onvif_out_float(o, c->Position.Pos.y, 2);
        onvif_out_printf(o, "\" />");
    }
    onvif_out_printf(o, "</tt:Position>");
    // Text and image are gated separately and Type is not consulted, so a record with both flags
    // set sends both parts.
    if (c->TextStringFlag) {
        onvif_out_wrap(o, "tt:TextString", w_osd_text, &c->TextString);
    }
    if (c->ImageFlag) {
        onvif_out_printf(o, "<tt:Image>");
        onvif_out_elem(o, "tt:ImgPath", c->Image.ImgPath);
        onvif_out_printf(o, "</tt:Image>");
    }
}

// Runs one writer on a buffer of its own and returns the length or -1. A null record is marked as
// a failure instead of reaching the writer, which would dereference it. T is deduced from the
// record and from the writer, so a mismatched pair does not compile.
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

// Logs the operation and returns -1, the same value as for a body that does not fit. Only the log
// tells the two apart. The buffer has not been touched at this point, so it must not be read as a
// body.
int missing_request(const char* op)
{
    log_ios_print(LL_ERROR, "trt: %s called without its request record", op);
    return -1;
}

// <trt:Op><trt:Tag>text</trt:Tag></trt:Op>
int one_token(char* buf, int size, const char* op, const char* tag, const char* token)
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    // The operation and tag names come from the macros below and go in as they are. Only the token
    // is record text, so it alone passes through the escaping onvif_out_text.
    onvif_out_printf(&o, "<trt:%s><trt:%s>", op, tag);
    onvif_out_text(&o, token);
    // The names are passed in reverse order here, as the inner element has to close first. An
    // empty token does not suppress the element.
    onvif_out_printf(&o, "</trt:%s></trt:%s>", tag, op);
    return onvif_out_result(&o);
}

// Appends the profile token and then the configuration token for the Add operations. They differ
// in the operation name only, so their request types must all convert to trt_AddConfiguration_REQ.
int add_config(char* buf, int size, const char* op, const trt_AddConfiguration_REQ* req)
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<trt:%s>", op);
    onvif_out_elem(&o, "trt:ProfileToken", req->ProfileToken);
    onvif_out_elem(&o, "trt:ConfigurationToken", req->ConfigurationToken);
    onvif_out_printf(&o, "</trt:%s>", op);
    return onvif_out_result(&o);
}

// Options of the video and audio sources and encoders: each token when its bit
// is set and it is not empty, the configuration token first.
int video_options(char* buf, int size, const char* op, const trt_GetConfigurationOptions_REQ* req)
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<trt:%s>", op);
    // A missing request is valid here and gives the bare operation element, just as a request
    // without usable tokens does. That is why VX_VIDEO_OPTIONS has no null check.
    if (req) {
        if (req->ConfigurationTokenFlag && req->ConfigurationToken[0])
            onvif_out_elem(&o, "trt:ConfigurationToken", req->ConfigurationToken);
        if (req->ProfileTokenFlag && req->ProfileToken[0])
            onvif_out_elem(&o, "trt:ProfileToken", req->ProfileToken);
    }
    onvif_out_printf(&o, "</trt:%s>", op);
    return onvif_out_result(&o);
}

// Options of audio outputs, decoders and metadata: the presence bits alone
// decide.
int other_options(char* buf, int size, const char* op, const trt_GetOtherConfigurationOptions_REQ* req)
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<trt:%s>", op);
    if (req) {
        // In contrast to video_options, a set bit with an empty token still produces an empty
        // element. Callers must clear the bit when they have no token.
        if (req->ConfigurationTokenFlag)
            onvif_out_elem(&o, "trt:ConfigurationToken", req->ConfigurationToken);
        if (req->ProfileTokenFlag)
            onvif_out_elem(&o, "trt:ProfileToken", req->ProfileToken);
    }
    onvif_out_printf(&o, "</trt:%s>", op);
    return onvif_out_result(&o);
}

// <trt:Op><trt:Configuration token="..">body</trt:Configuration><trt:ForcePersistence>..</trt:ForcePersistence></trt:Op>
template <typename T>
int set_config(char* buf, int size, const char* op, const T* cfg, uint8_t force, void (*writer)(ONVIF_OUT*, const T*))
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<trt:%s><trt:Configuration", op);
    // The token identifies the configuration to change and is an attribute, so it must be written
    // before the start tag is closed and the writer adds children.
    onvif_out_attr(&o, "token", cfg->token);
    onvif_out_printf(&o, ">");
    // The writer may refuse the record, as w_video_encoder does. The calls after it still run, but
    // the mark it left makes the result -1.
    writer(&o, cfg);
    onvif_out_printf(&o, "</trt:Configuration>");
    // Always written, as true or false, because this request has no presence bit for it.
    onvif_out_elem_bool(&o, "trt:ForcePersistence", force);
    onvif_out_printf(&o, "</trt:%s>", op);
    return onvif_out_result(&o);
}

// Shared by SetOSD and CreateOSD, whose bodies differ only in the operation name. The token
// attribute is written for both, with whatever the record holds.
int osd_write(char* buf, int size, const char* op, const onvif_OSDConfiguration* osd)
{
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<trt:%s><trt:OSD", op);
    onvif_out_attr(&o, "token", osd->token);
    onvif_out_printf(&o, ">");
    w_osd(&o, osd);
    onvif_out_printf(&o, "</trt:OSD></trt:%s>", op);
    return onvif_out_result(&o);
}

} // namespace

// Element writers.

ONVIF_WRITER_ROW(MulticastConfiguration, run_writer, w_multicast)
ONVIF_WRITER_ROW(VideoSourceConfiguration, run_writer, w_video_source)
ONVIF_WRITER_ROW(AudioSourceConfiguration, run_writer, w_audio_source)
ONVIF_WRITER_ROW(StreamSetup, run_writer, w_stream_setup)
ONVIF_WRITER_ROW(VideoEncoderConfiguration, run_writer, w_video_encoder)
ONVIF_WRITER_ROW(AudioEncoderConfiguration, run_writer, w_audio_encoder)
ONVIF_WRITER_ROW(SimpleItem, run_writer, w_simple_item)
ONVIF_WRITER_ROW(Config, run_writer, w_parameters)
int build_AnalyticsEngineConfiguration_xml(char* buf, int size, _ConfigList* modules)
{
    // Does not go through run_writer because a null list means no modules here, not a missing
    // record. It then succeeds with nothing appended, where run_writer would return -1.
    ONVIF_OUT o;
    onvif_out_init(&o, buf, size);
    w_metadata_modules(&o, modules);
    return onvif_out_result(&o);
}
// The configuration writers in these rows give children only, so whoever calls the generated
// builders supplies the enclosing element and its token. The metadata attributes mentioned at
// w_metadata are left to that caller too.
ONVIF_WRITER_ROW(VideoAnalyticsConfiguration, run_writer, w_video_analytics)
ONVIF_WRITER_ROW(MetadataConfiguration, run_writer, w_metadata)
ONVIF_WRITER_ROW(AudioOutputConfiguration, run_writer, w_audio_output)
ONVIF_WRITER_ROW(AudioDecoderConfiguration, run_writer, w_audio_decoder)
ONVIF_WRITER_ROW(OSDColor, run_writer, w_osd_color)
ONVIF_WRITER_ROW(OSDTextConfiguration, run_writer, w_osd_text)
ONVIF_WRITER_ROW(OSDConfiguration, run_writer, w_osd)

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
    // Expands to statements that may return from the function, and brings its own semicolons. It
    // must stand before the first use of p_req.
    VX_REQUIRE(CreateProfile)
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<trt:CreateProfile>");
    onvif_out_elem(&o, "trt:Name", p_req->Name);
    // Name is required and always sent, while the token needs both its bit and some text. Leaving
    // it out lets the device choose a token for the new profile.
    if (p_req->TokenFlag && p_req->Token[0])
        onvif_out_elem(&o, "trt:Token", p_req->Token);
    onvif_out_printf(&o, "</trt:CreateProfile>");
    return onvif_out_result(&o);
}

// A row makes one builder. The operation name is used both for the function and, as a string, for
// the XML tag, so the two cannot drift apart. For VX_ONE_TOKEN the tag and the field are given
// separately and have to match by hand: the tag goes into the XML and the field selects the record
// member. For VX_SET the writer must accept the type of the request's Configuration.
// VX_VIDEO_OPTIONS is the one kind that allows a null request.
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
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<trt:GetStreamUri><trt:StreamSetup>");
    // Written into the same ONVIF_OUT, so a failure in the nested part is reported by the one
    // result at the end. StreamSetup has to come before ProfileToken in this request.
    w_stream_setup(&o, &p_req->StreamSetup);
    onvif_out_printf(&o, "</trt:StreamSetup>");
    onvif_out_elem(&o, "trt:ProfileToken", p_req->ProfileToken);
    onvif_out_printf(&o, "</trt:GetStreamUri>");
    return onvif_out_result(&o);
}

// SetSynchronizationPoint changes nothing in the record sense and needs only the profile, so it
// fits the one-token shape despite its name. GetVideoSourceModes is the row here that takes a
// video source token.
VX_ONE_TOKEN(SetSynchronizationPoint, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetSnapshotUri, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetCompatibleVideoEncoderConfigurations, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetCompatibleAudioEncoderConfigurations, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetVideoSourceModes, "VideoSourceToken", VideoSourceToken)

int build_trt_SetVideoSourceMode_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_SetVideoSourceMode_REQ* p_req)
{
    VX_REQUIRE(SetVideoSourceMode)
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<trt:SetVideoSourceMode>");
    // Two tokens are needed, so one_token does not fit. The source comes first and then the mode
    // to select on it; both are sent even when empty.
    onvif_out_elem(&o, "trt:VideoSourceToken", p_req->VideoSourceToken);
    onvif_out_elem(&o, "trt:VideoSourceModeToken", p_req->VideoSourceModeToken);
    onvif_out_printf(&o, "</trt:SetVideoSourceMode>");
    return onvif_out_result(&o);
}

// Both rows take a configuration token, not the profile token used by most of the rows above.
VX_ONE_TOKEN(GetGuaranteedNumberOfVideoEncoderInstances, "ConfigurationToken", ConfigurationToken)
VX_ONE_TOKEN(GetAudioOutputConfiguration, "ConfigurationToken", ConfigurationToken)

int build_trt_GetAudioOutputConfigurationOptions_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetAudioOutputConfigurationOptions_REQ* p_req)
{
    // A null request is refused here although other_options would accept one. To ask without
    // narrowing by token, pass a record with both bits clear.
    VX_REQUIRE(GetAudioOutputConfigurationOptions)
    return other_options(p_buf, mlen, "GetAudioOutputConfigurationOptions", p_req);
}

VX_SET(SetAudioOutputConfiguration, w_audio_output)
VX_ONE_TOKEN(GetAudioDecoderConfiguration, "ConfigurationToken", ConfigurationToken)

int build_trt_GetAudioDecoderConfigurationOptions_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetAudioDecoderConfigurationOptions_REQ* p_req)
{
    // The same rule as for the audio output options: the record is required, its tokens are not.
    VX_REQUIRE(GetAudioDecoderConfigurationOptions)
    return other_options(p_buf, mlen, "GetAudioDecoderConfigurationOptions", p_req);
}

// The decoder rows follow the same pattern as the output ones: Set carries a whole configuration,
// Add pairs a profile with a configuration, and Remove names just the profile.
VX_SET(SetAudioDecoderConfiguration, w_audio_decoder)
VX_ADD(AddAudioOutputConfiguration)
VX_ADD(AddAudioDecoderConfiguration)
VX_ONE_TOKEN(RemoveAudioOutputConfiguration, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(RemoveAudioDecoderConfiguration, "ProfileToken", ProfileToken)

int build_trt_GetOSDs_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetOSDs_REQ* p_req)
{
    (void)p_dev;
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<trt:GetOSDs>");
    // The token is an optional filter. A null request, a clear bit or an empty token all lead to
    // the bare GetOSDs element, which asks for the OSDs without limiting them to one
    // configuration.
    if (p_req && p_req->ConfigurationTokenFlag && p_req->ConfigurationToken[0])
        onvif_out_elem(&o, "trt:ConfigurationToken", p_req->ConfigurationToken);
    onvif_out_printf(&o, "</trt:GetOSDs>");
    return onvif_out_result(&o);
}

VX_ONE_TOKEN(GetOSD, "OSDToken", OSDToken)

int build_trt_SetOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_SetOSD_REQ* p_req)
{
    // The check has to run before the address of the OSD member is formed from p_req.
    VX_REQUIRE(SetOSD)
    return osd_write(p_buf, mlen, "SetOSD", &p_req->OSD);
}

// Takes the token of a video source configuration, whereas GetOSD and DeleteOSD name the OSD
// itself.
VX_ONE_TOKEN(GetOSDOptions, "ConfigurationToken", ConfigurationToken)

int build_trt_CreateOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_CreateOSD_REQ* p_req)
{
    // Uses the same writer as SetOSD, so a new child added to w_osd reaches both operations.
    VX_REQUIRE(CreateOSD)
    return osd_write(p_buf, mlen, "CreateOSD", &p_req->OSD);
}

// The analytics and metadata rows repeat the earlier shapes. SetMetadataConfiguration is not among
// them, because its start tag needs more attributes than set_config writes.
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
    // Follows the steps of set_config by hand, with the extra attributes placed between the token
    // and the children.
    VX_REQUIRE(SetMetadataConfiguration)
    const onvif_MetadataConfiguration* c = &p_req->Configuration;
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<trt:SetMetadataConfiguration><trt:Configuration");
    onvif_out_attr(&o, "token", c->token);
    onvif_out_attr(&o, "CompressionType", c->CompressionTypeFlag ? c->CompressionType : "");
    // Ends the start tag opened above, so later attributes would land in the content. Both
    // booleans are always sent, since neither is tested for a presence bit.
    onvif_out_printf(&o, " GeoLocation=\"%s\" ShapePolygon=\"%s\">", onvif_bool_text(c->GeoLocation), onvif_bool_text(c->ShapePolygon));
    // From here on the body matches what set_config would write, with ForcePersistence after the
    // configuration.
    w_metadata(&o, c);
    onvif_out_printf(&o, "</trt:Configuration>");
    onvif_out_elem_bool(&o, "trt:ForcePersistence", p_req->ForcePersistence);
    onvif_out_printf(&o, "</trt:SetMetadataConfiguration>");
    return onvif_out_result(&o);
}

int build_trt_GetMetadataConfigurationOptions_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_GetMetadataConfigurationOptions_REQ* p_req)
{
    (void)p_dev;
    // A null request is passed on, unlike in the audio output and decoder variants, and gives the
    // bare operation element.
    return other_options(p_buf, mlen, "GetMetadataConfigurationOptions", p_req);
}

// Both ask which configurations suit a given profile, so the token sent is the profile's and not
// that of a configuration.
VX_ONE_TOKEN(GetCompatibleVideoAnalyticsConfigurations, "ProfileToken", ProfileToken)
VX_ONE_TOKEN(GetCompatibleMetadataConfigurations, "ProfileToken", ProfileToken)
