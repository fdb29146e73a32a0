// One RTSP 1.0 client session (RFC 2326): start, the direct control connection,
// settings, queries and close. Negotiation and receiving live in
// rtsp_client_state.cpp and rtsp_client_rx.cpp.
#pragma once

#include "base/sys_os.h"
#include "media/rtp/rtp_depacketiser.h"
#include "media/rtsp/rtsp_carrier.h"
#include "media/rtsp/rtsp_session.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Progress reports given to the notify callback.
enum {
    RTSP_EVE_STOPPED = 0,
    RTSP_EVE_CONNECTING = 1,
    RTSP_EVE_CONNFAIL = 2,
    RTSP_EVE_PLAYING = 3,
    RTSP_EVE_RESUME = 5,
    RTSP_EVE_AUTHFAILED = 6,
    RTSP_EVE_NODATA = 7,
    RTSP_EVE_SRTP_FAILED = 8,
    RTSP_EVE_REJECTED = 9,
    RTSP_EVE_CERT_CHANGED = 10, // the server's certificate differs from the one pinned
};

typedef int (*rtsp_notify_cb)(int code, void* user);
typedef int (*rtsp_data_cb)(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user);
typedef int (*rtsp_rtcp_cb)(uint8_t* data, int len, int channel, void* user);

// A receiver made from the depacketiser table for one channel.
struct rtsp_channel_rx {
    const rtp_depacketiser* dep; // null: the channel's packets are dropped
    void* rx;                    // dep->rx_size bytes, owned
};

// The SRTP cipher of a keyed channel: 1 AES-CM-128, 2 AES-CM-192, 3 AES-CM-256
// (counter mode told apart by the master key and salt length of 30, 38 or 46
// bytes), 4 AES-GCM-128, 5 AES-GCM-256; 0 when not keyed or unknown.
int rtsp_srtp_cipher_code(const rtsp_channel* ch);

class CRtspClient {
public:
    CRtspClient();
    ~CRtspClient();
    CRtspClient(const CRtspClient&) = delete;
    CRtspClient& operator=(const CRtspClient&) = delete;

    // The owner's start; 1 when the control thread runs (or PLAY was sent to a
    // running session), 0 on a bad URL or a failed thread start.
    int rtsp_start(const char* url, const char* user, const char* pass);
    // The inner start with the stored URL parts.
    int rtsp_start(const char* url, const char* host_path, int port, const char* user, const char* pass);
    // PLAY from npt_ms (a seek), or with RCUA_PLAY_RESUME from where PAUSE stopped.
    int rtsp_play(int npt_ms);
    // PLAY moving a replay session (Immediate) to seek_to within the range
    // range_start..range_end (UTC seconds), which becomes the session's range.
    int rtsp_replay_seek(int64_t range_start, int64_t range_end, int64_t seek_to);
    int rtsp_pause();
    int rtsp_stop();
    // Tears everything down and waits for the receive threads; no TEARDOWN.
    void rtsp_close();

    void set_notify_cb(rtsp_notify_cb cb, void* user);
    void set_video_cb(rtsp_data_cb cb);
    void set_audio_cb(rtsp_data_cb cb);
    void set_rtcp_cb(rtsp_rtcp_cb cb);
    void set_metadata_cb(rtsp_data_cb cb);
    void set_channel(int index, int on);
    void set_rtp_over_udp(int udp);
    void set_rtp_multicast(int on);
    void set_rtsp_over_http(int on, int port);
    void set_rtsp_over_ws(int on, int port);
    void set_bc_flag(int on);
    int get_bc_flag() const;
    void set_replay_flag(int on);
    int get_replay_flag() const;
    // Consecutive 1-second waits without data before notify 7 (10 by default).
    void set_nodata_waits(int waits) { m_nodata_waits = waits > 0 ? waits : 1; }
    // Talk-back audio is to be sent while the value is above 0.
    void set_bc_data_flag(int on);
    // The talk-back data switch (0 or 1), or -1 when talk-back is not wanted.
    int get_bc_data_flag() const;
    // The local talk-back capture of this session runs (set at PLAY).
    bool bc_ready() const { return m_bc_running.load() != 0; }
    // Capture device index for talk-back.
    void set_audio_device(int index);
    // ONVIF replay lines of PLAY (sent while the replay flag is set). Each marks
    // its line as set until the next close.
    // 0 clears Scale; else the scale is kept in hundredths.
    void set_scale(double scale);
    void set_rate_control_flag(int on);
    void set_immediate_flag(int on);
    // Mode 1 predicted, 2 intra (other modes clear Frames); an interval above 0
    // is sent as "intra/<interval>".
    void set_frames_flag(int mode, int interval);
    // Range in UTC seconds since 1970; an end of 0 leaves the range open.
    void set_replay_range(long start, long end);
    // RTSP over TLS for an "rtsp" URL (as the "rtsps" scheme does).
    void set_rtsp_over_ssl(int on);
    // Keep-alive every ms milliseconds instead of the session time-out less 5 s
    // (0 restores that rule); for tests. Reset by close.
    void set_keepalive_interval_ms(int ms) { m_keepalive_ms = ms > 0 ? ms : 0; }
    // Seconds without data before notify 7 (the same count as set_nodata_waits).
    void set_rx_timeout(int seconds) { set_nodata_waits(seconds); }
    // Seconds a connect may take (5 by default); 1 or more.
    void set_conn_timeout(int seconds) { m_conn_timeout_s = seconds > 0 ? seconds : 1; }

    // 0 unless playing with the video channel set up and a known video codec;
    // then 1 RTSP interleaved, 2 RTSP with UDP or multicast media, 3 RTSPS
    // interleaved, 4 RTSPS with UDP media, 5 RTSP over HTTP, 6 over HTTPS, 7 over
    // WebSocket, 8 over secure WebSocket; 0 when the tunnel's TLS is inconsistent.
    int negotiatedVideoTransport();
    // Under a TLS-protected control connection: 2 when the video channel is SRTP
    // keyed, 1 when its media is interleaved in the protected connection, else 0.
    int negotiatedVideoProtection();
    // With protection 2 the video SRTP cipher (rtsp_srtp_cipher_code), else 0.
    int negotiatedVideoCipher();
    // TEARDOWN while the control connection is open (whatever the state); 1.
    int rtsp_client_stop();

    // --- parameter sets and codec configuration (rtsp_client_params.cpp) ---
    // The SDP's H.264 parameter sets, each behind 00 00 00 01, SPS into sps and
    // PPS into pps; without SDP sets the ones the receiver saved from the stream.
    // *sps_len and *pps_len give the room of each buffer on entry and the bytes
    // written on return. 1 on success; 0 when a set is missing, the first one
    // does not decode, or a set does not fit.
    int get_h264_params(uint8_t* sps, int* sps_len, uint8_t* pps, int* pps_len);
    // The same for H.265: every SDP set must decode; the fall-back needs all three.
    int get_h265_params(uint8_t* sps, int* sps_len, uint8_t* pps, int* pps_len, uint8_t* vps, int* vps_len);
    // Deliver the SDP parameter sets to the video callback (as at PLAY); 1 when
    // every set was delivered.
    int get_h264_params() { return rtsp_send_h264_params(); }
    int get_h265_params() { return rtsp_send_h265_params(); }
    int rtsp_send_h264_params();
    int rtsp_send_h265_params();
    int sdp_h265_donl(); // 1 when the SDP announces decoding order numbers
    // The fmtp parameters of that codec (cut to size - 1 characters); 1 when the
    // codec is in the SDP.
    int get_h264_sdp_desc(char* dst, int size);
    int get_h265_sdp_desc(char* dst, int size);
    int get_mp4_sdp_desc(char* dst, int size);
    int get_aac_sdp_desc(char* dst, int size);
    // AAC: decodes "config=" into the session record (audio_config) and gives the
    // AU-header lengths (13, 3, 3 unless the SDP says otherwise) to the receiver.
    // 1 when the SDP has an AAC track.
    int rtsp_get_aac_config();
    // MPEG-4 video: the decoded "config=" into the receiver's configuration; 1 on success.
    int rtsp_get_mpeg4_config();
    // The SDP's "a=x-dimensions:<w>,<h>" of the video section; both 0 when absent.
    void rtsp_get_video_size(int* width, int* height);

    // Session record; the owner reads codecs and ranges from it.
    rtsp_client_user_agent m_rua;
    std::atomic<uint8_t> m_abort{0};

    // --- receive threads, framing, keep-alive (rtsp_client_rx.cpp) ---
    void tcp_rx_thread();
    void udp_rx_thread();
    int rtsp_over_tcp_rx();
    int rtsp_tcp_data_rx();
    int rtsp_msg_parser();
    void tcp_data_rx(uint8_t* frame, int len);
    int rtsp_udp_rx();
    void udp_data_rx(uint8_t* data, int len, int channel);
    void rtcp_data_rx(uint8_t* data, int len, int channel);
    void rtsp_keep_alive();
    void deliver(int channel, uint8_t* data, int len, uint32_t ts, uint32_t seq);
    void send_notify(int code);

    // --- negotiation (rtsp_client_state.cpp) ---
    int rtsp_client_state(hrtsp_msg_content* msg);
    int rtsp_unauth_res(hrtsp_msg_content* msg);
    int rtsp_options_res(hrtsp_msg_content* msg);
    int rtsp_describe_res(hrtsp_msg_content* msg);
    int rtsp_setup_res(hrtsp_msg_content* msg, int channel);
    int rtsp_play_res(hrtsp_msg_content* msg);
    // Prepares one channel (interleaved channel or local UDP sockets) and sends
    // its SETUP with CSeq raised; 0 when a local socket cannot be opened.
    int rtsp_setup_channel(int channel);
    // Reads the Transport answer of a channel's SETUP by the session's mode:
    // interleaved channel, multicast group and port, or the server's port. 1 when read.
    int rtsp_get_transport_info(hrtsp_msg_content* msg, int channel);
    void rtsp_get_video_media_info();
    void rtsp_get_audio_media_info();
    int make_prepare_play();
    // Resolves, connects within the connect timeout (RTSPS: TLS handshake) and
    // sends the first OPTIONS.
    int connect_direct();

    // --- carriers: RTSPS, HTTP and WebSocket tunnels (rtsp_carrier.cpp,
    // rtsp_tunnel_http.cpp, rtsp_tunnel_ws.cpp) ---
    // Sets up the session's carrier by its flags and sends the first OPTIONS; 1 or 0.
    int rtsp_connect_carrier();
    // One read step on the session's carrier (results as rtsp_over_tcp_rx).
    int rtsp_carrier_rx();
    // One read step on a byte stream (direct TCP, TLS or the tunnel's GET
    // connection): -1 finished, 1 nothing within 1 s, 2 data handled.
    int rtsp_stream_rx(const rtsp_conn_io& io, bool tunnel);
    // TLS handshake of the RTSPS connection; 1 or 0.
    int rtsp_ssl_conn(int timeout_ms);
    int rtsp_over_http_start();
    int rtsp_build_http_get_req(http_req* conn, char* buffer, int size, const char* cookie);
    int rtsp_build_http_post_req(http_req* conn, char* buffer, int size, const char* cookie);
    int rtsp_over_http_rx();
    int rtsp_over_ws_start();
    int rtsp_build_ws_req(http_req* conn, char* buffer, int size, const char* key);
    int rtsp_over_ws_rx();
    // Takes the complete frames out of the WebSocket receive area; 1 to go on,
    // 0 when the session is to end (close frame, unknown opcode, oversized frame).
    int rtsp_ws_data_process();
    // Feeds one data frame's payload to the interleaved framing; 0 when the
    // session is to end.
    int rtsp_ws_rtsp_process(const uint8_t* payload, int len);

    // --- SRTP keying and protected receive (rtsp_client_srtp.cpp) ---
    // Reads the keys of channel 0-3 from the DESCRIBE answer into the channel; 1 or 0 (logged).
    int rtsp_get_crypto_info(int channel, hrtsp_msg_content* describe);
    // Creates the channel's SRTP session from its suite and keys; 1 or 0 (logged).
    int rtsp_setup_srtp(int channel);
    // Unprotects one received packet of the channel in place (*length shortened);
    // 1 when it may be used (channel not keyed, or authentic), 0 to drop it.
    int srtp_udp_data_rx(int channel, int rtcp, unsigned char* packet, int* length);
    // The same for an interleaved frame ("$", channel byte, length, payload): the
    // channel is found by the frame's channel byte; *length (header included)
    // is shortened. 1 to use the frame, 0 to drop it.
    int srtp_tcp_data_rx(uint8_t* frame, int* length);
    // The DESCRIBE step for protected tracks: keys and a session for every
    // usable "RTP/SAVP(F)" channel, the "srtp=1" requirement, and media over UDP
    // beside RTSPS with "p=udp" when every channel is keyed. 0 (notify 8 sent)
    // when the answer is not to be accepted.
    int rtsp_key_channels(hrtsp_msg_content* describe);
    // Whether a refused interleaved SETUP may be tried again over UDP: always on
    // plain RTSP; over RTSPS only for 461 with every usable channel SRTP-keyed.
    bool rtsp_udp_fallback_allowed(int status);

    char m_url[360];
    char m_host[128];
    char m_path[200];
    int m_port;
    SYS_MUTEX m_notify_mutex;
    rtsp_notify_cb m_notify_cb;
    void* m_user;
    rtsp_data_cb m_video_cb;
    rtsp_data_cb m_audio_cb;
    rtsp_rtcp_cb m_rtcp_cb;
    rtsp_data_cb m_metadata_cb;
    int m_nodata_waits;
    int m_conn_timeout_s;
    int m_jpeg_width;  // from "a=x-dimensions:"
    int m_jpeg_height;
    rtsp_channel_rx m_rx[3]; // video, audio, metadata
    std::atomic<uint8_t> m_run{0};
    std::atomic<uint8_t> m_tcp_thread{0}; // set while the control thread runs
    std::atomic<uint8_t> m_udp_thread{0}; // set while the UDP thread runs
    // A receive thread clears its mark above under this mutex and signals, so a
    // close waits for the threads' ends rather than polling for them.
    std::mutex m_thread_end_mutex;
    std::condition_variable m_thread_ended;
    void mark_thread_ended(std::atomic<uint8_t>& mark);
    std::atomic<uint8_t> m_bc_running{0};  // local talk-back capture runs
    std::atomic<uint8_t> m_bc_data{0};     // owner's switch for sending talk-back audio
    SYS_MUTEX m_talkback_mutex;            // guards capture start and stop, and m_closing
    uint8_t m_closing;                     // set by close
    SYS_MUTEX m_bc_srtp_mutex;             // guards channel 3's outbound SRTP context
    int m_keepalive_ms;                    // 0: session time-out less 5 s
    uint32_t m_keepalive_last_ms;

    // --- talk-back capture (rtsp_backchannel_client.cpp) ---
    // Starts the local microphone with the chosen talk-back format and registers
    // the sender with its encoder; 1 when it runs.
    int rtsp_init_backchannel();
    // Removes the sender from the capture and frees the capture instance; the
    // caller holds the talk-back mutex.
    void rtsp_release_backchannel();

private:
    void set_default();
    void free_receivers();
};
