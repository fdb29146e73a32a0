// RTSP responses the message, header and SDP tests read: DESCRIBE answers of
// the kinds cameras and recorders send, written from RFC 2326, RFC 8866 and the
// ONVIF streaming rules.
#pragma once

#include <string>

namespace vxtest {

// A whole response with the body and a Content-Length that matches it.
std::string rtsp_response(const std::string& status_and_headers, const std::string& body);

// SDP bodies.
extern const char* const SDP_H264_AAC;       // H.264 video with sprop sets, AAC audio, range
extern const char* const SDP_H265_PCMA;      // H.265 video with VPS/SPS/PPS, G.711 A-law audio
extern const char* const SDP_MJPEG_OPUS;     // JPEG video, Opus audio
extern const char* const SDP_ONVIF_BACKCHANNEL; // video, recvonly audio, sendonly back-channel, metadata
extern const char* const SDP_MULTICAST;      // broadcast session with multicast connection lines
extern const char* const SDP_SRTP;           // RTP/SAVP video and RTP/SAVPF/TCP audio

} // namespace vxtest
