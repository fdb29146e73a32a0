// Receive threads of the RTSP client: the control connection with its
// interleaved framing (RFC 2326 section 10.12), the UDP media sockets and the
// keep-alive.
#pragma once

// Thread entries; arg is the CRtspClient.
void* rtsp_tcp_rx_thread(void* arg);
void* rtsp_udp_rx_thread(void* arg);

#include <cstdint>

// The receivers' callbacks for video, audio and metadata; user is the CRtspClient.
int rtsp_client_video_cb(uint8_t* data, int len, uint32_t ts, uint32_t seq, void* user);
int rtsp_client_audio_cb(uint8_t* data, int len, uint32_t ts, uint32_t seq, void* user);
int rtsp_client_meta_cb(uint8_t* data, int len, uint32_t ts, uint32_t seq, void* user);
