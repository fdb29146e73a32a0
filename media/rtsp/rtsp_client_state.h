// Negotiation of the RTSP client (RFC 2326): the answer handling of OPTIONS,
// DESCRIBE, SETUP and PLAY, 401 challenges and the fall-back to UDP. Members of
// CRtspClient (media/rtsp/rtsp_client.h).
#pragma once

#include "media/rtsp/rtsp_client.h"
