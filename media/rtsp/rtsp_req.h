// Builders of the RTSP requests the client sends (RFC 2326 section 10, ONVIF
// streaming: replay and back-channel): OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE,
// GET_PARAMETER and TEARDOWN with their Authorization and replay lines.
#pragma once

#include "media/rtsp/rtsp_session.h"

// Each builder takes a record from the message pool and writes the request for
// the session's current CSeq (which it does not change); null (logged) when the
// pool is empty. Send with rcua_send_rtsp_msg and release with rtsp_free_msg.
hrtsp_msg_content* rcua_build_options(rtsp_client_user_agent* p_rua);
hrtsp_msg_content* rcua_build_describe(rtsp_client_user_agent* p_rua);
// channel: 0 video, 1 audio, 2 metadata, 3 back-channel; null for another index.
hrtsp_msg_content* rcua_build_setup(rtsp_client_user_agent* p_rua, int channel);
hrtsp_msg_content* rcua_build_play(rtsp_client_user_agent* p_rua);
hrtsp_msg_content* rcua_build_pause(rtsp_client_user_agent* p_rua);
hrtsp_msg_content* rcua_build_get_parameter(rtsp_client_user_agent* p_rua);
hrtsp_msg_content* rcua_build_teardown(rtsp_client_user_agent* p_rua);

// The request line of SETUP: an absolute control URL ("rtsp://" or "rtsps://")
// as it is, else the control appended to url (behind a '/' unless url ends with one).
void rcua_build_setup_fline(hrtsp_msg_content* msg, const char* control, const char* url);
// Adds Authorization once the session authenticates: Basic, or Digest computed
// for method and the request URI of msg's first line (1 to 299 characters, else
// no header). The value holds at most 499 characters.
void rcua_build_auth_line(rtsp_client_user_agent* p_rua, hrtsp_msg_content* msg, const char* method);
// Adds the ONVIF replay lines: Require, Scale, Rate-Control, Immediate, Frames, Range.
void rcua_build_replay_lines(rtsp_client_user_agent* p_rua, hrtsp_msg_content* msg);
// The Transport value of SETUP for a channel; its length, 0 when it does not fit.
int rcua_build_transport(rtsp_client_user_agent* p_rua, int channel, char* buf, int size);
