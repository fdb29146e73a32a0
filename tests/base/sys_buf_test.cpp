// Shared network-buffer and header-line pools: start-up sizes, idempotent set-up,
// giving buffers back, header-node lists and a multi-thread run.
#include "base/sys_buf.h"

#include "base/kit_startup.h"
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

// The test main starts the kit; tests that tear the pools down put them back.
class SysBufTest : public ::testing::Test {
protected:
    // Set-up is idempotent: when both pools exist this returns 1 and changes nothing, so each test
    // starts from the same shared pools.
    void SetUp() override { ASSERT_EQ(1, sys_buf_init(KIT_MESSAGE_POOL_SIZE)); }
    void TearDown() override
    {
        // Remakes the pools after a test that tore them down and otherwise leaves them alone. The
        // two counts below then fail for a test that kept a buffer or header node.
        EXPECT_EQ(1, sys_buf_init(KIT_MESSAGE_POOL_SIZE));
        EXPECT_EQ(400u, net_buf_idle_num());
        EXPECT_EQ(3200u, hdrv_buf_idle_num());
    }
};

TEST_F(SysBufTest, StartUpMakesFourHundredBuffersAndEightTimesAsManyHeaderNodes)
{
    ASSERT_NE(nullptr, net_buf_fl);
    ASSERT_NE(nullptr, hdrv_buf_fl);
    EXPECT_EQ(2048u, net_buf_get_size());
    EXPECT_EQ(400u, net_buf_idle_num());
    EXPECT_EQ(3200u, hdrv_buf_idle_num());
    // Both pools carry a mutex because threads take from them and give back at the same time.
    EXPECT_NE(nullptr, net_buf_fl->mutex);
    EXPECT_NE(nullptr, hdrv_buf_fl->mutex);
}

TEST_F(SysBufTest, SecondInitKeepsTheFirstPools)
{
    PPSN_CTX* net = net_buf_fl;
    PPSN_CTX* hdrv = hdrv_buf_fl;
    // One buffer stays out during the second init, so the idle count is 399. A rebuilt pool would
    // show a full count instead, even if it landed at the same address.
    char* held = net_buf_get_idle();
    vxtest::KitLogCapture log(LL_INFO);
    // The size of 10 is ignored because pools already exist, yet the call still reports success.
    EXPECT_EQ(1, sys_buf_init(10));
    EXPECT_EQ(1, kit_startup());
    EXPECT_EQ(net, net_buf_fl);
    EXPECT_EQ(hdrv, hdrv_buf_fl);
    EXPECT_EQ(399u, net_buf_idle_num());
    // Making a pool logs a "num = " line at INFO, so its absence shows that neither call built
    // one.
    EXPECT_FALSE(log.mentions("num = ")) << log.text();
    net_buf_free(held);
}

TEST_F(SysBufTest, FreshInitLogsTheCountsAndDeinitClearsEverything)
{
    // After this both pool pointers are null, and the size, count and get calls below must answer
    // 0 or nullptr instead of reading through them.
    sys_buf_deinit();
    EXPECT_EQ(nullptr, net_buf_fl);
    EXPECT_EQ(nullptr, hdrv_buf_fl);
    EXPECT_EQ(0u, net_buf_get_size());
    EXPECT_EQ(0u, net_buf_idle_num());
    EXPECT_EQ(0u, hdrv_buf_idle_num());
    EXPECT_EQ(nullptr, net_buf_get_idle());
    EXPECT_EQ(nullptr, hdrv_buf_get_idle());
    // Without pools, heap blocks are still released.
    net_buf_free(static_cast<char*>(malloc(64)));

    {
        vxtest::KitLogCapture log(LL_INFO);
        ASSERT_EQ(1, sys_buf_init(4));
        EXPECT_TRUE(log.has("INFO", "net_buf_init, num = 4")) << log.text();
        // Eight header nodes go with each buffer: 4 * 8 = 32.
        EXPECT_TRUE(log.has("INFO", "hdrv_buf_init, num = 32")) << log.text();
    }
    EXPECT_EQ(4u, net_buf_idle_num());
    EXPECT_EQ(32u, hdrv_buf_idle_num());

    // Each pool can also be torn down and made on its own, with its own count, free of the
    // eight-to-one ratio that sys_buf_init applies.
    net_buf_deinit();
    hdrv_buf_deinit();
    EXPECT_EQ(nullptr, net_buf_fl);
    EXPECT_EQ(nullptr, hdrv_buf_fl);
    ASSERT_EQ(1, net_buf_init(2, 100));
    ASSERT_EQ(1, hdrv_buf_init(5));
    // 104 is the next multiple of 8 above the requested 100.
    EXPECT_EQ(104u, net_buf_get_size()); // rounded up to keep units aligned
    EXPECT_EQ(5u, hdrv_buf_idle_num());
    // The small pools must go here: TearDown's init would keep them, and its counts of 400 and
    // 3200 would fail.
    sys_buf_deinit();
}

TEST_F(SysBufTest, FailuresNameThePoolThatCouldNotBeMade)
{
    // Without this the existing network pool would be kept and the bad count below would not reach
    // net_buf_init.
    sys_buf_deinit();
    {
        vxtest::KitLogCapture log(LL_ERROR);
        EXPECT_EQ(0, sys_buf_init(-1));
        EXPECT_TRUE(log.has("ERROR", "sys_buf_init, net_buf_init failed!!!")) << log.text();
    }
    {
        // The network pool exists already; 8n header nodes cannot be counted in an int.
        ASSERT_EQ(1, net_buf_init(1, 2048));
        vxtest::KitLogCapture log(LL_ERROR);
        // 0x7FFFFFFF / 4 is 536870911, and eight times that is 4294967288, beyond the int maximum
        // of 2147483647. The one-buffer network pool is kept as it is, so the failure comes from
        // the header pool alone.
        EXPECT_EQ(0, sys_buf_init(0x7FFFFFFF / 4));
        EXPECT_TRUE(log.has("ERROR", "sys_buf_init, hdrv_buf_init failed!!!")) << log.text();
        EXPECT_EQ(nullptr, hdrv_buf_fl);
    }
    // Drops the one-buffer network pool so that TearDown can make the full-sized one.
    sys_buf_deinit();
}

TEST_F(SysBufTest, ExhaustedPoolGivesNullWithoutAMessage)
{
    std::vector<char*> taken;
    vxtest::KitLogCapture log(LL_TRACE);
    // The loop ends on the nullptr that an empty pool returns, so it takes exactly what was idle.
    while (char* buffer = net_buf_get_idle())
        taken.push_back(buffer);
    EXPECT_EQ(400u, taken.size());
    EXPECT_EQ(0u, net_buf_idle_num());
    EXPECT_EQ(nullptr, net_buf_get_idle());
    // Running out is reported only through the return value; callers have to check for nullptr.
    EXPECT_EQ("", log.text());
    for (char* buffer : taken)
        net_buf_free(buffer);
}

TEST_F(SysBufTest, PoolBufferGoesBackToTheTailAndForeignBlocksAreFreed)
{
    char* a = net_buf_get_idle();
    ASSERT_NE(nullptr, a);
    memset(a, 'x', net_buf_get_size()); // the whole buffer is usable
    net_buf_free(a);
    EXPECT_EQ(400u, net_buf_idle_num());
    // Given back at the tail: every other buffer is handed out before a again.
    std::vector<char*> taken;
    // Buffers are taken from the head of the free list, so the one just added at the tail comes
    // out last.
    while (char* buffer = net_buf_get_idle())
        taken.push_back(buffer);
    ASSERT_EQ(400u, taken.size());
    EXPECT_EQ(a, taken.back());
    for (size_t i = 2; i < taken.size(); i++)
        net_buf_free(taken[i]);
    char* b = taken[0];
    char* c = taken[1];

    // A block from the heap (a large message) is released with free(); LeakSanitizer
    // reports it otherwise.
    char* heap = static_cast<char*>(malloc(5000));
    memset(heap, 0, 5000);
    net_buf_free(heap);
    // Two of the 400 buffers, b and c, are still out. A heap block wrongly added to the pool would
    // make this 399.
    EXPECT_EQ(398u, net_buf_idle_num());
    net_buf_free(nullptr);
    net_buf_free(b);
    net_buf_free(c);
}

TEST_F(SysBufTest, PointersIntoThePoolThatAreNotBuffersAreRefused)
{
    char* buffer = net_buf_get_idle();
    // The index is looked up, not assumed: the pools outlive each test, so the order of the free
    // list depends on what ran before.
    std::string index = std::to_string(pps_get_index(net_buf_fl, buffer));
    // Indexes start at 0, so 399 is the last of the 400 buffers.
    char* last = static_cast<char*>(pps_get_node_by_index(net_buf_fl, 399));
    vxtest::KitLogCapture log(LL_WARN);
    net_buf_free(buffer + 1);
    // The address lies one byte past a unit start, so the message gives offset 1 and the entry it
    // falls in.
    EXPECT_TRUE(log.mentions("offset[0x00000001],like entry[" + index + "]")) << log.text();
    EXPECT_TRUE(log.has("WARN", "pps_fl_push_tail, unit ptr error!!!")) << log.text();
    log.clear();
    // Inside the last buffer, past the last unit start: refused, never handed to free().
    net_buf_free(last + 100);
    EXPECT_TRUE(log.has("WARN", "pps_fl_push_tail, unit ptr error!!!")) << log.text();
    // Neither refused pointer changed the list: only the one buffer taken above is missing.
    EXPECT_EQ(399u, net_buf_idle_num());

    net_buf_free(buffer);
    // The second release finds the unit already in the free list and refuses it, so the count
    // stays at 400. Linking it twice would let two callers get the same buffer.
    net_buf_free(buffer);
    EXPECT_TRUE(log.has("WARN", "pps_fl_push_tail, unit node " + index + " already in freelist !!!")) << log.text();
    EXPECT_EQ(400u, net_buf_idle_num());
}

TEST_F(SysBufTest, HeaderNodeIsClearedAndReusedFirst)
{
    HDRV* node = hdrv_buf_get_idle();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(3199u, hdrv_buf_idle_num());
    char value[] = "text/xml";
    strcpy(node->header, "Content-Type");
    // The value is a local array, so giving the node back may only clear the pointer and must not
    // free what it points to.
    node->value_string = value;
    hdrv_buf_free(node);
    // Reading the node after its release works here because the pool keeps the memory and no other
    // thread is running to take it.
    EXPECT_EQ('\0', node->header[0]);
    EXPECT_EQ(nullptr, node->value_string);
    // Header nodes go back to the head of the free list, unlike network buffers, so the latest one
    // released is the next handed out.
    EXPECT_EQ(node, hdrv_buf_get_idle());
    hdrv_buf_free(node);
    hdrv_buf_free(nullptr);
}

// A message's header lines in a list without a mutex, then with one: both are
// given back whole and the list is left empty.
TEST_F(SysBufTest, HeaderListIsGivenBackWhole)
{
    PPSN_CTX plain;
    ASSERT_EQ(1, hdrv_ctx_ul_init(&plain));
    EXPECT_EQ(nullptr, plain.mutex);
    // This list is allocated by the call and needs pps_ul_free at the end, while plain lives on
    // the stack.
    PPSN_CTX* locked = pps_ctx_ul_init(hdrv_buf_fl, 1);
    ASSERT_NE(nullptr, locked);

    char value[] = "v";
    for (PPSN_CTX* list : {&plain, locked}) {
        std::vector<HDRV*> nodes;
        for (int i = 0; i < 5; i++) {
            HDRV* node = hdrv_buf_get_idle();
            ASSERT_NE(nullptr, node);
            snprintf(node->header, sizeof(node->header), "Name-%d", i);
            node->value_string = value;
            ASSERT_EQ(1, pps_ctx_ul_add(list, node));
            nodes.push_back(node);
        }
        EXPECT_EQ(3195u, hdrv_buf_idle_num());
        // Returns the nodes to the shared pool and empties the list, but does not release the list
        // object, which is still read below.
        hdrv_ctx_free(list);
        EXPECT_EQ(0u, pps_node_count(list));
        EXPECT_EQ(nullptr, pps_get_head_node(list));
        EXPECT_EQ(3200u, hdrv_buf_idle_num());
        for (HDRV* node : nodes) {
            EXPECT_EQ('\0', node->header[0]);
            EXPECT_EQ(nullptr, node->value_string);
            // Checks node by node that each is back in the free list, which the total alone would
            // not prove.
            EXPECT_EQ(1, pps_idle_node(hdrv_buf_fl, node));
        }
    }
    pps_ul_free(locked);
    hdrv_ctx_free(nullptr);
}

// RTSP, HTTP and event threads share both pools.
TEST_F(SysBufTest, ConcurrentThreadsShareBothPools)
{
    // A thread holds at most 3 buffers and 3 nodes, so at most 24 of each are out at once and the
    // pools cannot run dry.
    constexpr int kThreads = 8;
    constexpr int kRounds = 5000;
    std::atomic<int> errors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; round++) {
                char* buffers[3] = {};
                HDRV* nodes[3] = {};
                // Cycles through 1, 2 and 3 items, so the threads' takes and releases keep
                // shifting against each other.
                int count = 1 + round % 3;
                for (int i = 0; i < count; i++) {
                    buffers[i] = net_buf_get_idle();
                    nodes[i] = hdrv_buf_get_idle();
                    // The text is unique to thread, round and item, so a buffer handed to two
                    // threads at once shows up as a mismatch below.
                    if (buffers[i] != nullptr)
                        snprintf(buffers[i], 64, "thread %d round %d item %d", t, round, i);
                    if (nodes[i] != nullptr) {
                        snprintf(nodes[i]->header, sizeof(nodes[i]->header), "T%d-%d-%d", t, round, i);
                        nodes[i]->value_string = buffers[i];
                    }
                }
                // Gives other threads a chance to run while this one holds its items, which is
                // when a double hand-out would overwrite them.
                std::this_thread::yield();
                for (int i = 0; i < count; i++) {
                    char expected[64];
                    snprintf(expected, sizeof(expected), "thread %d round %d item %d", t, round, i);
                    if (buffers[i] != nullptr && strcmp(buffers[i], expected) != 0)
                        errors++;
                    snprintf(expected, sizeof(expected), "T%d-%d-%d", t, round, i);
                    if (nodes[i] != nullptr &&
                        (strcmp(nodes[i]->header, expected) != 0 || nodes[i]->value_string != buffers[i]))
                        errors++;
                    // Slots that got nullptr can be passed on too, since both release calls accept
                    // it.
                    net_buf_free(buffers[i]);
                    hdrv_buf_free(nodes[i]);
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(0, errors.load());
    EXPECT_EQ(400u, net_buf_idle_num());
    EXPECT_EQ(3200u, hdrv_buf_idle_num());

    // Counts alone would miss a list that links one buffer twice; the set holds 400 entries only
    // if all were different.
    std::set<char*> distinct;
    while (char* buffer = net_buf_get_idle())
        distinct.insert(buffer);
    EXPECT_EQ(400u, distinct.size());
    for (char* buffer : distinct)
        net_buf_free(buffer);
}

} // namespace
