// Fixed-size unit pools: one block holding the context and N nodes, a free list
// and used lists linked by byte offsets, units found again by address arithmetic.
#include "base/pps_pool.h"

#include "base/sys_log.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Hands out fixed-size units from a single block and tracks them in doubly linked lists. Links are
// byte offsets from the start of the block, where the free list's context sits, so 0 cannot name a
// node and marks the end of a list. A unit goes from FREE to NONE when popped, to USED when added
// to a used list, back to NONE when deleted and to FREE when pushed. Used lists are contexts of
// their own that share the block's base and range, each with its own optional mutex. Walks lock in
// their start call and unlock in the matching end call.
constexpr uint32_t kHeaderSize = sizeof(PPSN);

enum UnitCheck {
    UNIT_OK,
    UNIT_OUT_OF_RANGE,
    UNIT_MISALIGNED,
};

// A context without a mutex skips locking, so its users must keep threads apart themselves.
void ctx_lock(PPSN_CTX* ctx)
{
    if (ctx->mutex != nullptr)
        sys_os_mutex_enter(ctx->mutex);
}

void ctx_unlock(PPSN_CTX* ctx)
{
    if (ctx->mutex != nullptr)
        sys_os_mutex_leave(ctx->mutex);
}

// Works for used lists as well, because their base is the pool's block and not their own context.
PPSN* node_at(const PPSN_CTX* ctx, uint64_t offset)
{
    return reinterpret_cast<PPSN*>(ctx->base + offset);
}

// The cast loses nothing, since pool_geometry refuses blocks that 32 bits cannot address.
uint32_t node_offset(const PPSN_CTX* ctx, const PPSN* node)
{
    return static_cast<uint32_t>(reinterpret_cast<const char*>(node) - ctx->base);
}

// Callers hold units and the lists link nodes; a unit starts right behind its node's header.
void* unit_of(PPSN* node)
{
    return reinterpret_cast<char*>(node) + kHeaderSize;
}

// Plain arithmetic without a check: the unit must have passed pps_safe_node before the header
// found here is read.
PPSN* node_of(void* unit)
{
    return reinterpret_cast<PPSN*>(static_cast<char*>(unit) - kHeaderSize);
}

// A node's flag is read by threads that hold the lock of another list (a unit
// moves between the free list and a used list): it is loaded and stored atomically.
uint64_t flag_of(const PPSN* node)
{
    return __atomic_load_n(&node->flag, __ATOMIC_ACQUIRE);
}

void set_flag(PPSN* node, uint64_t flag)
{
    __atomic_store_n(&node->flag, flag, __ATOMIC_RELEASE);
}

// pps_used_node for a caller that holds the list's mutex (or a list without one).
int used_node_locked(PPSN_CTX* ul_ctx, void* unit)
{
    if (ul_ctx->unit_num == 0 || ul_ctx->head == 0) {
        log_ios_print(LL_WARN, "%s, used list is empty!!!\r\n", "pps_used_node");
        return 0;
    }
    if (!pps_safe_node(ul_ctx, unit))
        return 0;
    return flag_of(node_of(unit)) == PPSN_FLAG_USED ? 1 : 0;
}

// Units in the pool the context belongs to (not the count of this list).
uint32_t pool_unit_count(const PPSN_CTX* ctx)
{
    if (ctx->unit_size == 0 || ctx->high_offset < ctx->low_offset)
        return 0;
    // Both offsets name the start of a unit, the first and the last, hence the + 1: from 128 to
    // 208 in steps of 40 there are 3 units.
    return (ctx->high_offset - ctx->low_offset) / ctx->unit_size + 1;
}

// Range and alignment check of a unit pointer. A misaligned pointer inside the
// range is logged with the detailed message under log_name (when given).
UnitCheck check_unit(const PPSN_CTX* ctx, const void* unit, const char* log_name)
{
    // Besides refusing pointers into an empty pool, this keeps a unit size of 0 away from the
    // modulo below.
    if (pool_unit_count(ctx) == 0)
        return UNIT_OUT_OF_RANGE;
    uintptr_t addr = reinterpret_cast<uintptr_t>(unit);
    uintptr_t low = reinterpret_cast<uintptr_t>(ctx->base) + ctx->low_offset;
    uintptr_t high = reinterpret_cast<uintptr_t>(ctx->base) + ctx->high_offset;
    // The upper bound is the start of the last unit, so a pointer into that unit's body is out of
    // range and not misaligned. The comparison uses integers because the pointer may belong to
    // some other object.
    if (addr < low || addr > high)
        return UNIT_OUT_OF_RANGE;
    uintptr_t distance = addr - low;
    // With a step of 40, a distance of 90 leaves remainder 10 and is logged as being like entry 2;
    // a distance of 80 is exactly unit 2.
    uint32_t remainder = static_cast<uint32_t>(distance % ctx->unit_size);
    if (remainder != 0) {
        if (log_name != nullptr)
            log_ios_print(LL_WARN,
                          "%s, unit ptr error,pps_ctx[0x%08x],ptr[0x%08x],low_offset[0x%08x],offset[0x%08x],"
                          "like entry[%u]\r\n",
                          log_name, static_cast<unsigned>(reinterpret_cast<uintptr_t>(ctx)),
                          static_cast<unsigned>(addr), ctx->low_offset, remainder,
                          static_cast<unsigned>(distance / ctx->unit_size));
        return UNIT_MISALIGNED;
    }
    return UNIT_OK;
}

// Whether a link offset names a node of the pool (guards every walk against
// following a damaged link out of the block).
bool valid_node_offset(const PPSN_CTX* ctx, uint64_t offset)
{
    // Links are 64 bits wide, so a damaged one could be huge; the upper limit keeps the sum below
    // from wrapping round to an address that looks valid.
    if (offset == 0 || offset > UINT32_MAX - kHeaderSize)
        return false;
    // The header is added because check_unit measures unit starts, while links name nodes.
    return check_unit(ctx, ctx->base + offset + kHeaderSize, nullptr) == UNIT_OK;
}

// The unit must have passed check_unit, as a pointer below the first unit would wrap the unsigned
// subtraction.
uint32_t unit_index(const PPSN_CTX* ctx, const void* unit)
{
    uintptr_t distance = reinterpret_cast<uintptr_t>(unit) - reinterpret_cast<uintptr_t>(ctx->base) -
                         ctx->low_offset;
    return static_cast<uint32_t>(distance / ctx->unit_size);
}

// Threads all n nodes into the free list in address order.
void thread_free_list(PPSN_CTX* ctx, uint32_t n)
{
    // The push and pop counters are left alone, so they keep running across pps_fl_reinit.
    ctx->head = 0;
    ctx->tail = 0;
    ctx->unit_num = 0;
    uint32_t first = static_cast<uint32_t>(sizeof(PPSN_CTX));
    for (uint32_t i = 0; i < n; i++) {
        // Stays within 32 bits because pool_geometry has already limited the whole block.
        uint32_t offset = first + i * ctx->unit_size;
        PPSN* node = node_at(ctx, offset);
        set_flag(node, PPSN_FLAG_FREE);
        node->next = 0;
        if (i == 0) {
            node->prev = 0;
            ctx->head = offset;
        } else {
            node->prev = ctx->tail;
            node_at(ctx, ctx->tail)->next = offset;
        }
        ctx->tail = offset;
        ctx->unit_num++;
    }
}

// Unit size rounded to 8 plus the header, and the whole block size; false when
// the pool could not be addressed by 32-bit offsets.
bool pool_geometry(unsigned long n, unsigned long size, uint32_t* unit_size, uint64_t* total)
{
    // Keeps the rounded size plus header within 32 bits even for n = 0, where the total below says
    // nothing about the unit size. It also keeps the 64-bit product of count and step from
    // wrapping.
    if (n > UINT32_MAX || size > UINT32_MAX - 2 * kHeaderSize)
        return false;
    // A size of 20 becomes 24 and 24 stays 24, so each header starts at a multiple of 8 from the
    // first one.
    uint64_t rounded = (static_cast<uint64_t>(size) + 7) & ~static_cast<uint64_t>(7);
    uint64_t step = rounded + kHeaderSize;
    uint64_t bytes = sizeof(PPSN_CTX) + static_cast<uint64_t>(n) * step;
    if (bytes > UINT32_MAX)
        return false;
    *unit_size = static_cast<uint32_t>(step);
    *total = bytes;
    return true;
}

void set_pool_context(PPSN_CTX* ctx, uint32_t n, uint32_t unit_size)
{
    // Offsets count from the context itself; pps_ctx_ul_init_assign copies this base, which lets
    // one offset mean the same node in each list of the pool.
    ctx->base = reinterpret_cast<char*>(ctx);
    ctx->unit_size = unit_size;
    // The low and high offsets point at units, while head, tail and the links point at the headers
    // in front of them.
    ctx->low_offset = static_cast<uint32_t>(sizeof(PPSN_CTX)) + kHeaderSize;
    // An empty pool has no last unit: high below low makes every pointer invalid.
    ctx->high_offset = n == 0 ? 0 : ctx->low_offset + (n - 1) * unit_size;
    thread_free_list(ctx, n);
}

// Unlinks a node from a used list without locking, after checking that its
// neighbours link back to it, so a unit of another list or a stale unit cannot
// damage this list's ends. Returns false when the links do not agree.
bool unlink_used(PPSN_CTX* ul, PPSN* node)
{
    // Both neighbours are checked before anything is changed, so a refusal leaves the list as it
    // was.
    uint32_t offset = node_offset(ul, node);
    if (node->prev == 0) {
        if (ul->head != offset)
            return false;
    } else if (!valid_node_offset(ul, node->prev) || node_at(ul, node->prev)->next != offset) {
        return false;
    }
    if (node->next == 0) {
        if (ul->tail != offset)
            return false;
    } else if (!valid_node_offset(ul, node->next) || node_at(ul, node->next)->prev != offset) {
        return false;
    }

    // The node's own links are left as they are: pps_ctx_ul_del clears them afterwards, while the
    // unlock variants still read the next link.
    if (node->prev == 0)
        ul->head = static_cast<uint32_t>(node->next);
    else
        node_at(ul, node->prev)->next = node->next;
    if (node->next == 0)
        ul->tail = static_cast<uint32_t>(node->prev);
    else
        node_at(ul, node->next)->prev = node->prev;
    ul->unit_num--;
    return true;
}

// Common body of both pushes. As pps_fl_pop takes the head, a unit pushed there is the next one
// reused, while one pushed at the tail waits behind those already free.
int fl_push(PPSN_CTX* fl_ctx, void* unit, bool at_head, const char* log_name)
{
    if (fl_ctx == nullptr || unit == nullptr)
        return 0;
    if (!pps_safe_node(fl_ctx, unit)) {
        log_ios_print(LL_WARN, "%s, unit ptr error!!!\r\n", log_name);
        return 0;
    }
    PPSN* node = node_of(unit);
    uint32_t offset = node_offset(fl_ctx, node);

    ctx_lock(fl_ctx);
    // Test and change happen under one lock, so when two threads push the same unit the second is
    // refused. Linking a free node again would overwrite its links and break the chain.
    if (flag_of(node) == PPSN_FLAG_FREE) {
        ctx_unlock(fl_ctx);
        log_ios_print(LL_WARN, "%s, unit node %d already in freelist !!!\r\n", log_name,
                      static_cast<int>(unit_index(fl_ctx, unit)));
        return 0;
    }
    set_flag(node, PPSN_FLAG_FREE);
    if (at_head) {
        node->prev = 0;
        node->next = fl_ctx->head;
        if (fl_ctx->head != 0)
            node_at(fl_ctx, fl_ctx->head)->prev = offset;
        else
            fl_ctx->tail = offset;
        fl_ctx->head = offset;
    } else {
        node->next = 0;
        node->prev = fl_ctx->tail;
        if (fl_ctx->tail != 0)
            node_at(fl_ctx, fl_ctx->tail)->next = offset;
        else
            fl_ctx->head = offset;
        fl_ctx->tail = offset;
    }
    fl_ctx->unit_num++;
    fl_ctx->push_count++;
    ctx_unlock(fl_ctx);
    return 1;
}

// Common body of both adds; it expects a unit that was popped from the free list or deleted from a
// used list.
int ul_add(PPSN_CTX* ul_ctx, void* unit, bool at_tail)
{
    if (ul_ctx == nullptr || unit == nullptr)
        return 0;
    if (!pps_safe_node(ul_ctx, unit))
        return 0;
    PPSN* node = node_of(unit);
    uint32_t offset = node_offset(ul_ctx, node);

    ctx_lock(ul_ctx);
    // A unit still in a list is refused, because linking it here would overwrite the links that
    // the other list depends on.
    if (flag_of(node) != PPSN_FLAG_NONE) {
        ctx_unlock(ul_ctx);
        return 0;
    }
    set_flag(node, PPSN_FLAG_USED);
    if (at_tail) {
        node->next = 0;
        node->prev = ul_ctx->tail;
        if (ul_ctx->tail != 0)
            node_at(ul_ctx, ul_ctx->tail)->next = offset;
        else
            ul_ctx->head = offset;
        ul_ctx->tail = offset;
    } else {
        node->prev = 0;
        node->next = ul_ctx->head;
        if (ul_ctx->head != 0)
            node_at(ul_ctx, ul_ctx->head)->prev = offset;
        else
            ul_ctx->tail = offset;
        ul_ctx->head = offset;
    }
    ul_ctx->unit_num++;
    ctx_unlock(ul_ctx);
    return 1;
}

// Neighbour unit of a listed unit (next or prev link); null at the end or for a
// pointer that is not a unit (logged under log_name when given).
void* neighbour_unit(PPSN_CTX* ctx, void* unit, bool forward, const char* log_name)
{
    if (ctx == nullptr || unit == nullptr)
        return nullptr;
    if (check_unit(ctx, unit, log_name) != UNIT_OK) {
        if (log_name != nullptr)
            log_ios_print(LL_WARN, "%s, unit ptr error!!!\r\n", log_name);
        return nullptr;
    }
    PPSN* node = node_of(unit);
    uint64_t link = forward ? node->next : node->prev;
    // The end mark 0 fails this test just as a damaged link does, so a walk ends in both cases.
    if (!valid_node_offset(ctx, link))
        return nullptr;
    return unit_of(node_at(ctx, link));
}

// Takes no lock: the caller must hold the list's mutex, as it does between _pps_node_head_start or
// _pps_node_tail_start and _pps_node_end.
PPSN* neighbour_node(PPSN_CTX* ctx, PPSN* node, bool forward, const char* log_name)
{
    if (ctx == nullptr || node == nullptr)
        return nullptr;
    if (check_unit(ctx, unit_of(node), nullptr) != UNIT_OK) {
        log_ios_print(LL_WARN, "%s, unit ptr error!!!!!!\r\n", log_name);
        return nullptr;
    }
    uint64_t link = forward ? node->next : node->prev;
    if (!valid_node_offset(ctx, link))
        return nullptr;
    return node_at(ctx, link);
}

} // namespace

// Gives the number of bytes pps_ctx_fl_init_assign requires for the same n and size, or 0 when
// such a pool is too large.
size_t pps_ctx_fl_mem_size(unsigned long n, unsigned long size)
{
    uint32_t unit_size;
    uint64_t total;
    if (!pool_geometry(n, size, &unit_size, &total))
        return 0;
    return static_cast<size_t>(total);
}

PPSN_CTX* pps_ctx_fl_init(unsigned long n, unsigned long size, int need_mutex)
{
    uint32_t unit_size;
    uint64_t total;
    if (!pool_geometry(n, size, &unit_size, &total)) {
        log_ios_print(LL_ERROR, "%s, pool too large, num = %lu, size = %lu\r\n", "pps_ctx_fl_init", n, size);
        return nullptr;
    }
    char* block = static_cast<char*>(malloc(total));
    if (block == nullptr) {
        log_ios_print(LL_ERROR, "%s, memory malloc failed,len = %d\r\n", "pps_ctx_fl_init",
                      static_cast<int>(total - sizeof(PPSN_CTX)));
        return nullptr;
    }
    // Zeroing also leaves the mutex null, which is what ctx_lock takes as no locking, and starts
    // the counters at 0.
    memset(block, 0, total);
    PPSN_CTX* ctx = reinterpret_cast<PPSN_CTX*>(block);
    if (need_mutex) {
        ctx->mutex = sys_os_create_mutex();
        if (ctx->mutex == nullptr) {
            free(block);
            return nullptr;
        }
    }
    set_pool_context(ctx, static_cast<uint32_t>(n), unit_size);
    return ctx;
}

// Builds the pool in memory the caller owns, with the context at its start. Such a pool must not
// go to pps_fl_free unless mem came from malloc, since that function frees the context.
PPSN_CTX* pps_ctx_fl_init_assign(char* mem, unsigned long mem_len, unsigned long n, unsigned long size,
                                 int need_mutex)
{
    if (mem == nullptr)
        return nullptr;
    uint32_t unit_size;
    uint64_t total;
    if (!pool_geometry(n, size, &unit_size, &total) || mem_len < total) {
        log_ios_print(LL_WARN, "%s, assign mem len too short!!!\r\n", "pps_ctx_fl_init_assign");
        return nullptr;
    }
    // The context is placed directly on mem, so mem must meet its alignment.
    if (reinterpret_cast<uintptr_t>(mem) % alignof(PPSN_CTX) != 0) {
        log_ios_print(LL_WARN, "%s, assign mem not aligned!!!\r\n", "pps_ctx_fl_init_assign");
        return nullptr;
    }
    memset(mem, 0, total);
    PPSN_CTX* ctx = reinterpret_cast<PPSN_CTX*>(mem);
    if (need_mutex) {
        ctx->mutex = sys_os_create_mutex();
        if (ctx->mutex == nullptr)
            return nullptr;
    }
    set_pool_context(ctx, static_cast<uint32_t>(n), unit_size);
    return ctx;
}

// Releases context and units in one go, so units and used lists of this pool must not be used
// afterwards. The null result lets a caller clear its pointer in the same statement.
PPSN_CTX* pps_fl_free(PPSN_CTX* fl_ctx)
{
    if (fl_ctx == nullptr)
        return nullptr;
    sys_os_destroy_sig_mutex(fl_ctx->mutex);
    free(fl_ctx);
    return nullptr;
}

// Takes back all units, including those callers still hold, and wipes their content. Used lists of
// the pool still point at them and need pps_ul_reinit as well.
void pps_fl_reinit(PPSN_CTX* fl_ctx)
{
    if (fl_ctx == nullptr)
        return;
    ctx_lock(fl_ctx);
    // Worked out from the offsets, because unit_num counts just the units free at the moment.
    uint32_t n = pool_unit_count(fl_ctx);
    // Starts behind the context, which holds the mutex locked right now and the offsets still
    // needed.
    memset(fl_ctx->base + sizeof(PPSN_CTX), 0, static_cast<size_t>(n) * fl_ctx->unit_size);
    thread_free_list(fl_ctx, n);
    ctx_unlock(fl_ctx);
}

// Takes the head unit, or gives null when none is free. The unit's bytes are not cleared, so it
// may still hold data from its last use.
void* pps_fl_pop(PPSN_CTX* fl_ctx)
{
    if (fl_ctx == nullptr)
        return nullptr;
    ctx_lock(fl_ctx);
    if (fl_ctx->head == 0) {
        ctx_unlock(fl_ctx);
        return nullptr;
    }
    PPSN* node = node_at(fl_ctx, fl_ctx->head);
    fl_ctx->head = static_cast<uint32_t>(node->next);
    if (fl_ctx->head != 0)
        node_at(fl_ctx, fl_ctx->head)->prev = 0;
    else
        fl_ctx->tail = 0;
    fl_ctx->unit_num--;
    fl_ctx->pop_count++;
    // Cleared before unlocking, so a concurrent erroneous push of the same unit
    // reads a settled flag.
    node->prev = 0;
    node->next = 0;
    set_flag(node, PPSN_FLAG_NONE);
    ctx_unlock(fl_ctx);
    return unit_of(node);
}

int pps_fl_push(PPSN_CTX* fl_ctx, void* unit)
{
    return fl_push(fl_ctx, unit, true, "pps_fl_push");
}

int pps_fl_push_tail(PPSN_CTX* fl_ctx, void* unit)
{
    return fl_push(fl_ctx, unit, false, "pps_fl_push_tail");
}

int pps_safe_node(PPSN_CTX* ctx, void* unit)
{
    if (ctx == nullptr || unit == nullptr)
        return 0;
    return check_unit(ctx, unit, "pps_safe_node") == UNIT_OK ? 1 : 0;
}

int pps_get_index(PPSN_CTX* ctx, void* unit)
{
    if (ctx == nullptr || unit == nullptr)
        return -1;
    UnitCheck check = check_unit(ctx, unit, "pps_safe_node");
    // A misaligned pointer was already logged by check_unit; one outside the range was not.
    if (check == UNIT_OUT_OF_RANGE)
        log_ios_print(LL_WARN, "%s, unit ptr error!!!\r\n", "pps_get_index");
    if (check != UNIT_OK)
        return -1;
    return static_cast<int>(unit_index(ctx, unit));
}

// Looks at position alone, so it returns a unit whether it is free or in use.
void* pps_get_node_by_index(PPSN_CTX* ctx, uint32_t index)
{
    if (ctx == nullptr)
        return nullptr;
    if (index >= pool_unit_count(ctx)) {
        // 0xFFFFFFFF is what the -1 of pps_get_index becomes as a uint32_t; it gives null without
        // a log line.
        if (index != 0xFFFFFFFFu)
            log_ios_print(LL_WARN, "%s, index [%u]error!!!\r\n", "pps_get_node_by_index", index);
        return nullptr;
    }
    return ctx->base + ctx->low_offset + static_cast<uint64_t>(index) * ctx->unit_size;
}

// An invalid pointer gives 0 here and in pps_exist_node, so 0 from one does not imply 1 from the
// other.
int pps_idle_node(PPSN_CTX* fl_ctx, void* unit)
{
    if (!pps_safe_node(fl_ctx, unit))
        return 0;
    ctx_lock(fl_ctx);
    int idle = flag_of(node_of(unit)) == PPSN_FLAG_FREE ? 1 : 0;
    ctx_unlock(fl_ctx);
    return idle;
}

int pps_exist_node(PPSN_CTX* fl_ctx, void* unit)
{
    if (!pps_safe_node(fl_ctx, unit))
        return 0;
    ctx_lock(fl_ctx);
    // Counts units in a used list and also units popped but not yet added to one.
    int exists = flag_of(node_of(unit)) != PPSN_FLAG_FREE ? 1 : 0;
    ctx_unlock(fl_ctx);
    return exists;
}

PPSN_CTX* pps_ctx_ul_init(PPSN_CTX* fl_ctx, int need_mutex)
{
    if (fl_ctx == nullptr)
        return nullptr;
    PPSN_CTX* ul_ctx = static_cast<PPSN_CTX*>(malloc(sizeof(PPSN_CTX)));
    if (ul_ctx == nullptr)
        return nullptr;
    if (!pps_ctx_ul_init_assign(ul_ctx, fl_ctx, need_mutex)) {
        free(ul_ctx);
        return nullptr;
    }
    return ul_ctx;
}

// Sets up an empty list in memory the caller provides. Copying the pool's base and range is what
// lets the checks and offset helpers work on it, so the pool must be initialised first and outlive
// the list.
int pps_ctx_ul_init_assign(PPSN_CTX* ul_ctx, PPSN_CTX* fl_ctx, int need_mutex)
{
    if (ul_ctx == nullptr || fl_ctx == nullptr)
        return 0;
    memset(ul_ctx, 0, sizeof(PPSN_CTX));
    ul_ctx->base = fl_ctx->base;
    ul_ctx->low_offset = fl_ctx->low_offset;
    ul_ctx->high_offset = fl_ctx->high_offset;
    ul_ctx->unit_size = fl_ctx->unit_size;
    if (need_mutex) {
        ul_ctx->mutex = sys_os_create_mutex();
        if (ul_ctx->mutex == nullptr)
            return 0;
    }
    return 1;
}

// The order of the two contexts is the reverse of pps_ctx_ul_init_assign.
int pps_ctx_ul_init_nm(PPSN_CTX* fl_ctx, PPSN_CTX* ul_ctx)
{
    return pps_ctx_ul_init_assign(ul_ctx, fl_ctx, 0);
}

// Frees the context alone. Units still linked are not pushed back to the free list, so that has to
// be done before. The context must come from pps_ctx_ul_init, as it is passed to free.
void pps_ul_free(PPSN_CTX* ul_ctx)
{
    if (ul_ctx == nullptr)
        return;
    sys_os_destroy_sig_mutex(ul_ctx->mutex);
    free(ul_ctx);
}

// Forgets the units without touching their nodes. They keep the USED flag, so ul_add refuses them
// until they have gone through the free list or pps_fl_reinit.
void pps_ul_reinit(PPSN_CTX* ul_ctx)
{
    if (ul_ctx == nullptr)
        return;
    ctx_lock(ul_ctx);
    ul_ctx->head = 0;
    ul_ctx->tail = 0;
    ul_ctx->unit_num = 0;
    ctx_unlock(ul_ctx);
}

int pps_ctx_ul_add(PPSN_CTX* ul_ctx, void* unit)
{
    return ul_add(ul_ctx, unit, true);
}

int pps_ctx_ul_add_head(PPSN_CTX* ul_ctx, void* unit)
{
    return ul_add(ul_ctx, unit, false);
}

// Takes the mutex itself, so code inside a walk uses pps_ctx_ul_del_unlock instead. The unit ends
// up in no list and returns to the pool through pps_fl_push.
int pps_ctx_ul_del(PPSN_CTX* ul_ctx, void* unit)
{
    if (ul_ctx == nullptr || unit == nullptr)
        return 0;
    ctx_lock(ul_ctx);
    if (!used_node_locked(ul_ctx, unit)) {
        ctx_unlock(ul_ctx);
        return 0;
    }
    PPSN* node = node_of(unit);
    if (!unlink_used(ul_ctx, node)) {
        ctx_unlock(ul_ctx);
        log_ios_print(LL_WARN, "%s, unit not in used list!!!\r\n", "pps_ctx_ul_del");
        return 0;
    }
    node->prev = 0;
    node->next = 0;
    set_flag(node, PPSN_FLAG_NONE);
    ctx_unlock(ul_ctx);
    return 1;
}

// For a caller that already holds the mutex, typically during a walk. It returns the following
// unit: removing B from A, B, C gives C. Take the next step from this result, because pushing the
// removed unit to the free list overwrites its links. Null means the end of the list or a refusal.
void* pps_ctx_ul_del_unlock(PPSN_CTX* ul_ctx, void* unit)
{
    if (ul_ctx == nullptr || unit == nullptr)
        return nullptr;
    if (!used_node_locked(ul_ctx, unit))
        return nullptr;
    PPSN* node = node_of(unit);
    if (!unlink_used(ul_ctx, node)) {
        log_ios_print(LL_WARN, "%s, unit not in used list!!!\r\n", "pps_ctx_ul_del_unlock");
        return nullptr;
    }
    // Links stay so a walk can still step from this unit; the flag says it is
    // in no list, so a second removal is refused instead of unlinking it again.
    set_flag(node, PPSN_FLAG_NONE);
    return valid_node_offset(ul_ctx, node->next) ? unit_of(node_at(ul_ctx, node->next)) : nullptr;
}

// Node form of pps_ctx_ul_del_unlock, under the same rule that the caller holds the mutex.
PPSN* pps_ctx_ul_del_node_unlock(PPSN_CTX* ul_ctx, PPSN* node)
{
    if (ul_ctx == nullptr || node == nullptr)
        return nullptr;
    if (ul_ctx->unit_num == 0 || ul_ctx->head == 0) {
        log_ios_print(LL_WARN, "%s, used list is empty!!!\r\n", "pps_ctx_ul_del_node_unlock");
        return nullptr;
    }
    if (!pps_safe_node(ul_ctx, unit_of(node)))
        return nullptr;
    if (flag_of(node) != PPSN_FLAG_USED || !unlink_used(ul_ctx, node)) {
        log_ios_print(LL_WARN, "%s, unit not in used list!!!\r\n", "pps_ctx_ul_del_node_unlock");
        return nullptr;
    }
    set_flag(node, PPSN_FLAG_NONE);
    return valid_node_offset(ul_ctx, node->next) ? node_at(ul_ctx, node->next) : nullptr;
}

int pps_used_node(PPSN_CTX* ul_ctx, void* unit)
{
    if (ul_ctx == nullptr || unit == nullptr)
        return 0;
    // Another thread may be adding or removing units: the list's counters are
    // read under its mutex.
    ctx_lock(ul_ctx);
    int used = used_node_locked(ul_ctx, unit);
    ctx_unlock(ul_ctx);
    return used;
}

// The mutex stays locked on return, even when the list is empty and the result is null, so
// pps_lookup_end must follow in both cases.
void* pps_lookup_start(PPSN_CTX* ctx)
{
    if (ctx == nullptr)
        return nullptr;
    ctx_lock(ctx);
    return valid_node_offset(ctx, ctx->head) ? unit_of(node_at(ctx, ctx->head)) : nullptr;
}

// Reads the link of the given unit without locking, so it belongs between pps_lookup_start and
// pps_lookup_end.
void* pps_lookup_next(PPSN_CTX* ctx, void* unit)
{
    return neighbour_unit(ctx, unit, true, "pps_lookup_next");
}

void pps_lookup_end(PPSN_CTX* ctx)
{
    if (ctx != nullptr)
        ctx_unlock(ctx);
}

// Walks from the tail; like pps_lookup_start it returns with the mutex held, to be released by
// pps_lookback_end.
void* pps_lookback_start(PPSN_CTX* ctx)
{
    if (ctx == nullptr)
        return nullptr;
    ctx_lock(ctx);
    return valid_node_offset(ctx, ctx->tail) ? unit_of(node_at(ctx, ctx->tail)) : nullptr;
}

void* pps_lookback_next(PPSN_CTX* ctx, void* unit)
{
    return neighbour_unit(ctx, unit, false, "pps_lookback_next");
}

void pps_lookback_end(PPSN_CTX* ctx)
{
    if (ctx != nullptr)
        ctx_unlock(ctx);
}

// Node form of the walk: it keeps the mutex even on a null result, until _pps_node_end.
PPSN* _pps_node_head_start(PPSN_CTX* ctx)
{
    if (ctx == nullptr)
        return nullptr;
    ctx_lock(ctx);
    return valid_node_offset(ctx, ctx->head) ? node_at(ctx, ctx->head) : nullptr;
}

PPSN* _pps_node_tail_start(PPSN_CTX* ctx)
{
    if (ctx == nullptr)
        return nullptr;
    ctx_lock(ctx);
    return valid_node_offset(ctx, ctx->tail) ? node_at(ctx, ctx->tail) : nullptr;
}

PPSN* _pps_node_next(PPSN_CTX* ctx, PPSN* node)
{
    return neighbour_node(ctx, node, true, "_pps_node_next");
}

PPSN* _pps_node_prev(PPSN_CTX* ctx, PPSN* node)
{
    return neighbour_node(ctx, node, false, "_pps_node_prev");
}

void _pps_node_end(PPSN_CTX* ctx)
{
    if (ctx != nullptr)
        ctx_unlock(ctx);
}

// Takes no lock, nor do the three unit getters like it. Where threads share the list, call them
// between pps_wait_mutex and pps_post_mutex.
void* pps_get_head_node(PPSN_CTX* ctx)
{
    if (ctx == nullptr || !valid_node_offset(ctx, ctx->head))
        return nullptr;
    return unit_of(node_at(ctx, ctx->head));
}

void* pps_get_tail_node(PPSN_CTX* ctx)
{
    if (ctx == nullptr || !valid_node_offset(ctx, ctx->tail))
        return nullptr;
    return unit_of(node_at(ctx, ctx->tail));
}

// Steps like pps_lookup_next, but a pointer that is not a unit gives null without a log line.
void* pps_get_next_node(PPSN_CTX* ctx, void* unit)
{
    return neighbour_unit(ctx, unit, true, nullptr);
}

void* pps_get_prev_node(PPSN_CTX* ctx, void* unit)
{
    return neighbour_unit(ctx, unit, false, nullptr);
}

// Converts the pointer without a range check, so the node must come from one of the node
// functions.
void* _pps_node_get_data(PPSN* node)
{
    return node == nullptr ? nullptr : unit_of(node);
}

PPSN* _pps_data_get_node(void* unit)
{
    return unit == nullptr ? nullptr : node_of(unit);
}

// Length of this one list, read without the mutex; hold it when the number must match a walk.
uint32_t pps_node_count(PPSN_CTX* ctx)
{
    return ctx == nullptr ? 0 : ctx->unit_num;
}

// Brackets several calls into one locked section. Inside it, use functions that do not lock
// themselves, such as pps_ctx_ul_del_unlock.
void pps_wait_mutex(PPSN_CTX* ctx)
{
    if (ctx == nullptr) {
        log_ios_print(LL_WARN, "%s, pps_ctx == NULL!!!\r\n", "pps_wait_mutex");
        return;
    }
    ctx_lock(ctx);
}

void pps_post_mutex(PPSN_CTX* ctx)
{
    if (ctx == nullptr) {
        log_ios_print(LL_WARN, "%s, pps_ctx == NULL!!!\r\n", "pps_post_mutex");
        return;
    }
    ctx_unlock(ctx);
}

// Logs the chain with the mutex held throughout, so no push or pop can change it halfway.
void pps_ctx_fl_show(PPSN_CTX* fl_ctx)
{
    if (fl_ctx == nullptr)
        return;
    ctx_lock(fl_ctx);
    log_ios_print(LL_DEBUG, "PPSN_CTX[0x%p]::unit size = %d,unit num = %d,head = %d,tail = %d\r\n",
                  static_cast<void*>(fl_ctx), static_cast<int>(fl_ctx->unit_size),
                  static_cast<int>(fl_ctx->unit_num), static_cast<int>(fl_ctx->head),
                  static_cast<int>(fl_ctx->tail));
    uint32_t count = 0;
    uint64_t offset = fl_ctx->head;
    // Stops at a damaged link or once the chain is longer than it should be (a cycle).
    while (valid_node_offset(fl_ctx, offset)) {
        PPSN* node = node_at(fl_ctx, offset);
        count++;
        // With unit_num 3 and a cycle, the walk stops at the fourth node and the last line reports
        // 4. A chain cut short by a damaged link gives no warning here, just a count below
        // unit_num.
        if (count > fl_ctx->unit_num) {
            log_ios_print(LL_WARN, "\r\n!!!FreeList Error,Linked item count[%u] > real item count[%u]\r\n", count,
                          fl_ctx->unit_num);
            break;
        }
        log_ios_print(LL_DEBUG, "0x%p == FLAG: %d  next: 0x%08x  prev: 0x%08x\r\n", unit_of(node),
                      static_cast<int>(flag_of(node)), static_cast<unsigned>(node->next),
                      static_cast<unsigned>(node->prev));
        offset = node->next;
    }
    log_ios_print(LL_INFO, "\r\nFreeList Linked item count[%d]\r\n", static_cast<int>(count));
    ctx_unlock(fl_ctx);
}
