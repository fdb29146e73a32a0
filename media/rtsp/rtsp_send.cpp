// Sending the RTSP client's requests (RFC 2326 section 4 message syntax) on the
// plain TCP control connection.
#include "media/rtsp/rtsp_send.h"

#include "base/sys_log.h"
#include "media/rtsp/rtsp_carrier.h"
#include "media/rtsp/rtsp_req.h"

#include <cstdio>
#include <cstring>

namespace {

// Appends formatted text at *used; false when it does not fit.
bool append(char* buf, int size, int* used, const char* fmt, const char* a, const char* b)
{
    int room = size - *used;
    // A null b selects the call with one argument, so fmt must then hold a single %s.
    int n = b != nullptr ? snprintf(buf + *used, static_cast<size_t>(room), fmt, a, b)
                         : snprintf(buf + *used, static_cast<size_t>(room), fmt, a);
    // snprintf returns the length the whole text needs, so n equal to room already means the last
    // character was lost to the terminator. Refusing it keeps *used below size, which leaves room
    // of at least 1 for the next call. buf may hold a cut piece after a failure.
    if (n < 0 || n >= room)
        return false;
    *used += n;
    return true;
}

// Picks the builder for method; channel matters to SETUP alone. Null stands for an unknown method
// as well as a builder that failed, and any other result must be released by the caller.
hrtsp_msg_content* build(rtsp_client_user_agent* p_rua, int method, int channel)
{
    switch (method) {
    case RTSP_MT_OPTIONS:
        return rcua_build_options(p_rua);
    case RTSP_MT_DESCRIBE:
        return rcua_build_describe(p_rua);
    case RTSP_MT_SETUP:
        return rcua_build_setup(p_rua, channel);
    case RTSP_MT_PLAY:
        return rcua_build_play(p_rua);
    case RTSP_MT_PAUSE:
        return rcua_build_pause(p_rua);
    case RTSP_MT_GET_PARAMETER:
        return rcua_build_get_parameter(p_rua);
    case RTSP_MT_TEARDOWN:
        return rcua_build_teardown(p_rua);
    default:
        log_ios_print(LL_ERROR, "%s, no request for method %d\r\n", "rcua_send_request", method);
        return nullptr;
    }
}

} // namespace

int rcua_serialise_msg(hrtsp_msg_content* msg, char* buf, int size)
{
    if (msg == nullptr || buf == nullptr || size < 1)
        return -1;
    int used = 0;
    buf[0] = '\0';
    if (!append(buf, size, &used, "%s %s\r\n", msg->first_word, msg->first_rest != nullptr ? msg->first_rest : ""))
        return -1;
    for (HDRV* node = static_cast<HDRV*>(pps_get_head_node(&msg->hdr_ctx)); node != nullptr;
         node = static_cast<HDRV*>(pps_get_next_node(&msg->hdr_ctx, node))) {
        if (!append(buf, size, &used, "%s: %s\r\n", node->header, node->value_string))
            return -1;
    }
    // The blank line ends the headers and is written even when no body follows.
    if (!append(buf, size, &used, "%s", "\r\n", nullptr))
        return -1;
    for (HDRV* node = static_cast<HDRV*>(pps_get_head_node(&msg->sdp_ctx)); node != nullptr;
         node = static_cast<HDRV*>(pps_get_next_node(&msg->sdp_ctx, node))) {
        // A node with an empty header carries its whole line in value_string, so it goes out
        // without the '='.
        bool ok = node->header[0] != '\0' ? append(buf, size, &used, "%s=%s\r\n", node->header, node->value_string)
                                          : append(buf, size, &used, "%s\r\n", node->value_string, nullptr);
        if (!ok)
            return -1;
    }
    // The terminator is not counted, so a 2048-byte buffer takes a request of at most 2047
    // characters.
    return used;
}

int rcua_send_rtsp_msg(rtsp_client_user_agent* p_rua, hrtsp_msg_content* msg)
{
    if (p_rua == nullptr || msg == nullptr)
        return -1;
    bool carrier = (p_rua->flags & (RCUA_FLAG_OVER_HTTP | RCUA_FLAG_OVER_WS | RCUA_FLAG_OVER_TLS)) != 0;
    int fd = p_rua->fd;
    // The HTTP tunnel sends on its POST connection and the WebSocket tunnel on its own socket. TLS
    // alone sets carrier but keeps fd.
    if (p_rua->flags & RCUA_FLAG_OVER_HTTP)
        fd = p_rua->http_post.socket;
    else if (p_rua->flags & RCUA_FLAG_OVER_WS)
        fd = p_rua->ws_http.socket;
    // A reset record is all zeroes, so 0 means no connection here and never a usable descriptor.
    if (fd < 1)
        return 0;

    char text[RCUA_TX_MAX];
    int len = rcua_serialise_msg(msg, text, sizeof(text));
    if (len < 0) {
        log_ios_print(LL_ERROR, "%s, %s request longer than %d bytes, not sent\r\n", "rcua_send_rtsp_msg",
                      msg->first_word, RCUA_TX_MAX);
        return -1;
    }
    log_ios_print(LL_DEBUG, "RTSP TX %s (CSeq %u).\r\n", msg->first_word, p_rua->cseq);
    if (carrier) // RTSPS and the tunnels (rtsp_carrier.cpp)
        return rcua_carrier_send(p_rua, text, len);
    // The plain connection: the carrier's write-all within its send time-out.
    if (!rtsp_conn_write_all(rcua_direct_io(p_rua), text, len, p_rua->carrier_timeout_ms)) {
        log_ios_print(LL_ERROR, "%s, slen=%d, send message failed!!!\r\n", "rcua_send_rtsp_msg", len);
        return -1;
    }
    return len;
}

int rcua_send_request_locked(rtsp_client_user_agent* p_rua, int method, int channel)
{
    if (p_rua == nullptr)
        return -1;
    // Raised before the build because the builders write the current CSeq without changing it. A
    // failed build or send does not take it back, so numbers may be skipped but are not reused.
    p_rua->cseq++;
    // Noted before the send, so that it is in place by the time the answer can arrive.
    if (method == RTSP_MT_PLAY)
        p_rua->play_cseq = p_rua->cseq; // its answer, and no other, moves the play position
    hrtsp_msg_content* msg = build(p_rua, method, channel);
    if (msg == nullptr)
        return -1;
    int result = rcua_send_rtsp_msg(p_rua, msg);
    // The record goes back whether or not the send worked; otherwise failed sends would drain the
    // message pool.
    rtsp_free_msg(msg);
    return result;
}

int rcua_send_request(rtsp_client_user_agent* p_rua, int method, int channel)
{
    if (p_rua == nullptr)
        return -1;
    // The lock spans the CSeq raise, build and write. It is not recursive, so a thread that
    // already holds it must call rcua_send_request_locked instead.
    rcua_tx_lock(p_rua);
    int result = rcua_send_request_locked(p_rua, method, channel);
    rcua_tx_unlock(p_rua);
    return result;
}
