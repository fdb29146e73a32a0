// Shared pools made once at start-up: network buffers and header-line nodes.
#pragma once

#include "base/pps_pool.h"

#include <cstdint>

// Size of one network buffer made by sys_buf_init.
constexpr unsigned long NET_BUF_SIZE = 2048;
// Header-line nodes made per network buffer by sys_buf_init.
constexpr unsigned long HDRV_PER_NET_BUF = 8;

// One header line of a parsed or built message: the name, and a pointer to the
// value text inside the message's own buffer (not owned by the node).
struct HDRV {
    char header[32];
    char* value_string;
};

// The shared pools (null until made). Both carry a mutex.
extern PPSN_CTX* net_buf_fl;
extern PPSN_CTX* hdrv_buf_fl;

// Makes n network buffers of NET_BUF_SIZE bytes and 8n header-line nodes, each pool
// only when it does not exist yet (later calls keep the first pools). 1 when both
// exist afterwards, else 0 (logged). Thread-safe.
int sys_buf_init(int n);
// Frees both pools and clears the globals. Nothing may hold a unit of them.
void sys_buf_deinit();

// The single-pool forms of the above; 1 or 0.
int net_buf_init(int n, int size);
int hdrv_buf_init(int n);
void net_buf_deinit();
void hdrv_buf_deinit();

// A free network buffer of net_buf_get_size() bytes, or null when all are in use.
char* net_buf_get_idle();
// Returns a pool buffer (to the tail of the free list); a block from outside the
// pool is released with free(); a pointer into the pool that is not a buffer start
// is refused and logged. Null does nothing.
void net_buf_free(char* buffer);
// Bytes per network buffer; 0 before sys_buf_init.
uint32_t net_buf_get_size();
// Free units left; 0 before sys_buf_init.
uint32_t net_buf_idle_num();
uint32_t hdrv_buf_idle_num();

// A free header-line node, or null when all are in use.
HDRV* hdrv_buf_get_idle();
// Clears the node's name and value pointer and gives it back. Null does nothing.
void hdrv_buf_free(HDRV* node);
// Initialises a used list of header-line nodes in caller memory, without a mutex; 1 or 0.
int hdrv_ctx_ul_init(PPSN_CTX* ul_ctx);
// Gives every node of a used list back to the pool, cleared, and leaves the list empty.
void hdrv_ctx_free(PPSN_CTX* ul_ctx);
