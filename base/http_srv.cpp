// Multi-client HTTP/1.1 server (RFC 9112 framing through the shared message
// parser): accepts into a fixed client pool, one receive thread per 60 clients,
// requests capped at HTTP_SERVER_REQUEST_MAX and refused before any allocation.
#include "base/http_srv.h"

#include "base/net_addr.h"
#include "base/net_if.h"
#include "base/sys_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// Has to match the size of rx_inline, which holds one byte more: data_rx writes a terminator at
// rx_buf[dlen], and dlen may reach 2048.
constexpr int kInlineSize = 2048;
// Compared with ">" in whole seconds: a client last active at second 100 is still kept at 105 and
// closed at 106.
constexpr uint32_t kKeepAliveIdle = 5; // seconds
// With keep-alive clients open, a thread looks at their idle time this often.
constexpr int kKeepAliveCheckMs = 1000;

// Allocated by http_srv_init and owned by the thread once it is created: rx_thread copies it and
// deletes it. If no thread could be created, http_srv_init deletes it.
struct ThreadArg {
    http_srv_s* srv;
    uint32_t index;
};

// Sockets of client records are read by other receive threads: loads and stores
// of the descriptor are atomic.
void close_socket(int32_t* fd)
{
    // The exchange hands the descriptor to one caller only, so two threads closing the same client
    // cannot close the number twice. 0 stands for "closed" throughout, hence the test for more
    // than 0.
    int32_t old = __atomic_exchange_n(fd, 0, __ATOMIC_ACQ_REL);
    if (old > 0)
        close(old);
}

int32_t load_socket(const http_client* c)
{
    return __atomic_load_n(&c->socket, __ATOMIC_ACQUIRE);
}

// Makes every receive thread look at its clients again (their set changed).
void wake_threads(http_srv_s* srv)
{
    // wakes is null before the set-up reaches it and again once http_srv_deinit has freed it, so
    // clients can still be closed then without signalling anything.
    if (srv == nullptr || srv->wakes == nullptr)
        return;
    for (uint32_t i = 0; i < srv->thread_count; i++)
        wake_pipe_signal(&srv->wakes[i], "http_srv");
}

void close_client_socket(http_srv_s* srv, http_client* c)
{
    // The socket is cleared before the wake-up, so a thread that rebuilds its set because of it
    // already finds 0 and leaves the client out.
    close_socket(&c->socket);
    wake_threads(srv);
}

// Callbacks run under cb_mutex, so those of different receive threads never overlap. Without a
// callback the result is 0, which makes data_rx free the message and close the connection.
int commit_rx_msg(http_client* c, HTTPMSG* msg)
{
    http_srv_s* srv = c->server;
    sys_os_mutex_enter(srv->cb_mutex);
    int r = srv->msg_cb ? srv->msg_cb(c, msg, srv->msg_user) : 0;
    sys_os_mutex_leave(srv->cb_mutex);
    return r;
}

// data points into the client's own receive buffer, which data_rx resets right after this call: a
// callback has to copy what it wants to keep.
void commit_rx_data(http_client* c, char* data, int len)
{
    http_srv_s* srv = c->server;
    sys_os_mutex_enter(srv->cb_mutex);
    if (srv->data_cb)
        srv->data_cb(c, data, len, srv->data_user);
    sys_os_mutex_leave(srv->cb_mutex);
}

// Asked before a client record is taken, so a refusal costs no pool slot. Without a callback every
// peer is accepted.
int commit_connection(http_srv_s* srv, const struct sockaddr* addr)
{
    sys_os_mutex_enter(srv->cb_mutex);
    int r = srv->conn_cb ? srv->conn_cb(srv, addr, srv->conn_user) : 1;
    sys_os_mutex_leave(srv->cb_mutex);
    return r;
}

// Closes the connection and tells msg_cb, which releases the client; without a
// callback the client is released here.
void commit_free_cln(http_srv_s* srv, http_client* c)
{
    // Closed first, so the callback that gets the null message already sees a client without a
    // socket.
    close_client_socket(srv, c);
    sys_os_mutex_enter(srv->cb_mutex);
    // Copied under the lock: the test below must judge the same callback that was called here,
    // even if http_set_msg_cb installs another one in between. Otherwise the client could be
    // released twice or not at all.
    http_msg_cb cb = srv->msg_cb;
    if (cb)
        cb(c, nullptr, srv->msg_user);
    sys_os_mutex_leave(srv->cb_mutex);
    if (cb == nullptr)
        http_free_used_cln(srv, c);
}

void reset_rx(http_client* c)
{
    // rx_heap is null for a client that never had a large request; free accepts that.
    free(c->rx_heap);
    c->rx_heap = nullptr;
    c->rx_buf = c->rx_inline;
    c->mlen = kInlineSize;
    c->dlen = c->hdr_len = c->ctt_len = 0;
}

// Refuses a request the server will not take; the caller then closes.
int refuse(http_client* c, int status, const char* reason)
{
    // The result of the send is ignored because the connection ends either way; the 0 returned
    // lets data_rx pass it straight on as "close".
    http_srv_cln_tx_status(c, status, reason);
    return 0;
}

// One read and whatever it completes; 0 closes the connection.
int data_rx(http_client* c)
{
    // http_get_idle_cln leaves rx_buf null, so the buffer of a new connection is set up at its
    // first read.
    if (c->rx_buf == nullptr)
        reset_rx(c);
    int n;
    do {
        // There is always room here: a full buffer without a header end is refused, and a request
        // that does not fit gets a larger buffer before the next read. A length of 0 would make
        // recv return 0, which reads as a closed connection.
        n = int(recv(load_socket(c), c->rx_buf + c->dlen, size_t(c->mlen - c->dlen), 0));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        log_ios_print(LL_WARN, "%s, recv return = %d, dlen[%d], mlen[%d]\r\n", "http_data_rx", n, c->dlen, c->mlen);
        return 0;
    }
    c->dlen += n;
    // http_is_http_msg and http_pkt_find_end get no length, so this terminator is what ends their
    // scan.
    c->rx_buf[c->dlen] = '\0';
    c->last_active = sys_os_get_uptime();

    // In data mode nothing is parsed or collected: each read is passed on as it came, and the
    // buffer starts empty again.
    if (c->data_mode) {
        commit_rx_data(c, c->rx_buf, c->dlen);
        reset_rx(c);
        return 1;
    }
    // Each round takes one complete request off the front of the buffer. With 230 bytes holding
    // two requests of 100 bytes and the start of a third, two rounds deliver a request and the
    // third returns with 30 bytes kept for the next read.
    for (;;) {
        if (c->dlen < 16)
            return 1;
        if (!http_is_http_msg(c->rx_buf))
            return refuse(c, 400, "Bad Request");
        // hdr_len stays 0 until the header is complete and checked. While a body is still
        // arriving, later reads skip this block and go on with the lengths stored in the client.
        if (c->hdr_len == 0) {
            int end = http_pkt_find_end(c->rx_buf);
            // The larger buffer is allocated only once the header has told the length, so a header
            // has to end within the 2048 inline bytes. A full buffer without an end can never
            // complete and is refused.
            if (end == 0)
                return c->dlen >= c->mlen ? refuse(c, 431, "Request Header Fields Too Large") : 1;
            // The header is parsed in a scratch message just to learn the body length and the
            // connection flags. rx_buf keeps the original bytes, from which the full message is
            // copied later.
            HTTPMSG* head = http_get_msg_buf(end + 1);
            if (head == nullptr) {
                log_ios_print(LL_ERROR, "%s, get_msg_buf ret null!!!\r\n", "http_data_rx");
                return 0;
            }
            memcpy(head->msg_data, c->rx_buf, size_t(end));
            head->msg_data[end] = '\0';
            log_ios_print(LL_DEBUG, "RX << %s\r\n", head->msg_data);
            int parsed = http_msg_parse_part1(head->msg_data, end, head);
            // The parser has to consume exactly the header that was found. Chunked bodies are
            // refused as well, since the rest of this function relies on a length known in
            // advance.
            if (parsed != end || head->framing_err || head->chunked) {
                log_ios_print(LL_ERROR, "%s, http_msg_parse_part1=%d, http_pkt_len=%d!!!\r\n", "http_data_rx",
                    parsed, end);
                http_free_msg(head);
                return refuse(c, 400, "Bad Request");
            }
            c->hdr_len = end;
            // A request without a content length has no body, so it is complete at the end of its
            // header.
            c->ctt_len = head->has_ctt_len ? head->ctt_len : 0;
            c->ctt_type = head->ctt_type;
            c->keep_alive = head->keep_alive ? 1 : 0;
            http_free_msg(head);
            // Sized from the peer's word: refused before anything is allocated.
            if (c->ctt_len < 0 || c->ctt_len > HTTP_SERVER_REQUEST_MAX - c->hdr_len) {
                log_ios_print(LL_ERROR, "%s, request of %d body bytes exceeds the limit of %d\r\n", "http_data_rx",
                    c->ctt_len, HTTP_SERVER_REQUEST_MAX);
                return refuse(c, 413, "Content Too Large");
            }
        }
        // Cannot overflow: the limit check compares ctt_len with the maximum minus hdr_len instead
        // of adding the two, so a length near INT_MAX is refused there and the sum stays within
        // HTTP_SERVER_REQUEST_MAX.
        int total = c->hdr_len + c->ctt_len;
        // Moves a request that does not fit to the heap. With a 300-byte header and a 5000-byte
        // body, total is 5300: 5301 bytes are allocated, the bytes so far are copied and mlen
        // becomes 5300. The request cannot be complete yet, so the function returns for more, and
        // recv cannot read beyond its end into the next one.
        if (total > c->mlen) {
            char* heap = static_cast<char*>(malloc(size_t(total) + 1));
            if (heap == nullptr) {
                log_ios_print(LL_INFO, "%s, malloc failed\r\n", "http_data_rx");
                return 0;
            }
            memcpy(heap, c->rx_buf, size_t(c->dlen));
            heap[c->dlen] = '\0';
            free(c->rx_heap);
            c->rx_heap = heap;
            c->rx_buf = heap;
            c->mlen = total;
            return 1;
        }
        if (c->dlen < total)
            return 1;

        // The message gets a copy of its own because the receive buffer is reused before the
        // callback runs, and a callback that returns non-zero keeps the message.
        HTTPMSG* msg = http_get_msg_buf(total + 1);
        if (msg == nullptr) {
            log_ios_print(LL_ERROR, "%s, get msg buf failed\r\n", "http_data_rx");
            return 0;
        }
        memcpy(msg->msg_data, c->rx_buf, size_t(total));
        msg->msg_data[total] = '\0';
        // Parses the header again, now inside the final message, as the scratch one is gone. It
        // has to end where it did the first time.
        int parsed = http_msg_parse_part1(msg->msg_data, c->hdr_len, msg);
        if (parsed != c->hdr_len) {
            log_ios_print(LL_ERROR, "%s, http_msg_parse_part1=%d, hdr_len=%d!!!\r\n", "http_data_rx", parsed,
                c->hdr_len);
            http_free_msg(msg);
            return 0;
        }
        if (c->ctt_len > 0) {
            char* body = msg->msg_data + c->hdr_len;
            if (http_is_text_ctt(msg->ctt_type))
                log_ios_print(LL_DEBUG, "%s\r\n\r\n", body);
            // A body that is not fully parsed is only logged; the request still goes to the
            // callback, with all its bytes in msg_data.
            int added = http_msg_parse_part2(body, c->ctt_len, msg);
            if (added != c->ctt_len)
                log_ios_print(LL_WARN, "%s, http_msg_parse_part2=%d, ctt_len=%d!!!\r\n", "http_data_rx", added,
                    c->ctt_len);
        }
        // The request is taken out of the buffer before the callback runs, because afterwards the
        // record may belong to another connection and must not be changed.
        c->dlen -= total;
        if (c->rx_heap) {
            reset_rx(c); // bytes after a large request are dropped
        } else {
            // Source and target can overlap, hence memmove. With dlen 230 and total 100, the last
            // 130 bytes move to the front; the new terminator keeps the next scan off the stale
            // bytes behind them, and hdr_len 0 makes the next round parse a new header.
            memmove(c->rx_inline, c->rx_inline + total, size_t(c->dlen));
            c->rx_inline[c->dlen] = '\0';
            c->hdr_len = c->ctt_len = 0;
        }
        // The callback may release the client, and another thread may then take the
        // record for a new connection: its release count tells, not its socket.
        uint32_t releases = __atomic_load_n(&c->release_count, __ATOMIC_ACQUIRE);
        // 0 from the callback means the message is still ours to free and the connection is to
        // end. Otherwise the message is left to the callback.
        if (!commit_rx_msg(c, msg)) {
            http_free_msg(msg);
            return 0;
        }
        // Returns 1 although the connection is gone: 0 would let rx_thread close whatever
        // connection now uses the record.
        if (__atomic_load_n(&c->release_count, __ATOMIC_ACQUIRE) != releases || load_socket(c) == 0)
            return 1; // the callback released or closed it
    }
}

// Takes one connection per call. Others that are waiting keep the listening socket readable, so
// the next select reports it again.
void listen_rx(http_srv_s* srv, int lfd, int family)
{
    struct sockaddr_storage peer;
    socklen_t plen = sizeof(peer);
    int fd = accept(lfd, reinterpret_cast<struct sockaddr*>(&peer), &plen);
    if (fd < 0) {
        log_ios_print(LL_ERROR, "%s, accept, cfd(%d), %s\r\n", "http_listen_rx", fd, sys_os_get_socket_error());
        return;
    }
    if (!commit_connection(srv, reinterpret_cast<struct sockaddr*>(&peer))) {
        log_ios_print(LL_INFO, "%s, http reject connection!\r\n", "http_listen_rx");
        close(fd);
        return;
    }
    // With the pool exhausted the peer is disconnected without an HTTP reply. A record obtained
    // here is already in the used list, but its socket is 0, so the receive threads still pass
    // over it.
    http_client* c = http_get_idle_cln(srv);
    if (c == nullptr) {
        log_ios_print(LL_ERROR, "%s, http_get_idle_cln::ret null!!!\r\n", "http_listen_rx");
        close(fd);
        return;
    }
    // Asks for 2 MiB each way; the system may grant less, and a failure does not stop the
    // connection.
    int size = 2097152;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) != 0)
        log_ios_print(LL_WARN, "%s, setsockopt SO_SNDBUF error!!!\r\n", "http_listen_rx");
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0)
        log_ios_print(LL_WARN, "%s, setsockopt SO_RCVBUF error!!!\r\n", "http_listen_rx");
    char text[INET6_ADDRSTRLEN] = "";
    unsigned port = 0;
    // family is that of the listening socket. It also fits the peer, because the IPv6 socket is
    // set to IPv6 only and so reports no IPv4 peers in mapped form.
    if (family == AF_INET) {
        memcpy(&c->v4_peer, &peer, sizeof(c->v4_peer));
        c->is_v4 = 1;
        inet_ntop(AF_INET, &c->v4_peer.sin_addr, text, sizeof(text));
        port = ntohs(c->v4_peer.sin_port);
    } else {
        memcpy(&c->v6_peer, &peer, sizeof(c->v6_peer));
        c->is_v6 = 1;
        inet_ntop(AF_INET6, &c->v6_peer.sin6_addr, text, sizeof(text));
        port = ntohs(c->v6_peer.sin6_port);
    }
    // Has to be set before the socket is published: data_rx reaches the callbacks through
    // c->server.
    c->server = srv;
    c->last_active = sys_os_get_uptime();
    __atomic_store_n(&c->socket, fd, __ATOMIC_RELEASE); // published last: the receive threads watch open sockets only
    // The record may lie in the range of another thread, which is blocked in select on a set
    // without this socket.
    wake_threads(srv);
    log_ios_print(LL_INFO, "http user over tcp from [%s:%u]\r\n", text, port);
}

// Serves a fixed range of pool indexes. Every round builds the descriptor set anew from the
// current state, waits, and then reads from the ready sockets; a change made by another thread
// takes effect through the wake pipe and the next round.
void* rx_thread(void* arg)
{
    ThreadArg a = *static_cast<ThreadArg*>(arg);
    delete static_cast<ThreadArg*>(arg);
    http_srv_s* srv = a.srv;
    uint32_t first = a.index * HTTP_SRV_CLIENTS_PER_THREAD;
    uint32_t last = first + HTTP_SRV_CLIENTS_PER_THREAD;
    // With 100 clients, thread 1 starts at 60 and would end at 120, so it is cut to 100. With 120
    // clients, thread 2 gets the empty range from 120 to 120.
    if (last > srv->max_clients)
        last = srv->max_clients;
    const WAKE_PIPE* wake = &srv->wakes[a.index];
    const int wake_fd = wake->read_fd;
    while (__atomic_load_n(&srv->running, __ATOMIC_ACQUIRE)) {
        fd_set set;
        FD_ZERO(&set);
        int maxfd = -1;
        // FD_SET is undefined for a descriptor outside the set, so numbers from FD_SETSIZE upwards
        // are left out, as is 0, which means "no socket".
        auto watch = [&](int fd) {
            if (fd > 0 && fd < FD_SETSIZE) {
                FD_SET(fd, &set);
                if (fd > maxfd)
                    maxfd = fd;
            }
        };
        // Watched even while receiving is disabled, or neither http_set_enable nor http_srv_deinit
        // could end the wait.
        watch(wake_fd);
        bool keep_alive_open = false;
        // While disabled, open connections are neither read nor timed out; they stay open and
        // their data waits in the system's buffers.
        if (__atomic_load_n(&srv->rx_enable, __ATOMIC_ACQUIRE)) {
            // Thread 0 alone accepts, so no two threads compete for the same pending connection.
            if (a.index == 0) {
                watch(srv->v4_socket);
                watch(srv->v6_socket);
            }
            uint32_t now = sys_os_get_uptime();
            for (uint32_t i = first; i < last; i++) {
                http_client* c = http_get_cln_by_index(srv, i);
                // The socket is tested first, which spares the used list a lookup for every closed
                // record.
                if (c == nullptr || load_socket(c) <= 0 || !pps_used_node(srv->cln_used, c))
                    continue;
                // Only clients whose last request asked for keep-alive have an idle limit. It is
                // checked here, before the wait, so an expired client does not enter the set.
                if (c->keep_alive && now - c->last_active > kKeepAliveIdle) {
                    commit_free_cln(srv, c);
                    continue;
                }
                keep_alive_open = keep_alive_open || c->keep_alive;
                watch(load_socket(c));
            }
        }
        // At rest nothing wakes the thread but work: a socket or its pipe.
        const int wait_ms = keep_alive_open ? kKeepAliveCheckMs : -1;
        __atomic_store_n(&srv->wait_ms[a.index], wait_ms, __ATOMIC_RELEASE);
        // 1000 ms gives {1, 0}. For -1 the fields come out as {0, -1000}, but then select gets a
        // null pointer instead and waits without limit.
        struct timeval tv = {wait_ms / 1000, (wait_ms % 1000) * 1000};
        int r = select(maxfd + 1, &set, nullptr, nullptr, wait_ms < 0 ? nullptr : &tv);
        // Drained before the clients are served: a signal that comes later leaves a byte in the
        // pipe and ends the next select at once, so no change is missed.
        if (r > 0 && FD_ISSET(wake_fd, &set))
            wake_pipe_drain(wake);
        // After an error the contents of the set are not defined, so the round starts over instead
        // of testing it.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            log_ios_print(LL_ERROR, "%s, select err, max fd[%d], sret[%d], [%d,%s]\r\n", "http_rx_thread", maxfd, r,
                errno, strerror(errno));
            // Keeps a lasting error from spinning the thread. A watched descriptor closed by
            // another thread gives such an error, and the next round's set no longer holds it.
            usleep(1000);
            continue;
        }
        if (r == 0)
            continue;
        if (a.index == 0) {
            if (srv->v4_socket > 0 && FD_ISSET(srv->v4_socket, &set))
                listen_rx(srv, srv->v4_socket, AF_INET);
            if (srv->v6_socket > 0 && FD_ISSET(srv->v6_socket, &set))
                listen_rx(srv, srv->v6_socket, AF_INET6);
        }
        for (uint32_t i = first; i < last; i++) {
            http_client* c = http_get_cln_by_index(srv, i);
            int32_t fd = c != nullptr ? load_socket(c) : 0;
            if (fd <= 0 || fd >= FD_SETSIZE || fd == wake_fd || !FD_ISSET(fd, &set))
                continue;
            // If the callback has already closed or released the client, its socket is 0 and it is
            // not told a second time.
            if (!data_rx(c) && load_socket(c) > 0)
                commit_free_cln(srv, c);
        }
    }
    log_ios_print(LL_DEBUG, "%s, exit\r\n", "http_rx_thread");
    __atomic_store_n(&srv->threads[a.index], 0, __ATOMIC_RELEASE); // last: deinit frees after this
    return nullptr;
}

// Keeps the errno and the address of a socket, bind or listen that failed.
void note_bind_failure(http_srv_s* srv, const struct sockaddr* addr, int err)
{
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (addr->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const struct sockaddr_in6*>(addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof(host));
        port = ntohs(in6->sin6_port);
        // The brackets separate the colons of an IPv6 address from the one before the port.
        snprintf(srv->bind_text, sizeof(srv->bind_text), "[%s]:%d", host, port);
    } else {
        const auto* in = reinterpret_cast<const struct sockaddr_in*>(addr);
        inet_ntop(AF_INET, &in->sin_addr, host, sizeof(host));
        port = ntohs(in->sin_port);
        snprintf(srv->bind_text, sizeof(srv->bind_text), "%s:%d", host, port);
    }
    // A later failure overwrites an earlier one. http_srv_init tries IPv4 first, so when both
    // fail, the IPv6 address and errno remain.
    srv->bind_errno = err;
}

// Returns 0 on failure, not -1, to match the rule that a socket field of 0 means none.
int socket_init(http_srv_s* srv, const struct sockaddr* addr, socklen_t len)
{
    int fd = socket(addr->sa_family, SOCK_STREAM, 0);
    if (fd < 0) {
        note_bind_failure(srv, addr, errno);
        return 0;
    }
    int on = 1;
    // Allows a restart on the same port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Keeps the IPv6 any-address from also claiming IPv4, which would collide with the IPv4 socket
    // on the same port.
    if (addr->sa_family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    if (bind(fd, addr, len) != 0 || listen(fd, 10) != 0) {
        // errno is read before close, which may change it.
        note_bind_failure(srv, addr, errno);
        close(fd);
        return 0;
    }
    return fd;
}

} // namespace

int http_srv_init(http_srv_s* srv, const char* addr, int port, int max_clients, int https, const char*, const char*,
    int ipv6)
{
    if (srv == nullptr)
        return 0;
    // Checked before the record is cleared, so bad arguments change nothing but failure.
    if (max_clients <= 0 || port <= 0 || port > 65535) {
        srv->failure = HTTP_SRV_FAILED;
        return 0;
    }
    // Clears the callbacks too, and their setters need the mutex created further down: install
    // them after this function has returned 1. A running server has to be stopped before its
    // record is set up again, or its threads and sockets are lost.
    memset(srv, 0, sizeof(*srv));
    srv->failure = HTTP_SRV_FAILED; // until it runs
    srv->v4_addr.sin_family = AF_INET;
    srv->v6_addr.sin6_family = AF_INET6;
    if (addr && addr[0]) {
        // An address literal decides the family by itself: IPv6 text listens on IPv6 even with
        // ipv6 0, and IPv4 text on IPv4 only even with ipv6 1. Names are not resolved; a host name
        // falls into the last branch.
        if (inet_pton(AF_INET, addr, &srv->v4_addr.sin_addr) == 1) {
            srv->has_v4 = 1;
        } else if (inet_pton(AF_INET6, addr, &srv->v6_addr.sin6_addr) == 1) {
            srv->has_v6 = 1;
        } else {
            srv->has_v4 = 1; // any other text: the any-addresses
            srv->has_v6 = ipv6 ? 1 : 0;
        }
        snprintf(srv->v4_text, sizeof(srv->v4_text), "%s", addr);
        snprintf(srv->v6_text, sizeof(srv->v6_text), "%s", addr);
    } else {
        // The interface address serves as a condition and as text only: v4_addr keeps its zero
        // address, so the socket listens on all IPv4 addresses. If the condition fails, both
        // has_v4 and has_v6 stay 0 and the start ends with HTTP_SRV_NO_ADDRESS.
        struct sockaddr_storage def;
        if (get_default_if_ip(&def) && def.ss_family == AF_INET) {
            auto* in = reinterpret_cast<struct sockaddr_in*>(&def);
            if (!is_ipv4_local_address(&in->sin_addr)) {
                srv->has_v4 = 1;
                inet_ntop(AF_INET, &in->sin_addr, srv->v4_text, sizeof(srv->v4_text));
            }
        }
    }
    srv->v4_addr.sin_port = htons(uint16_t(port));
    srv->v6_addr.sin6_port = htons(uint16_t(port));
    srv->use_tls = https ? 1 : 0;
    srv->use_ipv6 = ipv6 ? 1 : 0;
    if (https) {
        log_ios_print(LL_ERROR, "%s, HTTPS server is not available in this build\r\n", "http_srv_init");
        http_srv_deinit(srv);
        return 0;
    }
    srv->max_clients = uint32_t(max_clients);
    srv->cln_pool = pps_ctx_fl_init(uint32_t(max_clients), sizeof(http_client), 1);
    srv->cln_used = srv->cln_pool ? pps_ctx_ul_init(srv->cln_pool, 1) : nullptr;
    // Null when either step failed, as the list is built only on an existing pool.
    if (srv->cln_used == nullptr) {
        http_srv_deinit(srv);
        return 0;
    }
    // Noted before failed binds clear the flags: it is what later tells "bind failed" from "no
    // address to try".
    const bool tried = srv->has_v4 || srv->has_v6;
    if (srv->has_v4) {
        srv->v4_socket = socket_init(srv, reinterpret_cast<struct sockaddr*>(&srv->v4_addr), sizeof(srv->v4_addr));
        if (srv->v4_socket == 0)
            srv->has_v4 = 0;
    }
    if (srv->has_v6) {
        srv->v6_socket = socket_init(srv, reinterpret_cast<struct sockaddr*>(&srv->v6_addr), sizeof(srv->v6_addr));
        if (srv->v6_socket == 0)
            srv->has_v6 = 0;
    }
    if (!srv->has_v4 && !srv->has_v6) {
        http_srv_deinit(srv);
        srv->failure = tried ? HTTP_SRV_BIND_FAILED : HTTP_SRV_NO_ADDRESS;
        return 0;
    }
    if (srv->bind_errno != 0) // one of two families failed: the server runs on the other
        log_ios_print(LL_WARN, "HTTP server: bind %s failed: %s; listening on the other address only\r\n",
            srv->bind_text, strerror(srv->bind_errno));
    srv->cb_mutex = sys_os_create_mutex();
    // 59 clients give one thread, 100 give two. An exact multiple gives one more than needed: 60
    // clients make two threads, the second with an empty range.
    srv->thread_count = srv->max_clients / HTTP_SRV_CLIENTS_PER_THREAD + 1;
    srv->threads = static_cast<int32_t*>(calloc(srv->thread_count, sizeof(int32_t)));
    srv->wait_ms = static_cast<int32_t*>(calloc(srv->thread_count, sizeof(int32_t)));
    srv->wakes = static_cast<WAKE_PIPE*>(calloc(srv->thread_count, sizeof(WAKE_PIPE)));
    if (srv->cb_mutex == nullptr || srv->threads == nullptr || srv->wait_ms == nullptr || srv->wakes == nullptr) {
        http_srv_deinit(srv);
        return 0;
    }
    for (uint32_t i = 0; i < srv->thread_count; i++) {
        if (!wake_pipe_open(&srv->wakes[i])) {
            log_ios_print(LL_ERROR, "%s, wake pipe: %s\r\n", "http_srv_init", strerror(errno));
            http_srv_deinit(srv);
            return 0;
        }
    }
    __atomic_store_n(&srv->rx_enable, 1, __ATOMIC_RELEASE);
    // Set before any thread exists, because rx_thread tests it first and would leave at once.
    __atomic_store_n(&srv->running, 1, __ATOMIC_RELEASE);
    for (uint32_t i = 0; i < srv->thread_count; i++) {
        // Raised here and not by the thread itself: otherwise a http_srv_deinit that comes before
        // the thread has run would see 0 and free what the thread is about to use.
        __atomic_store_n(&srv->threads[i], 1, __ATOMIC_RELEASE);
        auto* arg = new ThreadArg{srv, i};
        if (sys_os_create_thread(rx_thread, arg) == 0) {
            delete arg;
            // No thread will clear this entry, and http_srv_deinit would wait for it forever. The
            // threads already started are stopped by that call.
            __atomic_store_n(&srv->threads[i], 0, __ATOMIC_RELEASE);
            http_srv_deinit(srv);
            return 0;
        }
    }
    srv->failure = HTTP_SRV_STARTED;
    return 1;
}

// Also undoes a partial set-up, which is why each part is tested first. Not to be called from a
// callback: that runs on a receive thread, and the loop below would wait for the very thread it is
// on.
void http_srv_deinit(http_srv_s* srv)
{
    if (srv == nullptr)
        return;
    __atomic_store_n(&srv->running, 0, __ATOMIC_RELEASE);
    // A thread without keep-alive clients waits in select without limit and would not see that
    // running is 0.
    wake_threads(srv);
    if (srv->threads) {
        for (uint32_t i = 0; i < srv->thread_count; i++)
            while (__atomic_load_n(&srv->threads[i], __ATOMIC_ACQUIRE))
                usleep(1000);
        free(srv->threads);
        srv->threads = nullptr;
    }
    // Possible only now that no thread waits on the pipes. The null left behind turns the wake-ups
    // from the client releases below into no-ops.
    if (srv->wakes) {
        for (uint32_t i = 0; i < srv->thread_count; i++)
            wake_pipe_close(&srv->wakes[i]);
        free(srv->wakes);
        srv->wakes = nullptr;
    }
    free(srv->wait_ms);
    srv->wait_ms = nullptr;
    if (srv->cln_used) {
        // Only the clients the used list holds: asking the list about every slot
        // warns once per slot while it is empty, the usual case at the end.
        std::vector<http_client*> open;
        for (void* unit = pps_lookup_start(srv->cln_used); unit != nullptr;
             unit = pps_lookup_next(srv->cln_used, unit))
            open.push_back(static_cast<http_client*>(unit));
        pps_lookup_end(srv->cln_used);
        // Walks the collected copy because http_free_used_cln removes each client from the list.
        // msg_cb is not told about these clients.
        for (http_client* c : open) {
            // Makes the next release the last one, whatever references are still held; pointers to
            // clients kept elsewhere are stale after this.
            c->use_count = 1;
            http_free_used_cln(srv, c);
        }
        pps_ul_free(srv->cln_used);
        srv->cln_used = nullptr;
    }
    if (srv->cln_pool) {
        pps_fl_free(srv->cln_pool);
        srv->cln_pool = nullptr;
    }
    sys_os_destroy_sig_mutex(srv->cb_mutex);
    srv->cb_mutex = nullptr;
    close_socket(&srv->v4_socket);
    close_socket(&srv->v6_socket);
}

// Function and user pointer change together under cb_mutex, so a callback never runs with the user
// pointer of another. The call waits for a callback in progress to finish.
void http_set_msg_cb(http_srv_s* srv, http_msg_cb cb, void* user)
{
    sys_os_mutex_enter(srv->cb_mutex);
    srv->msg_cb = cb;
    srv->msg_user = user;
    sys_os_mutex_leave(srv->cb_mutex);
}

// With a null callback, bytes received in data mode are read and dropped.
void http_set_data_cb(http_srv_s* srv, http_data_cb cb, void* user)
{
    sys_os_mutex_enter(srv->cb_mutex);
    srv->data_cb = cb;
    srv->data_user = user;
    sys_os_mutex_leave(srv->cb_mutex);
}

void http_set_conn_cb(http_srv_s* srv, http_conn_cb cb, void* user)
{
    sys_os_mutex_enter(srv->cb_mutex);
    srv->conn_cb = cb;
    srv->conn_user = user;
    sys_os_mutex_leave(srv->cb_mutex);
}

void http_set_enable(http_srv_s* srv, int enable)
{
    __atomic_store_n(&srv->rx_enable, enable ? 1u : 0u, __ATOMIC_RELEASE);
    // A thread already in select still watches the set chosen under the old setting; the wake-up
    // makes it build a new one.
    wake_threads(srv);
}

int http_srv_rx_wait_ms(http_srv_s* srv, uint32_t index)
{
    if (srv == nullptr || srv->wait_ms == nullptr || index >= srv->thread_count)
        return -2;
    return __atomic_load_n(&srv->wait_ms[index], __ATOMIC_ACQUIRE);
}

// Runs on the caller's thread and returns once the system has taken all the bytes or an error
// occurs. After -1 from a failed send a part may already be out, and the socket is still open:
// closing is up to the caller.
int http_srv_cln_tx(http_client* c, const char* data, int len)
{
    if (c == nullptr || data == nullptr || len <= 0 || load_socket(c) <= 0)
        return -1;
    int sent = 0;
    while (sent < len) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise
        // SIGPIPE would end the process by default. send may take fewer bytes than asked, hence
        // the loop.
        ssize_t n = send(load_socket(c), data + sent, size_t(len - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                usleep(1000);
                continue;
            }
            log_ios_print(LL_ERROR, "%s, send failed, tlen[%d,%d],err[%d][%s]!!!\r\n", "http_srv_cln_tx", sent, len,
                errno, strerror(errno));
            return -1;
        }
        sent += int(n);
    }
    // Sending counts as activity, so the keep-alive time starts after the reply, not after the
    // request.
    c->last_active = sys_os_get_uptime();
    return len;
}

int http_srv_cln_tx_status(http_client* c, int status, const char* reason)
{
    char buf[160];
    int n = snprintf(buf, sizeof(buf), "HTTP/1.1 %d %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status,
        reason ? reason : "");
    return http_srv_cln_tx(c, buf, n);
}

void http_free_used_cln(http_srv_s* srv, http_client* c)
{
    // A record back in the pool is no longer in the used list, so this ignores it. Once it is
    // taken for a new connection it passes again, so each reference must be dropped only once.
    if (srv == nullptr || c == nullptr || !pps_used_node(srv->cln_used, c))
        return;
    sys_os_mutex_enter(c->use_mutex);
    // The result is taken under the mutex, so of several callers only the one that reaches 0 goes
    // on to release the record.
    int left = --c->use_count;
    sys_os_mutex_leave(c->use_mutex);
    if (left > 0)
        return;
    log_ios_print(LL_INFO, "%s, p_cln=%p, index[%u]\r\n", "http_free_used_cln", static_cast<void*>(c),
        http_cln_index(srv, c));
    sys_os_destroy_sig_mutex(c->use_mutex);
    c->use_mutex = nullptr;
    free(c->rx_heap);
    c->rx_heap = nullptr;
    c->rx_buf = nullptr;
    close_client_socket(srv, c);
    // Raised before the record returns to the pool, so data_rx notices the release even when the
    // record is in use again with an open socket. The push to the pool comes last, since from then
    // on another connection may take the record.
    __atomic_add_fetch(&c->release_count, 1, __ATOMIC_RELEASE);
    pps_ctx_ul_del(srv->cln_used, c);
    pps_fl_push_tail(srv->cln_pool, c);
}

int http_get_peer_addr(http_client* c, const struct sockaddr** local, const struct sockaddr** peer)
{
    static struct sockaddr_in own_v4;
    static struct sockaddr_in6 own_v6;
    if (c == nullptr || (!c->is_v4 && !c->is_v6))
        return 0;
    http_srv_s* srv = c->server;
    if (c->is_v4) {
        *peer = reinterpret_cast<const struct sockaddr*>(&c->v4_peer);
        // A configured address is returned as it is. For the any-address the socket is asked which
        // local address this connection uses; that result lasts only until the next such call for
        // the same family.
        if (srv->v4_addr.sin_addr.s_addr != htonl(INADDR_ANY)) {
            *local = reinterpret_cast<const struct sockaddr*>(&srv->v4_addr);
        } else {
            socklen_t len = sizeof(own_v4);
            getsockname(load_socket(c), reinterpret_cast<struct sockaddr*>(&own_v4), &len);
            *local = reinterpret_cast<const struct sockaddr*>(&own_v4);
        }
    } else {
        *peer = reinterpret_cast<const struct sockaddr*>(&c->v6_peer);
        if (!IN6_IS_ADDR_UNSPECIFIED(&srv->v6_addr.sin6_addr)) {
            *local = reinterpret_cast<const struct sockaddr*>(&srv->v6_addr);
        } else {
            socklen_t len = sizeof(own_v6);
            getsockname(load_socket(c), reinterpret_cast<struct sockaddr*>(&own_v6), &len);
            *local = reinterpret_cast<const struct sockaddr*>(&own_v6);
        }
    }
    return 1;
}

http_client* http_get_idle_cln(http_srv_s* srv)
{
    auto* c = static_cast<http_client*>(pps_fl_pop(srv->cln_pool));
    if (c == nullptr)
        return nullptr;
    // The receive threads load the socket (and readers the release count) of any
    // record at any time: those two are stored atomically, the rest is zeroed around
    // them. The release count survives reuse.
    char* bytes = reinterpret_cast<char*>(c);
    const size_t socket_at = offsetof(http_client, socket);
    const size_t count_at = offsetof(http_client, release_count);
    // The three memset ranges below are computed on this order of the fields; swapped, the middle
    // length would wrap to a huge size.
    static_assert(offsetof(http_client, socket) < offsetof(http_client, release_count), "field order");
    // Clears what lies before socket, between the two fields, and after release_count. With the
    // flags in one 32-bit word, socket is at offset 4: the first call clears bytes 0 to 3 and the
    // second starts at 8.
    memset(bytes, 0, socket_at);
    memset(bytes + socket_at + sizeof(c->socket), 0, count_at - socket_at - sizeof(c->socket));
    memset(bytes + count_at + sizeof(c->release_count), 0, sizeof(*c) - count_at - sizeof(c->release_count));
    __atomic_store_n(&c->socket, 0, __ATOMIC_RELEASE);
    c->use_count = 1;
    // Lives for one use of the record: http_free_used_cln destroys it with the last reference.
    c->use_mutex = sys_os_create_mutex();
    log_ios_print(LL_INFO, "%s, p_cln=%p, index[%u]\r\n", "http_get_idle_cln", static_cast<void*>(c),
        http_cln_index(srv, c));
    pps_ctx_ul_add(srv->cln_used, c);
    return c;
}

// Looks in the whole pool, so the record may be a free one; rx_thread checks its socket before
// using it.
http_client* http_get_cln_by_index(http_srv_s* srv, uint32_t index)
{
    return static_cast<http_client*>(pps_get_node_by_index(srv->cln_pool, index));
}

uint32_t http_cln_index(http_srv_s* srv, http_client* c)
{
    return uint32_t(pps_get_index(srv->cln_pool, c));
}
