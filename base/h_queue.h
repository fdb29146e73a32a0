// Bounded ring queue of fixed-size units: one serialised producer side and one
// consumer, optionally waiting on kit signals when full or empty.
#pragma once

#include "base/sys_os.h"

#include <cstdint>

enum {
    HQ_WAIT_ON_FULL = 0x01,  // a put waits for room instead of failing
    HQ_WAIT_ON_EMPTY = 0x02, // a get waits for data instead of failing
    HQ_NO_LOCKS = 0x04,      // no mutex and no signals are made or used
};

// The record heads one block; the slots follow it at buffer_offset.
// front and rear count units taken and put; the queue holds rear - front units
// and is full at unit_num - 1 (one slot always stays empty).
typedef struct h_queue {
    uint32_t flags;
    uint32_t unit_num;       // slots
    uint32_t unit_size;      // bytes per slot
    uint32_t front;          // units taken
    uint32_t rear;           // units put
    uint32_t buffer_offset;  // start of the slots from the start of the record
    uint32_t put_full_count; // puts refused because the queue was full
    SYS_MUTEX mutex;         // serialises the producer side
    SYS_SIG sig_put;         // raised after each put
    SYS_SIG sig_get;         // raised after each get
} HQUEUE;

// New queue of unit_num slots (at least 2) of unit_size bytes; null (logged) on failure.
HQUEUE* hqCreate(uint32_t unit_num, uint32_t unit_size, uint32_t flags);
// Destroys the signals and the mutex and frees the queue. Null does nothing.
void hqDelete(HQUEUE* queue);

// Copies unit_size bytes from unit into the queue; 1, or 0 when full (and not waiting).
int hqBufPut(HQUEUE* queue, char* unit);
// Copies the oldest unit out and removes it; 1, or 0 when empty (and not waiting).
int hqBufGet(HQUEUE* queue, char* unit);
// Copies the oldest unit out and leaves it in the queue; 1 or 0.
int hqBufPeek(HQUEUE* queue, char* unit);

// Pointer to the oldest unit's slot (waiting as hqBufGet), or null; then
// hqBufGetWaitPost removes it (1, or 0 when the queue is empty).
char* hqBufGetWait(HQUEUE* queue);
int hqBufGetWaitPost(HQUEUE* queue);

// Takes the put mutex and returns the next free slot to fill in place (waiting or
// failing as hqBufPut). On null the mutex is already released; otherwise it stays
// held until hqBufPutPtrWaitPost, which puts the unit when commit is set.
char* hqBufPutPtrWait(HQUEUE* queue);
int hqBufPutPtrWaitPost(HQUEUE* queue, int commit);

// Take / release the put mutex (nothing with HQ_NO_LOCKS).
void hqPutMutexEnter(HQUEUE* queue);
void hqPutMutexLeave(HQUEUE* queue);

// 1 when empty (also for a null queue) / full.
int hqBufIsEmpty(HQUEUE* queue);
int hqBufIsFull(HQUEUE* queue);
