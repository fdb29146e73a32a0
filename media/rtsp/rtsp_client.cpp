// RTSP client session (RFC 2326): URL handling, the direct control connection,
// settings, the owner's requests and close.
#include "media/rtsp/rtsp_client.h"

#include "base/net_conn.h"
#include "base/sys_log.h"
#include "base/url_util.h"
#include "media/rtsp/rtsp_client_rx.h"
#include "media/rtsp/rtsp_send.h"
#include "media/rtsp/rtsp_srtp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sets or clears bit when the query holds item as a whole "&"-separated entry.
void query_flag(rcua_flag_word* flags, const char* query, const char* item, uint32_t bit)
{
    // The "&" added at both ends makes whole entries comparable: "a=1&srtp=1" becomes
    // "&a=1&srtp=1&" and matches "&srtp=1&", while "xsrtp=1" and "srtp=10" do not. The caller's
    // path buffer of 200 bytes keeps the query well inside wrapped.
    char wrapped[260];
    char wanted[40];
    snprintf(wrapped, sizeof(wrapped), "&%s&", query);
    snprintf(wanted, sizeof(wanted), "&%s&", item);
    if (strstr(wrapped, wanted) != nullptr)
        *flags |= bit;
    else
        *flags &= ~bit;
}

} // namespace

// Builds an idle client: the record is initialised and the mutexes are created before set_default,
// which hands pointers to two members over to the talk-back block. No thread runs until rtsp_start
// creates the control thread.
CRtspClient::CRtspClient()
{
    rcua_init(&m_rua);
    m_notify_mutex = sys_os_create_mutex();
    m_notify_cb = nullptr;
    m_user = nullptr;
    m_video_cb = m_audio_cb = m_metadata_cb = nullptr;
    m_rtcp_cb = nullptr;
    m_talkback_mutex = sys_os_create_mutex();
    m_bc_srtp_mutex = sys_os_create_mutex();
    m_closing = 0;
    memset(m_rx, 0, sizeof(m_rx));
    set_default();
}

CRtspClient::~CRtspClient()
{
    rtsp_close();
    sys_os_destroy_sig_mutex(m_notify_mutex);
    sys_os_destroy_sig_mutex(m_talkback_mutex);
    sys_os_destroy_sig_mutex(m_bc_srtp_mutex);
    rcua_deinit(&m_rua);
}

// Puts the session back to its starting values, both for a new client and at the end of
// rtsp_close. A setting such as the connect time-out therefore does not survive a close.
void CRtspClient::set_default()
{
    rcua_reset(&m_rua);
    m_url[0] = m_host[0] = m_path[0] = '\0';
    m_port = 554;
    m_nodata_waits = 10;
    m_conn_timeout_s = 5;
    m_jpeg_width = m_jpeg_height = 0;
    m_keepalive_ms = 0;
    m_keepalive_last_ms = 0;
    m_rua.talkback.data_flag = &m_bc_data;
    m_rua.talkback.srtp_lock = &m_bc_srtp_mutex;
}

// Splits the URL, turns its scheme and query into carrier flags, and passes a rebuilt URL without
// credentials to the overload below. Returns 0 for a null URL, an unknown scheme or an empty host;
// 1 means that the control thread was started or a PLAY asked for, not that a connection exists.
int CRtspClient::rtsp_start(const char* url, const char* user, const char* pass)
{
    if (url == nullptr)
        return 0;
    char scheme[16], url_user[64], url_pass[64], host[128], path[200];
    int port = -1;
    url_split(url, scheme, sizeof(scheme), url_user, sizeof(url_user), url_pass, sizeof(url_pass), host,
              sizeof(host), &port, path, sizeof(path));
    const char* query = strchr(path, '?');
    if (query != nullptr) {
        query_flag(&m_rua.flags, query + 1, "srtp=1", RCUA_FLAG_SRTP);
        query_flag(&m_rua.flags, query + 1, "p=udp", RCUA_FLAG_UDP_OVER_TLS);
        query_flag(&m_rua.flags, query + 1, "keymgmt=mikey", RCUA_FLAG_MIKEY);
    }
    int def_port;
    if (strcasecmp(scheme, "rtsp") == 0) {
        // A plain rtsp URL changes no carrier flag here, so a tunnel or UDP chosen through the
        // setters stays in force.
        def_port = 554;
    } else if (strcasecmp(scheme, "rtsps") == 0) {
        def_port = 322;
        m_rua.flags |= RCUA_FLAG_OVER_TLS | RCUA_FLAG_INTERLEAVED;
        m_rua.flags &= ~(RCUA_FLAG_MULTICAST | RCUA_FLAG_OVER_HTTP | RCUA_FLAG_OVER_WS);
    } else if (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0) {
        def_port = scheme[4] ? 443 : 80;
        m_rua.flags |= RCUA_FLAG_OVER_HTTP | RCUA_FLAG_INTERLEAVED;
        m_rua.flags &= ~RCUA_FLAG_MULTICAST;
    } else if (strcasecmp(scheme, "ws") == 0 || strcasecmp(scheme, "wss") == 0) {
        def_port = scheme[2] ? 443 : 80;
        m_rua.flags |= RCUA_FLAG_OVER_WS | RCUA_FLAG_INTERLEAVED;
        m_rua.flags &= ~(RCUA_FLAG_MULTICAST | RCUA_FLAG_OVER_HTTP);
    } else {
        char shown[400];
        log_ios_print(LL_ERROR, "%s, unsupported scheme in %s\r\n", __FUNCTION__,
                      url_for_log(url, shown, sizeof(shown)));
        return 0;
    }
    if (host[0] == '\0')
        return 0;
    if (port < 1)
        port = def_port;
    // User and password are taken as a pair: a user in the URL brings its own password, even an
    // empty one, and the arguments are then ignored.
    const char* use_user = url_user[0] ? url_user : (user != nullptr ? user : "");
    const char* use_pass = url_user[0] ? url_pass : (pass != nullptr ? pass : "");
    char bracketed[132];
    rtsp_uri_host(host, bracketed, sizeof(bracketed));
    char full[360];
    snprintf(full, sizeof(full), "%s://%s:%d%s%s", scheme, bracketed, port, path[0] == '/' ? "" : "/", path);
    snprintf(m_host, sizeof(m_host), "%s", host);
    return rtsp_start(full, path, port, use_user, use_pass);
}

int CRtspClient::rtsp_start(const char* url, const char* host_path, int port, const char* user, const char* pass)
{
    // A session already under way is not connected again; it is asked to PLAY with a start of 0,
    // and the arguments are ignored.
    if (rcua_state(&m_rua) != 0) {
        rcua_tx_lock(&m_rua);
        m_rua.play_start_ms = 0;
        rcua_send_request_locked(&m_rua, RTSP_MT_PLAY, 0);
        rcua_tx_unlock(&m_rua);
        return 1;
    }
    snprintf(m_url, sizeof(m_url), "%s", url);
    snprintf(m_path, sizeof(m_path), "%s", host_path);
    snprintf(m_rua.auth.username, sizeof(m_rua.auth.username), "%s", user);
    snprintf(m_rua.auth.password, sizeof(m_rua.auth.password), "%s", pass);
    m_port = port;
    char bracketed[132];
    rtsp_uri_host(m_host, bracketed, sizeof(bracketed));
    snprintf(m_rua.uri, sizeof(m_rua.uri), "%s://%s:%d%s%s", (m_rua.flags & RCUA_FLAG_OVER_TLS) ? "rtsps" : "rtsp",
             bracketed, port, host_path[0] == '/' ? "" : "/", host_path);
    m_abort = 0;
    sys_os_mutex_enter(m_talkback_mutex);
    m_closing = 0;
    sys_os_mutex_leave(m_talkback_mutex);
    m_run = 1;
    // Set before the thread exists: a thread that ended at once would otherwise have its 0
    // overwritten, and rtsp_close would wait for ever.
    m_tcp_thread = 1;
    pthread_t tid = sys_os_create_thread(rtsp_tcp_rx_thread, this);
    if (tid == 0) {
        m_run = 0;
        mark_thread_ended(m_tcp_thread);
        log_ios_print(LL_ERROR, "%s, sys_os_create_thread failed!!!\r\n", __FUNCTION__);
        return 0;
    }
    return 1;
}

int CRtspClient::connect_direct()
{
    m_rua.carrier_timeout_ms = m_conn_timeout_s * 1000;
    int fd = 0;
    int r = rtsp_tcp_open(m_host, m_port, m_conn_timeout_s * 1000, &m_rua.server_addr, &fd);
    if (r == 0) {
        log_ios_print(LL_ERROR, "%s, invalid ip: %s\r\n", __FUNCTION__, m_host);
        return 0;
    }
    if (r < 0) {
        log_ios_print(LL_ERROR, "%s, %s:%d connect fail!!!\r\n", __FUNCTION__, m_host, m_port);
        return 0;
    }
    // Stored under the request lock, so rcua_wake_carriers can find the socket and break off the
    // handshake that follows. The lock is free again during the handshake, as holding it would
    // keep that call out.
    rcua_tx_lock(&m_rua);
    m_rua.fd = fd;
    rcua_tx_unlock(&m_rua);
    if ((m_rua.flags & RCUA_FLAG_OVER_TLS) && !rtsp_ssl_conn(m_conn_timeout_s * 1000))
        return 0; // the control thread closes the socket
    rcua_tx_lock(&m_rua);
    m_rua.cseq = 0; // raised to 1 by the send
    rcua_set_state(&m_rua, 1);
    rcua_send_request_locked(&m_rua, RTSP_MT_OPTIONS, 0);
    rcua_tx_unlock(&m_rua);
    return 1;
}

int CRtspClient::rtsp_ssl_conn(int timeout_ms)
{
    return rcua_tls_connect(&m_rua, m_host, m_port, timeout_ms);
}

// Stores the start position and asks for PLAY under one lock, so another caller's position cannot
// slip in between. The 1 does not tell whether the request went out, as the result of the send is
// not looked at.
int CRtspClient::rtsp_play(int npt_ms)
{
    rcua_tx_lock(&m_rua);
    m_rua.play_start_ms = npt_ms;
    rcua_send_request_locked(&m_rua, RTSP_MT_PLAY, 0);
    rcua_tx_unlock(&m_rua);
    return 1;
}

int CRtspClient::rtsp_replay_seek(int64_t range_start, int64_t range_end, int64_t seek_to)
{
    // An end of 0 or less means an open range. With 1000 to 2000, a seek to 1000 or 1999 is
    // accepted and one to 999 or 2000 refused.
    if (range_start <= 0 || seek_to < range_start || (range_end > 0 && seek_to >= range_end))
        return 0;
    rcua_tx_lock(&m_rua);
    if (m_rua.replay.seek_start == seek_to && m_rua.replay.range_start == range_start
        && m_rua.replay.range_end == range_end) {
        // That seek is on its way (a slider reports a move more than once).
        rcua_tx_unlock(&m_rua);
        return 1;
    }
    m_rua.replay.range_start = range_start;
    m_rua.replay.range_end = range_end;
    m_rua.replay.flags |= RCUA_REPLAY_RANGE;
    m_rua.replay.seek_start = seek_to;
    // Offset from the start of the range in milliseconds: a start of 1000 and a seek to 1090 give
    // 90000. Beyond about 24 days it would overflow the 32-bit field, so it is capped.
    const int64_t offset_ms = (seek_to - range_start) * 1000;
    m_rua.play_start_ms = offset_ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(offset_ms);
    rcua_send_request_locked(&m_rua, RTSP_MT_PLAY, 0);
    rcua_tx_unlock(&m_rua);
    return 1;
}

int CRtspClient::rtsp_pause()
{
    rcua_tx_lock(&m_rua);
    rcua_send_request_locked(&m_rua, RTSP_MT_PAUSE, 0);
    rcua_tx_unlock(&m_rua);
    return 1;
}

int CRtspClient::rtsp_stop()
{
    rcua_tx_lock(&m_rua);
    if (rcua_state(&m_rua) != 0) {
        rcua_set_state(&m_rua, 0);
        rcua_send_request_locked(&m_rua, RTSP_MT_TEARDOWN, 0);
    }
    rcua_tx_unlock(&m_rua);
    return 1;
}

// Must run after the receive threads have ended. Each rx is first shut down through the dep entry
// that belongs to it and then freed; clearing the pair makes a second call harmless.
void CRtspClient::free_receivers()
{
    for (rtsp_channel_rx& r : m_rx) {
        if (r.dep != nullptr && r.rx != nullptr) {
            r.dep->deinit(r.rx);
            free(r.rx);
        }
        r.dep = nullptr;
        r.rx = nullptr;
    }
}

// Ends the session in a fixed order: callbacks off, talk-back released, threads told to stop and
// woken, their end awaited, and then sockets, SRTP state and receivers freed. Do not call it from
// a receive thread, as it would wait for its own caller.
void CRtspClient::rtsp_close()
{
    sys_os_mutex_enter(m_notify_mutex);
    m_notify_cb = nullptr;
    m_video_cb = m_audio_cb = m_metadata_cb = nullptr;
    m_rtcp_cb = nullptr;
    sys_os_mutex_leave(m_notify_mutex);
    sys_os_mutex_enter(m_talkback_mutex);
    m_closing = 1;
    m_bc_running = 0;
    m_bc_data = 0;
    rtsp_release_backchannel();
    sys_os_mutex_leave(m_talkback_mutex);
    // Cleared before the wake-up, so a thread that leaves its wait finds it already 0.
    m_run = 0;
    // Wake the receive threads out of their 1-second waits: a closed tile must
    // not hold its sockets (or its owner) for up to a second each. The control
    // thread still closes its own socket; the UDP sockets are closed below.
    rcua_wake_carriers(&m_rua);
    for (const rtsp_channel& ch : m_rua.channels) {
        if (ch.rtp_socket > 0)
            shutdown(ch.rtp_socket, SHUT_RDWR);
        if (ch.rtcp_socket > 0)
            shutdown(ch.rtcp_socket, SHUT_RDWR);
    }
    {
        std::unique_lock<std::mutex> lock(m_thread_end_mutex);
        m_thread_ended.wait(lock, [this] { return m_tcp_thread.load() == 0 && m_udp_thread.load() == 0; });
    }
    // The UDP descriptors are closed after the wait: closed earlier, a number could be reused
    // while a receive thread still read from it.
    for (rtsp_channel& ch : m_rua.channels) {
        if (ch.rtp_socket > 0)
            close(ch.rtp_socket);
        if (ch.rtcp_socket > 0)
            close(ch.rtcp_socket);
        ch.rtp_socket = ch.rtcp_socket = 0;
    }
    rcua_close_carriers(&m_rua); // what a failed start left open
    rcua_free_srtp(&m_rua);
    free_receivers();
    free(m_rua.audio_config);
    m_rua.audio_config = nullptr;
    set_default();
}

void CRtspClient::mark_thread_ended(std::atomic<uint8_t>& mark)
{
    // Signalled under the mutex: the closing side cannot return (and free this
    // client) until the thread has let the mutex go, its last touch of it.
    std::lock_guard<std::mutex> lock(m_thread_end_mutex);
    mark.store(0);
    m_thread_ended.notify_all();
}

void CRtspClient::set_notify_cb(rtsp_notify_cb cb, void* user)
{
    sys_os_mutex_enter(m_notify_mutex);
    m_notify_cb = cb;
    m_user = user;
    sys_os_mutex_leave(m_notify_mutex);
}

// Defines a setter that swaps one callback under the notify mutex. A null cb turns it off, as
// rtsp_close does.
#define VX_SET_CB(name, member, type)          \
    void CRtspClient::name(type cb)            \
    {                                          \
        sys_os_mutex_enter(m_notify_mutex);    \
        member = cb;                           \
        sys_os_mutex_leave(m_notify_mutex);    \
    }
VX_SET_CB(set_video_cb, m_video_cb, rtsp_data_cb)
VX_SET_CB(set_audio_cb, m_audio_cb, rtsp_data_cb)
VX_SET_CB(set_metadata_cb, m_metadata_cb, rtsp_data_cb)
VX_SET_CB(set_rtcp_cb, m_rtcp_cb, rtsp_rtcp_cb)
#undef VX_SET_CB

void CRtspClient::set_channel(int index, int on)
{
    if (index < 0 || index >= RCUA_CH_NUM)
        return;
    if (on)
        m_rua.channels[index].flags &= static_cast<uint8_t>(~RCUA_CH_OFF);
    else
        m_rua.channels[index].flags |= RCUA_CH_OFF;
}

void CRtspClient::set_rtp_over_udp(int udp)
{
    if (udp)
        m_rua.flags &= ~RCUA_FLAG_INTERLEAVED;
    else
        m_rua.flags |= RCUA_FLAG_INTERLEAVED;
}

// Turning multicast off does not bring interleaving back: on followed by off leaves unicast UDP
// until set_rtp_over_udp(0).
void CRtspClient::set_rtp_multicast(int on)
{
    if (on) {
        m_rua.flags |= RCUA_FLAG_MULTICAST;
        m_rua.flags &= ~RCUA_FLAG_INTERLEAVED;
    } else {
        m_rua.flags &= ~RCUA_FLAG_MULTICAST;
    }
}

void CRtspClient::set_rtsp_over_http(int on, int port)
{
    if (!on) {
        m_rua.flags &= ~RCUA_FLAG_OVER_HTTP;
        return;
    }
    m_rua.flags |= RCUA_FLAG_OVER_HTTP | RCUA_FLAG_INTERLEAVED;
    m_rua.flags &= ~RCUA_FLAG_MULTICAST;
    // A port outside 1 to 65535, such as 0, keeps the one already set.
    if (port > 0 && port <= 65535)
        m_rua.http_port = static_cast<uint16_t>(port);
}

void CRtspClient::set_rtsp_over_ws(int on, int port)
{
    if (!on) {
        m_rua.flags &= ~RCUA_FLAG_OVER_WS;
        return;
    }
    m_rua.flags |= RCUA_FLAG_OVER_WS | RCUA_FLAG_INTERLEAVED;
    m_rua.flags &= ~RCUA_FLAG_MULTICAST;
    if (port > 0 && port <= 65535)
        m_rua.ws_port = static_cast<uint16_t>(port);
}

void CRtspClient::set_bc_flag(int on)
{
    if (on)
        m_rua.flags |= RCUA_FLAG_BACKCHANNEL;
    else
        m_rua.flags &= ~RCUA_FLAG_BACKCHANNEL;
}

int CRtspClient::get_bc_flag() const { return (m_rua.flags & RCUA_FLAG_BACKCHANNEL) ? 1 : 0; }

void CRtspClient::set_replay_flag(int on)
{
    if (on)
        m_rua.flags |= RCUA_FLAG_REPLAY;
    else
        m_rua.flags &= ~RCUA_FLAG_REPLAY;
}

int CRtspClient::get_replay_flag() const { return (m_rua.flags & RCUA_FLAG_REPLAY) ? 1 : 0; }

// Opens or shuts the gate for microphone frames without touching the capture itself. The -1 that
// get_bc_data_flag gives without a back-channel counts as off here.
void CRtspClient::set_bc_data_flag(int on) { m_bc_data = on > 0 ? 1 : 0; }

int CRtspClient::get_bc_data_flag() const
{
    if ((m_rua.flags & RCUA_FLAG_BACKCHANNEL) == 0)
        return -1;
    return m_bc_data.load();
}

// Takes effect when rtsp_init_backchannel next opens a microphone; a negative index means none.
void CRtspClient::set_audio_device(int index) { m_rua.talkback.capture_device = index; }

void CRtspClient::set_scale(double scale)
{
    rtsp_replay& r = m_rua.replay;
    // The negated range test also catches NaN, for which the comparisons are false. The limit
    // keeps hundredths within 32 bits: 1.5 is stored as 150, -2 as -200.
    if (scale == 0.0 || !(scale > -1e6 && scale < 1e6)) {
        r.flags &= ~static_cast<uint32_t>(RCUA_REPLAY_SCALE);
        r.scale = 0;
        return;
    }
    r.scale = static_cast<int32_t>(lround(scale * 100.0));
    r.flags |= RCUA_REPLAY_SCALE;
}

// The flag bit records that a value was given, so an explicit 0 can be told from no setting.
void CRtspClient::set_rate_control_flag(int on)
{
    m_rua.replay.rate_control = on ? 1 : 0;
    m_rua.replay.flags |= RCUA_REPLAY_RATE_CONTROL;
}

void CRtspClient::set_immediate_flag(int on)
{
    m_rua.replay.immediate = on ? 1 : 0;
    m_rua.replay.flags |= RCUA_REPLAY_IMMEDIATE;
}

void CRtspClient::set_frames_flag(int mode, int interval)
{
    rtsp_replay& r = m_rua.replay;
    if (mode == 1 || mode == 2) {
        r.frames = mode;
        r.flags |= RCUA_REPLAY_FRAMES;
    } else {
        r.frames = 0;
        r.flags &= ~static_cast<uint32_t>(RCUA_REPLAY_FRAMES);
    }
    // Kept apart from the mode: an interval stays set even when the mode is cleared.
    r.frames_interval = interval > 0 ? interval : 0;
    if (interval > 0)
        r.flags |= RCUA_REPLAY_FRAMES_INTERVAL;
    else
        r.flags &= ~static_cast<uint32_t>(RCUA_REPLAY_FRAMES_INTERVAL);
}

void CRtspClient::set_replay_range(long start, long end)
{
    m_rua.replay.range_start = start;
    m_rua.replay.range_end = end;
    m_rua.replay.flags |= RCUA_REPLAY_RANGE;
}

void CRtspClient::set_rtsp_over_ssl(int on)
{
    if (on) {
        m_rua.flags |= RCUA_FLAG_OVER_TLS | RCUA_FLAG_INTERLEAVED;
        m_rua.flags &= ~(RCUA_FLAG_MULTICAST | RCUA_FLAG_OVER_HTTP | RCUA_FLAG_OVER_WS);
    } else {
        m_rua.flags &= ~RCUA_FLAG_OVER_TLS;
    }
}

// Asks for TEARDOWN on an open direct connection whatever the state is and, unlike rtsp_stop, does
// not set the state to 0 itself.
int CRtspClient::rtsp_client_stop()
{
    rcua_tx_lock(&m_rua);
    if (m_rua.fd > 0) {
        rcua_send_request_locked(&m_rua, RTSP_MT_TEARDOWN, 0);
    }
    rcua_tx_unlock(&m_rua);
    return 1;
}

int rtsp_srtp_cipher_code(const rtsp_channel* ch)
{
    if (ch == nullptr || (ch->flags & RCUA_CH_SRTP_KEYED) == 0)
        return 0;
    // Comparing 16 characters takes in longer names such as AEAD_AES_128_GCM_8. Other suites are
    // told apart by key length, and an unknown length gives 0.
    if (strncmp(ch->suite, "AEAD_AES_128_GCM", 16) == 0)
        return 4;
    if (strncmp(ch->suite, "AEAD_AES_256_GCM", 16) == 0)
        return 5;
    switch (ch->key_len) {
    case 30: return 1;
    case 38: return 2;
    case 46: return 3;
    default: return 0;
    }
}

// Tells how video travels right now: 1 interleaved and 2 UDP on plain RTSP, 3 and 4 the same under
// RTSPS, 5 HTTP and 6 HTTPS tunnel, 7 WebSocket and 8 its TLS form. It is 0 unless the session is
// in state 8 with video set up, switched on and its codec known.
int CRtspClient::negotiatedVideoTransport()
{
    const rtsp_channel& v = m_rua.channels[RCUA_CH_VIDEO];
    if (rcua_state(&m_rua) != 8 || v.setup == 0 || (v.flags & RCUA_CH_OFF) || m_rua.video_codec == 0)
        return 0;
    bool interleaved = (m_rua.flags & RCUA_FLAG_INTERLEAVED) != 0;
    if (m_rua.flags & RCUA_FLAG_OVER_HTTP) {
        bool post_tls = m_rua.http_post.tls != nullptr;
        bool get_tls = m_rua.http_get.tls != nullptr;
        if (post_tls != get_tls)
            return 0;
        return post_tls ? 6 : 5;
    }
    if (m_rua.flags & RCUA_FLAG_OVER_WS)
        return m_rua.ws_http.tls != nullptr ? 8 : 7;
    if (m_rua.flags & RCUA_FLAG_OVER_TLS) {
        if (m_rua.tls == nullptr)
            return 0;
        return interleaved ? 3 : 4;
    }
    return interleaved ? 1 : 2;
}

// Gives 2 for SRTP and 1 for media interleaved inside TLS, both just on a secured control
// connection; SRTP on a plain one yields 0. RTSPS with UDP media but no SRTP is 0 as well, since
// TLS does not cover those packets.
int CRtspClient::negotiatedVideoProtection()
{
    int transport = negotiatedVideoTransport();
    bool secure = transport == 3 || transport == 4 || transport == 6 || transport == 8;
    if (!secure)
        return 0;
    const rtsp_channel& v = m_rua.channels[RCUA_CH_VIDEO];
    if (v.srtp != nullptr)
        return 2;
    return (m_rua.flags & RCUA_FLAG_INTERLEAVED) ? 1 : 0;
}

int CRtspClient::negotiatedVideoCipher()
{
    if (negotiatedVideoProtection() != 2)
        return 0;
    return rtsp_srtp_cipher_code(&m_rua.channels[RCUA_CH_VIDEO]);
}
