// Bounded ring queue of fixed-size units with one producer side and one consumer.
#include "base/h_queue.h"

#include "base/sys_log.h"

#include <cstdlib>
#include <cstring>

namespace {

// The producer and the consumer each own one counter; the other side reads it
// with acquire, so a unit's bytes are visible before the counter that covers them.
uint32_t load(const uint32_t* counter)
{
    return __atomic_load_n(counter, __ATOMIC_ACQUIRE);
}

// Release order publishes the unit's bytes copied before it, matching the acquire in load.
void store(uint32_t* counter, uint32_t value)
{
    __atomic_store_n(counter, value, __ATOMIC_RELEASE);
}

bool has_locks(const HQUEUE* queue)
{
    return (queue->flags & HQ_NO_LOCKS) == 0;
}

// The counters wrap at the largest multiple of unit_num that fits in 32 bits, so a
// counter's slot (counter modulo unit_num) stays continuous across the wrap.
uint32_t wrap_limit(const HQUEUE* queue)
{
    return (UINT32_MAX / queue->unit_num) * queue->unit_num;
}

// With unit_num 10 the limit is 4294967290: counter 4294967289 (slot 9) is followed by 0 (slot 0),
// so the slot order is unbroken.
uint32_t advance(const HQUEUE* queue, uint32_t counter)
{
    uint32_t next = counter + 1;
    return next >= wrap_limit(queue) ? 0 : next;
}

uint32_t used_units(const HQUEUE* queue)
{
    uint32_t front = load(&queue->front);
    uint32_t rear = load(&queue->rear);
    // After a wrap rear is the smaller one. With unit_num 10, front 4294967288 and rear 3 give 2 +
    // 3 = 5 units, in slots 8, 9, 0, 1 and 2.
    return rear >= front ? rear - front : wrap_limit(queue) - front + rear;
}

bool is_full(const HQUEUE* queue)
{
    return used_units(queue) >= queue->unit_num - 1;
}

// Counter 23 in a queue of 10 units is slot 3. The size_t cast keeps the byte offset from
// overflowing 32 bits.
char* slot(HQUEUE* queue, uint32_t counter)
{
    return reinterpret_cast<char*>(queue) + queue->buffer_offset +
           static_cast<size_t>(counter % queue->unit_num) * queue->unit_size;
}

void put_lock(HQUEUE* queue)
{
    if (has_locks(queue))
        sys_os_mutex_enter(queue->mutex);
}

void put_unlock(HQUEUE* queue)
{
    if (has_locks(queue))
        sys_os_mutex_leave(queue->mutex);
}

// Waits (holding the put mutex) until there is room; false when the put must fail.
bool wait_for_room(HQUEUE* queue)
{
    // Tested again after each wake-up, because a signal alone does not prove there is room.
    // Waiting with the put mutex held does not block the consumer, which never takes it; other
    // producers queue up behind this one.
    while (is_full(queue)) {
        // Without signals there is nothing to wait on, so HQ_WAIT_ON_FULL has no effect together
        // with HQ_NO_LOCKS.
        if (!has_locks(queue))
            return false;
        if ((queue->flags & HQ_WAIT_ON_FULL) == 0) {
            // Counted under the put mutex; refusals with HQ_NO_LOCKS are not counted.
            queue->put_full_count++;
            return false;
        }
        sys_os_sig_wait(queue->sig_get);
    }
    return true;
}

// Waits until there is a unit; false when the get must fail.
bool wait_for_data(HQUEUE* queue)
{
    while (hqBufIsEmpty(queue)) {
        if ((queue->flags & HQ_WAIT_ON_EMPTY) == 0 || !has_locks(queue))
            return false;
        sys_os_sig_wait(queue->sig_put);
    }
    return true;
}

// Call after the slot is filled. The counter moves before the signal, so a woken consumer finds
// the unit.
void commit_put(HQUEUE* queue)
{
    store(&queue->rear, advance(queue, queue->rear));
    if (has_locks(queue))
        sys_os_sig_sign(queue->sig_put);
}

// Gives the slot back to the producer, which may overwrite it at once; the unit must have been
// copied or used up before.
void commit_get(HQUEUE* queue)
{
    store(&queue->front, advance(queue, queue->front));
    if (has_locks(queue))
        sys_os_sig_sign(queue->sig_get);
}

} // namespace

HQUEUE* hqCreate(uint32_t unit_num, uint32_t unit_size, uint32_t flags)
{
    // One slot stays empty, so a queue of a single slot would be full from the start.
    if (unit_num < 2) {
        log_ios_print(LL_ERROR, "%s, unit_num %u too small\r\n", "hqCreate", unit_num);
        return nullptr;
    }
    // Rounded up to a multiple of 8, for example 61 to 64, so the slots begin at an 8-byte offset.
    size_t header = (sizeof(HQUEUE) + 7) & ~static_cast<size_t>(7);
    // Computed in 64 bits: 65536 units of 65536 bytes would come out as 0 in 32 bits.
    uint64_t total = header + static_cast<uint64_t>(unit_num) * unit_size;
    HQUEUE* queue = total > SIZE_MAX / 2 ? nullptr : static_cast<HQUEUE*>(calloc(1, total));
    if (queue == nullptr) {
        log_ios_print(LL_ERROR, "%s, malloc HQUEUE fail\r\n", "hqCreate");
        return nullptr;
    }
    queue->flags = flags;
    queue->unit_num = unit_num;
    queue->unit_size = unit_size;
    queue->buffer_offset = static_cast<uint32_t>(header);
    if (has_locks(queue)) {
        queue->mutex = sys_os_create_mutex();
        queue->sig_put = sys_os_create_sig();
        queue->sig_get = sys_os_create_sig();
        if (queue->mutex == nullptr || queue->sig_put == nullptr || queue->sig_get == nullptr) {
            hqDelete(queue);
            return nullptr;
        }
    }
    return queue;
}

// No producer or consumer may be using or waiting on the queue any more.
void hqDelete(HQUEUE* queue)
{
    if (queue == nullptr)
        return;
    if (has_locks(queue)) {
        sys_os_destroy_sig_mutex(queue->sig_put);
        sys_os_destroy_sig_mutex(queue->sig_get);
        sys_os_destroy_sig_mutex(queue->mutex);
    }
    free(queue);
}

int hqBufPut(HQUEUE* queue, char* unit)
{
    if (queue == nullptr || unit == nullptr)
        return 0;
    put_lock(queue);
    if (!wait_for_room(queue)) {
        put_unlock(queue);
        return 0;
    }
    memcpy(slot(queue, queue->rear), unit, queue->unit_size);
    commit_put(queue);
    put_unlock(queue);
    return 1;
}

// Runs without the mutex, which is why just one thread may take units out.
int hqBufGet(HQUEUE* queue, char* unit)
{
    if (queue == nullptr || unit == nullptr || !wait_for_data(queue))
        return 0;
    // Copied before commit_get, while the producer still cannot reuse the slot.
    memcpy(unit, slot(queue, queue->front), queue->unit_size);
    commit_get(queue);
    return 1;
}

int hqBufPeek(HQUEUE* queue, char* unit)
{
    if (queue == nullptr || unit == nullptr || !wait_for_data(queue))
        return 0;
    memcpy(unit, slot(queue, queue->front), queue->unit_size);
    return 1;
}

char* hqBufGetWait(HQUEUE* queue)
{
    if (queue == nullptr || !wait_for_data(queue))
        return nullptr;
    // The slot keeps its contents until hqBufGetWaitPost moves front past it.
    return slot(queue, queue->front);
}

int hqBufGetWaitPost(HQUEUE* queue)
{
    if (queue == nullptr || hqBufIsEmpty(queue))
        return 0;
    commit_get(queue);
    return 1;
}

char* hqBufPutPtrWait(HQUEUE* queue)
{
    if (queue == nullptr)
        return nullptr;
    put_lock(queue);
    if (!wait_for_room(queue)) {
        put_unlock(queue);
        return nullptr;
    }
    // Returned with the mutex held, so no other producer is given the same slot.
    return slot(queue, queue->rear);
}

int hqBufPutPtrWaitPost(HQUEUE* queue, int commit)
{
    if (queue == nullptr)
        return 0;
    // Without commit rear stays put, and the same slot is handed out again by the next put.
    if (commit)
        store(&queue->rear, advance(queue, queue->rear));
    if (has_locks(queue))
        sys_os_sig_sign(queue->sig_put);
    put_unlock(queue);
    return 1;
}

void hqPutMutexEnter(HQUEUE* queue)
{
    if (queue != nullptr)
        put_lock(queue);
}

void hqPutMutexLeave(HQUEUE* queue)
{
    if (queue != nullptr)
        put_unlock(queue);
}

// For the consumer an answer of 0 holds until it takes a unit itself, while 1 may be outdated as
// soon as a producer commits.
int hqBufIsEmpty(HQUEUE* queue)
{
    if (queue == nullptr)
        return 1;
    return load(&queue->front) == load(&queue->rear) ? 1 : 0;
}

// A snapshot: the consumer may free a slot right after the test.
int hqBufIsFull(HQUEUE* queue)
{
    if (queue == nullptr)
        return 0;
    return is_full(queue) ? 1 : 0;
}
