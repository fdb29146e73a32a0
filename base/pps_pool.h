// Fixed-size unit pools with a free list and any number of used lists,
// all threaded through one heap block by byte offsets.
#pragma once

#include "base/sys_os.h"

#include <cstddef>
#include <cstdint>

// Node header, placed directly before every unit. Links are byte offsets from
// the context's base; 0 means none (offset 0 is always the context itself).
struct PPSN {
    uint64_t prev; // previous node in the list the node is in, 0 at the head
    uint64_t next; // next node, 0 at the tail
    uint64_t flag; // PPSN_FLAG_*
};

enum {
    PPSN_FLAG_NONE = 0, // in no list (handed out)
    PPSN_FLAG_FREE = 1, // in the pool's free list
    PPSN_FLAG_USED = 2, // in a used list
};

// Pool context (the head of the pool block) and used-list context.
// A used list copies base, low_offset, high_offset and unit_size from its pool;
// head, tail, unit_num and mutex are its own.
struct PPSN_CTX {
    char* base;           // pointer all offsets count from: the pool block
    uint32_t head;        // offset of the first node of this list, 0 when empty
    uint32_t tail;        // offset of the last node
    uint32_t unit_num;    // nodes in this list
    uint32_t low_offset;  // offset of the first unit (the data of node 0)
    uint32_t high_offset; // offset of the last unit (the data of node N-1)
    uint32_t unit_size;   // distance between nodes: unit bytes plus header
    SYS_MUTEX mutex;      // kit mutex, or null when used without locking
    uint32_t pop_count;   // statistics: units taken from the free list
    uint32_t push_count;  // statistics: units given back to the free list
};

// Bytes of caller memory needed by pps_ctx_fl_init_assign for n units of size
// bytes; 0 when such a pool cannot be addressed by 32-bit offsets.
size_t pps_ctx_fl_mem_size(unsigned long n, unsigned long size);

// --- Pools ---------------------------------------------------------------
// Unit sizes are rounded up to a multiple of 8 so every header and unit stays aligned.

// New pool of n zeroed units of size bytes, all free in address order; with a
// kit mutex when need_mutex. Null (logged) when memory is short. Free with pps_fl_free.
PPSN_CTX* pps_ctx_fl_init(unsigned long n, unsigned long size, int need_mutex);
// The same inside caller memory (8-byte aligned, at least pps_ctx_fl_mem_size bytes).
// Such a pool stays the caller's: release its mutex with sys_os_destroy_sig_mutex,
// never with pps_fl_free.
PPSN_CTX* pps_ctx_fl_init_assign(char* mem, unsigned long mem_len, unsigned long n, unsigned long size,
                                 int need_mutex);
// Destroys the pool's mutex and frees its block; returns null.
PPSN_CTX* pps_fl_free(PPSN_CTX* fl_ctx);
// Zeroes every unit and puts all of them back into the free list.
void pps_fl_reinit(PPSN_CTX* fl_ctx);

// Takes the first free unit (flag 0 afterwards); null when none is free.
// The unit keeps the bytes it had when it was given back.
void* pps_fl_pop(PPSN_CTX* fl_ctx);
// Gives a unit back at the head (so it is taken next) / at the tail of the free list.
// 1, or 0 (logged) for a pointer that is not a unit of the pool or a unit already free.
int pps_fl_push(PPSN_CTX* fl_ctx, void* unit);
int pps_fl_push_tail(PPSN_CTX* fl_ctx, void* unit);

// 1 when unit is a unit start of the context's pool (misaligned pointers are logged).
int pps_safe_node(PPSN_CTX* ctx, void* unit);
// Index of a unit, or -1 (logged) for a pointer that is not one.
int pps_get_index(PPSN_CTX* ctx, void* unit);
// Unit at index whether free or used; null beyond the last (logged unless index is 0xFFFFFFFF).
void* pps_get_node_by_index(PPSN_CTX* ctx, uint32_t index);
// 1 when a valid unit is free, resp. not free; 0 otherwise.
int pps_idle_node(PPSN_CTX* fl_ctx, void* unit);
int pps_exist_node(PPSN_CTX* fl_ctx, void* unit);

// --- Used lists ----------------------------------------------------------

// New empty used list over a pool, with a mutex when need_mutex; null for a null
// pool or when memory is short. Free with pps_ul_free.
PPSN_CTX* pps_ctx_ul_init(PPSN_CTX* fl_ctx, int need_mutex);
// Initialise a used list in caller memory, with an optional mutex / without one.
// Such a list stays the caller's: never give it to pps_ul_free.
int pps_ctx_ul_init_assign(PPSN_CTX* ul_ctx, PPSN_CTX* fl_ctx, int need_mutex);
int pps_ctx_ul_init_nm(PPSN_CTX* fl_ctx, PPSN_CTX* ul_ctx);
// Destroys the list's mutex and frees a context made by pps_ctx_ul_init.
void pps_ul_free(PPSN_CTX* ul_ctx);
// Forgets all nodes of the list (head, tail and count).
void pps_ul_reinit(PPSN_CTX* ul_ctx);

// The locking used-list operations below take the list's mutex, which is not
// recursive: inside a walk of the same list use the _unlock forms only.

// Appends at the tail / head a valid unit that is in no list; 1, else 0.
int pps_ctx_ul_add(PPSN_CTX* ul_ctx, void* unit);
int pps_ctx_ul_add_head(PPSN_CTX* ul_ctx, void* unit);
// Under the list's mutex, unlinks a unit of this list and marks it in no list; 1, else 0.
int pps_ctx_ul_del(PPSN_CTX* ul_ctx, void* unit);
// Unlinks without locking, for use inside a pps_lookup_start ... pps_lookup_end walk.
// Returns the unit that followed it, or null. The unit's links are kept, so
// pps_lookup_next still steps from it; it is marked as in no list.
void* pps_ctx_ul_del_unlock(PPSN_CTX* ul_ctx, void* unit);
// The same on a node header; returns the following node header or null.
PPSN* pps_ctx_ul_del_node_unlock(PPSN_CTX* ul_ctx, PPSN* node);
// 1 when the valid unit is in a used list.
int pps_used_node(PPSN_CTX* ul_ctx, void* unit);

// Walk of a list: start locks the list's mutex (held until end, also when it
// returns null) and returns the first unit; next returns the following unit.
void* pps_lookup_start(PPSN_CTX* ctx);
void* pps_lookup_next(PPSN_CTX* ctx, void* unit);
void pps_lookup_end(PPSN_CTX* ctx);
// The same from the tail backwards.
void* pps_lookback_start(PPSN_CTX* ctx);
void* pps_lookback_next(PPSN_CTX* ctx, void* unit);
void pps_lookback_end(PPSN_CTX* ctx);

// Walks on node headers instead of units.
PPSN* _pps_node_head_start(PPSN_CTX* ctx);
PPSN* _pps_node_tail_start(PPSN_CTX* ctx);
PPSN* _pps_node_next(PPSN_CTX* ctx, PPSN* node);
PPSN* _pps_node_prev(PPSN_CTX* ctx, PPSN* node);
void _pps_node_end(PPSN_CTX* ctx);

// First, last, next and previous unit without locking.
void* pps_get_head_node(PPSN_CTX* ctx);
void* pps_get_tail_node(PPSN_CTX* ctx);
void* pps_get_next_node(PPSN_CTX* ctx, void* unit);
void* pps_get_prev_node(PPSN_CTX* ctx, void* unit);

// Conversions between a node header and its unit (null stays null).
void* _pps_node_get_data(PPSN* node);
PPSN* _pps_data_get_node(void* unit);

// Nodes in the list (0 for null).
uint32_t pps_node_count(PPSN_CTX* ctx);

// Lock / unlock the list's mutex when it has one.
void pps_wait_mutex(PPSN_CTX* ctx);
void pps_post_mutex(PPSN_CTX* ctx);

// Logs the free list for debugging.
void pps_ctx_fl_show(PPSN_CTX* fl_ctx);
