// RTSP over WebSocket (RFC 6455 with the "rtsp.onvif.org" subprotocol): the
// upgrade with its accept check, frame writing, ping and close handling, and
// the data frames' payloads fed to the interleaved framing of the session.
#include "media/rtsp/rtsp_tunnel_ws.h"

#include "base/base64.h"
#include "base/http_cln_auth.h"
#include "base/sha1.h"
#include "base/sys_log.h"
#include "base/ws_frame.h"
#include "media/rtsp/rtsp_client.h"
#include "media/rtsp/rtsp_send.h"
#include "media/rtsp/rtsp_tunnel_conn.h"

#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Largest frame header: 2 fixed bytes, 8 bytes of extended length and a 4-byte masking key.
constexpr int WS_HEADER_ROOM = 14;

// A fresh Sec-WebSocket-Key: Base64 of 16 random bytes (RFC 6455 section 4.1).
bool make_key(char* dst, int size)
{
    unsigned char nonce[16];
    // Without random bytes the upgrade is given up; the caller then returns a head length of 0 and
    // the handshake fails.
    if (RAND_bytes(nonce, sizeof(nonce)) != 1)
        return false;
    // 16 bytes encode to 24 characters, so dst needs at least 25 bytes.
    return base64_encode(nonce, sizeof(nonce), dst, static_cast<uint32_t>(size)) != 0;
}

// The value of the answer's header line name, trimmed; empty when absent.
void header_value(HTTPMSG* msg, const char* name, char* dst, int size)
{
    // Set first, so that the early return leaves an empty string.
    dst[0] = '\0';
    HDRV* line = http_find_headline(msg, name);
    if (line == nullptr || line->value_string == nullptr)
        return;
    const char* v = line->value_string;
    while (*v == ' ' || *v == '\t')
        v++;
    snprintf(dst, static_cast<size_t>(size), "%s", v);
    int n = static_cast<int>(strlen(dst));
    // The end is trimmed on the copy, which leaves the parsed message untouched. A value too long
    // for dst has already been cut by then.
    while (n > 0 && (dst[n - 1] == ' ' || dst[n - 1] == '\t' || dst[n - 1] == '\r' || dst[n - 1] == '\n'))
        dst[--n] = '\0';
}


// True when answer is the upgrade to WebSocket, with the Sec-WebSocket-Accept
// value key asks for (RFC 6455 section 4.2.2); logged otherwise.
bool ws_upgrade_accepted(HTTPMSG* answer, const char* key)
{
    if (answer->code != 101) {
        log_ios_print(LL_ERROR, "%s, msg_sub_type=%d, ctt_type=%d\r\n", "rtsp_over_ws_start", answer->code,
                      answer->ctt_type);
        return false;
    }
    // The expected value is 28 characters, the Base64 of a 20-byte SHA-1 digest, so 32 bytes hold
    // it. The larger accept buffer keeps extra characters in the server's value, so an overlong
    // one fails the comparison instead of being cut to fit.
    char expected[32], accept[64];
    rtsp_ws_accept_value(key, expected, sizeof(expected));
    header_value(answer, "Sec-WebSocket-Accept", accept, sizeof(accept));
    // The empty test matters: if the expected value could not be made and the header was absent,
    // both strings would be empty and would compare equal. Case counts, as it does in Base64.
    if (expected[0] == '\0' || strcmp(accept, expected) != 0) {
        log_ios_print(LL_ERROR, "RTSP: WebSocket upgrade answered with a wrong Sec-WebSocket-Accept \"%s\" "
                      "(expected \"%s\"); tunnel refused.\r\n", accept, expected);
        return false;
    }
    return true;
}

} // namespace

int rtsp_ws_upgrade_head(http_req* conn, char* buf, int size, const char* key)
{
    char host[300];
    rtsp_uri_host(conn->host, host, sizeof(host));
    int n = snprintf(buf, static_cast<size_t>(size),
                     "GET %s HTTP/1.1\r\nHost: %s:%u\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Protocol: rtsp.onvif.org\r\nSec-WebSocket-Version: %d\r\n",
                     conn->path, host, conn->port, key, 13);
    if (n < 0 || n >= size)
        return 0;
    // The order is the same as in the GET head of the HTTP tunnel: fixed lines, then Authorization
    // if credentials are set, then the blank line.
    if (conn->flags & HTTP_REQ_USE_AUTH) {
        int a = http_build_auth_msg(conn, "GET", buf + n, size - n);
        if (a == 0)
            return 0;
        n += a;
    }
    // Line end and terminator need three bytes; the returned length counts only the first two.
    if (n + 2 >= size)
        return 0;
    memcpy(buf + n, "\r\n", 3);
    return n + 2;
}

void rtsp_ws_accept_value(const char* key, char* dst, int size)
{
    sha1_context ctx;
    sha1_starts(&ctx);
    // The key is hashed as the text that was sent, not as the 16 bytes it encodes, and the GUID
    // follows directly without a terminator between them.
    sha1_update(&ctx, reinterpret_cast<const unsigned char*>(key), static_cast<uint32_t>(strlen(key)));
    sha1_update(&ctx, reinterpret_cast<const unsigned char*>(RTSP_WS_GUID),
                static_cast<uint32_t>(strlen(RTSP_WS_GUID)));
    unsigned char digest[20];
    sha1_finish(&ctx, digest);
    // A result that does not fit leaves an empty string, which ws_upgrade_accepted treats as a
    // failure.
    if (base64_encode(digest, sizeof(digest), dst, static_cast<uint32_t>(size)) == 0 && size > 0)
        dst[0] = '\0';
}

int rcua_ws_send_frame(rtsp_client_user_agent* p_rua, int opcode, const char* data, int len)
{
    if (p_rua->ws_http.socket <= 0 || len < 0)
        return -1;
    // The payload is copied behind free room for the largest header, so that the encoder can put a
    // header of any size directly in front of it and the caller's data stays unchanged.
    std::vector<uint8_t> frame(static_cast<size_t>(WS_HEADER_ROOM) + static_cast<size_t>(len));
    uint8_t* payload = frame.data() + WS_HEADER_ROOM;
    if (len > 0)
        memcpy(payload, data, static_cast<size_t>(len));
    int hlen = ws_encode_data(payload, static_cast<uint32_t>(len), static_cast<uint8_t>(opcode), 1);
    if (hlen < 0)
        return -1;
    // The frame starts hlen bytes before the payload and goes out in one write: with hlen 6,
    // sending begins at byte 8 of the 14-byte room.
    if (!rtsp_conn_write_all(rtsp_tunnel_io(&p_rua->ws_http), reinterpret_cast<const char*>(payload - hlen),
                             hlen + len, p_rua->carrier_timeout_ms)) {
        log_ios_print(LL_ERROR, "%s, message send failed. slen=%d\r\n", "rcua_ws_send_frame", hlen + len);
        return -1;
    }
    // The header is not counted. An empty frame therefore returns 0 on success, and only a
    // negative result means failure.
    return len;
}

int CRtspClient::rtsp_build_ws_req(http_req* conn, char* buffer, int size, const char* key)
{
    return rtsp_ws_upgrade_head(conn, buffer, size, key);
}

int CRtspClient::rtsp_over_ws_start()
{
    const int timeout_ms = m_conn_timeout_s * 1000;
    m_rua.carrier_timeout_ms = timeout_ms;
    bool tls = strncasecmp(m_url, "wss://", 6) == 0;
    bool own_url = tls || strncasecmp(m_url, "ws://", 5) == 0;
    int ws_port = m_rua.ws_port != 0 ? m_rua.ws_port : 80;
    http_req* ws = &m_rua.ws_http;
    http_cln_free_req(ws);
    ws->flags = tls ? HTTP_REQ_USE_TLS : 0;
    snprintf(ws->host, sizeof(ws->host), "%s", m_host);
    snprintf(ws->path, sizeof(ws->path), "%s%s", m_path[0] == '/' ? "" : "/", m_path);
    // Each attempt sends a fresh key; the answer is checked against the last one.
    char key[32] = {};
    bool auth_refused = false;
    const rtsp_tunnel_outcome outcome = rtsp_tunnel_handshake(
        ws, rtsp_tunnel_pick_ports(own_url, m_port, ws_port), timeout_ms,
        [&](char* head, int size) { return make_key(key, sizeof(key)) ? rtsp_build_ws_req(ws, head, size, key) : 0; },
        m_rua.auth.username, m_rua.auth.password, &auth_refused);
    if (outcome == RTSP_TUNNEL_UNREACHABLE)
        return 0;
    if (auth_refused)
        send_notify(RTSP_EVE_AUTHFAILED);
    if (outcome == RTSP_TUNNEL_ANSWERED && ws_upgrade_accepted(ws->rx_msg, key)) {
        // The receive area is allocated only once the upgrade has been accepted, so a refused
        // tunnel has nothing more to release than its connection.
        uint8_t* area = static_cast<uint8_t*>(malloc(RCUA_WS_AREA_SIZE));
        if (area == nullptr) {
            log_ios_print(LL_ERROR, "%s, malloc failed!\r\n", __FUNCTION__);
        } else {
            rcua_tx_lock(&m_rua);
            // The receive area and the state are in place before OPTIONS goes out, because
            // rtsp_over_ws_rx returns an error while ws_buf is null.
            m_rua.ws_buf = area;
            m_rua.ws_dlen = 0;
            m_rua.cseq = 0; // raised to 1 by the send
            m_rua.flags |= RCUA_FLAG_INTERLEAVED;
            rcua_set_state(&m_rua, 1);
            rcua_send_request_locked(&m_rua, RTSP_MT_OPTIONS, 0);
            rcua_tx_unlock(&m_rua);
            return 1;
        }
    }
    // A refused upgrade, a failed exchange and a failed allocation end here. The connection is
    // closed under the lock that senders use.
    rcua_tx_lock(&m_rua);
    http_cln_free_req(ws);
    rcua_tx_unlock(&m_rua);
    return 0;
}

int CRtspClient::rtsp_over_ws_rx()
{
    rtsp_conn_io io = rtsp_tunnel_io(&m_rua.ws_http);
    // Results of this function: 1 when nothing arrived, 2 when data was taken in, and -1 when the
    // session must end.
    if (io.fd <= 0 || m_rua.ws_buf == nullptr)
        return -1;
    // Bytes of an incomplete frame stay at the start of the area, and new ones are added behind
    // them.
    int room = RCUA_WS_AREA_SIZE - m_rua.ws_dlen;
    if (room <= 0) {
        // With the area full nothing can be read, so the connection is only watched: silence
        // counts as idle, while further data means the pending frame cannot fit.
        int w = rtsp_conn_wait(io, 1000);
        if (w <= 0)
            return w == 0 ? 1 : -1;
        log_ios_print(LL_ERROR, "%s, frame larger than the %d-byte receive area\r\n", __FUNCTION__, RCUA_WS_AREA_SIZE);
        return -1;
    }
    int status = 0;
    int n = rtsp_conn_read_ready(io, reinterpret_cast<char*>(m_rua.ws_buf) + m_rua.ws_dlen, room, 1000, &status);
    if (n == RTSP_CONN_IDLE)
        return 1;
    if (n <= 0) {
        // A read that fails while the client is being stopped is expected and is not logged.
        if (!m_abort)
            log_ios_print(LL_WARN, "%s, ret = %d, err = %s\r\n", __FUNCTION__, n,
                          status != 0 ? "TLS error" : strerror(errno));
        return -1;
    }
    m_rua.ws_dlen += n;
    return rtsp_ws_data_process() ? 2 : -1;
}

int CRtspClient::rtsp_ws_data_process()
{
    int offset = 0;
    int go_on = 1;
    // Every complete frame is taken, whatever its size: a short ping or close
    // must be answered without waiting for more bytes.
    while (go_on && m_rua.ws_dlen - offset >= 2) {
        WS_FRAME frame;
        // Cleared so that header_len stays 0 unless the decoder sets it; the size check below
        // depends on that.
        memset(&frame, 0, sizeof(frame));
        frame.data = m_rua.ws_buf + offset;
        frame.avail_len = static_cast<uint32_t>(m_rua.ws_dlen - offset);
        // Negative means a malformed frame, 0 an incomplete one, and positive a complete frame
        // with header_len, payload_len and opcode filled in.
        int r = ws_decode_data(&frame);
        if (r < 0) {
            log_ios_print(LL_ERROR, "%s, oversized or malformed frame\r\n", __FUNCTION__);
            return 0;
        }
        if (r == 0) {
            // A known header already tells the full size, so a frame that can never fit is refused
            // at once instead of after the area has filled up. The sum is made in 64 bits so that
            // a huge length cannot wrap around and pass.
            if (frame.header_len > 0 &&
                static_cast<uint64_t>(frame.header_len) + frame.payload_len > static_cast<uint64_t>(RCUA_WS_AREA_SIZE)) {
                log_ios_print(LL_ERROR, "%s, frame larger than the receive area\r\n", __FUNCTION__);
                return 0;
            }
            break;
        }
        const uint8_t* payload = frame.data + frame.header_len;
        int plen = static_cast<int>(frame.payload_len);
        // Opcodes of RFC 6455: 1 text, 2 binary, 8 close, 9 ping, 10 pong. Others, including 0 for
        // a continuation, reach the default case and end the session.
        switch (frame.opcode) {
        case 1:
        case 2:
            go_on = rtsp_ws_rtsp_process(payload, plen);
            break;
        case 9: {
            // The pong returns the ping's payload, as the protocol asks. The lock keeps it from
            // landing in the middle of a request frame that another thread is writing.
            rcua_tx_lock(&m_rua);
            rcua_ws_send_frame(&m_rua, 10, reinterpret_cast<const char*>(payload), plen);
            rcua_tx_unlock(&m_rua);
            break;
        }
        case 10:
            log_ios_print(LL_DEBUG, "%s, recv pong message\r\n", __FUNCTION__);
            break;
        case 8:
            log_ios_print(LL_INFO, "%s, recv close message\r\n", __FUNCTION__);
            // The loop stops, and the 0 returned makes rtsp_over_ws_rx report the end of the
            // session.
            go_on = 0;
            break;
        default:
            log_ios_print(LL_WARN, "%s, recv unknown message %d\r\n", __FUNCTION__, static_cast<int>(frame.opcode));
            go_on = 0;
            break;
        }
        offset += static_cast<int>(frame.header_len + frame.payload_len);
    }
    if (offset > 0) {
        // The unread tail moves to the front once, after the loop. With 100 bytes held and frames
        // of 30 and 50 taken, offset is 80 and 20 bytes move. The ranges can overlap, hence
        // memmove; payload pointers from the loop are invalid afterwards.
        m_rua.ws_dlen -= offset;
        memmove(m_rua.ws_buf, m_rua.ws_buf + offset, static_cast<size_t>(m_rua.ws_dlen));
    }
    return go_on;
}

int CRtspClient::rtsp_ws_rtsp_process(const uint8_t* payload, int len)
{
    // The payload is fed in pieces: an interleaved frame may be larger than the
    // receive buffer (it then continues in the large-frame buffer), and a frame's
    // tail may share a payload with the next message.
    while (len > 0) {
        // A total above zero means a large interleaved frame is being collected in frame_buf, so
        // incoming bytes belong to it before anything else.
        if (m_rua.frame_total > 0) {
            int need = m_rua.frame_total - m_rua.frame_received;
            // Only what the frame still lacks is taken. With a total of 5000, 4800 received and
            // 260 bytes at hand, 200 complete the frame and the other 60 go through the loop again
            // as the start of the next message.
            int take = len < need ? len : need;
            memcpy(m_rua.frame_buf + m_rua.frame_received, payload, static_cast<size_t>(take));
            m_rua.frame_received += take;
            payload += take;
            len -= take;
            if (m_rua.frame_received >= m_rua.frame_total) {
                // The block is kept for the next frame that straddles the buffer.
                int total = m_rua.frame_total;
                // The counters are cleared before the frame is handed on, so the next round reads
                // into rcv_buf again; the length is saved first for the call.
                m_rua.frame_total = m_rua.frame_received = 0;
                tcp_data_rx(reinterpret_cast<uint8_t*>(m_rua.frame_buf), total);
            }
            continue;
        }
        int room = RCUA_RCV_BUF_SIZE - m_rua.rcv_dlen;
        // The buffer is still full after the last parse, so the message in it cannot be completed
        // and the session ends.
        if (room <= 0) {
            log_ios_print(LL_ERROR, "RTSP: control response reached the %d-byte limit.\r\n", RCUA_RCV_BUF_SIZE);
            return 0;
        }
        int take = len < room ? len : room;
        memcpy(m_rua.rcv_buf + m_rua.rcv_dlen, payload, static_cast<size_t>(take));
        m_rua.rcv_dlen += take;
        // The terminator may land at index RCUA_RCV_BUF_SIZE, so rcv_buf has to be one byte longer
        // than that. It lets the text be handled as a string.
        m_rua.rcv_buf[m_rua.rcv_dlen] = '\0';
        payload += take;
        len -= take;
        // Four bytes are the size of an interleaved header: "$", the channel and a 16-bit length.
        // With fewer, the bytes wait for the next payload. The parser may start a large frame,
        // which the next round of the loop then fills.
        if (m_rua.rcv_dlen >= 4 && rtsp_tcp_data_rx() < 0)
            return 0;
    }
    return 1;
}
