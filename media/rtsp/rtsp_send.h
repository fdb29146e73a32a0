// Sending the RTSP client's requests: serialising a built message and writing
// it on the session's connection, under the session's request lock.
#pragma once

#include "media/rtsp/rtsp_session.h"

// Largest serialised request.
constexpr int RCUA_TX_MAX = 2048;

// Serialises msg and writes it on the session's connection. The caller holds
// the request lock (rcua_tx_lock). Returns the bytes written; 0 when the
// connection is closed (the request is dropped); -1 when the request does not
// fit RCUA_TX_MAX bytes or the write fails. RTSPS and the tunnels write through
// their carrier (rcua_carrier_send).
int rcua_send_rtsp_msg(rtsp_client_user_agent* p_rua, hrtsp_msg_content* msg);

// Serialises msg as it goes on the wire into buf; its length, or -1 when it
// does not fit size bytes.
int rcua_serialise_msg(hrtsp_msg_content* msg, char* buf, int size);

// One request of the session, with the request lock held by the caller: raises
// CSeq, builds the request for method (an rtsp_method of OPTIONS, DESCRIBE,
// SETUP of channel, PLAY, PAUSE, GET_PARAMETER or TEARDOWN), sends and frees it.
// The result of rcua_send_rtsp_msg, or -1 when nothing could be built.
int rcua_send_request_locked(rtsp_client_user_agent* p_rua, int method, int channel);
// The same taking and releasing the request lock around it, so that requests
// of the receive thread and the owner's thread never share a CSeq or interleave.
int rcua_send_request(rtsp_client_user_agent* p_rua, int method, int channel);
