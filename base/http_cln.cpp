// HTTP/1.1 client exchange: TLS set-up, sending, and receiving one reply framed
// by Content-Length, chunked transfer coding or the end of the connection (RFC 9112).
#include "base/http_cln.h"

#include "base/io_gate.h"
#include "base/sys_log.h"
#include "base/tls_client.h"

#include <openssl/ssl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Chunked decoder states.
enum { CHUNK_SIZE_LINE = 0, CHUNK_DATA, CHUNK_DATA_END, CHUNK_TRAILER, CHUNK_DONE };

// Longest chunk-size line or trailer line accepted.
constexpr int CHUNK_LINE_MAX = 4096;
// Room kept for chunk framing not yet decoded beyond the body limit.
constexpr int CHUNK_FRAMING_SLACK = 64 * 1024;

// Shared by all requests in the process; atomic so that it can be replaced while other threads
// receive.
std::atomic<http_log_body_fn> g_log_body_filter{nullptr};

// Largest body limit honoured, so that buffer sizes stay far from int overflow.
constexpr int RX_LIMIT_CAP = 1 << 30;

// A limit of zero or less means the default; larger requests are cut to RX_LIMIT_CAP, which leaves
// room in an int for the head and the framing slack added on top.
int body_limit(const http_req* req)
{
    if (req->rx_limit <= 0)
        return HTTP_SOAP_REPLY_MAX;
    return req->rx_limit < RX_LIMIT_CAP ? req->rx_limit : RX_LIMIT_CAP;
}

// Makes rx_buf hold at least capacity data bytes and a NUL, keeping what was received.
bool ensure_capacity(http_req* req, int capacity)
{
    // Nothing moves when the buffer is already large enough. Otherwise rx_buf changes, so pointers
    // into the old buffer must not be kept across this call.
    if (capacity <= req->mlen)
        return true;
    char* block = static_cast<char*>(malloc(static_cast<size_t>(capacity) + 1));
    if (block == nullptr) {
        log_ios_print(LL_ERROR, "%s, malloc %d failed\r\n", "http_cln_rx", capacity + 1);
        req->rx_error = HTTP_RX_ERR_IO;
        return false;
    }
    memcpy(block, req->rx_buf, static_cast<size_t>(req->dlen));
    block[req->dlen] = '\0';
    // Freed after the copy, because rx_buf may point into this very block. While the inline buffer
    // is in use rx_heap is null and free does nothing.
    free(req->rx_heap);
    req->rx_heap = block;
    req->rx_buf = block;
    req->mlen = capacity;
    return true;
}

// Grows a buffer whose final size is not known yet (head, chunked or
// close-delimited body) by doubling, up to max_capacity.
bool grow(http_req* req, int max_capacity)
{
    if (req->mlen >= max_capacity) {
        req->rx_error = HTTP_RX_ERR_TOO_LARGE;
        return false;
    }
    // Doubled in 64 bits and then cut to the maximum: 40000 bytes with a maximum of 65536 become
    // 65536, not 80000. The next call then fails as too large.
    long long wanted = static_cast<long long>(req->mlen) * 2;
    if (wanted > max_capacity)
        wanted = max_capacity;
    return ensure_capacity(req, static_cast<int>(wanted));
}

// Finds a line end in rx_buf from 'from'; index of the '\n' or -1.
int find_lf(const http_req* req, int from)
{
    const void* p = memchr(req->rx_buf + from, '\n', static_cast<size_t>(req->dlen - from));
    return p != nullptr ? static_cast<int>(static_cast<const char*>(p) - req->rx_buf) : -1;
}

// Chunk size: hexadecimal digits, optional blanks, then an optional extension.
bool parse_chunk_size(const char* line, int len, int64_t limit, int64_t* size)
{
    // Example: "1A;name=x" gives 1 * 16 + 10 = 26, and the extension after the semicolon is
    // ignored.
    int i = 0;
    int64_t value = 0;
    while (i < len && isxdigit(static_cast<unsigned char>(line[i]))) {
        int digit = isdigit(static_cast<unsigned char>(line[i])) ? line[i] - '0' : (tolower(line[i]) - 'a' + 10);
        value = value * 16 + digit;
        // Checked after each digit, so value stays small enough that the next multiplication
        // cannot overflow however many digits the line has.
        if (value > limit)
            return false;
        i++;
    }
    // A line without a leading digit, including an empty one, is an error rather than size 0,
    // which would end the body.
    if (i == 0)
        return false;
    while (i < len && (line[i] == ' ' || line[i] == '\t'))
        i++;
    // Anything but an extension after the digits makes the line malformed.
    if (i < len && line[i] != ';')
        return false;
    *size = value;
    return true;
}

// Decodes the chunked body in place: data moves down over the framing so the
// body lies contiguous after the head, with ctt_len bytes decoded so far.
// 1 when the last chunk and the trailer are in, 0 to wait for more, -1 on error.
int decode_chunks(http_req* req)
{
    char* buf = req->rx_buf;
    // out is where the next body byte belongs and in is the next undecoded byte. With a 100-byte
    // head and "5\r\nhello\r\n0\r\n\r\n", the data at 103 to 107 moves to 100 to 104, in ends at
    // 115, and dlen becomes 105.
    int out = req->hdr_len + req->ctt_len;
    int in = req->chunk_in;
    int result = 0;
    int64_t limit = body_limit(req);
    while (result == 0) {
        if (req->chunk_state == CHUNK_SIZE_LINE || req->chunk_state == CHUNK_TRAILER) {
            int lf = find_lf(req, in);
            if (lf < 0) {
                // An incomplete line normally just waits for more bytes; this bound stops a line
                // that never ends from filling the buffer.
                if (req->dlen - in > CHUNK_LINE_MAX) {
                    log_ios_print(LL_ERROR, "%s, chunk line too long\r\n", "http_cln_rx");
                    req->rx_error = HTTP_RX_ERR_TOO_LARGE;
                    result = -1;
                }
                break;
            }
            int line_len = lf - in;
            // The carriage return is optional, so a bare line feed also ends a line.
            if (line_len > 0 && buf[lf - 1] == '\r')
                line_len--;
            if (req->chunk_state == CHUNK_TRAILER) {
                // Trailer lines are dropped as they come, so they are counted like a head.
                req->trailer_len += lf + 1 - in;
                // The total is kept in the request across calls, so many short trailer lines count
                // just like one long line.
                if (req->trailer_len > HTTP_HEAD_MAX) {
                    log_ios_print(LL_ERROR, "%s, reply trailer from %s exceeds %d bytes\r\n", "http_cln_rx",
                                  req->host, HTTP_HEAD_MAX);
                    req->rx_error = HTTP_RX_ERR_TOO_LARGE;
                    result = -1;
                    break;
                }
                // An empty line closes the trailer. Without trailer fields it is the line right
                // after the 0 chunk.
                if (line_len == 0)
                    result = 1; // trailer fields, if any, are not kept
                in = lf + 1;
                continue;
            }
            int64_t size = 0;
            if (!parse_chunk_size(buf + in, line_len, limit, &size)) {
                log_ios_print(LL_ERROR, "%s, bad chunk size line\r\n", "http_cln_rx");
                req->rx_error = HTTP_RX_ERR_MALFORMED;
                result = -1;
                break;
            }
            // parse_chunk_size bounds a single chunk; this bounds their sum. It is tested before
            // any of the chunk's data is accepted.
            if (req->ctt_len + size > limit) {
                log_ios_print(LL_ERROR, "%s, chunked body exceeds the limit of %d bytes\r\n", "http_cln_rx",
                              static_cast<int>(limit));
                req->rx_error = HTTP_RX_ERR_TOO_LARGE;
                result = -1;
                break;
            }
            in = lf + 1;
            req->chunk_left = size;
            // The size 0 marks the last chunk, which has no data and is followed by the trailer.
            req->chunk_state = size == 0 ? CHUNK_TRAILER : CHUNK_DATA;
        } else if (req->chunk_state == CHUNK_DATA) {
            // Takes what has arrived, at most the rest of this chunk, so a chunk may be spread
            // over many reads.
            int n = static_cast<int>(req->chunk_left < req->dlen - in ? req->chunk_left : req->dlen - in);
            // memmove, because source and destination overlap when the data is longer than the
            // framing removed.
            if (n > 0 && out != in)
                memmove(buf + out, buf + in, static_cast<size_t>(n));
            out += n;
            in += n;
            req->ctt_len += n;
            req->chunk_left -= n;
            // The received bytes are used up in mid-chunk; chunk_left carries the rest over to the
            // next call.
            if (req->chunk_left > 0)
                break;
            req->chunk_state = CHUNK_DATA_END;
        } else if (req->chunk_state == CHUNK_DATA_END) {
            if (in >= req->dlen)
                break;
            if (buf[in] == '\n') {
                in++;
            } else if (buf[in] == '\r') {
                // The line feed has not arrived yet. in stays on the carriage return, so the pair
                // is looked at again as a whole.
                if (in + 1 >= req->dlen)
                    break;
                if (buf[in + 1] != '\n') {
                    req->rx_error = HTTP_RX_ERR_MALFORMED;
                    result = -1;
                    break;
                }
                in += 2;
            } else {
                log_ios_print(LL_ERROR, "%s, chunk data not followed by a line end\r\n", "http_cln_rx");
                req->rx_error = HTTP_RX_ERR_MALFORMED;
                result = -1;
                break;
            }
            req->chunk_state = CHUNK_SIZE_LINE;
        } else {
            result = 1;
        }
    }
    if (result == 1) {
        req->chunk_state = CHUNK_DONE;
        req->dlen = out; // anything after the trailer is not part of this reply
    } else if (result == 0 && in > out) {
        // Closes the gap left by the framing. If the 100-byte head is followed by "A\r\nabcd", in
        // is 107 and out is 104; dlen drops to 104, and the next read lands directly behind the
        // body with 6 bytes of the chunk to go. Without this, removed framing would use up buffer
        // space.
        int pending = req->dlen - in;
        memmove(buf + out, buf + in, static_cast<size_t>(pending));
        req->dlen = out + pending;
        in = out;
    }
    req->chunk_in = in;
    buf[req->dlen] = '\0';
    return result;
}

// Reads at most size bytes: SSL_read under tls_mutex with TLS, else recv.
int read_some(http_req* req, char* dst, int size)
{
    // Results in both branches: a positive byte count, 0 for the end of the data, -1 for an error,
    // and -2 when nothing can be read yet and the caller should wait.
    if (req->flags & HTTP_REQ_USE_TLS) {
        if (req->tls == nullptr)
            return -1;
        sys_os_mutex_enter(req->tls_mutex);
        int n = SSL_read(req->tls, dst, size);
        // Asked before the mutex is released, since the answer depends on the last operation on
        // this connection.
        int err = n > 0 ? SSL_ERROR_NONE : SSL_get_error(req->tls, n);
        sys_os_mutex_leave(req->tls_mutex);
        if (n > 0)
            return n;
        if (err == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
            return -2; // nothing decrypted yet
        // A peer that closes without close_notify ends the data like a plain close.
        if (err == SSL_ERROR_SYSCALL && n == 0)
            return 0;
        return -1;
    }
    int n;
    do {
        // A signal that interrupts the call is no error; the read is simply repeated.
        n = static_cast<int>(recv(req->socket, dst, static_cast<size_t>(size), 0));
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return -2;
    return n;
}

// Builds rx_msg from the complete reply in rx_buf.
int finish_reply(http_req* req)
{
    // Head and body lie next to each other in rx_buf for every framing, as decode_chunks has
    // already removed the chunk framing. Bytes beyond this total are not copied.
    int total = req->hdr_len + req->ctt_len;
    HTTPMSG* msg = http_get_msg_buf(total + 1);
    if (msg == nullptr) {
        log_ios_print(LL_ERROR, "%s, get msg buf failed\r\n", "http_cln_rx");
        req->rx_error = HTTP_RX_ERR_IO;
        return 0;
    }
    memcpy(msg->msg_data, req->rx_buf, static_cast<size_t>(req->hdr_len));
    msg->msg_data[req->hdr_len] = '\0';
    // The parser must use exactly the head that was measured; otherwise the body would start at
    // the wrong place in the record.
    int parsed = http_msg_parse_part1(msg->msg_data, req->hdr_len, msg);
    if (parsed != req->hdr_len) {
        log_ios_print(LL_ERROR, "%s, http_msg_parse_part1=%d, hdr_len=%d!!!\r\n", "http_cln_rx", parsed,
                      req->hdr_len);
        http_free_msg(msg);
        req->rx_error = HTTP_RX_ERR_MALFORMED;
        return 0;
    }
    // The framing may have been chunks or the end of the connection: the record
    // reports the body length actually received.
    msg->ctt_len = req->ctt_len;
    if (req->ctt_len >= 1) {
        char* body = msg->msg_data + req->hdr_len;
        memcpy(body, req->rx_buf + req->hdr_len, static_cast<size_t>(req->ctt_len));
        body[req->ctt_len] = '\0';
        // Binary bodies are left out of the log, and the level is tested first so that no
        // filtering is done for nothing.
        if (http_is_text_ctt(msg->ctt_type) && log_get_level() <= LL_DEBUG) {
            http_log_body_fn filter = g_log_body_filter.load(std::memory_order_acquire);
            if (filter == nullptr) {
                log_ios_print(LL_DEBUG, "%s\r\n\r\n", body);
            } else {
                // The filter gets a buffer as large as the body with its NUL, and the pointer it
                // returns is what is printed.
                std::unique_ptr<char[]> safe(new char[size_t(req->ctt_len) + 1]);
                log_ios_print(LL_DEBUG, "%s\r\n\r\n", filter(body, safe.get(), req->ctt_len + 1));
            }
        }
        // Skipped for an empty body. A parser that stops early makes the whole reply malformed,
        // and no partial record is passed on.
        int added = http_msg_parse_part2(body, req->ctt_len, msg);
        if (added != req->ctt_len) {
            log_ios_print(LL_ERROR, "%s, http_msg_parse_part2=%d, ctt_len=%d!!!\r\n", "http_cln_rx", added,
                          req->ctt_len);
            http_free_msg(msg);
            req->rx_error = HTTP_RX_ERR_MALFORMED;
            return 0;
        }
    }
    // From here the request owns the record, and http_cln_free_req frees it. A non-null rx_msg is
    // also what ends the loop in http_cln_rx_timeout.
    req->rx_msg = msg;
    return 1;
}

// The head has just completed: parse it and choose how the body is delimited.
int start_body(http_req* req)
{
    // A temporary record, used to read the status and the framing headers. finish_reply parses the
    // head again into the final record, whose size is not known until the body is in.
    HTTPMSG* head = http_get_msg_buf(req->hdr_len + 1);
    if (head == nullptr) {
        log_ios_print(LL_ERROR, "%s, get msg buf failed\r\n", "http_cln_rx");
        req->rx_error = HTTP_RX_ERR_IO;
        return 0;
    }
    memcpy(head->msg_data, req->rx_buf, static_cast<size_t>(req->hdr_len));
    head->msg_data[req->hdr_len] = '\0';
    char logged[2048];
    log_ios_print(LL_DEBUG, "RX from %s << %s\r\n", req->host,
                  http_head_for_log(head->msg_data, req->hdr_len, logged, sizeof(logged)));
    int parsed = http_msg_parse_part1(head->msg_data, req->hdr_len, head);
    if (parsed != req->hdr_len) {
        log_ios_print(LL_ERROR, "%s, http_msg_parse_part1=%d, http_pkt_len=%d!!!\r\n", "http_cln_rx", parsed,
                      req->hdr_len);
        http_free_msg(head);
        req->rx_error = HTTP_RX_ERR_MALFORMED;
        return 0;
    }
    int limit = body_limit(req);
    int status = head->code;
    req->ctt_len = 0;
    // Tested before the headers: a 304 that carries Content-Length 500 completes with an empty
    // body instead of waiting for 500 bytes that will not come.
    if ((status >= 100 && status < 200) || status == 204 || status == 304) {
        req->rx_framing = HTTP_RX_FRAME_LENGTH; // no body by definition
    } else if (head->chunked) {
        req->rx_framing = HTTP_RX_FRAME_CHUNKED;
        req->chunk_state = CHUNK_SIZE_LINE;
        req->chunk_in = req->hdr_len;
    } else if (head->has_ctt_len) {
        req->rx_framing = HTTP_RX_FRAME_LENGTH;
        // Refused on the announced length, before http_cln_rx allocates room for the body.
        if (head->ctt_len > limit) {
            log_ios_print(LL_ERROR, "%s, Content-Length %d of the reply from %s exceeds the limit of %d bytes\r\n",
                          "http_cln_rx", head->ctt_len, req->host, limit);
            http_free_msg(head);
            req->rx_error = HTTP_RX_ERR_TOO_LARGE;
            return 0;
        }
        req->ctt_len = head->ctt_len;
    } else {
        // With neither header the body runs until the peer closes, so its length is set at that
        // point in http_cln_rx.
        req->rx_framing = HTTP_RX_FRAME_CLOSE;
    }
    http_free_msg(head);
    return 1;
}

// Without a gate there is nothing that can stop the exchange.
bool gate_stopped(MacOnvifIo::Gate* gate)
{
    return gate != nullptr && gate->isStopped();
}

// Decrypted bytes can wait inside the TLS object while the socket itself has nothing to read. poll
// does not see them, so this must be asked first or the exchange could sit out its time-out with
// data at hand.
bool tls_has_pending(http_req* req)
{
    if (!(req->flags & HTTP_REQ_USE_TLS) || req->tls == nullptr)
        return false;
    sys_os_mutex_enter(req->tls_mutex);
    bool pending = SSL_pending(req->tls) > 0;
    sys_os_mutex_leave(req->tls_mutex);
    return pending;
}

} // namespace

int http_cln_ssl_conn(http_req* req, int timeout_ms)
{
    if (req == nullptr)
        return 0;
    // Preset so that the early return below already reports a connection failure;
    // tls_client_connect is given the field to refine it.
    req->tls_failure = TLS_FAIL_CONNECT;
    if (req->socket <= 0)
        return 0;
    char error[512] = "";
    req->tls = tls_client_connect(req->socket, req->host, static_cast<int>(req->port), timeout_ms, error,
                                  sizeof(error), &req->tls_failure);
    if (req->tls == nullptr) {
        log_ios_print(LL_ERROR, "%s, %s\r\n", "http_cln_ssl_conn", error);
        return 0;
    }
    // Created once the connection stands. Each later read, write and close of the TLS object takes
    // it.
    req->tls_mutex = sys_os_create_mutex();
    if (req->tls_mutex == nullptr) {
        // Without the mutex the connection cannot be used, so it is closed and tls goes back to
        // null. The socket stays open for http_cln_free_req.
        tls_client_close(req->tls);
        req->tls = nullptr;
        return 0;
    }
    return 1;
}

// Gives the bytes sent, -1 without a request or socket, and 0 when there is nothing to send or TLS
// was asked for but not set up. A result below len means the request did not go out whole.
int http_cln_tx(http_req* req, const char* data, int len)
{
    if (req == nullptr || req->socket <= 0)
        return -1;
    if (data == nullptr || len <= 0)
        return 0;
    if (req->flags & HTTP_REQ_USE_TLS) {
        if (req->tls == nullptr)
            return 0;
        sys_os_mutex_enter(req->tls_mutex);
        int n = SSL_write(req->tls, data, len); // writes all or fails (no partial-write mode)
        sys_os_mutex_leave(req->tls_mutex);
        return n;
    }
    // All of it, blocking within the send time-out set at connect: a SOAP request
    // of tens of kilobytes may not fit the socket buffer at once.
    int sent = 0;
    while (sent < len) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error result instead of a
        // SIGPIPE, which would end the process by default.
        ssize_t n = send(req->socket, data + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // After a partial send the count so far is returned, so a caller must compare it with len
        // and not just test for -1.
        if (n <= 0)
            return sent > 0 ? sent : -1;
        sent += static_cast<int>(n);
    }
    return sent;
}

// Does one read and as much decoding as it allows. It returns 1 both when more data is needed and
// when the reply is complete; rx_msg tells the two apart. 0 means the exchange has failed.
int http_cln_rx(http_req* req)
{
    if (req == nullptr)
        return 0;
    // A null rx_buf marks a request that has not received anything yet. Reception starts in the
    // inline buffer and moves to the heap when that is too small.
    if (req->rx_buf == nullptr) {
        req->rx_buf = req->rx_inline;
        req->mlen = HTTP_RX_INLINE_SIZE;
        req->dlen = req->hdr_len = req->ctt_len = 0;
        req->rx_framing = HTTP_RX_FRAME_LENGTH;
        req->trailer_len = 0;
    }
    int limit = body_limit(req);

    // Room for this read: grow where the final size is not known yet.
    if (req->dlen >= req->mlen) {
        // A full buffer has to grow before the read: asking for 0 bytes would return 0 and look
        // like a closed connection. The stage of the reply decides how far it may grow.
        bool grown;
        if (req->hdr_len == 0)
            grown = grow(req, HTTP_HEAD_MAX);
        else if (req->rx_framing == HTTP_RX_FRAME_CHUNKED)
            grown = grow(req, req->hdr_len + limit + CHUNK_FRAMING_SLACK);
        else if (req->rx_framing == HTTP_RX_FRAME_CLOSE)
            grown = grow(req, req->hdr_len + limit + 1); // one past the limit shows an overflow
        else
            grown = false;
        if (!grown) {
            if (req->hdr_len == 0)
                log_ios_print(LL_ERROR, "%s, reply head from %s exceeds %d bytes\r\n", "http_cln_rx", req->host,
                              HTTP_HEAD_MAX);
            else
                log_ios_print(LL_ERROR, "%s, reply body from %s exceeds the limit of %d bytes\r\n", "http_cln_rx",
                              req->host, limit);
            return 0;
        }
    }

    int n = read_some(req, req->rx_buf + req->dlen, req->mlen - req->dlen);
    // Nothing arrived, which is not an error; the caller polls again.
    if (n == -2)
        return 1;
    if (n < 0) {
        log_ios_print(LL_INFO, "%s, recv return = %d, dlen[%d], mlen[%d]\r\n", "http_cln_rx", n, req->dlen,
                      req->mlen);
        req->rx_error = HTTP_RX_ERR_IO;
        return 0;
    }
    // The peer has closed. That completes a reply delimited by the close, and cuts short any other
    // reply and any unfinished head.
    if (n == 0) {
        if (req->hdr_len > 0 && req->rx_framing == HTTP_RX_FRAME_CLOSE) {
            req->ctt_len = req->dlen - req->hdr_len;
            return finish_reply(req);
        }
        log_ios_print(LL_INFO, "%s, recv return = %d, dlen[%d], mlen[%d]\r\n", "http_cln_rx", n, req->dlen,
                      req->mlen);
        req->rx_error = HTTP_RX_ERR_CLOSED;
        return 0;
    }
    // With fewer than 16 bytes the previous call returned before looking for the head end, so the
    // search has to begin at 0.
    int searched = req->dlen >= 16 ? req->dlen : 0; // the head end was looked for up to here
    req->dlen += n;
    req->rx_buf[req->dlen] = '\0';

    // Too little to judge the status line yet.
    if (req->dlen < 16)
        return 1;
    if (!http_is_http_msg(req->rx_buf)) {
        log_ios_print(LL_ERROR, "%s, the reply from %s does not begin with an HTTP status line\r\n", "http_cln_rx",
                      req->host);
        req->rx_error = HTTP_RX_ERR_MALFORMED;
        return 0;
    }

    if (req->hdr_len == 0) {
        // Look again only where the empty line can end in the new bytes, so that
        // a head arriving in many small pieces is not scanned over and over.
        int from = searched > 3 ? searched - 3 : 0;
        int end = http_pkt_find_end(req->rx_buf + from);
        if (end == 0)
            return 1;
        req->hdr_len = from + end;
        // Runs once per reply, as hdr_len is no longer 0 afterwards. Body bytes that came with the
        // head are already in rx_buf and are handled by the switch below in the same call.
        if (!start_body(req))
            return 0;
    }

    switch (req->rx_framing) {
    case HTTP_RX_FRAME_LENGTH: {
        int total = req->hdr_len + req->ctt_len;
        // The final size is known, so the buffer grows in one step: a head of 200 and a body of
        // 5000 bytes need 5200.
        if (total > req->mlen && !ensure_capacity(req, total))
            return 0;
        if (req->dlen < total)
            return 1;
        return finish_reply(req);
    }
    case HTTP_RX_FRAME_CHUNKED: {
        int r = decode_chunks(req);
        if (r < 0)
            return 0;
        return r == 1 ? finish_reply(req) : 1;
    }
    default:
        // The body is complete when the peer closes, so here it is just checked against the limit.
        if (req->dlen - req->hdr_len > limit) {
            log_ios_print(LL_ERROR, "%s, reply body from %s exceeds the limit of %d bytes\r\n", "http_cln_rx",
                          req->host, limit);
            req->rx_error = HTTP_RX_ERR_TOO_LARGE;
            return 0;
        }
        return 1;
    }
}

// Calls http_cln_rx until rx_msg is set or something ends the wait. With a gate, timeout_ms is a
// deadline for the whole reply; without one it limits the time without data. total_deadline
// applies in both cases.
int http_cln_rx_timeout(http_req* req, int timeout_ms)
{
    if (req == nullptr || req->socket <= 0)
        return 0;
    MacOnvifIo::Gate* gate = MacOnvifIo::statusGate;
    req->rx_error = HTTP_RX_OK;
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
    // Bounds a peer that keeps sending a little at a time. Without an explicit total, the factor
    // is applied to timeout_ms, taken as at least 1000, so 300 counts as 1000.
    long long total_ms = req->total_timeout_ms > 0 ? req->total_timeout_ms
                                                   : static_cast<long long>(timeout_ms > 1000 ? timeout_ms : 1000) *
                                                         HTTP_TOTAL_TIMEOUT_FACTOR;
    auto total_deadline = start + std::chrono::milliseconds(total_ms);
    // In whole seconds to match the one-second poll used without a gate, and at least 1: 2500 ms
    // gives 2, 500 ms gives 1.
    int idle_limit = timeout_ms / 1000 > 1 ? timeout_ms / 1000 : 1;
    int idle_seconds = 0;

    while (req->rx_msg == nullptr) {
        auto now = std::chrono::steady_clock::now();
        // Stop and deadlines are tested before each wait, so steady incoming data cannot keep the
        // loop from noticing them.
        if (gate_stopped(gate)) {
            req->rx_error = HTTP_RX_ERR_STOPPED;
            return 0;
        }
        if (gate != nullptr && now >= deadline) {
            req->rx_error = HTTP_RX_ERR_IDLE;
            return 0;
        }
        if (now >= total_deadline) {
            log_ios_print(LL_ERROR, "%s, the reply from %s did not complete within %lld ms\r\n",
                          "http_cln_rx_timeout", req->host, total_ms);
            req->rx_error = HTTP_RX_ERR_DEADLINE;
            return 0;
        }
        bool readable = tls_has_pending(req);
        if (!readable) {
            struct pollfd pfd = {req->socket, POLLIN, 0};
            // Short waits with a gate, so a stop is noticed within about 50 ms even on a silent
            // connection.
            int r = poll(&pfd, 1, gate != nullptr ? 50 : 1000);
            if (r < 0) {
                // Interrupted by a signal: go round again, which also tests the deadlines anew.
                if (errno == EINTR)
                    continue;
                log_ios_print(LL_ERROR, "%s, select err[%s], sret[%d]!!!\r\n", "http_cln_rx_timeout",
                              strerror(errno), r);
                req->rx_error = HTTP_RX_ERR_IO;
                return 0;
            }
            if (r == 0) {
                if (gate == nullptr && ++idle_seconds >= idle_limit) {
                    log_ios_print(LL_WARN, "%s, timeout!!!\r\n", "http_cln_rx_timeout");
                    req->rx_error = HTTP_RX_ERR_IDLE;
                    return 0;
                }
                continue;
            }
        }
        if (!http_cln_rx(req)) {
            log_ios_print(LL_ERROR, "%s, http_cln_rx failed\r\n", "http_cln_rx_timeout");
            // Not every failure in http_cln_rx records a reason, so a general one is filled in
            // rather than reporting no error.
            if (req->rx_error == HTTP_RX_OK)
                req->rx_error = HTTP_RX_ERR_IO;
            return 0;
        }
    }
    return 1;
}

// The texts are constants and must not be freed.
const char* http_rx_error_text(int rx_error)
{
    switch (rx_error) {
    case HTTP_RX_OK: return "no error";
    case HTTP_RX_ERR_IDLE: return "no reply within the time-out";
    case HTTP_RX_ERR_DEADLINE: return "reply not complete within the deadline";
    case HTTP_RX_ERR_CLOSED: return "connection closed before the reply was complete";
    case HTTP_RX_ERR_TOO_LARGE: return "reply head, trailer or body too large";
    case HTTP_RX_ERR_MALFORMED: return "malformed HTTP reply";
    case HTTP_RX_ERR_IO: return "receive error";
    case HTTP_RX_ERR_STOPPED: return "stopped";
    default: return "unknown receive error";
    }
}

// Releases what the request holds but not the request itself, and can be called again without harm
// because each member is cleared.
void http_cln_free_req(http_req* req)
{
    if (req == nullptr)
        return;
    if (req->tls != nullptr || req->tls_mutex != nullptr) {
        sys_os_mutex_enter(req->tls_mutex);
        // TLS is closed before the socket it runs on, and under the mutex so that a read or write
        // in progress finishes first.
        tls_client_close(req->tls);
        req->tls = nullptr;
        sys_os_mutex_leave(req->tls_mutex);
        sys_os_destroy_sig_mutex(req->tls_mutex);
        req->tls_mutex = nullptr;
    }
    if (req->socket > 0) {
        close(req->socket);
        req->socket = 0;
    }
    // rx_buf may point into this block, so it is cleared below as well.
    free(req->rx_heap);
    req->rx_heap = nullptr;
    http_free_msg(req->rx_msg);
    req->rx_msg = nullptr;
    req->dlen = req->hdr_len = req->ctt_len = req->mlen = 0;
    // Makes the next http_cln_rx start afresh in the inline buffer.
    req->rx_buf = nullptr;
    req->rx_framing = HTTP_RX_FRAME_LENGTH;
    req->chunk_state = req->chunk_in = 0;
    req->chunk_left = 0;
    req->trailer_len = 0;
}

void http_cln_set_log_body_filter(http_log_body_fn filter)
{
    // Release order pairs with the acquire load in finish_reply. With null, bodies are logged as
    // received.
    g_log_body_filter.store(filter, std::memory_order_release);
}
