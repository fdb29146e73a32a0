// SRTP state of an RTSP session that is not a member of the client: freeing
// the channels' sessions and wiping their keys.
#pragma once

#include "media/rtsp/rtsp_session.h"

// Frees every channel's SRTP session and wipes its key material.
void rcua_free_srtp(rtsp_client_user_agent* p_rua);

// True when the control connection is TLS-protected with an identity behind it
// as MIKEY needs: RTSPS with a TLS session, or the HTTP tunnel with both
// connections under TLS.
bool rcua_mikey_carrier_ok(const rtsp_client_user_agent* p_rua);
// True for RTSPS with a TLS session and no tunnel (what AES-GCM keys need).
bool rcua_direct_tls(const rtsp_client_user_agent* p_rua);
