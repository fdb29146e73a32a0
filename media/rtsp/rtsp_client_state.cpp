// Negotiation of the RTSP client (RFC 2326): the answer handling of OPTIONS,
// DESCRIBE, SETUP and PLAY, 401 challenges and the fall-back to UDP.
#include "media/rtsp/rtsp_client_state.h"

#include "base/http_cln_auth.h"
#include "base/sys_log.h"
#include "media/rtp/h265_rtp_rx.h"
#include "media/rtp/mjpeg_rtp_rx.h"
#include "media/rtsp/rtsp_backchannel.h"
#include "media/rtsp/rtsp_client_rx.h"
#include "media/rtsp/rtsp_hdr.h"
#include "media/rtsp/rtsp_media_info.h"
#include "media/rtsp/rtsp_sdp.h"
#include "media/rtsp/rtsp_send.h"
#include "media/rtsp/rtsp_udp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <openssl/rand.h>
#include <strings.h>
#include <unistd.h>

namespace {

// The fourth 401 in a row ends the login: the first three each raise the counter to 1, 2 and 3 and
// repeat the request with credentials, and the next finds 3 >= 3.
constexpr int AUTH_RETRY_MAX = 3;
// Bounds the search for a free RTP port, so a fully occupied port range fails the SETUP instead of
// looping.
constexpr int UDP_PORT_ATTEMPTS = 32;

// The counter lives inside the flags word from bit 14 up, so a count of 2 is held as 0x8000. The
// mask and the shift here and in set_401 must change together.
int count_401(const rtsp_client_user_agent* p_rua) { return (p_rua->flags & RCUA_FLAG_401_COUNT) >> 14; }

void set_401(rtsp_client_user_agent* p_rua, int n)
{
    p_rua->flags.set_field(RCUA_FLAG_401_COUNT, static_cast<uint32_t>(n) << 14);
}

// The encoding word of the channel's first rtpmap line ("H264" of "96 H264/90000"),
// with the clock rate and channel count behind it (0 when absent).
bool first_encoding(const rtsp_channel& ch, char* dst, int size, int* rate = nullptr, int* channels = nullptr)
{
    // Only the first rtpmap line decides, since the body returns from inside the loop. For
    // "a=rtpmap:97 MPEG4-GENERIC/44100/2" it yields the name, rate 44100 and 2 channels.
    for (const char* line : ch.cap_desc) {
        if (strncmp(line, "a=rtpmap:", 9) != 0)
            continue;
        const char* p = line + 9;
        while (*p >= '0' && *p <= '9')
            p++;
        while (*p == ' ' || *p == '\t')
            p++;
        int n = 0;
        // A name longer than the buffer is cut at size - 1 characters, leaving room for the
        // terminator.
        while (p[n] != '\0' && p[n] != '/' && p[n] != ' ' && n < size - 1) {
            dst[n] = p[n];
            n++;
        }
        dst[n] = '\0';
        // Searched from p and not from p + n, so the clock rate is still found when the name was
        // cut.
        const char* rest = p + strcspn(p, "/ \t");
        int r = 0, c = 0;
        if (*rest == '/') {
            r = atoi(rest + 1);
            const char* second = strchr(rest + 1, '/');
            if (second != nullptr)
                c = atoi(second + 1);
        }
        // Values out of range are reported as 0, which the callers treat the same as a missing
        // number.
        if (rate != nullptr)
            *rate = r > 0 && r <= 1000000 ? r : 0;
        if (channels != nullptr)
            *channels = c > 0 && c <= 255 ? c : 0;
        return n > 0;
    }
    return false;
}

// The receiver of a video codec (VideoCodecType) or an audio codec (AAC, else plain).
const rtp_depacketiser* video_depacketiser(int codec)
{
    // The codes are those rtsp_get_video_media_info stores. A code without a receiver gives
    // nullptr, and make_prepare_play then leaves the channel without one.
    switch (codec) {
    case 1: return &h264_rtp_depacketiser;
    case 2: return &mpeg4_rtp_depacketiser;
    case 3: return &mjpeg_rtp_depacketiser;
    case 4: return &h265_rtp_depacketiser;
    default: return nullptr;
    }
}

// Plain payloads share one receiver; the entry of the encoding keeps its codec
// code for whoever reads it, the first entry stands in for the others.
const rtp_depacketiser* plain_depacketiser(const rtsp_channel& ch, int kind)
{
    char enc[32];
    // An entry found by name is taken only if it has the wanted media kind and the shared init
    // function, so an encoding with a receiver of its own cannot slip in here.
    const rtp_depacketiser* d = first_encoding(ch, enc, sizeof(enc)) ? rtp_find_depacketiser(enc) : nullptr;
    if (d != nullptr && d->media_kind == kind && d->init == pcm_rtp_depacketisers[0].init)
        return d;
    for (int i = 0; i < pcm_rtp_depacketiser_count; i++)
        if (pcm_rtp_depacketisers[i].media_kind == kind)
            return &pcm_rtp_depacketisers[i];
    return &pcm_rtp_depacketisers[0];
}

// An empty control URL means the description gave no track for this channel, so there is nothing
// to address a SETUP to.
bool usable(const rtsp_channel& ch) { return ch.ctl[0] != '\0' && (ch.flags & RCUA_CH_OFF) == 0; }

} // namespace

int CRtspClient::rtsp_client_state(hrtsp_msg_content* msg)
{
    // The client answers no requests from the server. Returning 0 here, as in the handlers below,
    // reports that the session cannot go on.
    if (msg->kind != RTSP_KIND_RESPONSE) {
        log_ios_print(LL_WARN, "%s, request %s from the server ends the session\r\n", __FUNCTION__, msg->first_word);
        return 0;
    }
    // Handled before the counter is cleared below, so that consecutive 401 answers add up.
    if (msg->code == 401)
        return rtsp_unauth_res(msg);
    // Any other answer, even an error, starts the count afresh: the limit applies to 401s in a row
    // and not to the whole session.
    set_401(&m_rua, 0);
    int ok = 0;
    uint32_t state = rcua_state(&m_rua);
    // The state names the request whose answer is awaited: 1 OPTIONS, 2 DESCRIBE, 3 to 6 the SETUP
    // of channel state - 3, 7 PLAY. State 8 is a running session.
    switch (state) {
    case 1:
        ok = rtsp_options_res(msg);
        break;
    case 2:
        ok = rtsp_describe_res(msg);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        ok = rtsp_setup_res(msg, static_cast<int>(state) - 3);
        break;
    case 7:
        ok = rtsp_play_res(msg);
        break;
    default:
        // While playing, the result is ignored, so a refused keep-alive or PAUSE does not end the
        // session.
        if (state == 8)
            rtsp_play_res(msg);
        return 1;
    }
    // Only an error status is reported here. A handler that gives up on a 200 answer has to send
    // its own notice, as rtsp_describe_res does for a talk-back format it cannot use.
    if (!ok && msg->code >= 400) {
        log_ios_print(LL_WARN, "RTSP: Server rejected playback negotiation (state=%d, status=%d).\r\n", state,
                      msg->code);
        send_notify(RTSP_EVE_REJECTED);
    }
    return ok;
}

int CRtspClient::rtsp_unauth_res(hrtsp_msg_content* msg)
{
    // Tested before the new challenge is read: after AUTH_RETRY_MAX refused attempts another nonce
    // would not help, as the credentials themselves are being turned down.
    if ((m_rua.flags & RCUA_FLAG_AUTH) && count_401(&m_rua) >= AUTH_RETRY_MAX) {
        send_notify(RTSP_EVE_AUTHFAILED);
        return 0;
    }
    // The owner's thread answers challenges in its own requests (PAUSE, PLAY): the
    // challenge and method change under the request lock.
    rcua_tx_lock(&m_rua);
    bool answered = true;
    // Digest is tried over all the challenge lines first, so a server offering both schemes gets
    // Digest whatever the order of its headers.
    if (rtsp_get_digest_info(msg, &m_rua.auth)) {
        rcua_set_auth_method(&m_rua, 1);
        snprintf(m_rua.auth.uri, sizeof(m_rua.auth.uri), "%s", m_rua.uri);
    } else if (rtsp_basic_offered(msg)) {
        rcua_set_auth_method(&m_rua, 0);
    } else {
        answered = false;
    }
    // Set only once a method is chosen; the flag also arms the retry limit at the top for the next
    // 401.
    if (answered)
        m_rua.flags |= RCUA_FLAG_AUTH;
    rcua_tx_unlock(&m_rua);
    if (!answered) {
        // The password goes out in clear only where the server asked for exactly that.
        log_ios_print(LL_WARN, "%s, the server offers no challenge this client answers\r\n", "rtsp_unauth_res");
        send_notify(RTSP_EVE_AUTHFAILED);
        return 0;
    }
    // A second gate after the choice of method: the credentials may be ruled out for the method
    // even though the server asked for it. It runs before anything is sent.
    if (!http_auth_credentials_allowed(m_rua.auth.username, m_rua.auth.password, rcua_auth_method(&m_rua),
                                       "rtsp_unauth_res")) {
        send_notify(RTSP_EVE_AUTHFAILED);
        return 0;
    }
    // Counted before the resend, so the answer to this attempt already sees it.
    set_401(&m_rua, count_401(&m_rua) + 1);
    // The state stays as it is: the refused step is sent again and its answer reaches the same
    // handler as the first one would have.
    uint32_t s = rcua_state(&m_rua);
    int method;
    int channel = 0;
    if (s == 1)
        method = RTSP_MT_OPTIONS;
    else if (s == 2)
        method = RTSP_MT_DESCRIBE;
    else if (s >= 3 && s <= 6) {
        // The channel comes back out of the state, as rtsp_setup_channel put it in: state 4
        // repeats the SETUP of channel 1.
        method = RTSP_MT_SETUP;
        channel = static_cast<int>(s) - 3;
    } else if (s == 7)
        method = RTSP_MT_PLAY;
    else if (s == 8 || s == 9)
        method = (m_rua.flags & RCUA_FLAG_GET_PARAMETER) ? RTSP_MT_GET_PARAMETER : RTSP_MT_OPTIONS;
    else
        return 0;
    // In state 8 or 9 this is a keep-alive, whichever request drew the 401.
    rcua_send_request(&m_rua, method, channel);
    return 1;
}

int CRtspClient::rtsp_options_res(hrtsp_msg_content* msg)
{
    if (msg->code != 200)
        return 0;
    // Remembered for later keep-alives, which use GET_PARAMETER only if the server listed it. The
    // comparison ignores case.
    if (rtsp_is_line_exist(msg, "Public", "get_parameter"))
        m_rua.flags |= RCUA_FLAG_GET_PARAMETER;
    // The state moves on before the request goes out, so that its answer, or a 401 to it, is
    // judged as belonging to DESCRIBE.
    rcua_set_state(&m_rua, 2);
    rcua_send_request(&m_rua, RTSP_MT_DESCRIBE, 0);
    return 1;
}

void CRtspClient::rtsp_get_video_media_info()
{
    const rtsp_channel& ch = m_rua.channels[RCUA_CH_VIDEO];
    // 26 is the static RTP payload type of JPEG, which a description may use without any rtpmap
    // line. A known rtpmap name further down overrides it.
    if (ch.cap_count > 0 && ch.cap[0] == 26)
        rcua_store(&m_rua.video_codec, 3);
    char enc[32];
    if (!first_encoding(ch, enc, sizeof(enc)))
        return;
    const struct {
        const char* name;
        int codec;
    } table[] = {{"H264", 1}, {"JPEG", 3}, {"MP4V-ES", 2}, {"H265", 4}};
    // The whole name must match, ignoring case. An unknown name leaves the codec as it was.
    for (const auto& t : table)
        if (strcasecmp(enc, t.name) == 0)
            rcua_store(&m_rua.video_codec, t.codec);
}

void CRtspClient::rtsp_get_audio_media_info()
{
    const rtsp_channel& ch = m_rua.channels[RCUA_CH_AUDIO];
    if (ch.cap_count > 0) {
        // Static RTP payload types need no rtpmap: 0 is PCMU, 8 is PCMA and 9 is G722. They are
        // mapped to the same codes as the names in the table below.
        if (ch.cap[0] == 0)
            rcua_store(&m_rua.audio_codec, 2);
        else if (ch.cap[0] == 8)
            rcua_store(&m_rua.audio_codec, 1);
        else if (ch.cap[0] == 9)
            rcua_store(&m_rua.audio_codec, 5);
    }
    char enc[32];
    int rate = 0, channels = 0;
    // Without an rtpmap line the codec from the static type stands, and the rate and channel count
    // are left untouched.
    if (!first_encoding(ch, enc, sizeof(enc), &rate, &channels))
        return;
    const struct {
        const char* word;
        int codec;
    } table[] = {{"G726", 3}, {"G722", 5}, {"PCMU", 2}, {"PCMA", 1}, {"MPEG4-GENERIC", 4}, {"OPUS", 6}};
    bool known = false;
    for (const auto& t : table) {
        // A substring search, unlike the one for video, because names such as "G726-32" carry a
        // suffix. The first table entry found wins.
        if (strcasestr(enc, t.word) != nullptr) {
            rcua_store(&m_rua.audio_codec, t.codec);
            known = true;
            break;
        }
    }
    if (!known)
        return;
    if (m_rua.audio_codec == 3) {
        const char* bits = strcasestr(enc, "G726-");
        int kbit = bits != nullptr ? atoi(bits + 5) : 0;
        // G726 is sampled at 8 kHz, so kbit/s divided by 8 gives the bits per sample: "G726-32"
        // gives 4. A name without a rate gives 2.
        m_rua.g726_bits = kbit >= 8 ? kbit / 8 : 2;
    }
    if (rate > 0)
        m_rua.sample_rate = rate;
    // The channel count is optional in an rtpmap line, and its absence means one channel.
    m_rua.audio_channels = channels > 0 ? channels : 1;
    if (m_rua.audio_codec == 6) {
        // The RTP clock of Opus is 48000 whatever the rtpmap line says, so this must come after
        // the rate read from it.
        m_rua.sample_rate = 48000;
    } else if (m_rua.audio_codec == 5) {
        // G722 is announced with a clock of 8000 for historical reasons although it samples at
        // 16000, so the announced rate is replaced.
        m_rua.sample_rate = 16000;
        m_rua.audio_channels = 1;
    }
}

int CRtspClient::rtsp_describe_res(hrtsp_msg_content* msg)
{
    if (msg->code != 200) {
        // Without the back-channel there is nothing left to drop from the request, and the refusal
        // is final.
        if ((m_rua.flags & RCUA_FLAG_BACKCHANNEL) == 0)
            return 0;
        // A camera without the back-channel refuses its Require tag: ask again without it.
        log_ios_print(LL_WARN, "Talkback: DESCRIBE with backchannel was rejected (RTSP status=%d).\r\n", msg->code);
        // Clearing the flag is what ends the retry: the state is still 2, so a second refusal
        // comes back here and takes the return above.
        m_rua.flags &= ~RCUA_FLAG_BACKCHANNEL;
        rcua_send_request(&m_rua, RTSP_MT_DESCRIBE, 0);
        return 1;
    }
    int range_start_ms = 0;
    int range_end_ms = 0;
    rtsp_get_sdp_range(msg, &range_start_ms, &range_end_ms);
    // A TEARDOWN from the owner's thread reads the session and the URL.
    rcua_tx_lock(&m_rua);
    // Some servers open the session already with DESCRIBE; if not, rtsp_setup_res takes the id
    // from a SETUP answer.
    rtsp_get_session_info(msg, m_rua.sid, sizeof(m_rua.sid), &m_rua.session_timeout);
    // Content-Base replaces the request URL for what follows; without the header the URL stays.
    rtsp_get_cbase_info(msg, m_rua.uri, sizeof(m_rua.uri));
    rcua_tx_unlock(&m_rua);
    rcua_store(&m_rua.range_start_ms, range_start_ms);
    rcua_store(&m_rua.range_end_ms, range_end_ms);
    if (!rcua_get_media_info(&m_rua, msg)) {
        if (m_rua.flags & RCUA_FLAG_SRTP)
            send_notify(RTSP_EVE_SRTP_FAILED);
        return 0;
    }
    const int ctl_size = sizeof(m_rua.channels[0].ctl);
    rtsp_find_sdp_control(msg, m_rua.channels[RCUA_CH_VIDEO].ctl, "video", ctl_size, nullptr);
    bool talkback = (m_rua.flags & RCUA_FLAG_BACKCHANNEL) != 0;
    if (talkback) {
        // With talk-back there can be two audio sections, told apart by direction: "sendonly"
        // marks the return track and "recvonly" the camera's own sound. Without it no direction is
        // asked for.
        if (rtsp_find_sdp_control(msg, m_rua.channels[RCUA_CH_BACKCHANNEL].ctl, "audio", ctl_size, "sendonly"))
            log_ios_print(LL_INFO, "Talkback: DESCRIBE offered a return audio track.\r\n");
        else
            log_ios_print(LL_WARN, "Talkback: DESCRIBE offered no return audio track.\r\n");
    }
    rtsp_find_sdp_control(msg, m_rua.channels[RCUA_CH_AUDIO].ctl, "audio", ctl_size, talkback ? "recvonly" : nullptr);
    rtsp_find_sdp_control(msg, m_rua.channels[RCUA_CH_METADATA].ctl, "application", ctl_size, nullptr);
    if (talkback && m_rua.channels[RCUA_CH_BACKCHANNEL].ctl[0] == '\0')
        m_rua.flags &= ~RCUA_FLAG_BACKCHANNEL; // no return track: play without talk-back
    rtsp_get_video_media_info();
    rtsp_get_audio_media_info();
    // Kept for make_prepare_play, which hands the size to the JPEG receiver as its default.
    if (m_rua.video_codec == 3)
        rtsp_get_video_size(&m_jpeg_width, &m_jpeg_height);
    // The format has to be settled before any SETUP, as a track without a codec both sides know
    // would be useless.
    if ((m_rua.flags & RCUA_FLAG_BACKCHANNEL) && !rtsp_select_backchannel_format(&m_rua)) {
        log_ios_print(LL_WARN, "Talkback: no supported codec and RTP payload pair in the audio offer.\r\n");
        send_notify(RTSP_EVE_REJECTED);
        return 0;
    }
    if (!rtsp_key_channels(msg))
        return 0;
    // RCUA_FLAG_MULTICAST is the wish and RCUA_FLAG_MULTICAST_USE the outcome. If the server
    // offers no multicast, SETUP falls through to unicast UDP.
    if (m_rua.flags & RCUA_FLAG_MULTICAST) {
        if (rtsp_is_support_mcast(msg))
            m_rua.flags |= RCUA_FLAG_MULTICAST_USE;
        else
            m_rua.flags &= ~RCUA_FLAG_MULTICAST_USE;
    }
    // Only the first usable channel is set up here; each successful answer starts the next one in
    // rtsp_setup_res. With no usable channel there is nothing to play and the negotiation fails.
    for (int c = 0; c < RCUA_CH_NUM; c++) {
        if (usable(m_rua.channels[c]))
            return rtsp_setup_channel(c);
    }
    return 0;
}

int CRtspClient::rtsp_setup_channel(int c)
{
    rtsp_channel& ch = m_rua.channels[c];
    // State 3 + c is how rtsp_client_state finds the channel again when the answer arrives.
    rcua_set_state(&m_rua, static_cast<uint32_t>(3 + c));
    if (c == RCUA_CH_BACKCHANNEL)
        log_ios_print(LL_INFO, "Talkback: preparing audio SETUP (%s).\r\n",
                      (m_rua.flags & RCUA_FLAG_INTERLEAVED) ? "TCP" : "UDP");
    if (m_rua.flags & RCUA_FLAG_INTERLEAVED) {
        // Each channel gets a pair of interleaved ids, even for RTP and odd for RTCP: channel 1
        // asks for 2 and 3. The server may answer with others, which then replace this value.
        ch.interleaved = static_cast<uint16_t>(2 * c);
    } else if (m_rua.flags & RCUA_FLAG_MULTICAST_USE) {
        // A port already known for the group is kept; otherwise one is drawn from the client's own
        // range.
        if (ch.media_port == 0)
            ch.media_port = rtsp_get_udp_port();
        ch.client_port = ch.media_port;
    } else {
        // The local socket must be of the same address family as the server's address.
        int family = m_rua.server_addr.has_ipv4 ? AF_INET : AF_INET6;
        // Another program may hold a port of the range: try a few pairs.
        int fd = -1;
        for (int attempt = 0; attempt < UDP_PORT_ATTEMPTS && fd <= 0; attempt++) {
            // Drawn anew on each attempt, since trying a held port again would fail again.
            ch.client_port = rtsp_get_udp_port();
            fd = rcua_init_udp_connection(ch.client_port, family);
        }
        if (fd <= 0)
            return 0;
        ch.rtp_socket = fd;
        // RTCP takes the port after RTP. Its failure is only logged, because media can be received
        // without it.
        fd = rcua_init_udp_connection(static_cast<uint16_t>(ch.client_port + 1), family);
        if (fd <= 0)
            log_ios_print(LL_WARN, "%s, init rtcp udp connection failed\r\n", __FUNCTION__);
        else
            ch.rtcp_socket = fd;
    }
    // The send raises CSeq under the request lock: the owner's PLAY, PAUSE or
    // TEARDOWN may be raising it at the same moment.
    rcua_send_request(&m_rua, RTSP_MT_SETUP, c);
    return 1;
}

int CRtspClient::rtsp_setup_res(hrtsp_msg_content* msg, int c)
{
    rtsp_channel& ch = m_rua.channels[c];
    if (msg->code != 200) {
        bool none_set = true;
        for (const rtsp_channel& x : m_rua.channels)
            none_set = none_set && x.setup == 0;
        // UDP is tried only if no channel is set up yet, so that one session does not mix
        // transports, and not inside an HTTP or WebSocket tunnel. With the flag cleared, a second
        // refusal fails.
        if ((m_rua.flags & RCUA_FLAG_INTERLEAVED) && (m_rua.flags & (RCUA_FLAG_OVER_HTTP | RCUA_FLAG_OVER_WS)) == 0 &&
            none_set && rtsp_udp_fallback_allowed(msg->code)) {
            m_rua.flags &= ~RCUA_FLAG_INTERLEAVED;
            return rtsp_setup_channel(c);
        }
        return 0;
    }
    rcua_tx_lock(&m_rua);
    // The URI in the credentials has to follow the request URL, or the next digest would be
    // computed for the old one.
    if (rtsp_get_cbase_info(msg, m_rua.uri, sizeof(m_rua.uri)))
        snprintf(m_rua.auth.uri, sizeof(m_rua.auth.uri), "%s", m_rua.uri);
    // The first session id is kept, as all channels belong to one session.
    if (m_rua.sid[0] == '\0')
        rtsp_get_session_info(msg, m_rua.sid, sizeof(m_rua.sid), &m_rua.session_timeout);
    rcua_tx_unlock(&m_rua);
    if (!rtsp_get_transport_info(msg, c)) {
        if (c == RCUA_CH_BACKCHANNEL)
            log_ios_print(LL_WARN, "Talkback: SETUP response has no usable audio transport.\r\n");
        return 0;
    }
    if (m_rua.flags & RCUA_FLAG_MULTICAST_USE) {
        // Multicast sockets are opened only now, because the answer may name the group and port to
        // join. Unicast sockets were bound before the request, which had to announce their port.
        int fd = rcua_init_mc_connection(ch.client_port, ch.destination);
        if (fd <= 0)
            return 0;
        ch.rtp_socket = fd;
        fd = rcua_init_mc_connection(static_cast<uint16_t>(ch.client_port + 1), ch.destination);
        if (fd <= 0)
            log_ios_print(LL_WARN, "%s, init rtcp multicast connection failed\r\n", __FUNCTION__);
        else
            ch.rtcp_socket = fd;
    }
    rcua_tx_lock(&m_rua);
    // If neither DESCRIBE nor SETUP brought an id, a random one of up to 16 hex digits is made up,
    // so that later requests have one to carry.
    if (m_rua.sid[0] == '\0') {
        uint32_t r[2] = {0, 0};
        RAND_bytes(reinterpret_cast<unsigned char*>(r), sizeof(r));
        snprintf(m_rua.sid, sizeof(m_rua.sid), "%x%x", r[0], r[1]);
    }
    rcua_tx_unlock(&m_rua);
    // From here on a refused SETUP of another channel can no longer switch the session to UDP.
    ch.setup = 1;
    // The back-channel is the last channel, so nothing is left to set up after it. For the others,
    // control falls through to PLAY once no usable channel remains.
    if (c < RCUA_CH_BACKCHANNEL) {
        for (int n = c + 1; n < RCUA_CH_NUM; n++)
            if (usable(m_rua.channels[n]))
                return rtsp_setup_channel(n);
    } else {
        rtsp_init_backchannel_rtp(&m_rua);
        if (rtsp_is_plain_tcp_backchannel(&m_rua))
            log_ios_print(LL_INFO,
                          "Talkback: audio SETUP accepted (RTP/TCP, requested channel=%u, negotiated channel=%u).\r\n",
                          6u, static_cast<unsigned>(ch.interleaved));
        else
            log_ios_print(LL_INFO, "Talkback: audio SETUP accepted.\r\n");
    }
    // The receivers must stand before PLAY is sent, as media may arrive right behind the answer or
    // even ahead of it.
    if (!make_prepare_play())
        return 0;
    rcua_set_state(&m_rua, 7);
    rcua_send_request(&m_rua, RTSP_MT_PLAY, 0);
    return 1;
}

int CRtspClient::rtsp_get_transport_info(hrtsp_msg_content* msg, int c)
{
    if (msg == nullptr || c < 0 || c >= RCUA_CH_NUM)
        return 0;
    rtsp_channel& ch = m_rua.channels[c];
    // The plain TCP back-channel has a stricter parser, because the client itself sends on the
    // channel id it yields.
    if ((m_rua.flags & RCUA_FLAG_INTERLEAVED) && c == RCUA_CH_BACKCHANNEL && rtsp_is_plain_tcp_backchannel(&m_rua))
        return rtsp_get_backchannel_tcp_transport(msg, &ch.interleaved);
    if (m_rua.flags & RCUA_FLAG_INTERLEAVED)
        return rtsp_get_tcp_transport_info(msg, &ch.interleaved);
    if (m_rua.flags & RCUA_FLAG_MULTICAST_USE) {
        uint16_t port = 0;
        if (!rtsp_get_mc_transport_info(msg, ch.destination, &port))
            return 0;
        // An answer without a port keeps the one chosen before SETUP.
        if (port != 0)
            ch.client_port = port;
        // A group address known from earlier is enough; only without any address is there nothing
        // to join.
        return ch.destination[0] != '\0' ? 1 : 0;
    }
    // The client port echoed by the server is read and dropped: the socket is already bound to
    // ch.client_port. Only the server's port is kept.
    uint16_t client_port = 0;
    return rtsp_get_udp_transport_info(msg, &client_port, &ch.media_port);
}

int CRtspClient::make_prepare_play()
{
    const rtp_data_cb cbs[3] = {rtsp_client_video_cb, rtsp_client_audio_cb, rtsp_client_meta_cb};
    // Just the three receiving channels; the back-channel sends and needs no depacketiser.
    for (int c = 0; c < 3; c++) {
        const rtsp_channel& ch = m_rua.channels[c];
        // A receiver that already exists is left alone, so a repeated call neither leaks it nor
        // loses its state.
        if (ch.ctl[0] == '\0' || m_rx[c].dep != nullptr)
            continue;
        const rtp_depacketiser* dep = nullptr;
        if (c == RCUA_CH_VIDEO)
            dep = video_depacketiser(m_rua.video_codec);
        else if (c == RCUA_CH_AUDIO && m_rua.audio_codec == 4)
            dep = &aac_rtp_depacketiser;
        else if (c == RCUA_CH_AUDIO && m_rua.audio_codec != 0)
            dep = plain_depacketiser(ch, RTP_MEDIA_AUDIO);
        else if (c == RCUA_CH_METADATA)
            dep = plain_depacketiser(ch, RTP_MEDIA_METADATA);
        if (dep == nullptr)
            continue; // no receiver: the channel's packets are dropped
        void* rx = calloc(1, dep->rx_size);
        // A receiver enters m_rx only after its init succeeded. A failed one is freed here, while
        // those of earlier channels stay in m_rx.
        if (rx == nullptr || !dep->init(rx, cbs[c], this)) {
            free(rx);
            return 0;
        }
        m_rx[c].dep = dep;
        m_rx[c].rx = rx;
        if (dep == &mjpeg_rtp_depacketiser) {
            auto* jpeg = static_cast<mjpeg_rtp_rx_info*>(rx);
            jpeg->default_width = static_cast<uint32_t>(m_jpeg_width);
            jpeg->default_height = static_cast<uint32_t>(m_jpeg_height);
        }
        // Set before the UDP thread can feed the receiver, not at PLAY.
        if (dep == &h265_rtp_depacketiser)
            static_cast<h265_rtp_rx_info*>(rx)->donl = static_cast<uint8_t>(sdp_h265_donl());
    }
    // One thread serves the UDP sockets of all channels. Interleaved media arrives on the RTSP
    // connection and needs none.
    if ((m_rua.flags & RCUA_FLAG_INTERLEAVED) == 0 && m_udp_thread == 0) {
        // Raised before the thread is created, so the thread finds it set from its first
        // instruction; a failed start takes it back.
        m_udp_thread = 1;
        if (sys_os_create_thread(rtsp_udp_rx_thread, this) == 0) {
            mark_thread_ended(m_udp_thread);
            return 0;
        }
    }
    return 1;
}

int CRtspClient::rtsp_play_res(hrtsp_msg_content* msg)
{
    // Fatal only while PLAY is awaited, since rtsp_client_state ignores the result in state 8.
    if (msg->code != 200)
        return 0;
    // -1 stands for a stream whose RTP time the server did not give.
    int video_rtptime = -1;
    int audio_rtptime = -1;
    rtsp_get_rtp_info(msg, m_rua.channels[0].ctl, &video_rtptime, m_rua.channels[1].ctl, &audio_rtptime);
    // The owner's thread builds PAUSE and PLAY from the session and sets the start
    // (rtsp_play, rtsp_start): all of it changes under the request lock.
    char cseq[16] = "";
    rtsp_get_msg_cseq(msg, cseq, sizeof(cseq));
    rcua_tx_lock(&m_rua);
    rtsp_get_session_info(msg, m_rua.sid, sizeof(m_rua.sid), &m_rua.session_timeout);
    rcua_store(&m_rua.video_rtptime, video_rtptime);
    rcua_store(&m_rua.audio_rtptime, audio_rtptime);
    // While playing, every answer comes here (keep-alive, PAUSE): only the answer
    // to the last PLAY sent takes its start, or a seek or resume waiting for it.
    const bool playAnswer = rcua_state(&m_rua) == 7 || (cseq[0] != '\0' && strtoul(cseq, nullptr, 10) == m_rua.play_cseq);
    // play_start_ms tells what the PLAY asked for: above 0 a start position, below 0 a resume, 0
    // neither. A replay seek is tested first and also consumes it.
    int32_t resumed = 0;
    if (!playAnswer) {
        // Kept for the answer of the PLAY that set them.
    } else if (m_rua.replay.seek_start > 0) {
        // A replay seek: the position counts from its range's start again.
        rcua_store(&m_rua.last_play_start_ms, m_rua.play_start_ms > 0 ? m_rua.play_start_ms : 0);
        // Cleared once taken, so that a later answer does not apply the same start twice.
        m_rua.play_start_ms = 0;
        // Stored atomically: a caller polls it without the lock to learn the seek was answered.
        __atomic_store_n(&m_rua.replay.seek_start, 0, __ATOMIC_RELEASE);
    } else if (m_rua.play_start_ms > 0) {
        rcua_store(&m_rua.last_play_start_ms, m_rua.play_start_ms);
        m_rua.play_start_ms = 0;
    } else if (m_rua.play_start_ms < 0) {
        m_rua.play_start_ms = 0; // a resume keeps the position it had
        resumed = 1;
    }
    // play_answers is raised last and with release order: a reader that loads the new count with
    // acquire order also sees the values stored before it.
    if (playAnswer) {
        rcua_store(&m_rua.last_play_resumed, resumed);
        rcua_store(&m_rua.play_video_rtptime, video_rtptime);
        __atomic_add_fetch(&m_rua.play_answers, 1u, __ATOMIC_RELEASE);
    }
    rcua_tx_unlock(&m_rua);
    // Already playing: this was a keep-alive, a PAUSE or a later PLAY, and the start-up below must
    // run only once per session.
    if (rcua_state(&m_rua) == 8)
        return 1;
    rcua_set_state(&m_rua, 8);
    m_rua.keepalive_time = sys_os_get_uptime();
    if (m_rua.audio_codec == 4)
        rtsp_get_aac_config();
    if (m_rua.flags & RCUA_FLAG_BACKCHANNEL) {
        log_ios_print(LL_INFO, "Talkback: PLAY accepted; starting local audio capture.\r\n");
        // The flag alone says talk-back was wanted and offered; capture needs a track whose SETUP
        // was accepted.
        if (m_rua.channels[RCUA_CH_BACKCHANNEL].setup)
            rtsp_init_backchannel();
    }
    send_notify(RTSP_EVE_PLAYING);
    // Decoders that open on notify 3 get the parameter sets before the first picture.
    if (m_rua.video_codec == 1)
        rtsp_send_h264_params();
    else if (m_rua.video_codec == 4)
        rtsp_send_h265_params();
    else if (m_rua.video_codec == 2)
        rtsp_get_mpeg4_config();
    return 1;
}
