// Talk-back (ONVIF audio back-channel) sending: the format choice from the
// offer's back-channel track, the RTP state, packetising of encoded frames (RFC
// 3550; AAC as RFC 3640 AAC-hbr), SRTP protection of keyed tracks, and sending
// the way the session's media travels: interleaved on the RTSP connection
// (plain, TLS, HTTP or WebSocket tunnel) or by UDP.
#pragma once

#include "media/rtsp/rtsp_session.h"

#include <cstdint>

// Packet buffer of one talk-back packet.
constexpr int RTSP_BC_PACKET_SIZE = 1630;
// AAC-hbr: access-unit bytes in one packet.
constexpr int RTSP_BC_AAC_FRAGMENT = 1418;

// Fills codec, sample rate, channels, G.726 bits and payload type of the
// talk-back block from the back-channel track of the offer, taking the first
// usable payload format in the server's order; 1 when one was chosen, else 0.
int rtsp_select_backchannel_format(rtsp_client_user_agent* p_rua);
// True when the whole text is a decimal number of at least 0 (stored in *number).
bool readNumber(const char* text, int* number);

// Whether a local encoder exists for a talk-back codec (AudioCodecType) at a
// sample rate: by default FFmpeg's encoder list (not experimental, 16-bit or,
// for AAC, planar float input, the rate listed when rates are listed).
typedef bool (*rtsp_bc_encoder_probe_fn)(int codec, int sample_rate);
bool rtsp_bc_ffmpeg_encoder_probe(int codec, int sample_rate);
// Replaces the probe (tests); null restores FFmpeg's.
void rtsp_set_backchannel_encoder_probe(rtsp_bc_encoder_probe_fn probe);

// Starts the RTP state (random sequence and SSRC, or the keying's SSRC of an
// SRTP-keyed track; the timestamp from the wall clock); the initial timestamp.
uint32_t rtsp_init_backchannel_rtp(rtsp_client_user_agent* p_rua);
// Plain RTSP over TCP with interleaved media, no tunnel, no TLS, no "srtp=1",
// an "RTP/AVP" back-channel that is not SRTP-keyed.
bool rtsp_is_plain_tcp_backchannel(const rtsp_client_user_agent* p_rua);

// The encoder's callback (user: the session record): stamps the frame with the
// current RTP timestamp, advances the clock, and sends it while the session's
// talk-back data flag is set.
void rtsp_bc_cb(unsigned char* data, int len, int samples, void* user);
// The timestamp of a frame of samples, the clock advanced behind it (G.722
// advances by half: its RTP clock is 8000 while it samples at 16000).
uint32_t rtsp_advance_backchannel_clock(rtsp_client_user_agent* p_rua, int samples);
// One non-AAC frame (G.711 marks only the first packet sent); the send result.
int rtp_audio_tx(rtsp_client_user_agent* p_rua, uint8_t* frame, int len, uint32_t ts);
// One AAC access unit (ADTS header removed) as AAC-hbr packets of at most 1418
// bytes. frame must have 4 writable bytes in front of it. The bytes of the last
// packet, or -1 at the first failure.
int rtp_aac_audio_tx(rtsp_client_user_agent* p_rua, uint8_t* frame, int len, uint32_t ts);
// Builds and sends one packet; the packet length, or -1 (logged once per session).
int rtp_audio_build(rtsp_client_user_agent* p_rua, uint8_t* payload, int len, uint32_t ts, int marker);
// The bytes to send for one packet (interleave header, RTP header, payload,
// SRTP trailer) in buf; -1 when refused.
int rtsp_prepare_backchannel_packet(rtsp_client_user_agent* p_rua, uint8_t* buf, int size, const uint8_t* payload,
                                    int len, uint32_t ts, int marker);
// Writes a packet on the session's connection under its send lock, so that it
// never interleaves with a request: through the carrier's write (TLS, HTTP
// tunnel POST side, WebSocket frame) or on the plain socket within the carrier
// time-out; len when all was written, else -1.
int rtp_tcp_tx(rtsp_client_user_agent* p_rua, uint8_t* packet, int len);
// Sends a packet of channel 3 (the only one accepted) to the server's port; the
// bytes sent, or -1.
int rtp_udp_tx(rtsp_client_user_agent* p_rua, int channel, uint8_t* packet, int len);

// Statistics of G.711 over plain TCP (kept at DEBUG level only): logs the
// window and starts the next one.
void rtsp_log_tcp_backchannel_summary(rtsp_client_user_agent* p_rua);
// Counts one packet into the window (rtp_audio_tx).
void rtsp_backchannel_stats_packet(rtsp_client_user_agent* p_rua, const uint8_t* frame, int len, uint32_t ts,
                                   bool sent);
