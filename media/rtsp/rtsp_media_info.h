// The media sections of a DESCRIBE answer stored in the session's channels, and
// the codec parameters read back from them (RFC 6184, RFC 7798, RFC 3640,
// RFC 6416 fmtp parameters).
#pragma once

#include "media/rtsp/rtsp_session.h"

// Fills the channels from the SDP of msg: "video" into channel 0, "audio" into
// 1, "application" into 2; with talk-back wanted the "recvonly" audio section
// into 1 and the "sendonly" one into 3. Each gets its payload formats, media
// port, SAVP kind and section lines. 1, or 0 when msg has no SDP.
int rcua_get_media_info(rtsp_client_user_agent* p_rua, hrtsp_msg_content* msg);

// Finds the "a=rtpmap:" line of channel 0 (video) or 1 (audio) whose encoding
// begins with name (any case) and gives its payload type (above 0) in pt; with
// dst, copies that type's fmtp parameters (cut to size - 1 characters; empty
// without an fmtp line). 1 when found.
int rcua_get_sdp_video_desc(rtsp_client_user_agent* p_rua, const char* name, int* pt, char* dst, int size);
int rcua_get_sdp_audio_desc(rtsp_client_user_agent* p_rua, const char* name, int* pt, char* dst, int size);
int rcua_get_sdp_h264_desc(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size);
int rcua_get_sdp_h265_desc(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size);
int rcua_get_sdp_mp4_desc(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size);
int rcua_get_sdp_aac_desc(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size);

// Codec parameters of the fmtp line; a value longer than its destination fails
// the call. H.264: "sprop-parameter-sets" is required.
int rcua_get_sdp_h264_params(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size);
// H.265: each of sprop-vps, sprop-sps, sprop-pps and sprop-depack-buf-nalus is
// optional (donl is set when the last is above 0); a present empty value fails.
int rcua_get_sdp_h265_params(rtsp_client_user_agent* p_rua, int* pt, int* donl, char* vps, int vps_size, char* sps,
                             int sps_size, char* pps, int pps_size);
// MPEG-4 video: "config" is required.
int rcua_get_sdp_mp4_params(rtsp_client_user_agent* p_rua, int* pt, char* dst, int size);
// AAC: "config" is optional; sizelength, indexlength and indexdeltalength are
// set when present and not empty.
int rcua_get_sdp_aac_params(rtsp_client_user_agent* p_rua, int* pt, int* sizelength, int* indexlength,
                            int* indexdeltalength, char* dst, int size);
