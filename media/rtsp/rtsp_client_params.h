// Codec parameters of the RTSP client's session description: H.264/H.265
// parameter sets (RFC 6184, RFC 7798), the AAC and MPEG-4 configuration
// (RFC 3640, RFC 6416) and the JPEG picture size. Members of CRtspClient
// (media/rtsp/rtsp_client.h).
#pragma once

#include "media/rtsp/rtsp_client.h"
