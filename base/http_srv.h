// Small multi-client HTTP/1.1 server: listening sockets, a fixed client pool,
// receive threads of 60 clients each, complete requests handed to a callback.
#pragma once

#include "base/http_msg.h"
#include "base/pps_pool.h"
#include "base/sys_os.h"
#include "base/wake_pipe.h"

#include <netinet/in.h>

#include <cstdint>

struct http_srv_s;

typedef struct http_client {
    uint32_t data_mode : 1; // received bytes go to data_cb
    uint32_t use_tls : 1;
    uint32_t keep_alive : 1; // the last request asked for keep-alive
    uint32_t reserved : 29;
    int32_t socket; // 0 when closed
    uint8_t is_v4;
    uint8_t is_v6;
    struct sockaddr_in v4_peer;
    struct sockaddr_in6 v6_peer;
    char rx_inline[2048 + 1];
    char* rx_heap; // a request larger than rx_inline
    int32_t dlen;
    int32_t hdr_len;
    int32_t ctt_len;
    int32_t ctt_type;
    char* rx_buf;
    int32_t mlen;
    struct http_srv_s* server;
    int32_t use_count;
    SYS_MUTEX use_mutex;
    uint32_t release_count; // raised each time the record goes back to the pool
    uint32_t last_active; // uptime seconds
    void* tls;
    SYS_MUTEX tls_mutex;
} http_client;

typedef int (*http_msg_cb)(http_client* client, HTTPMSG* msg, void* user);
typedef void (*http_data_cb)(http_client* client, char* data, int len, void* user);
typedef int (*http_conn_cb)(struct http_srv_s* server, const struct sockaddr* peer, void* user);

#define HTTP_SRV_CLIENTS_PER_THREAD 60

// Why http_srv_init failed, for the owner to tell its user.
enum http_srv_failure {
    HTTP_SRV_STARTED = 0,
    HTTP_SRV_NO_ADDRESS = 1,  // nothing to listen on: no bind was tried
    HTTP_SRV_BIND_FAILED = 2, // bind or listen failed: bind_errno, bind_text
    HTTP_SRV_FAILED = 3,      // anything else (arguments, HTTPS, memory, threads)
};

typedef struct http_srv_s {
    // Read by the receive threads while the owner writes them: whole words, used
    // through atomic loads and stores only.
    uint32_t rx_enable;
    uint32_t running;
    uint32_t use_tls : 1;
    uint32_t use_ipv6 : 1;
    uint32_t reserved : 30;
    uint8_t has_v4;
    uint8_t has_v6;
    struct sockaddr_in v4_addr;
    struct sockaddr_in6 v6_addr;
    int32_t v4_socket;
    int32_t v6_socket;
    char v4_text[64];
    char v6_text[128];
    uint32_t max_clients;
    PPSN_CTX* cln_pool;
    PPSN_CTX* cln_used;
    uint32_t thread_count;
    int32_t* threads; // 1 while receive thread i runs; it clears its own entry (atomic)
    // Receive thread i waits until a socket has work or a byte comes on wakes[i]:
    // a new or released client, a switch, the end.
    WAKE_PIPE* wakes;
    // How long thread i last chose to wait, in milliseconds; -1 for as long as it
    // takes (atomic; for checks).
    int32_t* wait_ms;
    SYS_MUTEX cb_mutex;
    http_msg_cb msg_cb;
    http_data_cb data_cb;
    http_conn_cb conn_cb;
    void* msg_user;
    void* data_user;
    void* conn_user;
    void* ssl_ctx;
    // Set by http_srv_init: an http_srv_failure, and for a failed bind or listen
    // its errno and the address as "a.b.c.d:port" or "[v6]:port".
    int failure;
    int bind_errno;
    char bind_text[160];
} http_srv_s;

// Sets up and starts the server: 1, or 0 after undoing everything, with the
// reason in failure (it logs nothing about a start that fails: the owner says
// what that means to its user). Without addr it listens only when the default
// interface has a non-local address. HTTPS is not built in this kit: https makes
// the set-up fail.
int http_srv_init(http_srv_s* srv, const char* addr, int port, int max_clients, int https,
    const char* cert_file, const char* key_file, int ipv6);
// Stops the threads, releases the clients and pools, closes the sockets. Safe on
// a zeroed or already stopped record.
void http_srv_deinit(http_srv_s* srv);

void http_set_msg_cb(http_srv_s* srv, http_msg_cb cb, void* user);
void http_set_data_cb(http_srv_s* srv, http_data_cb cb, void* user);
void http_set_conn_cb(http_srv_s* srv, http_conn_cb cb, void* user);
void http_set_enable(http_srv_s* srv, int enable);
// The wait receive thread index last chose (see wait_ms); -2 for no such thread.
int http_srv_rx_wait_ms(http_srv_s* srv, uint32_t index);

// Sends all len bytes: len, or -1.
int http_srv_cln_tx(http_client* client, const char* data, int len);
// Sends a bodiless reply "HTTP/1.1 <status> <reason>" with "Connection: close".
int http_srv_cln_tx_status(http_client* client, int status, const char* reason);
// Drops one reference; the last one closes and returns the client to the pool.
void http_free_used_cln(http_srv_s* srv, http_client* client);

// Local address of the connection (the configured one, or the socket's own into
// a process-wide buffer per family) and the peer's; 1, or 0 without an address.
int http_get_peer_addr(http_client* client, const struct sockaddr** local, const struct sockaddr** peer);

http_client* http_get_idle_cln(http_srv_s* srv);
http_client* http_get_cln_by_index(http_srv_s* srv, uint32_t index);
uint32_t http_cln_index(http_srv_s* srv, http_client* client);
