// One RTSP 1.0 client session (RFC 2326): start, the direct control connection,
// settings, queries and close. Negotiation and receiving live in
// rtsp_client_state.cpp and rtsp_client_rx.cpp.
#pragma once

#include "base/sys_os.h"
#include "media/rtp/rtp_depacketiser.h"
#include "media/rtsp/rtsp_session.h"

#include <atomic>
#include <cstdint>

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
};

typedef int (*rtsp_notify_cb)(int code, void* user);
typedef int (*rtsp_data_cb)(uint8_t* data, int len, uint32_t ts, uint16_t seq, void* user);
typedef int (*rtsp_rtcp_cb)(uint8_t* data, int len, int channel, void* user);

// A receiver made from the depacketiser table for one channel.
struct rtsp_channel_rx {
    const rtp_depacketiser* dep; // null: the channel's packets are dropped
    void* rx;                    // dep->rx_size bytes, owned
};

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
    int rtsp_play(int npt_ms);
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

    // 0 unless playing with a known video codec; 1 interleaved, 2 UDP or multicast.
    int negotiatedVideoTransport();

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
    int rtsp_setup_channel(int channel);
    void rtsp_get_video_media_info();
    void rtsp_get_audio_media_info();
    int make_prepare_play();
    // Resolves, connects within the connect timeout and sends the first OPTIONS.
    int connect_direct();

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
    rtsp_channel_rx m_rx[3]; // video, audio, metadata
    std::atomic<uint8_t> m_run{0};
    std::atomic<uint8_t> m_tcp_thread{0}; // set while the control thread runs
    std::atomic<uint8_t> m_udp_thread{0}; // set while the UDP thread runs

private:
    void set_default();
    void free_receivers();
};
