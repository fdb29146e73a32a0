// Unit pools: free-list order, refused pointers and double pushes, used lists,
// walks, index look-ups and a multi-thread pop/push run.
#include "base/pps_pool.h"

#include "tests/base/kit_log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Frees the pool when the test ends, also after a failed assertion; unique_ptr skips the call for
// a null pool.
struct PoolDeleter {
    void operator()(PPSN_CTX* pool) const { pps_fl_free(pool); }
};
using PoolPtr = std::unique_ptr<PPSN_CTX, PoolDeleter>;

// The tests declare a list after its pool, so the list is freed first. Keep that order, because a
// list uses the pool's base address.
struct ListDeleter {
    void operator()(PPSN_CTX* list) const { pps_ul_free(list); }
};
using ListPtr = std::unique_ptr<PPSN_CTX, ListDeleter>;

// Byte arithmetic on a unit pointer. A delta of 0 is just a cast, which lets two units be
// subtracted to get their distance in bytes.
char* at(void* unit, long delta)
{
    return static_cast<char*>(unit) + delta;
}

// Drains the free list and returns the units in the order they came out. On a fresh pool that is
// index order, which is why the tests can use units[i] as the unit with index i.
std::vector<void*> pop_all(PPSN_CTX* pool)
{
    std::vector<void*> units;
    while (void* unit = pps_fl_pop(pool))
        units.push_back(unit);
    return units;
}

// Collects the list from head to tail. Every start is paired with an end call, also when the list
// is empty and the loop body never runs.
std::vector<void*> walk(PPSN_CTX* list)
{
    std::vector<void*> units;
    for (void* unit = pps_lookup_start(list); unit != nullptr; unit = pps_lookup_next(list, unit))
        units.push_back(unit);
    pps_lookup_end(list);
    return units;
}

// The same from tail to head, using the separate lookback calls, so the backward links are checked
// independently of the forward ones.
std::vector<void*> walk_back(PPSN_CTX* list)
{
    std::vector<void*> units;
    for (void* unit = pps_lookback_start(list); unit != nullptr; unit = pps_lookback_next(list, unit))
        units.push_back(unit);
    pps_lookback_end(list);
    return units;
}

TEST(PpsPool, UnitsComeOutInAddressOrderZeroedAndThenRunOut)
{
    PoolPtr pool(pps_ctx_fl_init(3, 16, 1));
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(3u, pps_node_count(pool.get()));

    std::vector<void*> units = pop_all(pool.get());
    ASSERT_EQ(3u, units.size());
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(i, pps_get_index(pool.get(), units[i]));
        EXPECT_EQ(units[i], pps_get_node_by_index(pool.get(), i));
        const char zeros[16] = {};
        EXPECT_EQ(0, memcmp(units[i], zeros, sizeof(zeros)));
    }
    EXPECT_LT(units[0], units[1]);
    // The step between neighbours is constant, which index arithmetic depends on.
    EXPECT_EQ(at(units[1], 0) - at(units[0], 0), at(units[2], 0) - at(units[1], 0));
    EXPECT_EQ(0u, pps_node_count(pool.get()));
    EXPECT_EQ(3u, pool->pop_count);
    EXPECT_EQ(nullptr, pps_fl_pop(pool.get()));
}

TEST(PpsPool, HeadPushIsTakenNextAndTailPushLast)
{
    struct Case {
        const char* name;
        int (*push)(PPSN_CTX*, void*);
        int expected_first; // index popped after pushing unit 2, then unit 0
    };
    const Case cases[] = {
        {"head", pps_fl_push, 0},
        {"tail", pps_fl_push_tail, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolPtr pool(pps_ctx_fl_init(3, 16, 0));
        ASSERT_NE(nullptr, pool);
        std::vector<void*> units = pop_all(pool.get());
        // With head pushes the free list becomes 0, 2 and unit 0 comes out first; with tail pushes
        // it becomes 2, 0 and unit 2 does.
        ASSERT_EQ(1, c.push(pool.get(), units[2]));
        ASSERT_EQ(1, c.push(pool.get(), units[0]));
        EXPECT_EQ(2u, pool->push_count);
        EXPECT_EQ(units[c.expected_first], pps_fl_pop(pool.get()));
        // 2 minus the expected index gives the other unit: 2 - 0 = 2 and 2 - 2 = 0.
        EXPECT_EQ(units[2 - c.expected_first], pps_fl_pop(pool.get()));
        EXPECT_EQ(nullptr, pps_fl_pop(pool.get()));
    }
}

TEST(PpsPool, UnitKeepsItsBytesThroughPushAndPop)
{
    PoolPtr pool(pps_ctx_fl_init(2, 32, 1));
    char* unit = static_cast<char*>(pps_fl_pop(pool.get()));
    // The text takes 26 of the 32 bytes, terminator included. It survives only if the free list
    // keeps its links outside the unit's own bytes and pop does not clear them.
    strcpy(unit, "kept across the free list");
    ASSERT_EQ(1, pps_fl_push(pool.get(), unit));
    EXPECT_EQ(unit, pps_fl_pop(pool.get()));
    EXPECT_STREQ("kept across the free list", unit);
}

TEST(PpsPool, SecondPushOfTheSameUnitIsRefusedWithItsIndex)
{
    struct Case {
        int (*push)(PPSN_CTX*, void*);
        const char* name;
    };
    const Case cases[] = {{pps_fl_push, "pps_fl_push"}, {pps_fl_push_tail, "pps_fl_push_tail"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::KitLogCapture log(LL_WARN);
        PoolPtr pool(pps_ctx_fl_init(3, 16, 1));
        std::vector<void*> units = pop_all(pool.get());
        ASSERT_EQ(1, c.push(pool.get(), units[1]));
        // The repeat must be caught before any linking, since a unit listed twice could be handed
        // to two owners. The message carries the name of the push used and the unit's index, 1.
        EXPECT_EQ(0, c.push(pool.get(), units[1]));
        EXPECT_EQ(1u, pps_node_count(pool.get()));
        EXPECT_TRUE(log.has("WARN", std::string(c.name) + ", unit node 1 already in freelist !!!")) << log.text();
        // Still only one copy in the free list.
        EXPECT_EQ(units[1], pps_fl_pop(pool.get()));
        EXPECT_EQ(nullptr, pps_fl_pop(pool.get()));
    }
}

// A pointer one byte past a unit start: every operation that takes a unit
// refuses it and logs where it fell.
TEST(PpsPool, PointerOneBytePastAUnitIsRefusedWithTheDetailedMessage)
{
    PoolPtr pool(pps_ctx_fl_init(3, 16, 1));
    ListPtr list(pps_ctx_ul_init(pool.get(), 1));
    std::vector<void*> units = pop_all(pool.get());
    ASSERT_EQ(1, pps_ctx_ul_add(list.get(), units[0])); // keeps the list non-empty
    char* bad = at(units[1], 1);

    // The call is made while the Case argument is being built, so its messages are already in the
    // log when `check` runs.
    struct Case {
        const char* name;
        int result;
        int expected;
        const char* short_message; // also logged, or null
    };
    vxtest::KitLogCapture log(LL_WARN);
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.result);
        // The pointer is units[1] plus one byte, so the log must name entry 1 and offset 1.
        EXPECT_TRUE(log.mentions(",low_offset[0x") && log.mentions("],offset[0x00000001],like entry[1]\r\n"))
            << log.text();
        EXPECT_TRUE(log.mentions("[WARN] pps_safe_node, unit ptr error,pps_ctx[0x")) << log.text();
        if (c.short_message != nullptr) {
            EXPECT_TRUE(log.has("WARN", c.short_message)) << log.text();
        }
        // Cleared so that the next call cannot pass on this one's messages.
        log.clear();
    };
    check({"pps_fl_push", pps_fl_push(pool.get(), bad), 0, "pps_fl_push, unit ptr error!!!"});
    check({"pps_fl_push_tail", pps_fl_push_tail(pool.get(), bad), 0, "pps_fl_push_tail, unit ptr error!!!"});
    check({"pps_get_index", pps_get_index(pool.get(), bad), -1, nullptr});
    check({"pps_safe_node", pps_safe_node(pool.get(), bad), 0, nullptr});
    check({"pps_ctx_ul_add", pps_ctx_ul_add(list.get(), bad), 0, nullptr});
    check({"pps_ctx_ul_del", pps_ctx_ul_del(list.get(), bad), 0, nullptr});
    check({"pps_used_node", pps_used_node(list.get(), bad), 0, nullptr});
    check({"pps_idle_node", pps_idle_node(pool.get(), bad), 0, nullptr});
    // All units were popped and one was listed, so counts of 0 and 1 show that no refused call
    // changed either list.
    EXPECT_EQ(0u, pps_node_count(pool.get()));
    EXPECT_EQ(1u, pps_node_count(list.get()));
}

TEST(PpsPool, PointerOutsideThePoolIsRefusedLoudlyByPushesAndSilentlyByUsedLists)
{
    PoolPtr pool(pps_ctx_fl_init(3, 16, 1));
    PoolPtr other(pps_ctx_fl_init(3, 16, 1));
    ListPtr list(pps_ctx_ul_init(pool.get(), 0));
    std::vector<void*> units = pop_all(pool.get());
    // A genuine unit, but of another pool, so it lies outside this pool's memory.
    void* foreign = pps_fl_pop(other.get());
    ASSERT_EQ(1, pps_ctx_ul_add(list.get(), units[2]));
    // Before the first unit (node 0's header) and one unit step past the last.
    void* outside[] = {foreign, at(units[0], -static_cast<long>(sizeof(PPSN))),
                       at(units[2], at(units[2], 0) - at(units[1], 0))};

    for (void* p : outside) {
        // Captured from trace level, so the empty text below means nothing was logged at any
        // level.
        vxtest::KitLogCapture log(LL_TRACE);
        EXPECT_EQ(0, pps_ctx_ul_add(list.get(), p));
        EXPECT_EQ(0, pps_used_node(list.get(), p));
        EXPECT_EQ(0, pps_ctx_ul_del(list.get(), p));
        EXPECT_EQ(nullptr, pps_ctx_ul_del_unlock(list.get(), p));
        EXPECT_EQ(0, pps_safe_node(pool.get(), p));
        // This has to be checked before the pushes, which do log.
        EXPECT_EQ("", log.text());

        EXPECT_EQ(0, pps_fl_push(pool.get(), p));
        EXPECT_EQ(0, pps_fl_push_tail(pool.get(), p));
        EXPECT_EQ(-1, pps_get_index(pool.get(), p));
        EXPECT_TRUE(log.has("WARN", "pps_fl_push, unit ptr error!!!")) << log.text();
        EXPECT_TRUE(log.has("WARN", "pps_fl_push_tail, unit ptr error!!!")) << log.text();
        // The nearest-entry message belongs to pointers inside the pool's memory that miss a unit
        // start; these lie outside it.
        EXPECT_FALSE(log.mentions("like entry"));
    }
    EXPECT_EQ(0u, pps_node_count(pool.get()));
    EXPECT_EQ(1u, pps_node_count(list.get()));
}

TEST(PpsPool, NullArgumentsFailWithoutMessages)
{
    PoolPtr pool(pps_ctx_fl_init(1, 8, 0));
    // Popped so that the calls below have a real unit, and a null context or null unit is the only
    // thing wrong with them.
    void* unit = pps_fl_pop(pool.get());
    vxtest::KitLogCapture log(LL_TRACE);
    EXPECT_EQ(nullptr, pps_fl_pop(nullptr));
    EXPECT_EQ(0, pps_fl_push(nullptr, unit));
    EXPECT_EQ(0, pps_fl_push(pool.get(), nullptr));
    EXPECT_EQ(0, pps_safe_node(nullptr, unit));
    EXPECT_EQ(-1, pps_get_index(pool.get(), nullptr));
    EXPECT_EQ(nullptr, pps_get_node_by_index(nullptr, 0));
    EXPECT_EQ(nullptr, pps_ctx_ul_init(nullptr, 1));
    EXPECT_EQ(0, pps_ctx_ul_init_nm(nullptr, nullptr));
    EXPECT_EQ(0, pps_ctx_ul_add(nullptr, unit));
    EXPECT_EQ(nullptr, pps_lookup_start(nullptr));
    EXPECT_EQ(0u, pps_node_count(nullptr));
    EXPECT_EQ("", log.text());
}

TEST(PpsPool, IndexLookUpBeyondTheLastUnit)
{
    PoolPtr pool(pps_ctx_fl_init(3, 16, 0));
    vxtest::KitLogCapture log(LL_WARN);
    EXPECT_NE(nullptr, pps_get_node_by_index(pool.get(), 2));
    // Valid indexes run from 0 to 2 here, so 3 is the first one past the end and is logged. The
    // largest 32-bit value is refused as well, but without a message.
    EXPECT_EQ(nullptr, pps_get_node_by_index(pool.get(), 3));
    EXPECT_TRUE(log.has("WARN", "pps_get_node_by_index, index [3]error!!!")) << log.text();
    log.clear();
    EXPECT_EQ(nullptr, pps_get_node_by_index(pool.get(), 0xFFFFFFFFu));
    EXPECT_EQ("", log.text());
}

TEST(PpsPool, UnitsAreFoundByIndexWhetherFreeOrUsed)
{
    PoolPtr pool(pps_ctx_fl_init(4, 24, 1));
    void* first = pps_fl_pop(pool.get());
    for (uint32_t i = 0; i < 4; i++) {
        void* unit = pps_get_node_by_index(pool.get(), i);
        ASSERT_NE(nullptr, unit);
        EXPECT_EQ(static_cast<int>(i), pps_get_index(pool.get(), unit));
        // Only unit 0 was popped, so it alone is in use. The idle and exist checks must give
        // opposite answers for each unit, and looking a unit up by index must not take it from the
        // free list.
        EXPECT_EQ(i == 0 ? 0 : 1, pps_idle_node(pool.get(), unit));
        EXPECT_EQ(i == 0 ? 1 : 0, pps_exist_node(pool.get(), unit));
    }
    EXPECT_EQ(first, pps_get_node_by_index(pool.get(), 0));
}

TEST(PpsPool, OddUnitSizesKeepEveryUnitAligned)
{
    PoolPtr pool(pps_ctx_fl_init(3, 5, 0));
    std::vector<void*> units = pop_all(pool.get());
    ASSERT_EQ(3u, units.size());
    for (void* unit : units)
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(unit) % 8);
    // A unit size of 5 is rounded up to 8, and each unit has its own PPSN header, so neighbours
    // are 8 + sizeof(PPSN) bytes apart.
    EXPECT_EQ(static_cast<long>(8 + sizeof(PPSN)), at(units[1], 0) - at(units[0], 0));
}

TEST(PpsPool, EmptyPoolHasNoUnits)
{
    PoolPtr pool(pps_ctx_fl_init(0, 16, 1));
    // Zero units still gives a usable context, not null; pops then return null and even index 0 is
    // out of range.
    ASSERT_NE(nullptr, pool);
    vxtest::KitLogCapture log(LL_WARN);
    EXPECT_EQ(nullptr, pps_fl_pop(pool.get()));
    EXPECT_EQ(nullptr, pps_get_node_by_index(pool.get(), 0));
    EXPECT_TRUE(log.has("WARN", "pps_get_node_by_index, index [0]error!!!"));
    char outside[16];
    EXPECT_EQ(0, pps_safe_node(pool.get(), outside));
}

TEST(PpsPool, PoolTooLargeForOffsetsIsRefused)
{
    vxtest::KitLogCapture log(LL_ERROR);
    // 2^31 units of 2^12 bytes come to 2^43 bytes before headers. The UL suffix matters, since 1
    // << 31 does not fit a signed int.
    EXPECT_EQ(nullptr, pps_ctx_fl_init(1UL << 31, 4096, 0));
    EXPECT_TRUE(log.mentions("[ERROR] pps_ctx_fl_init, pool too large")) << log.text();
}

TEST(PpsPool, PoolInCallerMemory)
{
    // The size covers the context and the unit headers besides the 4 * 40 bytes of payload.
    size_t need = pps_ctx_fl_mem_size(4, 40);
    ASSERT_GT(need, 4u * 40u);
    // A vector of 64-bit words gives the block 8-byte alignment; need / 8 + 1 words hold at least
    // `need` bytes.
    std::vector<uint64_t> memory(need / 8 + 1);
    char* mem = reinterpret_cast<char*>(memory.data());
    {
        vxtest::KitLogCapture log(LL_WARN);
        // One byte less is refused, so the computed size is the exact minimum.
        EXPECT_EQ(nullptr, pps_ctx_fl_init_assign(mem, need - 1, 4, 40, 0));
        EXPECT_TRUE(log.has("WARN", "pps_ctx_fl_init_assign, assign mem len too short!!!")) << log.text();
    }
    PPSN_CTX* pool = pps_ctx_fl_init_assign(mem, need, 4, 40, 1);
    // The context sits at the very start of the caller's block.
    ASSERT_EQ(reinterpret_cast<PPSN_CTX*>(mem), pool);
    std::vector<void*> units = pop_all(pool);
    ASSERT_EQ(4u, units.size());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(i, pps_get_index(pool, units[i]));
    // The last unit's 40 bytes must end inside the block.
    EXPECT_LE(at(units[3], 40), mem + need);
    EXPECT_EQ(1, pps_fl_push(pool, units[3]));
    // The memory belongs to the vector, so pps_fl_free must not be used on this pool. Only the
    // mutex is released here.
    sys_os_destroy_sig_mutex(pool->mutex);
}

TEST(PpsPool, ReinitZeroesAndFreesEveryUnit)
{
    PoolPtr pool(pps_ctx_fl_init(3, 16, 1));
    std::vector<void*> units = pop_all(pool.get());
    for (void* unit : units)
        memset(unit, 0xAB, 16);
    // One unit is back and two are still out, so the reinit starts from a mixed state.
    pps_fl_push(pool.get(), units[2]);
    pps_fl_reinit(pool.get());
    EXPECT_EQ(3u, pps_node_count(pool.get()));
    std::vector<void*> again = pop_all(pool.get());
    // Reinit also reclaims units that were never pushed back, and restores the original order.
    // Pointers held from before it then refer to free units.
    EXPECT_EQ(units, again);
    const char zeros[16] = {};
    for (void* unit : again)
        EXPECT_EQ(0, memcmp(unit, zeros, sizeof(zeros)));
}

TEST(PpsUsedList, AddWalkAndDeleteInTheUsualLife)
{
    PoolPtr pool(pps_ctx_fl_init(4, 16, 1));
    ListPtr list(pps_ctx_ul_init(pool.get(), 1));
    ASSERT_NE(nullptr, list);
    // The list works on the pool's own units through the same base address and unit size.
    EXPECT_EQ(pool->base, list->base);
    EXPECT_EQ(pool->unit_size, list->unit_size);
    EXPECT_EQ(0u, pps_node_count(list.get()));

    // Units have to leave the free list first, because the list refuses a free unit, as checked
    // further down.
    std::vector<void*> units = pop_all(pool.get());
    ASSERT_EQ(1, pps_ctx_ul_add(list.get(), units[1]));
    ASSERT_EQ(1, pps_ctx_ul_add(list.get(), units[2]));
    ASSERT_EQ(1, pps_ctx_ul_add_head(list.get(), units[3]));
    // Units 1 and 2 were appended and unit 3 was put in front, giving 3, 1, 2. The walk back must
    // be the exact reverse.
    EXPECT_EQ((std::vector<void*>{units[3], units[1], units[2]}), walk(list.get()));
    EXPECT_EQ((std::vector<void*>{units[2], units[1], units[3]}), walk_back(list.get()));
    EXPECT_EQ(3u, pps_node_count(list.get()));
    EXPECT_EQ(1, pps_used_node(list.get(), units[1]));
    EXPECT_EQ(0, pps_used_node(list.get(), units[0]));

    // A listed unit, a free unit: both refused.
    EXPECT_EQ(0, pps_ctx_ul_add(list.get(), units[1]));
    ASSERT_EQ(1, pps_fl_push(pool.get(), units[0]));
    EXPECT_EQ(0, pps_ctx_ul_add(list.get(), units[0]));
    EXPECT_EQ(3u, pps_node_count(list.get()));

    // Deleting the middle unit has to join its two neighbours. Only after the delete is a unit
    // pushed back to the pool, as a unit belongs to one list at a time.
    ASSERT_EQ(1, pps_ctx_ul_del(list.get(), units[1]));
    EXPECT_EQ((std::vector<void*>{units[3], units[2]}), walk(list.get()));
    EXPECT_EQ(0, pps_ctx_ul_del(list.get(), units[1]));
    ASSERT_EQ(1, pps_fl_push(pool.get(), units[1]));
    ASSERT_EQ(1, pps_ctx_ul_del(list.get(), units[3]));
    ASSERT_EQ(1, pps_ctx_ul_del(list.get(), units[2]));
    EXPECT_TRUE(walk(list.get()).empty());
    // Zero in both head and tail marks an empty list.
    EXPECT_EQ(0u, list->head);
    EXPECT_EQ(0u, list->tail);
    EXPECT_EQ(1, pps_fl_push(pool.get(), units[3]));
    EXPECT_EQ(1, pps_fl_push(pool.get(), units[2]));
    EXPECT_EQ(4u, pps_node_count(pool.get()));
}

TEST(PpsUsedList, DeletingFromAnEmptyListIsRefusedWithAMessage)
{
    PoolPtr pool(pps_ctx_fl_init(2, 16, 1));
    // A list on the stack, set up without a mutex, so the test has nothing to free for it.
    PPSN_CTX list;
    ASSERT_EQ(1, pps_ctx_ul_init_nm(pool.get(), &list));
    EXPECT_EQ(nullptr, list.mutex);
    void* unit = pps_fl_pop(pool.get());
    vxtest::KitLogCapture log(LL_WARN);
    EXPECT_EQ(0, pps_ctx_ul_del(&list, unit));
    EXPECT_TRUE(log.has("WARN", "pps_used_node, used list is empty!!!")) << log.text();
    log.clear();
    // The node-header variant reports the empty list under its own name.
    EXPECT_EQ(nullptr, pps_ctx_ul_del_node_unlock(&list, _pps_data_get_node(unit)));
    EXPECT_TRUE(log.has("WARN", "pps_ctx_ul_del_node_unlock, used list is empty!!!")) << log.text();
}

TEST(PpsUsedList, UnitOfAnotherListCannotBeDeletedThroughThisOne)
{
    PoolPtr pool(pps_ctx_fl_init(4, 16, 1));
    ListPtr a(pps_ctx_ul_init(pool.get(), 1));
    ListPtr b(pps_ctx_ul_init(pool.get(), 1));
    std::vector<void*> units = pop_all(pool.get());
    pps_ctx_ul_add(a.get(), units[0]);
    pps_ctx_ul_add(a.get(), units[1]);
    pps_ctx_ul_add(b.get(), units[2]);

    vxtest::KitLogCapture log(LL_WARN);
    // Units 0 and 1 are the head and the tail of the other list. Unlinking either through `b`
    // would damage both lists, so each delete must be refused and both walks must come out
    // unchanged.
    EXPECT_EQ(0, pps_ctx_ul_del(b.get(), units[0]));
    EXPECT_EQ(0, pps_ctx_ul_del(b.get(), units[1]));
    EXPECT_TRUE(log.has("WARN", "pps_ctx_ul_del, unit not in used list!!!")) << log.text();
    EXPECT_EQ((std::vector<void*>{units[0], units[1]}), walk(a.get()));
    EXPECT_EQ((std::vector<void*>{units[2]}), walk(b.get()));
    EXPECT_EQ(2u, pps_node_count(a.get()));
    EXPECT_EQ(1u, pps_node_count(b.get()));
}

TEST(PpsUsedList, UnlockedDeleteInsideAWalk)
{
    PoolPtr pool(pps_ctx_fl_init(5, 16, 1));
    ListPtr list(pps_ctx_ul_init(pool.get(), 1));
    std::vector<void*> units = pop_all(pool.get());
    for (void* unit : units)
        pps_ctx_ul_add(list.get(), unit);

    // Remove units 0, 2 and 4 and give them back, inside one walk.
    std::vector<void*> removed;
    void* unit = pps_lookup_start(list.get());
    while (unit != nullptr) {
        if (pps_get_index(pool.get(), unit) % 2 == 0) {
            // The delete returns the successor, which is fetched before the push puts the unit on
            // the free list. The walk goes: 0 removed, gives 1; 1 kept, next 2; 2 removed, gives
            // 3; 3 kept, next 4; 4 removed, gives null and ends the loop.
            void* next = pps_ctx_ul_del_unlock(list.get(), unit);
            EXPECT_EQ(1, pps_fl_push(pool.get(), unit));
            removed.push_back(unit);
            unit = next;
        } else {
            unit = pps_lookup_next(list.get(), unit);
        }
    }
    pps_lookup_end(list.get());

    EXPECT_EQ((std::vector<void*>{units[0], units[2], units[4]}), removed);
    EXPECT_EQ((std::vector<void*>{units[1], units[3]}), walk(list.get()));
    EXPECT_EQ(2u, pps_node_count(list.get()));
    EXPECT_EQ(3u, pps_node_count(pool.get()));

    // Removing the last unit gives null as its successor; removing it again is refused.
    EXPECT_EQ(nullptr, pps_ctx_ul_del_unlock(list.get(), units[3]));
    // Null stands both for "no successor" and for a refused delete, so the result alone cannot
    // tell them apart; the walk below confirms that the list is unchanged.
    EXPECT_EQ(nullptr, pps_ctx_ul_del_unlock(list.get(), units[3]));
    EXPECT_EQ((std::vector<void*>{units[1]}), walk(list.get()));
    // A unit taken out without the lock can join a list again.
    EXPECT_EQ(1, pps_ctx_ul_add(list.get(), units[3]));
    EXPECT_EQ((std::vector<void*>{units[1], units[3]}), walk(list.get()));
}

TEST(PpsUsedList, WalkStepsFromAUnitJustRemovedWithoutTheLock)
{
    PoolPtr pool(pps_ctx_fl_init(3, 16, 1));
    ListPtr list(pps_ctx_ul_init(pool.get(), 0));
    std::vector<void*> units = pop_all(pool.get());
    for (void* unit : units)
        pps_ctx_ul_add(list.get(), unit);
    void* first = pps_lookup_start(list.get());
    pps_ctx_ul_del_unlock(list.get(), first);
    // The removed unit still leads to its old successor, so a loop may delete the current unit and
    // then step on. Here the unit is not pushed back or relisted in between.
    EXPECT_EQ(units[1], pps_lookup_next(list.get(), first));
    pps_lookup_end(list.get());
}

TEST(PpsUsedList, NodeHeaderWalksAndRemoval)
{
    PoolPtr pool(pps_ctx_fl_init(3, 16, 1));
    ListPtr list(pps_ctx_ul_init(pool.get(), 1));
    std::vector<void*> units = pop_all(pool.get());
    for (void* unit : units)
        pps_ctx_ul_add(list.get(), unit);

    std::vector<void*> forward, backward;
    // The same walks over PPSN headers instead of unit pointers. Both directions finish with the
    // one _pps_node_end call, and _pps_node_get_data turns a header into its unit.
    for (PPSN* node = _pps_node_head_start(list.get()); node != nullptr; node = _pps_node_next(list.get(), node))
        forward.push_back(_pps_node_get_data(node));
    _pps_node_end(list.get());
    for (PPSN* node = _pps_node_tail_start(list.get()); node != nullptr; node = _pps_node_prev(list.get(), node))
        backward.push_back(_pps_node_get_data(node));
    _pps_node_end(list.get());
    EXPECT_EQ(units, forward);
    EXPECT_EQ((std::vector<void*>{units[2], units[1], units[0]}), backward);

    EXPECT_EQ(units[0], pps_get_head_node(list.get()));
    EXPECT_EQ(units[2], pps_get_tail_node(list.get()));
    EXPECT_EQ(units[1], pps_get_next_node(list.get(), units[0]));
    EXPECT_EQ(units[1], pps_get_prev_node(list.get(), units[2]));
    EXPECT_EQ(nullptr, pps_get_next_node(list.get(), units[2]));

    PPSN* next = pps_ctx_ul_del_node_unlock(list.get(), _pps_data_get_node(units[1]));
    // This variant returns the successor's header, not its unit pointer.
    EXPECT_EQ(_pps_data_get_node(units[2]), next);
    EXPECT_EQ((std::vector<void*>{units[0], units[2]}), walk(list.get()));

    vxtest::KitLogCapture log(LL_WARN);
    EXPECT_EQ(nullptr, pps_ctx_ul_del_node_unlock(list.get(), _pps_data_get_node(units[1])));
    EXPECT_TRUE(log.has("WARN", "pps_ctx_ul_del_node_unlock, unit not in used list!!!")) << log.text();
    // A zeroed buffer outside the pool posing as a header: both step functions must refuse it and
    // not follow its contents.
    char elsewhere[64] = {};
    EXPECT_EQ(nullptr, _pps_node_next(list.get(), reinterpret_cast<PPSN*>(elsewhere)));
    EXPECT_TRUE(log.has("WARN", "_pps_node_next, unit ptr error!!!!!!")) << log.text();
    EXPECT_EQ(nullptr, _pps_node_prev(list.get(), reinterpret_cast<PPSN*>(elsewhere)));
    EXPECT_TRUE(log.has("WARN", "_pps_node_prev, unit ptr error!!!!!!")) << log.text();
}

TEST(PpsUsedList, LookupNextOfAPointerOutsideThePool)
{
    PoolPtr pool(pps_ctx_fl_init(2, 16, 1));
    ListPtr list(pps_ctx_ul_init(pool.get(), 1));
    char elsewhere[16];
    vxtest::KitLogCapture log(LL_WARN);
    // The null result looks like the normal end of a walk; only the logged warning sets the bad
    // pointer apart.
    EXPECT_EQ(nullptr, pps_lookup_next(list.get(), elsewhere));
    EXPECT_TRUE(log.has("WARN", "pps_lookup_next, unit ptr error!!!")) << log.text();
}

TEST(PpsUsedList, ReinitForgetsTheNodes)
{
    PoolPtr pool(pps_ctx_fl_init(2, 16, 1));
    ListPtr list(pps_ctx_ul_init(pool.get(), 1));
    pps_ctx_ul_add(list.get(), pps_fl_pop(pool.get()));
    pps_ul_reinit(list.get());
    // The count, the head and a full walk are checked separately, so a reinit that reset only some
    // of them would show.
    EXPECT_EQ(0u, pps_node_count(list.get()));
    EXPECT_EQ(nullptr, pps_get_head_node(list.get()));
    EXPECT_TRUE(walk(list.get()).empty());
}

TEST(PpsPool, ExplicitLockingAndNullContextWarnings)
{
    PoolPtr pool(pps_ctx_fl_init(2, 16, 1));
    // Taken before the other thread starts, so that thread's pop can succeed only after the post
    // below.
    pps_wait_mutex(pool.get());
    // Released from another thread's point of view once posted.
    std::atomic<bool> popped{false};
    std::thread other([&] {
        void* unit = pps_fl_pop(pool.get());
        popped = unit != nullptr;
    });
    pps_post_mutex(pool.get());
    // The join comes before the flag is read, so the pop has finished by then.
    other.join();
    EXPECT_TRUE(popped);

    vxtest::KitLogCapture log(LL_WARN);
    // A null context is logged here, unlike in the pop, push and list calls, which stay silent on
    // null.
    pps_wait_mutex(nullptr);
    pps_post_mutex(nullptr);
    EXPECT_TRUE(log.has("WARN", "pps_wait_mutex, pps_ctx == NULL!!!")) << log.text();
    EXPECT_TRUE(log.has("WARN", "pps_post_mutex, pps_ctx == NULL!!!")) << log.text();
}

TEST(PpsPool, FreeListDumpCountsNodesAndDetectsALoop)
{
    PoolPtr pool(pps_ctx_fl_init(3, 16, 1));
    {
        vxtest::KitLogCapture log(LL_DEBUG);
        pps_ctx_fl_show(pool.get());
        std::string text = log.text();
        EXPECT_TRUE(log.mentions("[DEBUG] PPSN_CTX[0x")) << text;
        EXPECT_TRUE(log.mentions(",unit num = 3,head = ")) << text;
        size_t lines = 0;
        // Counts how often the per-node text occurs; searching on from pos + 1 keeps the same
        // match from being found twice.
        for (size_t pos = text.find("== FLAG: 1  next: 0x"); pos != std::string::npos;
             pos = text.find("== FLAG: 1  next: 0x", pos + 1))
            lines++;
        EXPECT_EQ(3u, lines);
        EXPECT_TRUE(log.mentions("[INFO] \r\nFreeList Linked item count[3]\r\n")) << text;
    }
    {
        // Damage the chain into a loop: the dump stops and says so.
        PPSN* tail = reinterpret_cast<PPSN*>(pool->base + pool->tail);
        uint64_t saved = tail->next;
        // The tail now leads back to the head, so following the chain would never end. The dump
        // gives up at the fourth node, one more than the three units the pool has.
        tail->next = pool->head;
        vxtest::KitLogCapture log(LL_WARN);
        pps_ctx_fl_show(pool.get());
        // The link is restored before the pool is used or freed again.
        tail->next = saved;
        EXPECT_TRUE(log.has("WARN", "\r\n!!!FreeList Error,Linked item count[4] > real item count[3]")) << log.text();
    }
}

// Many threads take and give back units of one locked pool; every unit is held
// by one thread at a time and none is lost or doubled.
TEST(PpsPool, ConcurrentPopAndPushKeepTheFreeListWhole)
{
    constexpr int kUnits = 64;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    PoolPtr pool(pps_ctx_fl_init(kUnits, sizeof(uint64_t) * 2, 1));
    std::atomic<int> errors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // `t` is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; round++) {
                uint64_t* unit = static_cast<uint64_t*>(pps_fl_pop(pool.get()));
                // Each thread holds at most one unit, so at most 8 of the 64 are out at a time. A
                // null pop is skipped and not counted as an error.
                if (unit == nullptr)
                    continue;
                // The thread number fills the upper 32 bits and the round the lower: thread 3 in
                // round 5 writes 0x0000000300000005. No two holds share a stamp, so a second
                // owner's write would be noticed.
                uint64_t stamp = (static_cast<uint64_t>(t) << 32) | static_cast<uint32_t>(round);
                unit[0] = stamp;
                unit[1] = ~stamp;
                // Yielding while the unit is held gives other threads a chance to write to it if
                // it was handed out twice.
                std::this_thread::yield();
                if (unit[0] != stamp || unit[1] != ~stamp)
                    errors++;
                // Odd rounds push at the head and even ones at the tail, so both ends of the free
                // list are under contention.
                int (*push)(PPSN_CTX*, void*) = round % 2 ? pps_fl_push : pps_fl_push_tail;
                if (push(pool.get(), unit) != 1)
                    errors++;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(0, errors.load());
    EXPECT_EQ(static_cast<uint32_t>(kUnits), pps_node_count(pool.get()));
    // Compared before pop_all below, which raises the pop count again.
    EXPECT_EQ(pool->pop_count, pool->push_count);
    std::vector<void*> units = pop_all(pool.get());
    // The set drops repeated pointers, so 64 distinct ones mean that no unit is in the free list
    // twice.
    EXPECT_EQ(static_cast<size_t>(kUnits), std::set<void*>(units.begin(), units.end()).size());
}

} // namespace
