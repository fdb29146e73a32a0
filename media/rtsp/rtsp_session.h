// The per-session record of the RTSP client: transport and mode flags, the
// negotiation state, the server's session, the media channels, authentication,
// codecs, talk-back and ONVIF replay settings, and the tunnel connections; with
// the session's request lock.
#pragma once

#include "base/http_cln.h"
#include "base/http_digest.h"
#include "base/net_conn.h"
#include "base/sys_os.h"
#include "base/ws_frame.h"
#include "media/rtsp/rtsp_msg.h"
#include "media/rtsp/rtsp_sdp.h"

#include <atomic>
#include <cstdint>

typedef struct ssl_st SSL;
struct srtp_ctx_t_;
class CMAudioCapture;

// Bits of rtsp_client_user_agent::flags.
enum {
    RCUA_FLAG_INTERLEAVED = 0x2,     // RTP interleaved over the RTSP connection (else UDP)
    RCUA_FLAG_MULTICAST = 0x4,       // multicast wanted
    RCUA_FLAG_MULTICAST_USE = 0x8,   // multicast in use
    RCUA_FLAG_AUTH = 0x20,           // requests carry Authorization (after a first 401)
    RCUA_FLAG_AUTH_METHOD = 0xC0,    // 2 bits: 0 Basic, 1 Digest
    RCUA_FLAG_GET_PARAMETER = 0x100, // the server lists GET_PARAMETER in Public
    RCUA_FLAG_BACKCHANNEL = 0x200,   // talk-back (back-channel) wanted
    RCUA_FLAG_REPLAY = 0x400,        // ONVIF replay
    RCUA_FLAG_OVER_HTTP = 0x800,     // RTSP over an HTTP tunnel
    RCUA_FLAG_OVER_WS = 0x1000,      // RTSP over a WebSocket tunnel
    RCUA_FLAG_OVER_TLS = 0x2000,     // RTSP over TLS
    RCUA_FLAG_401_COUNT = 0x1C000,   // 3 bits: consecutive 401 answers
    RCUA_FLAG_SRTP = 0x20000,        // "srtp=1": SRTP required
    RCUA_FLAG_UDP_OVER_TLS = 0x40000, // "p=udp": keyed media over UDP beside RTSPS
    RCUA_FLAG_MIKEY = 0x80000,       // "keymgmt=mikey": MIKEY key management required
};
constexpr int RCUA_AUTH_METHOD_SHIFT = 6;

// Channel indexes.
enum { RCUA_CH_VIDEO = 0, RCUA_CH_AUDIO = 1, RCUA_CH_METADATA = 2, RCUA_CH_BACKCHANNEL = 3, RCUA_CH_NUM = 4 };

// Bits of rtsp_channel::flags.
enum { RCUA_CH_OFF = 0x1, RCUA_CH_SRTP_KEYED = 0x2 };

// One media channel of the session.
struct rtsp_channel {
    uint8_t flags;                                 // RCUA_CH_*
    int32_t rtp_socket;                            // UDP sockets, 0 when none
    int32_t rtcp_socket;
    char ctl[128];                                 // control URL of the media section
    uint16_t setup;                                // nonzero once SETUP was answered
    uint16_t media_port;                           // SDP port, server port, or multicast port
    uint16_t client_port;                          // local RTP port (RTCP on the next one)
    uint16_t interleaved;                          // RTP channel (RTCP on the next one)
    char destination[32];                          // multicast destination
    int32_t cap_count;                             // payload formats of the section
    uint8_t cap[RTSP_CAP_NUM];
    char cap_desc[RTSP_CAP_NUM][RTSP_CAP_DESC_LEN]; // the section's lines as "type=value"
    int32_t savp;                                  // 0 RTP/AVP, 1 RTP/SAVP, 2 RTP/SAVPF
    // SRTP keying.
    char suite[40];                                // crypto suite name
    uint8_t key[100];                              // master key and salt
    int32_t key_len;
    uint8_t mki[128];
    int32_t mki_len;                               // 0: no MKI
    uint32_t mikey_ssrc;                           // from MIKEY, 0 when none
    uint32_t mikey_roc;
    uint8_t mikey;                                 // keyed by MIKEY
    srtp_ctx_t_* srtp;                             // libsrtp session, null until created
};

// The talk-back sending state (statistics over a window of packets).
struct rtsp_talkback {
    std::atomic<uint8_t>* data_flag; // audio is sent while nonzero (owned by the client)
    SYS_MUTEX* srtp_lock;            // guards channel 3's outbound SRTP context
    int32_t capture_device;
    int32_t codec;
    int32_t sample_rate;
    int32_t channels;
    int32_t g726_bits;
    uint32_t sequence;
    uint32_t ssrc;
    uint32_t timestamp;
    uint8_t payload_type;
    uint8_t first_sent;
    uint8_t failure_logged;
    uint32_t window_start_ms;
    uint32_t last_packet_ms;
    uint32_t last_timestamp;
    uint32_t expected_step;
    uint32_t packets;
    uint32_t packets_sent;
    uint32_t bad_timestamp_steps;
    uint32_t bad_packet_sizes;
    uint32_t largest_gap_ms;
    uint32_t samples;
    uint32_t active_frames;
    uint32_t peak;
    double energy;
    CMAudioCapture* capture;
};

// Bits of rtsp_replay::flags.
enum {
    RCUA_REPLAY_SCALE = 0x1,
    RCUA_REPLAY_RATE_CONTROL = 0x2,
    RCUA_REPLAY_IMMEDIATE = 0x4,
    RCUA_REPLAY_FRAMES = 0x8,
    RCUA_REPLAY_FRAMES_INTERVAL = 0x10,
    RCUA_REPLAY_RANGE = 0x20,
};

// ONVIF replay settings of PLAY.
struct rtsp_replay {
    uint32_t flags;         // RCUA_REPLAY_*
    int32_t scale;          // scale times 100
    int32_t rate_control;   // nonzero: "yes"
    int32_t immediate;
    int32_t frames;         // 1 predicted, 2 intra
    int32_t frames_interval;
    int64_t range_start;    // UTC seconds since 1970
    int64_t range_end;
    int64_t seek_start;     // nonzero: the next PLAY moves the session here, to range_end
};

// Receive buffer of the control connection.
constexpr int RCUA_RCV_BUF_SIZE = 16384;
// Local RTP ports are handed out from here in steps of 2.
constexpr uint16_t RCUA_FIRST_UDP_PORT = 40000;
// The HTTP tunnel's POST body length, declared once per POST connection.
constexpr int RCUA_HTTP_POST_LENGTH = 32767;
// The WebSocket tunnel's receive area.
constexpr int RCUA_WS_AREA_SIZE = 1048576;

// play_start_ms of a PLAY that resumes where PAUSE stopped: it names no Range
// (RFC 2326 section 10.5), so a live source is not asked to seek back to 0.
constexpr int32_t RCUA_PLAY_RESUME = -1;

// The session's flag word (RCUA_FLAG_*). The receive thread and the owner's thread
// both read and change it, so every access is atomic and a change touches only
// its own bits; a plain word, so the record stays zeroed by memset.
struct rcua_flag_word {
    uint32_t bits;

    operator uint32_t() const { return __atomic_load_n(&bits, __ATOMIC_ACQUIRE); }
    rcua_flag_word& operator=(uint32_t value)
    {
        __atomic_store_n(&bits, value, __ATOMIC_RELEASE);
        return *this;
    }
    rcua_flag_word& operator|=(uint32_t set)
    {
        __atomic_fetch_or(&bits, set, __ATOMIC_ACQ_REL);
        return *this;
    }
    rcua_flag_word& operator&=(uint32_t keep)
    {
        __atomic_fetch_and(&bits, keep, __ATOMIC_ACQ_REL);
        return *this;
    }
    // Replaces the bits under mask (a counter or a method field) with value's.
    void set_field(uint32_t mask, uint32_t value)
    {
        uint32_t old = __atomic_load_n(&bits, __ATOMIC_RELAXED);
        while (!__atomic_compare_exchange_n(&bits, &old, (old & ~mask) | (value & mask), true, __ATOMIC_ACQ_REL,
                                            __ATOMIC_RELAXED)) {
        }
    }
};

// One RTSP session. Zeroed and set to the defaults by rcua_init / rcua_reset.
struct rtsp_client_user_agent {
    rcua_flag_word flags;       // RCUA_FLAG_*
    uint32_t state;             // 0 idle, 1 OPTIONS, 2 DESCRIBE, 3-6 SETUP ch 0-3, 7 PLAY, 8 playing
    int32_t fd;                 // RTSP TCP connection, 0 when none
    ZR_SOCKADDR server_addr;
    uint32_t keepalive_time;    // uptime second of the last keep-alive
    uint32_t cseq;              // CSeq of the next request
    char sid[64];               // Session of the server, empty until known
    char uri[300];              // request URL (replaced by Content-Base)
    char user_agent[64];
    uint32_t session_timeout;   // seconds
    int32_t range_start_ms;     // SDP npt range
    int32_t range_end_ms;
    int32_t video_rtptime;      // from RTP-Info, -1 when unknown
    int32_t audio_rtptime;
    int32_t play_start_ms;      // npt of the next PLAY, or RCUA_PLAY_RESUME
    int32_t last_play_start_ms; // play start of the last answered PLAY
    uint32_t play_cseq;         // CSeq of the last PLAY sent (request lock)
    int32_t last_play_resumed;  // 1: the last answered PLAY went on after PAUSE (no Range)
    int32_t play_video_rtptime; // video rtptime of the last PLAY's own answer, -1 when none
    uint32_t play_answers;      // PLAY answers taken (rcua_play_answers); a new one re-anchors the replay position
    char rcv_buf[RCUA_RCV_BUF_SIZE + 4];
    int32_t rcv_dlen;
    int32_t frame_total;        // an interleaved frame larger than the buffered bytes
    int32_t frame_received;
    char* frame_buf;
    rtsp_channel channels[RCUA_CH_NUM];
    http_digest_auth_info auth;
    // The codecs are set by the receive thread and read by the owner's: rcua_store/rcua_load.
    int32_t video_codec;        // kit codes: 1 H.264, 2 MPEG-4, 3 JPEG, 4 H.265
    int32_t audio_codec;        // 1 A-law, 2 mu-law, 3 G.726, 4 AAC, 5 G.722, 6 Opus
    int32_t sample_rate;
    int32_t audio_channels;
    int32_t g726_bits;
    uint8_t* audio_config;      // decoded AAC "config="
    uint32_t audio_config_len;
    rtsp_talkback talkback;
    rtsp_replay replay;
    uint16_t http_port;         // tunnels
    http_req http_post;
    http_req http_get;
    uint16_t ws_port;
    http_req ws_http;
    WS_FRAME ws_frame;
    SSL* tls;                   // RTSPS
    SYS_MUTEX tls_mutex;
    int32_t tls_failure;        // tls_failure of the last RTSPS handshake (tls_client.h)
    // Carriers (rtsp_carrier.cpp, rtsp_tunnel_http.cpp, rtsp_tunnel_ws.cpp).
    int32_t carrier_timeout_ms; // connect and send time-out of every carrier
    char http_cookie[100];      // x-sessioncookie of the HTTP tunnel
    int32_t http_post_sent;     // bytes written on the current POST connection
    int32_t http_post_limit;    // its declared Content-Length
    uint32_t http_post_opens;   // POST connections opened this session (atomic access)
    uint8_t* ws_buf;            // WebSocket receive area (RCUA_WS_AREA_SIZE), owned
    int32_t ws_dlen;            // bytes in it
    // Serialises each request from the CSeq raise through build and send: the
    // receive thread and the owner's thread both send. Kept across rcua_reset.
    SYS_MUTEX tx_mutex;
};

// Zeroes the record, sets the defaults and creates the request lock; 1, or 0
// (logged) when the lock cannot be made. Pair with rcua_deinit.
int rcua_init(rtsp_client_user_agent* p_rua);
// Back to the defaults (flags 0x2, CSeq 0, timeout 60, User-Agent, rtptimes -1,
// 8000 Hz mono, interleaved channels 0/2/4/6) keeping the request lock. The
// caller has closed sockets and freed what the record pointed to.
void rcua_reset(rtsp_client_user_agent* p_rua);
// Destroys the request lock.
void rcua_deinit(rtsp_client_user_agent* p_rua);

// The request lock: whoever raises CSeq and sends holds it (not recursive).
void rcua_tx_lock(rtsp_client_user_agent* p_rua);
void rcua_tx_unlock(rtsp_client_user_agent* p_rua);

// The negotiation state is written by the receive thread and by the owner's start
// and stop, and read by both: always through these.
inline uint32_t rcua_state(const rtsp_client_user_agent* p_rua)
{
    return __atomic_load_n(&p_rua->state, __ATOMIC_ACQUIRE);
}
inline void rcua_set_state(rtsp_client_user_agent* p_rua, uint32_t state)
{
    __atomic_store_n(&p_rua->state, state, __ATOMIC_RELEASE);
}

// The play position's anchors (RTP-Info times, the answered start, the SDP range)
// change on the receive thread under the request lock and are read by the owner's
// clock without it: a send may hold that lock for its whole time-out.
inline int32_t rcua_load(const int32_t* field)
{
    return __atomic_load_n(field, __ATOMIC_ACQUIRE);
}
inline void rcua_store(int32_t* field, int32_t value)
{
    __atomic_store_n(field, value, __ATOMIC_RELEASE);
}
// Counted after the anchors of that answer are stored: whoever sees a new count
// reads them as that answer left them.
inline uint32_t rcua_play_answers(const rtsp_client_user_agent* p_rua)
{
    return __atomic_load_n(&p_rua->play_answers, __ATOMIC_ACQUIRE);
}

// Authentication method bits of the flag word (0 Basic, 1 Digest).
int rcua_auth_method(const rtsp_client_user_agent* p_rua);
void rcua_set_auth_method(rtsp_client_user_agent* p_rua, int method);
