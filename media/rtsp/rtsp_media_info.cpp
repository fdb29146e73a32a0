// Media sections of a DESCRIBE answer in the session's channels and the codec
// parameters of their rtpmap and fmtp lines (RFC 8866 section 6.6 and 6.15).
#include "media/rtsp/rtsp_media_info.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Room for one type's fmtp parameters, at most 1023 characters and the NUL. The *_params functions
// let get_desc copy the parameters into a buffer of this size and then pick single values out of
// it with fmtp_param.
constexpr int FMTP_TEXT_SIZE = 1024;

// Both look-ups get the same media name and attr, so the formats and the section lines kept in one
// channel are chosen by the same rule. count and savp start at 0, which is what the channel gets
// if the look-up leaves them alone.
void fill_channel(hrtsp_msg_content* msg, rtsp_channel* ch, const char* media, const char* attr)
{
    int count = 0;
    int savp = 0;
    rtsp_get_remote_cap(msg, media, &count, ch->cap, &ch->media_port, attr, &savp);
    ch->cap_count = count;
    ch->savp = savp;
    rtsp_get_remote_cap_desc(msg, media, ch->cap_desc, attr);
}

// Reads "<digits>" at p into *number; the characters read, 0 when none.
int read_digits(const char* p, int* number)
{
    int n = 0;
    long value = 0;
    // Nine digits at most keep the value below 1000000000, so it fits an int. A tenth digit stays
    // unread and is what the caller finds next. The cast keeps isdigit defined for bytes above
    // 127.
    while (isdigit(static_cast<unsigned char>(p[n])) && n < 9) {
        value = value * 10 + (p[n] - '0');
        n++;
    }
    // Without a digit *number keeps the caller's value, so a start value such as -1 survives.
    if (n > 0)
        *number = static_cast<int>(value);
    return n;
}

// Walks the stored section lines twice: first for the rtpmap line that names the codec, then for
// the fmtp line with the same payload type. channel is used as an index without a check, so
// callers pass one of the RCUA_CH_ constants.
int get_desc(rtsp_client_user_agent* p_rua, int channel, const char* name, int* pt, char* dst, int size)
{
    if (p_rua == nullptr || name == nullptr)
        return 0;
    // Cleared before the search, so dst reads as empty both when the codec is not offered and when
    // its type has no fmtp line.
    if (dst != nullptr && size > 0)
        dst[0] = '\0';
    const rtsp_channel& ch = p_rua->channels[channel];
    size_t name_len = strlen(name);
    for (const char* line : ch.cap_desc) {
        if (strncmp(line, "a=rtpmap:", 9) != 0)
            continue;
        int type = 0;
        int n = read_digits(line + 9, &type);
        if (n == 0)
            continue;
        const char* encoding = line + 9 + n;
        while (*encoding == ' ' || *encoding == '\t')
            encoding++;
        // Only the beginning is compared. "H264/90000" therefore fixes the clock rate as well,
        // while "MPEG4-GENERIC" also accepts "mpeg4-generic/44100/2".
        if (strncasecmp(encoding, name, name_len) != 0)
            continue;
        // Payload type 0 on a matching line ends the whole search; later rtpmap lines are not
        // tried and pt stays unchanged.
        if (type <= 0)
            return 0;
        if (pt != nullptr)
            *pt = type;
        if (dst == nullptr || size < 1)
            return 1;
        // The fmtp line of exactly this type; its parameters follow the number and blanks.
        for (const char* fmtp : ch.cap_desc) {
            int fmtp_type = -1;
            // digits is 0 for another kind of line as well as for an fmtp line without a number.
            // The test of digits below comes first, so params is not read in either case.
            int digits = strncmp(fmtp, "a=fmtp:", 7) == 0 ? read_digits(fmtp + 7, &fmtp_type) : 0;
            const char* params = fmtp + 7 + digits;
            // The blank after the number is required. For type 96 "a=fmtp:96 config=1" passes,
            // "a=fmtp:960 config=1" reads 960 and is skipped, and a number of ten digits fails
            // because its last digit stands where the blank should be.
            if (digits == 0 || fmtp_type != type || (*params != ' ' && *params != '\t'))
                continue;
            while (*params == ' ' || *params == '\t')
                params++;
            snprintf(dst, static_cast<size_t>(size), "%s", params);
            break;
        }
        return 1;
    }
    return 0;
}

// Value of parameter name ("config=") in an fmtp text, up to ';', a blank or
// the end. 1 found (copied), 0 absent, -1 when it does not fit size.
int fmtp_param(const char* text, const char* name, char* dst, int size)
{
    size_t name_len = strlen(name);
    // strstr also hits the name inside a longer one, so a hit counts only at the start of the text
    // or after ';' or a blank. In "x-config=1;config=1190" the first hit follows '-' and is passed
    // over; the second follows ';' and gives "1190".
    for (const char* p = strstr(text, name); p != nullptr; p = strstr(p + 1, name)) {
        if (p != text && p[-1] != ';' && p[-1] != ' ' && p[-1] != '\t')
            continue;
        const char* value = p + name_len;
        // '=' does not end a value, so base64 padding inside a parameter set is kept.
        size_t len = strcspn(value, "; \t");
        // The NUL needs a byte too: a value of 3 characters needs size 4. A null dst counts as too
        // small, so a present parameter then gives -1 and not 0.
        if (dst == nullptr || size < 1 || len >= static_cast<size_t>(size))
            return -1;
        memcpy(dst, value, len);
        dst[len] = '\0';
        return 1;
    }
    return 0;
}

// A numeric parameter: set when present and not empty.
void fmtp_number(const char* text, const char* name, int* number)
{
    // Holds 15 characters. A longer value gives -1 and leaves *number unchanged, just as an absent
    // one does.
    char value[16];
    if (number != nullptr && fmtp_param(text, name, value, sizeof(value)) == 1 && value[0] != '\0')
        *number = atoi(value);
}

} // namespace

int rcua_get_media_info(rtsp_client_user_agent* p_rua, hrtsp_msg_content* msg)
{
    if (p_rua == nullptr || !rtsp_msg_with_sdp(msg))
        return 0;
    fill_channel(msg, &p_rua->channels[RCUA_CH_VIDEO], "video", nullptr);
    if (p_rua->flags & RCUA_FLAG_BACKCHANNEL) {
        // The direction attribute tells the two audio sections apart; without it both channels
        // would be filled by the same look-up.
        fill_channel(msg, &p_rua->channels[RCUA_CH_AUDIO], "audio", "recvonly");
        fill_channel(msg, &p_rua->channels[RCUA_CH_BACKCHANNEL], "audio", "sendonly");
    } else {
        fill_channel(msg, &p_rua->channels[RCUA_CH_AUDIO], "audio", nullptr);
    }
    fill_channel(msg, &p_rua->channels[RCUA_CH_METADATA], "application", nullptr);
    // The result tells only that there was an SDP body. Whether a given media section was found
    // has to be read from its channel.
    return 1;
}

int rcua_get_sdp_video_desc(rtsp_client_user_agent* p_rua, const char* name, int* pt, char* dst, int size)
{
    return get_desc(p_rua, RCUA_CH_VIDEO, name, pt, dst, size);
}

int rcua_get_sdp_audio_desc(rtsp_client_user_agent* p_rua, const char* name, int* pt, char* dst, int size)
{
    return get_desc(p_rua, RCUA_CH_AUDIO, name, pt, dst, size);
}

int rcua_get_sdp_h264_desc(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size)
{
    return rcua_get_sdp_video_desc(p_rua, "H264/90000", pt, dst, size);
}

int rcua_get_sdp_h265_desc(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size)
{
    return rcua_get_sdp_video_desc(p_rua, "H265/90000", pt, dst, size);
}

int rcua_get_sdp_mp4_desc(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size)
{
    return rcua_get_sdp_video_desc(p_rua, "MP4V-ES/90000", pt, dst, size);
}

int rcua_get_sdp_aac_desc(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size)
{
    return rcua_get_sdp_audio_desc(p_rua, "MPEG4-GENERIC", pt, dst, size);
}

int rcua_get_sdp_h264_params(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size)
{
    char fmtp[FMTP_TEXT_SIZE];
    // pt is written here, before the parameter is looked up, so a return of 0 can still leave a
    // new payload type in pt.
    if (!rcua_get_sdp_h264_desc(p_rua, pt, fmtp, sizeof(fmtp)))
        return 0;
    return fmtp_param(fmtp, "sprop-parameter-sets=", dst, size) == 1 ? 1 : 0;
}

int rcua_get_sdp_h265_params(rtsp_client_user_agent* p_rua, int* pt, int* donl, char* vps, int vps_size, char* sps,
                             int sps_size, char* pps, int pps_size)
{
    char fmtp[FMTP_TEXT_SIZE];
    if (!rcua_get_sdp_h265_desc(p_rua, pt, fmtp, sizeof(fmtp)))
        return 0;
    char nalus[16];
    int r = fmtp_param(fmtp, "sprop-depack-buf-nalus=", nalus, sizeof(nalus));
    // Absent (0) goes on and leaves donl unchanged; a value too long for nalus or an empty one
    // ends the call.
    if (r < 0 || (r == 1 && nalus[0] == '\0'))
        return 0;
    // The count is reduced to a yes or no: "3" gives 1 and "0" gives 0.
    if (r == 1 && donl != nullptr)
        *donl = atoi(nalus) > 0 ? 1 : 0;
    const struct {
        const char* name;
        char* dst;
        int size;
    } sets[] = {{"sprop-vps=", vps, vps_size}, {"sprop-sps=", sps, sps_size}, {"sprop-pps=", pps, pps_size}};
    for (const auto& set : sets) {
        // An absent set must read as empty and not as what the caller's buffer held before.
        if (set.dst != nullptr && set.size > 0)
            set.dst[0] = '\0';
        r = fmtp_param(fmtp, set.name, set.dst, set.size);
        // dst may be read here because fmtp_param returns 1 only after writing to it. A failure at
        // one set leaves the earlier sets written and the later ones untouched.
        if (r < 0 || (r == 1 && set.dst[0] == '\0'))
            return 0;
    }
    return 1;
}

int rcua_get_sdp_mp4_params(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size)
{
    char fmtp[FMTP_TEXT_SIZE];
    if (!rcua_get_sdp_mp4_desc(p_rua, pt, fmtp, sizeof(fmtp)))
        return 0;
    return fmtp_param(fmtp, "config=", dst, size) == 1 ? 1 : 0;
}

int rcua_get_sdp_aac_params(rtsp_client_user_agent* p_rua, int* pt, int* sizelength, int* indexlength,
                            int* indexdeltalength, char* dst, int size)
{
    char fmtp[FMTP_TEXT_SIZE];
    if (!rcua_get_sdp_aac_desc(p_rua, pt, fmtp, sizeof(fmtp)))
        return 0;
    if (dst != nullptr && size > 0)
        dst[0] = '\0';
    // Only a value that does not fit fails the call; absent "config=" goes on with dst empty.
    if (fmtp_param(fmtp, "config=", dst, size) < 0)
        return 0;
    fmtp_number(fmtp, "sizelength=", sizelength);
    fmtp_number(fmtp, "indexlength=", indexlength);
    fmtp_number(fmtp, "indexdeltalength=", indexdeltalength);
    return 1;
}
