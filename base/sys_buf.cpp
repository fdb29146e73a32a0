// Shared network-buffer and header-line pools, made once and used by every
// message parser and builder of the kit.
#include "base/sys_buf.h"

#include "base/sys_log.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

PPSN_CTX* net_buf_fl = nullptr;
PPSN_CTX* hdrv_buf_fl = nullptr;

namespace {

// Serialises making and freeing the pools; using them needs no such lock.
std::mutex& pools_mutex()
{
    static std::mutex mutex;
    return mutex;
}

int make_net_pool(int n, int size)
{
    if (net_buf_fl != nullptr)
        return 1;
    if (n < 0 || size <= 0)
        return 0;
    net_buf_fl = pps_ctx_fl_init(static_cast<unsigned long>(n), static_cast<unsigned long>(size), 1);
    if (net_buf_fl == nullptr)
        return 0;
    log_ios_print(LL_INFO, "%s, num = %lu\r\n", "net_buf_init", static_cast<unsigned long>(n));
    return 1;
}

int make_hdrv_pool(int n)
{
    if (hdrv_buf_fl != nullptr)
        return 1;
    if (n < 0)
        return 0;
    hdrv_buf_fl = pps_ctx_fl_init(static_cast<unsigned long>(n), sizeof(HDRV), 1);
    if (hdrv_buf_fl == nullptr)
        return 0;
    log_ios_print(LL_INFO, "%s, num = %lu\r\n", "hdrv_buf_init", static_cast<unsigned long>(n));
    return 1;
}

// Whether p points anywhere into the pool's block: context, headers or units.
bool inside_pool_block(const PPSN_CTX* pool, const char* p)
{
    uintptr_t addr = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = reinterpret_cast<uintptr_t>(pool->base);
    uintptr_t end = start + sizeof(PPSN_CTX);
    if (pool->high_offset >= pool->low_offset)
        end = start + pool->high_offset + (pool->unit_size - sizeof(PPSN));
    return addr >= start && addr < end;
}

void clear_hdrv(HDRV* node)
{
    node->header[0] = '\0';
    node->value_string = nullptr;
}

} // namespace

int sys_buf_init(int n)
{
    std::lock_guard<std::mutex> lock(pools_mutex());
    if (!make_net_pool(n, static_cast<int>(NET_BUF_SIZE))) {
        log_ios_print(LL_ERROR, "%s, net_buf_init failed!!!\r\n", "sys_buf_init");
        return 0;
    }
    long nodes = static_cast<long>(n) * static_cast<long>(HDRV_PER_NET_BUF);
    if (nodes > INT32_MAX || !make_hdrv_pool(static_cast<int>(nodes))) {
        log_ios_print(LL_ERROR, "%s, hdrv_buf_init failed!!!\r\n", "sys_buf_init");
        return 0;
    }
    return 1;
}

void sys_buf_deinit()
{
    std::lock_guard<std::mutex> lock(pools_mutex());
    net_buf_fl = pps_fl_free(net_buf_fl);
    hdrv_buf_fl = pps_fl_free(hdrv_buf_fl);
}

int net_buf_init(int n, int size)
{
    std::lock_guard<std::mutex> lock(pools_mutex());
    return make_net_pool(n, size);
}

int hdrv_buf_init(int n)
{
    std::lock_guard<std::mutex> lock(pools_mutex());
    return make_hdrv_pool(n);
}

void net_buf_deinit()
{
    std::lock_guard<std::mutex> lock(pools_mutex());
    net_buf_fl = pps_fl_free(net_buf_fl);
}

void hdrv_buf_deinit()
{
    std::lock_guard<std::mutex> lock(pools_mutex());
    hdrv_buf_fl = pps_fl_free(hdrv_buf_fl);
}

char* net_buf_get_idle()
{
    return static_cast<char*>(pps_fl_pop(net_buf_fl));
}

void net_buf_free(char* buffer)
{
    if (buffer == nullptr)
        return;
    if (net_buf_fl != nullptr && inside_pool_block(net_buf_fl, buffer)) {
        // A buffer goes back; any other pointer into the block is refused
        // (logged by the push), never handed to free().
        pps_fl_push_tail(net_buf_fl, buffer);
        return;
    }
    // Larger messages use heap blocks in place of a pool buffer.
    free(buffer);
}

uint32_t net_buf_get_size()
{
    if (net_buf_fl == nullptr)
        return 0;
    return net_buf_fl->unit_size - static_cast<uint32_t>(sizeof(PPSN));
}

uint32_t net_buf_idle_num()
{
    return net_buf_fl == nullptr ? 0 : net_buf_fl->unit_num;
}

uint32_t hdrv_buf_idle_num()
{
    return hdrv_buf_fl == nullptr ? 0 : hdrv_buf_fl->unit_num;
}

HDRV* hdrv_buf_get_idle()
{
    return static_cast<HDRV*>(pps_fl_pop(hdrv_buf_fl));
}

void hdrv_buf_free(HDRV* node)
{
    if (node == nullptr)
        return;
    clear_hdrv(node);
    pps_fl_push(hdrv_buf_fl, node);
}

int hdrv_ctx_ul_init(PPSN_CTX* ul_ctx)
{
    return pps_ctx_ul_init_nm(hdrv_buf_fl, ul_ctx);
}

void hdrv_ctx_free(PPSN_CTX* ul_ctx)
{
    if (ul_ctx == nullptr)
        return;
    // Unlinks with the walk's own lock held, so a list with a mutex works too
    // (taking the list's lock again per node would deadlock).
    HDRV* node = static_cast<HDRV*>(pps_lookup_start(ul_ctx));
    while (node != nullptr) {
        uint32_t before = ul_ctx->unit_num;
        HDRV* next = static_cast<HDRV*>(pps_ctx_ul_del_unlock(ul_ctx, node));
        if (ul_ctx->unit_num == before)
            break; // not unlinked (damaged list): never give back a node still linked
        clear_hdrv(node);
        pps_fl_push(hdrv_buf_fl, node);
        node = next;
    }
    pps_lookup_end(ul_ctx);
}
