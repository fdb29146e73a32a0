// Choice of the talk-back format from the offer's back-channel track: the
// server's order of payload formats, each checked against its rtpmap line and
// the local encoders.
#include "media/rtsp/rtsp_backchannel.h"

#include "base/sys_log.h"
#include "media/codec/media_format.h"

#include <atomic>
#include <cstring>
#include <strings.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Picks the payload format to talk back in. rtsp_select_backchannel_format walks the track's
// payload numbers in the server's order, gives 0, 8 and 9 their built-in meaning, lets an rtpmap
// line fill in or confirm the rest, and stops at the first format with a usable encoder. That last
// test goes through this pointer, where null stands for the FFmpeg probe; it is atomic, so it can
// be replaced while another thread reads it.
std::atomic<rtsp_bc_encoder_probe_fn> g_probe{nullptr};

// A candidate format; codec 0 means not known yet. The rate is the sampling rate for the encoder,
// which for G.722 differs from the clock in the rtpmap line.
struct Format {
    int codec = 0;
    int rate = 0;
    int channels = 1;
    int g726_bits = 0;
};

// Reads a decimal of at most 9 digits at *p into *value; false when none.
bool read_decimal(const char** p, long* value)
{
    const char* s = *p;
    long v = 0;
    int digits = 0;
    // Goes on to a tenth digit just to notice that the number is too long: 999999999 passes,
    // 1234567890 is refused below, and what passes fits an int.
    while (*s >= '0' && *s <= '9' && digits < 10) {
        v = v * 10 + (*s - '0');
        s++;
        digits++;
    }
    if (digits == 0 || digits > 9)
        return false;
    *p = s;
    *value = v;
    return true;
}

// The rtpmap line of payload number pt among the track's lines, or null.
const char* rtpmap_of(const rtsp_channel& ch, int pt)
{
    for (const char* line : ch.cap_desc) {
        if (strncasecmp(line, "a=rtpmap:", 9) != 0)
            continue;
        const char* p = line + 9;
        long n = -1;
        // For "a=rtpmap:97 opus/48000/2" and pt 97 the returned pointer stands at the blank before
        // "opus", which parse_rtpmap skips.
        if (read_decimal(&p, &n) && n == pt)
            return p;
    }
    return nullptr;
}

// "ENC/clock[/channels]" after blanks into a format; false when not usable.
bool parse_rtpmap(const char* p, Format* f)
{
    while (*p == ' ' || *p == '\t')
        p++;
    const char* slash = strchr(p, '/');
    // Encoding names of up to 31 characters fit enc with its terminator; an empty or longer one is
    // refused.
    if (slash == nullptr || slash == p || slash - p >= 32)
        return false;
    char enc[32];
    memcpy(enc, p, static_cast<size_t>(slash - p));
    enc[slash - p] = '\0';
    const char* q = slash + 1;
    long clock = 0, channels = 1;
    if (!read_decimal(&q, &clock) || clock < 1 || clock > 192000)
        return false;
    if (*q == '/') {
        q++;
        if (!read_decimal(&q, &channels) || channels < 1 || channels > 2)
            return false;
    }
    // Trailing blanks and line ends are allowed; anything else after the clock or channel count
    // refuses the line.
    while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')
        q++;
    if (*q != '\0')
        return false;
    f->rate = static_cast<int>(clock);
    f->channels = static_cast<int>(channels);
    if (strcasecmp(enc, "PCMU") == 0 && clock == 8000)
        f->codec = AUDIO_CODEC_G711U;
    else if (strcasecmp(enc, "PCMA") == 0 && clock == 8000)
        f->codec = AUDIO_CODEC_G711A;
    else if (strcasecmp(enc, "G722") == 0 && clock == 8000 && channels == 1) {
        f->codec = AUDIO_CODEC_G722;
        f->rate = 16000; // G.722's RTP clock is 8000 for historical reasons
    } else if (strcasecmp(enc, "opus") == 0 && clock == 48000)
        f->codec = AUDIO_CODEC_OPUS;
    else if (strcasecmp(enc, "mpeg4-generic") == 0)
        f->codec = AUDIO_CODEC_AAC;
    else if (strncasecmp(enc, "G726", 4) == 0 && channels == 1 && clock == 8000) {
        int kbit = 0;
        // A bare "G726" counts as 16 kbit/s. Otherwise the rate follows the dash: "G726-32" gives
        // 32 and so 4 bits per sample, as 8000 samples of 4 bits make 32000 bit/s.
        if (enc[4] == '\0')
            kbit = 16;
        else if (enc[4] != '-' || !readNumber(enc + 5, &kbit))
            return false;
        switch (kbit) {
        case 16: f->g726_bits = 2; break;
        case 24: f->g726_bits = 3; break;
        case 32: f->g726_bits = 4; break;
        case 40: f->g726_bits = 5; break;
        default: return false;
        }
        f->codec = AUDIO_CODEC_G726;
    } else
        return false;
    return true;
}

bool encoder_usable(int codec, int rate)
{
    rtsp_bc_encoder_probe_fn probe = g_probe.load();
    return probe != nullptr ? probe(codec, rate) : rtsp_bc_ffmpeg_encoder_probe(codec, rate);
}

} // namespace

bool readNumber(const char* text, int* number)
{
    if (text == nullptr || *text == '\0')
        return false;
    long v = 0;
    const char* p = text;
    if (!read_decimal(&p, &v) || *p != '\0')
        return false;
    if (number != nullptr)
        *number = static_cast<int>(v);
    return true;
}

bool rtsp_bc_ffmpeg_encoder_probe(int codec, int sample_rate)
{
    const AVCodec* enc = avcodec_find_encoder(static_cast<AVCodecID>(to_audio_avcodecid(codec)));
    if (enc == nullptr || (enc->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
        return false;
    // A null list means that the encoder states no restriction, so the format test is skipped, as
    // is the rate test below.
    if (enc->sample_fmts != nullptr) {
        AVSampleFormat wanted = codec == AUDIO_CODEC_AAC ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
        bool found = false;
        for (const AVSampleFormat* f = enc->sample_fmts; *f != AV_SAMPLE_FMT_NONE; f++)
            found = found || *f == wanted;
        if (!found)
            return false;
    }
    if (enc->supported_samplerates != nullptr) {
        bool found = false;
        for (const int* r = enc->supported_samplerates; *r != 0; r++)
            found = found || *r == sample_rate;
        if (!found)
            return false;
    }
    return true;
}

void rtsp_set_backchannel_encoder_probe(rtsp_bc_encoder_probe_fn probe) { g_probe.store(probe); }

int rtsp_select_backchannel_format(rtsp_client_user_agent* p_rua)
{
    if (p_rua == nullptr)
        return 0;
    rtsp_talkback& tb = p_rua->talkback;
    // Cleared first, so a return of 0 leaves no format from an earlier offer behind.
    tb.codec = 0;
    tb.sample_rate = 0;
    tb.channels = 0;
    tb.g726_bits = 0;
    tb.payload_type = 0;
    const rtsp_channel& ch = p_rua->channels[RCUA_CH_BACKCHANNEL];
    int count = ch.cap_count < RTSP_CAP_NUM ? ch.cap_count : RTSP_CAP_NUM;
    for (int i = 0; i < count; i++) {
        int pt = ch.cap[i];
        // RTP has 7 bits for the payload type.
        if (pt >= 128)
            continue;
        Format def;
        if (pt == 0) {
            def.codec = AUDIO_CODEC_G711U;
            def.rate = 8000;
        } else if (pt == 8) {
            def.codec = AUDIO_CODEC_G711A;
            def.rate = 8000;
        } else if (pt == 9) {
            def.codec = AUDIO_CODEC_G722;
            def.rate = 16000;
        }
        // Starts from the static meaning, so payload 0 works without an rtpmap line; with one,
        // parse_rtpmap overwrites codec, rate and channels.
        Format f = def;
        const char* map = rtpmap_of(ch, pt);
        if (map != nullptr && !parse_rtpmap(map, &f))
            continue;
        if (f.codec == 0)
            continue; // a dynamic type without its rtpmap line
        if (def.codec != 0 && (f.codec != def.codec || f.channels != 1))
            continue; // a static type means its own codec only
        if (!encoder_usable(f.codec, f.rate))
            continue;
        tb.codec = f.codec;
        tb.sample_rate = f.rate;
        tb.channels = f.channels;
        tb.g726_bits = f.g726_bits;
        tb.payload_type = static_cast<uint8_t>(pt);
        // Looked up again for its name in the log; with a replaced probe there may be no FFmpeg
        // encoder, hence the null test.
        const AVCodec* enc = avcodec_find_encoder(static_cast<AVCodecID>(to_audio_avcodecid(f.codec)));
        log_ios_print(LL_DEBUG, "Talkback: selected %s (payload=%d, sample rate=%d, channels=%d).\r\n",
                      enc != nullptr ? enc->name : "?", pt, f.rate, f.channels);
        return 1;
    }
    return 0;
}
