// Builders of the RTSP client's requests (RFC 2326 section 10; ONVIF Streaming
// Specification: replay headers and the back-channel Require tag).
#include "media/rtsp/rtsp_req.h"

#include "base/http_cln_auth.h"
#include "base/sys_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* BACKCHANNEL_TAG = "www.onvif.org/ver20/backchannel";
constexpr const char* REPLAY_TAG = "onvif-replay";

// Longest Authorization value and Digest request URI.
constexpr int AUTH_VALUE_SIZE = 500;
constexpr int AUTH_URI_SIZE = 300;

// Decides the Require tag of DESCRIBE, PLAY and TEARDOWN; SETUP goes by its channel instead.
bool backchannel_wanted(const rtsp_client_user_agent* p_rua)
{
    return (p_rua->flags & RCUA_FLAG_BACKCHANNEL) != 0;
}

// A record from the pool; null (logged against who) when the pool is empty.
hrtsp_msg_content* take_record(const char* who)
{
    hrtsp_msg_content* msg = rtsp_get_msg_buf();
    if (msg == nullptr) {
        if (strcmp(who, "rcua_build_pause") == 0)
            log_ios_print(LL_ERROR, "%s::rtsp_get_msg_buf return NULL!!!\r\n", who);
        else
            log_ios_print(LL_ERROR, "%s, rtsp_get_msg_buf return NULL!!!\r\n", who);
    }
    return msg;
}

// A record with the request line "<method> <request URL> RTSP/1.0", CSeq and,
// when due, Authorization.
hrtsp_msg_content* start_request(rtsp_client_user_agent* p_rua, const char* method, const char* who)
{
    if (p_rua == nullptr)
        return nullptr;
    hrtsp_msg_content* msg = take_record(who);
    if (msg == nullptr)
        return nullptr;
    rtsp_add_tx_msg_fline(msg, method, "%s RTSP/1.0", p_rua->uri);
    rtsp_add_tx_msg_line(msg, "CSeq", "%u", p_rua->cseq);
    rcua_build_auth_line(p_rua, msg, method);
    return msg;
}

// PAUSE, GET_PARAMETER and TEARDOWN: the request line, CSeq, Authorization,
// Session, User-Agent.
hrtsp_msg_content* build_simple(rtsp_client_user_agent* p_rua, const char* method, const char* who)
{
    hrtsp_msg_content* msg = start_request(p_rua, method, who);
    if (msg == nullptr)
        return nullptr;
    rtsp_add_tx_msg_line(msg, "Session", "%s", p_rua->sid);
    rtsp_add_tx_msg_line(msg, "User-Agent", "%s", p_rua->user_agent);
    return msg;
}

// The channel asks for an SRTP profile in its Transport.
bool use_secure_profile(const rtsp_client_user_agent* p_rua, const rtsp_channel* ch)
{
    // A section offered as plain RTP/AVP is asked for as such, whatever the flags say.
    if (ch->savp == 0)
        return false;
    // The suite name counts only once the channel is marked as keyed. The nine characters compared
    // accept both "AEAD_AES_128_GCM" and "AEAD_AES_256_GCM".
    bool gcm = (ch->flags & RCUA_CH_SRTP_KEYED) != 0 && strncmp(ch->suite, "AEAD_AES_", 9) == 0;
    return (p_rua->flags & RCUA_FLAG_SRTP) == 0 || ch->mikey != 0 || gcm;
}

// UTC "YYYYMMDDThhmmssZ"; false when the time cannot be broken down.
bool format_clock(int64_t seconds, char* buf, size_t size)
{
    time_t t = static_cast<time_t>(seconds);
    struct tm utc;
    // gmtime_r fills the local struct and not shared storage, so threads do not disturb each
    // other. Its year counts from 1900 and its month from 0, hence the additions below: 86400
    // seconds give "19700102T000000Z".
    if (gmtime_r(&t, &utc) == nullptr)
        return false;
    snprintf(buf, size, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
             utc.tm_min, utc.tm_sec);
    return true;
}

} // namespace

// A control that is a full URL is used as it stands; another one is joined to url with exactly one
// '/' between them. A url ending in "live" and the control "track1" give "live/track1", and so
// does one ending in "live/".
void rcua_build_setup_fline(hrtsp_msg_content* msg, const char* control, const char* url)
{
    if (msg == nullptr || control == nullptr || url == nullptr)
        return;
    if (strncmp(control, "rtsp://", 7) == 0 || strncmp(control, "rtsps://", 8) == 0) {
        rtsp_add_tx_msg_fline(msg, "SETUP", "%s RTSP/1.0", control);
        return;
    }
    size_t url_len = strlen(url);
    // The length test keeps an empty url from being read one byte before its start.
    if (url_len > 0 && url[url_len - 1] == '/')
        rtsp_add_tx_msg_fline(msg, "SETUP", "%s%s RTSP/1.0", url, control);
    else
        rtsp_add_tx_msg_fline(msg, "SETUP", "%s/%s RTSP/1.0", url, control);
}

// Must run after the first line of msg is stored and before the next request reuses auth.uri.
// Nothing is added unless RCUA_FLAG_AUTH is set.
void rcua_build_auth_line(rtsp_client_user_agent* p_rua, hrtsp_msg_content* msg, const char* method)
{
    if (p_rua == nullptr || msg == nullptr || method == nullptr || (p_rua->flags & RCUA_FLAG_AUTH) == 0)
        return;
    int auth_method = rcua_auth_method(p_rua);
    if (auth_method == 1) {
        const char* rest = msg->first_rest != nullptr ? msg->first_rest : "";
        // Digest covers the request URI, so it is taken from the request line itself up to the
        // first blank. This keeps the two equal in SETUP as well, where the URL is the track's and
        // not p_rua->uri.
        size_t uri_len = strcspn(rest, " \t");
        // At most 299 characters fit with the NUL. A longer or missing URI leaves the request
        // without Authorization, since a shortened one would not match the request line.
        if (uri_len == 0 || uri_len >= static_cast<size_t>(AUTH_URI_SIZE))
            return;
        memcpy(p_rua->auth.uri, rest, uri_len);
        p_rua->auth.uri[uri_len] = '\0';
    } else if (auth_method != 0) {
        // Only methods 0 and 1 can be answered; another value adds no line.
        return;
    }
    char value[AUTH_VALUE_SIZE];
    // A result of 0 or less means there is no usable value, and the request goes out without the
    // header.
    if (http_build_auth_value(&p_rua->auth, auth_method, method, value, sizeof(value)) > 0)
        rtsp_add_tx_msg_line(msg, "Authorization", "%s", value);
}

void rcua_build_replay_lines(rtsp_client_user_agent* p_rua, hrtsp_msg_content* msg)
{
    if (p_rua == nullptr || msg == nullptr)
        return;
    const rtsp_replay& replay = p_rua->replay;
    // A seek moves the playing session at once; a resume goes on where PAUSE
    // stopped (no Range); only the first PLAY sends the range itself.
    const bool seeking = replay.seek_start > 0;
    // A seek wins over a resume: with seek_start above 0 the new position is sent even if
    // play_start_ms asks to resume.
    const bool resuming = !seeking && p_rua->play_start_ms == RCUA_PLAY_RESUME;
    rtsp_add_tx_msg_line(msg, "Require", "%s", REPLAY_TAG);
    // scale is kept in hundredths: 200 is sent as 2.00 and -100 as -1.00, padded on the left to 8
    // characters.
    if (replay.flags & RCUA_REPLAY_SCALE)
        rtsp_add_tx_msg_line(msg, "Scale", "%8.2f", replay.scale / 100.0);
    if (replay.flags & RCUA_REPLAY_RATE_CONTROL)
        rtsp_add_tx_msg_line(msg, "Rate-Control", "%s", replay.rate_control ? "yes" : "no");
    // A seek sends this line on its own account; otherwise both the flag and a nonzero immediate
    // are needed.
    if (seeking || ((replay.flags & RCUA_REPLAY_IMMEDIATE) && replay.immediate))
        rtsp_add_tx_msg_line(msg, "Immediate", "%s", "yes");
    if (replay.flags & RCUA_REPLAY_FRAMES) {
        // 2 asks for intra frames and 1 for intra and predicted ones; other values add no line.
        // With 2, the interval flag and an interval of 4000 the value is "intra/4000".
        if (replay.frames == 2) {
            if ((replay.flags & RCUA_REPLAY_FRAMES_INTERVAL) && replay.frames_interval != 0)
                rtsp_add_tx_msg_line(msg, "Frames", "intra/%d", replay.frames_interval);
            else
                rtsp_add_tx_msg_line(msg, "Frames", "%s", "intra");
        } else if (replay.frames == 1) {
            rtsp_add_tx_msg_line(msg, "Frames", "%s", "predicted");
        }
    }
    // A seek replaces only the start of the range. The range flag and a range_start above 0 are
    // needed for it too, and range_end is kept.
    if (!resuming && (replay.flags & RCUA_REPLAY_RANGE) && replay.range_start > 0) {
        char start[64];
        char end[64];
        // Without a start there is no Range to send. This is the last header built here, so
        // returning drops nothing else.
        if (!format_clock(seeking ? replay.seek_start : replay.range_start, start, sizeof(start)))
            return;
        // An end that is 0 or cannot be formatted leaves the range open. A start of 86400 and an
        // end of 90000 give "clock=19700102T000000Z-19700102T010000Z".
        if (replay.range_end > 0 && format_clock(replay.range_end, end, sizeof(end)))
            rtsp_add_tx_msg_line(msg, "Range", "clock=%s-%s", start, end);
        else
            rtsp_add_tx_msg_line(msg, "Range", "clock=%s-", start);
    }
}

// Writes the Transport value for one channel. Of the three ways to carry media, interleaved is
// tested first, then multicast, and unicast UDP is what remains, so with both flags set the TCP
// form is sent.
int rcua_build_transport(rtsp_client_user_agent* p_rua, int channel, char* buf, int size)
{
    if (p_rua == nullptr || channel < 0 || channel >= RCUA_CH_NUM || buf == nullptr || size < 1)
        return 0;
    const rtsp_channel* ch = &p_rua->channels[channel];
    const char* profile = "RTP/AVP";
    if (use_secure_profile(p_rua, ch))
        profile = ch->savp == 2 ? "RTP/SAVPF" : "RTP/SAVP";
    int n;
    if (p_rua->flags & RCUA_FLAG_INTERLEAVED)
        n = snprintf(buf, static_cast<size_t>(size), "%s/TCP;unicast;interleaved=%u-%u", profile, ch->interleaved,
                     ch->interleaved + 1u);
    else if (p_rua->flags & RCUA_FLAG_MULTICAST_USE)
        n = snprintf(buf, static_cast<size_t>(size), "%s;multicast;port=%u-%u", profile, ch->media_port,
                     ch->media_port + 1u);
    else
        n = snprintf(buf, static_cast<size_t>(size), "%s%s;unicast;client_port=%u-%u", profile,
                     ch->mikey ? "/UDP" : "", ch->client_port, ch->client_port + 1u);
    // snprintf returns the length it wanted, so n >= size means the text was cut. A cut value
    // could name a wrong port, so buf is emptied instead.
    if (n < 0 || n >= size) {
        buf[0] = '\0';
        return 0;
    }
    return n;
}

hrtsp_msg_content* rcua_build_options(rtsp_client_user_agent* p_rua)
{
    hrtsp_msg_content* msg = start_request(p_rua, "OPTIONS", "rcua_build_options");
    if (msg == nullptr)
        return nullptr;
    // OPTIONS can be sent before a session exists, and then carries no Session line.
    if (p_rua->sid[0] != '\0')
        rtsp_add_tx_msg_line(msg, "Session", "%s", p_rua->sid);
    rtsp_add_tx_msg_line(msg, "User-Agent", "%s", p_rua->user_agent);
    return msg;
}

hrtsp_msg_content* rcua_build_describe(rtsp_client_user_agent* p_rua)
{
    hrtsp_msg_content* msg = start_request(p_rua, "DESCRIBE", "rcua_build_describe");
    if (msg == nullptr)
        return nullptr;
    rtsp_add_tx_msg_line(msg, "Accept", "%s", "application/sdp");
    rtsp_add_tx_msg_line(msg, "User-Agent", "%s", p_rua->user_agent);
    if (backchannel_wanted(p_rua))
        rtsp_add_tx_msg_line(msg, "Require", "%s", BACKCHANNEL_TAG);
    return msg;
}

hrtsp_msg_content* rcua_build_setup(rtsp_client_user_agent* p_rua, int channel)
{
    if (p_rua == nullptr || channel < 0 || channel >= RCUA_CH_NUM)
        return nullptr;
    // Does not go through start_request because the request line needs the track's control URL
    // instead of the session URL.
    hrtsp_msg_content* msg = take_record("rcua_build_setup");
    if (msg == nullptr)
        return nullptr;
    rcua_build_setup_fline(msg, p_rua->channels[channel].ctl, p_rua->uri);
    rtsp_add_tx_msg_line(msg, "CSeq", "%u", p_rua->cseq);
    // The first SETUP has no id yet; later ones send it so that their tracks join the same
    // session.
    if (p_rua->sid[0] != '\0')
        rtsp_add_tx_msg_line(msg, "Session", "%s", p_rua->sid);
    rcua_build_auth_line(p_rua, msg, "SETUP");
    char transport[128];
    // The result needs no test: the longest form has 34 characters before its numbers and 55 with
    // two of ten digits, well within 128 bytes.
    rcua_build_transport(p_rua, channel, transport, sizeof(transport));
    rtsp_add_tx_msg_line(msg, "Transport", "%s", transport);
    rtsp_add_tx_msg_line(msg, "User-Agent", "%s", p_rua->user_agent);
    // The tag follows the channel, so the other tracks of a talk-back session are set up without
    // it. In a replay session the back-channel gets a second Require line.
    if (channel == RCUA_CH_BACKCHANNEL)
        rtsp_add_tx_msg_line(msg, "Require", "%s", BACKCHANNEL_TAG);
    if (p_rua->flags & RCUA_FLAG_REPLAY)
        rtsp_add_tx_msg_line(msg, "Require", "%s", REPLAY_TAG);
    return msg;
}

hrtsp_msg_content* rcua_build_play(rtsp_client_user_agent* p_rua)
{
    hrtsp_msg_content* msg = start_request(p_rua, "PLAY", "rcua_build_play");
    if (msg == nullptr)
        return nullptr;
    rtsp_add_tx_msg_line(msg, "Session", "%s", p_rua->sid);
    rtsp_add_tx_msg_line(msg, "User-Agent", "%s", p_rua->user_agent);
    // Replay gives its position as clock time in its own lines, so the npt Range is used only
    // outside replay. There 1500 ms gives "npt=1.500-", and a negative play_start_ms sends no
    // Range.
    if (p_rua->flags & RCUA_FLAG_REPLAY)
        rcua_build_replay_lines(p_rua, msg);
    else if (p_rua->play_start_ms >= 0)
        rtsp_add_tx_msg_line(msg, "Range", "npt=%0.3f-", p_rua->play_start_ms / 1000.0);
    if (backchannel_wanted(p_rua))
        rtsp_add_tx_msg_line(msg, "Require", "%s", BACKCHANNEL_TAG);
    return msg;
}

hrtsp_msg_content* rcua_build_pause(rtsp_client_user_agent* p_rua)
{
    return build_simple(p_rua, "PAUSE", "rcua_build_pause");
}

hrtsp_msg_content* rcua_build_get_parameter(rtsp_client_user_agent* p_rua)
{
    return build_simple(p_rua, "GET_PARAMETER", "rcua_build_get_parameter");
}

hrtsp_msg_content* rcua_build_teardown(rtsp_client_user_agent* p_rua)
{
    hrtsp_msg_content* msg = build_simple(p_rua, "TEARDOWN", "rcua_build_teardown");
    // build_simple returns null when p_rua is null, so testing msg first also covers the use of
    // p_rua.
    if (msg != nullptr && backchannel_wanted(p_rua))
        rtsp_add_tx_msg_line(msg, "Require", "%s", BACKCHANNEL_TAG);
    return msg;
}
