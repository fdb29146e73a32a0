// Receive threads of the RTSP client: the control connection with its
// interleaved framing and resynchronisation (RFC 2326 section 10.12), the UDP
// media sockets, data watching and the keep-alive.
#include "media/rtsp/rtsp_client_rx.h"

#include "base/sys_log.h"
#include "base/tls_client.h"
#include "media/rtsp/rtsp_carrier.h"
#include "media/rtsp/rtsp_client.h"
#include "media/rtsp/rtsp_send.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Size of the one stack buffer in rtsp_udp_rx. recv cuts a longer datagram to this size and the
// rest of it is lost, so larger media packets need a larger value here.
constexpr int UDP_RX_MAX = 2048;

// Largest interleaved frame: "$", channel, 16-bit length and the payload.
constexpr int INTERLEAVED_FRAME_MAX = 4 + 0xFFFF;

// How long one read step waits for the control connection before it reports idle.
constexpr int RX_WAIT_MS = 1000;

// Shared body of the three receiver callbacks below: the channel number is the only thing they
// add, and user must be the CRtspClient that the receivers were started for.
int data_cb(uint8_t* data, int len, uint32_t ts, uint32_t seq, void* user, int channel)
{
    static_cast<CRtspClient*>(user)->deliver(channel, data, len, ts, seq);
    return 0;
}

// Each negotiation request (OPTIONS to PLAY) must be answered within the connect
// time-out: the clock restarts whenever the state moves on or a new request goes out.
struct ReplyDeadline {
    // State and cseq as seen at the last check. They start at 0, so the first check in a
    // negotiating state counts as a change and starts the clock there, not when the object was
    // made.
    uint32_t state = 0;
    uint32_t cseq = 0;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

    // Called once per read step, so it can notice the time-out as much as one step late. State 0
    // and states from 8 up are not timed; they only keep the clock fresh for a later negotiation.
    bool expired(rtsp_client_user_agent* rua, int timeout_s)
    {
        uint32_t now_state = rcua_state(rua);
        auto now = std::chrono::steady_clock::now();
        if (now_state == 0 || now_state >= 8) {
            state = now_state;
            since = now;
            return false;
        }
        // Requests are sent under this lock (see rtsp_keep_alive), so cseq is read under it as
        // well. The state was read before, outside the lock.
        rcua_tx_lock(rua);
        uint32_t now_cseq = rua->cseq;
        rcua_tx_unlock(rua);
        // Only a new state or a new request restarts the clock; received bytes do not. With a
        // time-out of 10 s, a reply still incomplete 10 s after its request expires even if a few
        // bytes came in every second.
        if (now_state != state || now_cseq != cseq) {
            state = now_state;
            cseq = now_cseq;
            since = now;
            return false;
        }
        if (now - since < std::chrono::seconds(timeout_s))
            return false;
        log_ios_print(LL_ERROR, "%s, no complete reply within %d s (state=%u)\r\n", "tcp_rx_thread", timeout_s,
                      now_state);
        return true;
    }
};

} // namespace

void* rtsp_tcp_rx_thread(void* arg)
{
    static_cast<CRtspClient*>(arg)->tcp_rx_thread();
    return nullptr;
}

void* rtsp_udp_rx_thread(void* arg)
{
    static_cast<CRtspClient*>(arg)->udp_rx_thread();
    return nullptr;
}

// The callbacks handed to the receivers, one per channel.
int rtsp_client_video_cb(uint8_t* d, int l, uint32_t ts, uint32_t seq, void* u) { return data_cb(d, l, ts, seq, u, 0); }
int rtsp_client_audio_cb(uint8_t* d, int l, uint32_t ts, uint32_t seq, void* u) { return data_cb(d, l, ts, seq, u, 1); }
int rtsp_client_meta_cb(uint8_t* d, int l, uint32_t ts, uint32_t seq, void* u) { return data_cb(d, l, ts, seq, u, 2); }

// The mutex is held during the callback, not just while the pointer is read. Notifications, media
// and RTCP from the TCP and UDP threads therefore reach the owner one at a time, and a slow
// callback holds up both threads.
void CRtspClient::send_notify(int code)
{
    sys_os_mutex_enter(m_notify_mutex);
    if (m_notify_cb != nullptr)
        m_notify_cb(code, m_user);
    sys_os_mutex_leave(m_notify_mutex);
}

// Channel 0 goes to the video callback, 1 to audio and any other number to metadata. The sequence
// number is cut to its low 16 bits: 65537 arrives as 1.
void CRtspClient::deliver(int channel, uint8_t* data, int len, uint32_t ts, uint32_t seq)
{
    sys_os_mutex_enter(m_notify_mutex);
    rtsp_data_cb cb = channel == 0 ? m_video_cb : (channel == 1 ? m_audio_cb : m_metadata_cb);
    if (cb != nullptr)
        cb(data, len, ts, static_cast<uint16_t>(seq), m_user);
    sys_os_mutex_leave(m_notify_mutex);
}

// Receives RTCP from both transports after SRTCP has been removed and, for interleaved data,
// without the 4-byte frame header.
void CRtspClient::rtcp_data_rx(uint8_t* data, int len, int channel)
{
    sys_os_mutex_enter(m_notify_mutex);
    if (m_rtcp_cb != nullptr)
        m_rtcp_cb(data, len, channel, m_user);
    sys_os_mutex_leave(m_notify_mutex);
}

// Runs the session from connect to teardown on one thread: one read step, the reply deadline, the
// silence count and the keep-alive per turn. A read step gives a negative value to end the
// session, 1 for idle and 2 for progress. The flag started decides whether RTSP_EVE_STOPPED closes
// the session; a failed connection has already sent its own event and clears it.
void CRtspClient::tcp_rx_thread()
{
    send_notify(RTSP_EVE_CONNECTING);
    bool started = false;
    if (!m_abort && rtsp_connect_carrier()) {
        started = true;
        int waits = 0;
        bool reported = false;
        ReplyDeadline deadline;
        while (m_run && !m_abort) {
            int r = rtsp_carrier_rx();
            if (r < 0)
                break;
            if (deadline.expired(&m_rua, m_conn_timeout_s)) {
                // A server that trickles its reply (or never answers) would keep the
                // session at "connecting" for ever: it ends as a failed connection.
                send_notify(RTSP_EVE_CONNFAIL);
                started = false;
                break;
            }
            // Tested on each turn because rtsp_key_channels can clear the flag during negotiation.
            // With interleaved media, silence on this connection means no data; otherwise media
            // come through the UDP thread, which does its own count.
            if (m_rua.flags & RCUA_FLAG_INTERLEAVED) {
                if (r == 1) {
                    // The event goes out once per silence. With m_nodata_waits at 10 and steps of
                    // 1 s it comes after about 10 s, and RTSP_EVE_RESUME follows with the first
                    // step that is not idle.
                    if (++waits >= m_nodata_waits && !reported) {
                        send_notify(RTSP_EVE_NODATA);
                        reported = true;
                    }
                } else {
                    waits = 0;
                    if (reported) {
                        send_notify(RTSP_EVE_RESUME);
                        reported = false;
                    }
                }
            } else if (r == 1) {
                usleep(100 * 1000);
            }
            rtsp_keep_alive();
        }
    } else if (!m_abort) {
        // A changed certificate is no passing fault: the owner tells the operator.
        send_notify(rcua_cert_changed(&m_rua) ? RTSP_EVE_CERT_CHANGED : RTSP_EVE_CONNFAIL);
    }
    rcua_close_carriers(&m_rua);
    // The counters are cleared together with the block: a frame_total above 0 would make
    // rtsp_stream_rx write into frame_buf, which is null from here on.
    free(m_rua.frame_buf);
    m_rua.frame_buf = nullptr;
    m_rua.frame_total = m_rua.frame_received = 0;
    if (started)
        send_notify(RTSP_EVE_STOPPED);
    log_ios_print(LL_DEBUG, "%s, exit\r\n", __FUNCTION__);
    // The thread is detached and its owner waits for the mark below, not for its
    // end: what OpenSSL keeps for this thread (its random generators, from the
    // digest login) goes now, not in a thread exit that may outlast the process.
    OPENSSL_thread_stop();
    // Must stay the last use of the object. The owner waits for this mark, so nothing that touches
    // a member may follow it.
    mark_thread_ended(m_tcp_thread);
}

int CRtspClient::rtsp_connect_carrier()
{
    // Reasons left by an earlier attempt are cleared on all four connections, so that the choice
    // between a changed certificate and a plain connection failure rests on this attempt.
    m_rua.tls_failure = m_rua.http_get.tls_failure = m_rua.http_post.tls_failure = m_rua.ws_http.tls_failure =
        TLS_FAIL_NONE;
    // HTTP is tested before WebSocket here and in rtsp_carrier_rx. Both must keep the same order,
    // or with both flags set one carrier would be opened and another one read.
    if (m_rua.flags & RCUA_FLAG_OVER_HTTP)
        return rtsp_over_http_start();
    if (m_rua.flags & RCUA_FLAG_OVER_WS)
        return rtsp_over_ws_start();
    return connect_direct();
}

int CRtspClient::rtsp_carrier_rx()
{
    if (m_rua.flags & RCUA_FLAG_OVER_HTTP)
        return rtsp_over_http_rx();
    if (m_rua.flags & RCUA_FLAG_OVER_WS)
        return rtsp_over_ws_rx();
    return rtsp_over_tcp_rx();
}

// Runs on every turn of the TCP thread but sends only in state 8, and then by one of two clocks:
// the owner's interval in milliseconds or the server's session time-out.
void CRtspClient::rtsp_keep_alive()
{
    if (rcua_state(&m_rua) != 8)
        return;
    if (m_keepalive_ms > 0) {
        // An interval set by the owner, in milliseconds on the monotonic clock.
        uint32_t now_ms = sys_os_get_ms();
        // The unsigned difference stays right when the millisecond counter wraps: last 4294967000
        // and now 704 give 1000. A stored 0 means nothing has been sent yet, so the first call
        // sends at once, and a real reading of 0 is stored as 1.
        if (m_keepalive_last_ms != 0 && now_ms - m_keepalive_last_ms < static_cast<uint32_t>(m_keepalive_ms))
            return;
        m_keepalive_last_ms = now_ms != 0 ? now_ms : 1;
    } else {
        uint32_t now = sys_os_get_uptime();
        // Sends 5 s before the session would run out: with a time-out of 60 the request goes out
        // once 55 have passed since the last one.
        if (now - m_rua.keepalive_time + 5 < m_rua.session_timeout)
            return;
        m_rua.keepalive_time = now;
    }
    // The send function expects the caller to hold this lock; it keeps the request number and the
    // bytes of one request together when another thread sends too.
    rcua_tx_lock(&m_rua);
    rcua_send_request_locked(&m_rua,
                             (m_rua.flags & RCUA_FLAG_GET_PARAMETER) ? RTSP_MT_GET_PARAMETER : RTSP_MT_OPTIONS, 0);
    rcua_tx_unlock(&m_rua);
}

int CRtspClient::rtsp_over_tcp_rx()
{
    return rtsp_stream_rx(rcua_direct_io(&m_rua), false);
}

// One read step on a byte stream. Bytes go either into frame_buf, while a frame begun earlier is
// incomplete, or to the end of rcv_buf, which rtsp_tcp_data_rx then takes apart. Returns -1 to end
// the session, 1 when nothing came and 2 after a read, even one that completed nothing. The tunnel
// argument only changes a log text.
int CRtspClient::rtsp_stream_rx(const rtsp_conn_io& io, bool tunnel)
{
    if (io.fd <= 0)
        return -1;
    int tls_status = 0;
    // Asks for just the missing bytes, so nothing of the next message lands in frame_buf. A frame
    // of 1464 bytes with 500 present asks for 964.
    if (m_rua.frame_total > 0) {
        int n = rtsp_conn_read_ready(io, m_rua.frame_buf + m_rua.frame_received,
                                     m_rua.frame_total - m_rua.frame_received, RX_WAIT_MS, &tls_status);
        if (n == RTSP_CONN_IDLE)
            return 1;
        if (n <= 0) {
            log_ios_print(LL_WARN, "%s, ret = %d, err = %s\r\n", __FUNCTION__, n,
                          tls_status != 0 ? "TLS error" : strerror(errno));
            return -1;
        }
        m_rua.frame_received += n;
        if (m_rua.frame_received >= m_rua.frame_total) {
            // The block is kept for the next frame that straddles the buffer.
            int total = m_rua.frame_total;
            // Cleared before the frame is handed on: frame_total at 0 sends the next read step
            // back to rcv_buf.
            m_rua.frame_total = m_rua.frame_received = 0;
            tcp_data_rx(reinterpret_cast<uint8_t*>(m_rua.frame_buf), total);
        }
        return 2;
    }
    const char* who = (m_rua.flags & RCUA_FLAG_BACKCHANNEL) ? "Talkback" : "RTSP";
    // A full buffer leaves room for 0 bytes, and a read of 0 would look like a closed connection.
    // Waiting first lets an idle peer count as idle.
    if (m_rua.rcv_dlen >= RCUA_RCV_BUF_SIZE) {
        // Nothing more can be read into the buffer; the session ends when more comes.
        int w = rtsp_conn_wait(io, RX_WAIT_MS);
        if (w == 0)
            return 1;
        if (w < 0)
            return -1;
        if (tunnel)
            log_ios_print(LL_ERROR, "RTSP: control response reached the %d-byte limit.\r\n", RCUA_RCV_BUF_SIZE);
        else
            log_ios_print(LL_ERROR, "%s: control response reached the %d-byte limit (state=%d).\r\n", who,
                          RCUA_RCV_BUF_SIZE, rcua_state(&m_rua));
        return -1;
    }
    int n = rtsp_conn_read_ready(io, m_rua.rcv_buf + m_rua.rcv_dlen, RCUA_RCV_BUF_SIZE - m_rua.rcv_dlen, RX_WAIT_MS,
                                 &tls_status);
    if (n == RTSP_CONN_IDLE)
        return 1;
    if (n <= 0) {
        if (!m_abort)
            log_ios_print(LL_WARN, "%s: control read stopped (state=%d, buffered=%d, read=%d, TLS status=%d).\r\n",
                          who, rcua_state(&m_rua), m_rua.rcv_dlen, n, tls_status);
        return -1;
    }
    m_rua.rcv_dlen += n;
    // Less than an interleaved header ("$", channel, length) cannot be classified; the bytes stay
    // and the next read appends to them.
    if (m_rua.rcv_dlen < 4)
        return 2;
    // rcv_dlen can equal RCUA_RCV_BUF_SIZE here, so rcv_buf has to hold one byte more than that
    // size for the terminator.
    m_rua.rcv_buf[m_rua.rcv_dlen] = '\0';
    return rtsp_tcp_data_rx();
}

// Takes rcv_buf apart until fewer than 4 bytes or an incomplete item remain. The unread bytes are
// the rcv_dlen bytes at buf + off, and off is above 0 only while whole frames are being passed on.
// Returns 2 to go on reading and -1 to end the session.
int CRtspClient::rtsp_tcp_data_rx()
{
    char* buf = m_rua.rcv_buf;
    // Whole interleaved frames are handed on in place; what they leave is moved to
    // the front of the buffer once, before anything that reads from the front.
    int off = 0;
    auto compact = [&] {
        if (off == 0)
            return;
        memmove(buf, buf + off, static_cast<size_t>(m_rua.rcv_dlen));
        buf[m_rua.rcv_dlen] = '\0';
        off = 0;
    };
    while (m_rua.rcv_dlen > 3) {
        char* at = buf + off;
        if (at[0] == '$') {
            // The length is big-endian and leaves out the 4-byte header: 0x05 0xB4 is 1460, so the
            // frame takes 1464 bytes.
            int len = (static_cast<uint8_t>(at[2]) << 8) | static_cast<uint8_t>(at[3]);
            // The frame runs past what has been read. Its start moves to frame_buf, rcv_buf is
            // emptied and rtsp_stream_rx fetches the rest. The block has the largest frame size
            // from the start, so it fits any later length without growing.
            if (m_rua.rcv_dlen < len + 4) {
                if (m_rua.frame_buf == nullptr)
                    m_rua.frame_buf = static_cast<char*>(malloc(INTERLEAVED_FRAME_MAX));
                if (m_rua.frame_buf == nullptr)
                    return -1;
                memcpy(m_rua.frame_buf, at, static_cast<size_t>(m_rua.rcv_dlen));
                m_rua.frame_total = len + 4;
                m_rua.frame_received = m_rua.rcv_dlen;
                m_rua.rcv_dlen = 0;
                buf[0] = '\0';
                return 2;
            }
            tcp_data_rx(reinterpret_cast<uint8_t*>(at), len + 4);
            // Advances by the length on the wire. Unprotecting in tcp_data_rx shortens only that
            // method's own copy of the length.
            m_rua.rcv_dlen -= len + 4;
            off += len + 4;
            continue;
        }
        compact();
        if (rtsp_is_rtsp_msg(buf)) {
            int r = rtsp_msg_parser();
            if (r < 0)
                return -1;
            // The message is incomplete. It already lies at the front of the buffer, so the next
            // read can append to it and parsing starts over.
            if (r == 0)
                return 2;
            continue;
        }
        log_ios_print(LL_WARN, "%s, magic[0x%02X]!!!\r\n", __FUNCTION__, static_cast<uint8_t>(buf[0]));
        if (m_rua.rcv_dlen < 5) {
            m_rua.rcv_dlen = 0;
            return 2;
        }
        // Resynchronise on the next "$" that carries the video or audio channel.
        int v = m_rua.channels[RCUA_CH_VIDEO].interleaved;
        int a = m_rua.channels[RCUA_CH_AUDIO].interleaved;
        int found = -1;
        // Starts at 1 because byte 0 has just been rejected, and stops where a whole 4-byte header
        // still fits: with 10 bytes buffered, positions 1 to 6 are tried. Checking the channel
        // number as well makes it less likely that a "$" inside payload data is taken for a frame.
        for (int i = 1; i <= m_rua.rcv_dlen - 4; i++) {
            if (buf[i] == '$' && (static_cast<uint8_t>(buf[i + 1]) == v || static_cast<uint8_t>(buf[i + 1]) == a)) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            m_rua.rcv_dlen = 0;
            return 2;
        }
        m_rua.rcv_dlen -= found;
        memmove(buf, buf + found, static_cast<size_t>(m_rua.rcv_dlen));
        buf[m_rua.rcv_dlen] = '\0';
    }
    // One to three bytes may be left behind the last frame; they must be at the front because the
    // next read appends at rcv_dlen.
    compact();
    return 2;
}

// Takes one message from the front of rcv_buf and runs the state machine on it. Returns 1 when it
// was used, 0 when more bytes are needed (the buffer is untouched) and -1 to end the session.
int CRtspClient::rtsp_msg_parser()
{
    // Too large for the stack of a media thread: the parse area is 16 KiB.
    RtspStreamMessage* parsed = new (std::nothrow) RtspStreamMessage();
    if (parsed == nullptr)
        return -1;
    const char* who = (m_rua.flags & RCUA_FLAG_BACKCHANNEL) ? "Talkback" : "RTSP";
    int used = parsed->parse(m_rua.rcv_buf, m_rua.rcv_dlen);
    if (used == 0) {
        delete parsed;
        return 0;
    }
    if (used < 0 || used > RTSP_RX_MSG_MAX) {
        log_ios_print(LL_ERROR, "%s: invalid or oversized RTSP control response (state=%d, buffered=%d, limit=%d).\r\n",
                      who, rcua_state(&m_rua), m_rua.rcv_dlen, RTSP_RX_MSG_MAX);
        m_rua.rcv_dlen = 0;
        delete parsed;
        return -1;
    }
    if (used > 2048)
        log_ios_print(LL_INFO, "%s: received extended RTSP response (state=%d, message=%d bytes, body=%d bytes).\r\n",
                      who, rcua_state(&m_rua), used, used - parsed->msg.hdr_len);
    // Skips filler behind the message; otherwise the next pass would find neither "$" nor a
    // message there and start a resynchronisation.
    while (used < m_rua.rcv_dlen &&
           (m_rua.rcv_buf[used] == '\r' || m_rua.rcv_buf[used] == '\n' || m_rua.rcv_buf[used] == ' '))
        used++;
    // The bytes are removed before the message is handled, so parsed must not point into rcv_buf.
    // What follows the message, often the first media frame, is then at the front.
    m_rua.rcv_dlen -= used;
    memmove(m_rua.rcv_buf, m_rua.rcv_buf + used, static_cast<size_t>(m_rua.rcv_dlen));
    m_rua.rcv_buf[m_rua.rcv_dlen] = '\0';
    int ok = rtsp_client_state(&parsed->msg);
    delete parsed;
    return ok ? 1 : -1;
}

// Takes a whole frame with its header; len counts those 4 bytes. RTP numbers are compared for all
// three channels before any RTCP number: with video on 0 and audio on 1, byte 1 goes to the audio
// receiver and not to video RTCP. Frames that match none of the three are dropped.
void CRtspClient::tcp_data_rx(uint8_t* frame, int len)
{
    if (!srtp_tcp_data_rx(frame, &len))
        return; // not authentic: dropped
    int b = frame[1];
    for (int c = 0; c < 3; c++) {
        int ch = m_rua.channels[c].interleaved;
        if (b == ch) {
            if (m_rx[c].dep != nullptr)
                m_rx[c].dep->rx(m_rx[c].rx, frame + 4, len - 4);
            return;
        }
    }
    for (int c = 0; c < 3; c++) {
        if (b == m_rua.channels[c].interleaved + 1) {
            rtcp_data_rx(frame + 4, len - 4, c);
            return;
        }
    }
}

// Counts silence for UDP media as tcp_rx_thread does for interleaved media, and ends when m_run is
// cleared. An idle step lasts at most about a second, which bounds the delay of a stop.
void CRtspClient::udp_rx_thread()
{
    int waits = 0;
    bool reported = false;
    while (m_run) {
        if (rtsp_udp_rx() == 1) {
            if (++waits >= m_nodata_waits && !reported) {
                send_notify(RTSP_EVE_NODATA);
                reported = true;
            }
        } else {
            waits = 0;
            if (reported) {
                send_notify(RTSP_EVE_RESUME);
                reported = false;
            }
        }
    }
    log_ios_print(LL_DEBUG, "%s, exit\r\n", __FUNCTION__);
    OPENSSL_thread_stop(); // as the TCP thread does
    mark_thread_ended(m_udp_thread);
}

// Waits up to 1 s for any RTP or RTCP socket, then takes one datagram from each readable one; more
// stay queued for the next call. Returns 1 for idle, which includes a failed select, and 2
// otherwise.
int CRtspClient::rtsp_udp_rx()
{
    fd_set set;
    FD_ZERO(&set);
    int max_fd = -1;
    for (const rtsp_channel& ch : m_rua.channels) {
        for (int fd : {ch.rtp_socket, ch.rtcp_socket}) {
            // FD_SET with a descriptor of FD_SETSIZE or more would write outside the set. 0 counts
            // as no socket.
            if (fd > 0 && fd < FD_SETSIZE) {
                FD_SET(fd, &set);
                max_fd = fd > max_fd ? fd : max_fd;
            }
        }
    }
    timeval tv{1, 0};
    if (max_fd < 0) {
        usleep(100 * 1000); // no socket yet; keep the run flag polled
        return 1;
    }
    if (select(max_fd + 1, &set, nullptr, nullptr, &tv) <= 0)
        return 1;
    uint8_t buf[UDP_RX_MAX];
    for (int c = 0; c < RCUA_CH_NUM; c++) {
        const rtsp_channel& ch = m_rua.channels[c];
        if (ch.rtp_socket > 0 && FD_ISSET(ch.rtp_socket, &set)) {
            int n = static_cast<int>(recv(ch.rtp_socket, buf, sizeof(buf), 0));
            // 12 bytes is the fixed RTP header, so such a packet has no payload. A socket that was
            // shut down returns 0 and ends up here too.
            if (n <= 12) {
                if (m_run) // close shuts the sockets down to wake this thread
                    log_ios_print(LL_ERROR, "%s, recvfrom return %d, err[%s]!!!\r\n", __FUNCTION__, n,
                                  strerror(errno));
            } else if (srtp_udp_data_rx(c, 0, buf, &n))
                udp_data_rx(buf, n, c);
        }
        if (ch.rtcp_socket > 0 && FD_ISSET(ch.rtcp_socket, &set)) {
            int n = static_cast<int>(recv(ch.rtcp_socket, buf, sizeof(buf), 0));
            // RTCP of the fourth channel is read but not passed on. Left unread, it would make
            // select return at once on every call.
            if (n > 0 && c < 3 && srtp_udp_data_rx(c, 1, buf, &n))
                rtcp_data_rx(buf, n, c);
        }
    }
    return 2;
}

// Sorts out RTCP that shares the RTP port by its second byte. Payload type 96 gives 96, or 224
// with the marker bit, and stays RTP; a sender report has 200 and goes to the RTCP callback.
void CRtspClient::udp_data_rx(uint8_t* data, int len, int channel)
{
    if (len > 1 && ((data[1] >= 192 && data[1] <= 195) || (data[1] >= 200 && data[1] <= 210))) {
        if (channel < 3)
            rtcp_data_rx(data, len, channel);
        return;
    }
    if (channel < 3 && m_rx[channel].dep != nullptr)
        m_rx[channel].dep->rx(m_rx[channel].rx, data, len);
}
