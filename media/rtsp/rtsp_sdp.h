// SDP look-ups of a received RTSP message (RFC 8866): media sections, their
// payload formats and transport profile, control URLs, range and broadcast.
#pragma once

#include "media/rtsp/rtsp_msg.h"

#include <cstdint>

// Payload formats and SDP lines kept per media section.
constexpr int RTSP_CAP_NUM = 8;
constexpr int RTSP_CAP_DESC_LEN = 500;

// Nonzero when the message has body lines.
int rtsp_msg_with_sdp(hrtsp_msg_content* msg);

// From start (the first body line when null) onwards, the first "m" line whose
// media word equals media (any case); with attr, only a section holding an "a"
// line that begins with attr (exact case) before the next "m" line counts.
HDRV* rtsp_find_mdesc_point(hrtsp_msg_content* msg, HDRV* start, const char* media, const char* attr);

// The "m" line of that media: its port, transport profile and payload format
// numbers. count and savp are set to 0 first; savp becomes 1 for RTP/SAVP and 2
// for RTP/SAVPF (a "/TCP" or "/UDP" suffix is ignored); other profiles are
// refused. At most RTSP_CAP_NUM formats; 1 when at least one was read (the port
// is then stored too).
int rtsp_get_remote_cap(hrtsp_msg_content* msg, const char* media, int* count, uint8_t* types, uint16_t* port,
                        const char* attr, int* savp);
// Copies up to RTSP_CAP_NUM lines after that "m" line (up to the next one), each
// as "type=value" cut to RTSP_CAP_DESC_LEN - 1 characters; 1 when any was copied.
int rtsp_get_remote_cap_desc(hrtsp_msg_content* msg, const char* media, char (*slots)[RTSP_CAP_DESC_LEN],
                             const char* attr);
// The value behind "control:" (and blanks) of the first such "a" line of that
// media section, cut to size - 1 characters; 1 when found.
int rtsp_find_sdp_control(hrtsp_msg_content* msg, char* dst, const char* media, int size, const char* attr);
// Session-level "a=range:npt=start-end" in whole milliseconds; both set to 0
// first, an open end gives 0. 0 when absent or malformed.
int rtsp_get_sdp_range(hrtsp_msg_content* msg, int* start_ms, int* end_ms);
// 1 when a session-level "a" line contains "type:broadcast".
int rtsp_is_support_mcast(hrtsp_msg_content* msg);
