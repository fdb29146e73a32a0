// Ring queue: capacity of unit_num - 1, order, in-place put and get, waiting
// sides, counter wrap-around and one producer with one consumer.
#include "base/h_queue.h"

#include "tests/base/kit_log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Deletes the queue when its QueuePtr goes out of scope, so a thread that uses the queue has to be
// joined before that, as the threaded tests here do.
struct QueueDeleter {
    void operator()(HQUEUE* queue) const { hqDelete(queue); }
};
using QueuePtr = std::unique_ptr<HQUEUE, QueueDeleter>;

// No length is passed, so the queue must have been created with units of sizeof(uint32_t). The
// address of the parameter is valid only during the call.
int put_int(HQUEUE* queue, uint32_t value)
{
    return hqBufPut(queue, reinterpret_cast<char*>(&value));
}

// The value taken, or -1 when the get failed.
int64_t get_int(HQUEUE* queue)
{
    uint32_t value = 0;
    // The wider return type keeps -1 apart from all 32-bit values, 0xFFFFFFFF included.
    return hqBufGet(queue, reinterpret_cast<char*>(&value)) ? static_cast<int64_t>(value) : -1;
}

class HQueueFlags : public ::testing::TestWithParam<uint32_t> {};

TEST_P(HQueueFlags, FourSlotsHoldThreeUnitsInOrder)
{
    // Equal counters mean empty, so one slot has to stay free or a full ring would look the same.
    // Four slots thus take 10, 11 and 12.
    QueuePtr queue(hqCreate(4, sizeof(uint32_t), GetParam()));
    ASSERT_NE(nullptr, queue);
    bool locks = (GetParam() & HQ_NO_LOCKS) == 0;
    EXPECT_EQ(locks, queue->mutex != nullptr);
    EXPECT_EQ(locks, queue->sig_put != nullptr);
    EXPECT_EQ(1, hqBufIsEmpty(queue.get()));
    for (uint32_t v = 10; v < 13; v++)
        ASSERT_EQ(1, put_int(queue.get(), v));
    EXPECT_EQ(1, hqBufIsFull(queue.get()));
    // Without HQ_WAIT_ON_FULL the fourth put returns 0 at once and its unit is not stored.
    EXPECT_EQ(0, put_int(queue.get(), 13));
    // The refused put is counted on the locking queue; without locks the counter stays at 0.
    EXPECT_EQ(locks ? 1u : 0u, queue->put_full_count);

    EXPECT_EQ(10, get_int(queue.get()));
    EXPECT_EQ(0, hqBufIsFull(queue.get()));
    // Taking 10 made room for 13, which comes out after 11 and 12 although it was stored later in
    // the ring.
    ASSERT_EQ(1, put_int(queue.get(), 13));
    for (int64_t v = 11; v <= 13; v++)
        EXPECT_EQ(v, get_int(queue.get()));
    EXPECT_EQ(1, hqBufIsEmpty(queue.get()));
    EXPECT_EQ(-1, get_int(queue.get()));
}

INSTANTIATE_TEST_SUITE_P(LockedAndUnlocked, HQueueFlags, ::testing::Values(0u, HQ_NO_LOCKS));

TEST(HQueue, PeekLeavesTheUnit)
{
    QueuePtr queue(hqCreate(3, sizeof(uint32_t), 0));
    uint32_t seen = 0;
    // Peeking at an empty queue returns 0, like a get.
    EXPECT_EQ(0, hqBufPeek(queue.get(), reinterpret_cast<char*>(&seen)));
    put_int(queue.get(), 42);
    EXPECT_EQ(1, hqBufPeek(queue.get(), reinterpret_cast<char*>(&seen)));
    EXPECT_EQ(42u, seen);
    EXPECT_EQ(42, get_int(queue.get()));
    EXPECT_EQ(1, hqBufIsEmpty(queue.get()));
}

TEST(HQueue, InPlacePutAndGet)
{
    QueuePtr queue(hqCreate(3, 16, 0));
    // Hands out the slot itself instead of copying. A non-null result must be followed by
    // hqBufPutPtrWaitPost, whose second argument decides whether the unit becomes visible to the
    // reader.
    char* slot = hqBufPutPtrWait(queue.get());
    ASSERT_NE(nullptr, slot);
    strcpy(slot, "dropped");
    EXPECT_EQ(1, hqBufPutPtrWaitPost(queue.get(), 0)); // not committed
    EXPECT_EQ(1, hqBufIsEmpty(queue.get()));

    slot = hqBufPutPtrWait(queue.get());
    ASSERT_NE(nullptr, slot);
    strcpy(slot, "kept");
    EXPECT_EQ(1, hqBufPutPtrWaitPost(queue.get(), 1));
    EXPECT_EQ(0, hqBufIsEmpty(queue.get()));

    // The pointer refers to the unit while it is still queued; hqBufGetWaitPost is what removes
    // it, so the text has to be read before that call.
    char* front = hqBufGetWait(queue.get());
    ASSERT_NE(nullptr, front);
    EXPECT_STREQ("kept", front);
    EXPECT_EQ(1, hqBufGetWaitPost(queue.get()));
    EXPECT_EQ(1, hqBufIsEmpty(queue.get()));
    EXPECT_EQ(nullptr, hqBufGetWait(queue.get()));
    EXPECT_EQ(0, hqBufGetWaitPost(queue.get()));

    // A full queue refuses the in-place put and leaves the put mutex free.
    char unit[16] = "filler";
    // Three slots hold two units, so the second put fills the queue.
    ASSERT_EQ(1, hqBufPut(queue.get(), unit));
    ASSERT_EQ(1, hqBufPut(queue.get(), unit));
    EXPECT_EQ(nullptr, hqBufPutPtrWait(queue.get()));
    // After a null result no post call follows, so nothing later would release a mutex that the
    // refused call had kept.
    hqPutMutexEnter(queue.get());
    hqPutMutexLeave(queue.get());
}

TEST(HQueue, BadSizesAndNullQueue)
{
    vxtest::KitLogCapture log(LL_ERROR);
    // With one slot always left free, zero or one slot could never hold a unit.
    EXPECT_EQ(nullptr, hqCreate(0, 4, 0));
    EXPECT_EQ(nullptr, hqCreate(1, 4, 0));
    // The product of these sizes does not fit in 32 bits. Cut to 32 bits it would be 1, a tiny
    // allocation that succeeds, so the size has to be refused instead.
    EXPECT_EQ(nullptr, hqCreate(0xFFFFFFFFu, 0xFFFFFFFFu, HQ_NO_LOCKS));
    EXPECT_TRUE(log.has("ERROR", "hqCreate, malloc HQUEUE fail")) << log.text();
    uint32_t value = 0;
    EXPECT_EQ(1, hqBufIsEmpty(nullptr));
    EXPECT_EQ(0, hqBufIsFull(nullptr));
    EXPECT_EQ(0, hqBufPut(nullptr, reinterpret_cast<char*>(&value)));
    EXPECT_EQ(0, hqBufGet(nullptr, reinterpret_cast<char*>(&value)));
    hqDelete(nullptr);
}

// Counters near the 32-bit end: with three slots a plain "counter modulo 3" would
// reuse a slot that still holds a unit across the wrap.
TEST(HQueue, CountersWrapWithoutReusingAFilledSlot)
{
    QueuePtr queue(hqCreate(3, sizeof(uint32_t), 0));
    // Both counters get the same value, which keeps the queue empty. With a plain modulo,
    // 0xFFFFFFFF % 3 and, after the wrap, 0 % 3 are both slot 0, so two neighbouring units would
    // collide.
    queue->front = 0xFFFFFFFEu;
    queue->rear = 0xFFFFFFFEu;
    EXPECT_EQ(1, hqBufIsEmpty(queue.get()));
    uint32_t next_put = 0;
    int64_t next_get = 0;
    for (int round = 0; round < 10; round++) {
        // The first round puts 0 and 1 and takes 0; each later round puts one and takes one. After
        // ten rounds eleven units went in and ten came out, leaving the value 10 for the drain
        // below.
        while (put_int(queue.get(), next_put) == 1)
            next_put++;
        EXPECT_EQ(next_get, get_int(queue.get()));
        next_get++;
    }
    while (next_get < next_put)
        EXPECT_EQ(next_get++, get_int(queue.get()));
    EXPECT_EQ(1, hqBufIsEmpty(queue.get()));
}

TEST(HQueue, FullQueueWaitsForRoomWhenAsked)
{
    QueuePtr queue(hqCreate(4, sizeof(uint32_t), HQ_WAIT_ON_FULL));
    for (uint32_t v = 0; v < 3; v++)
        ASSERT_EQ(1, put_int(queue.get(), v));
    // Starts at -1, which put_int does not return here, so the final check shows that the put
    // really finished.
    std::atomic<int> put_result{-1};
    std::thread producer([&] { put_result = put_int(queue.get(), 3); });
    // Whenever the producer runs, its put can only finish after this get.
    EXPECT_EQ(0, get_int(queue.get()));
    producer.join();
    EXPECT_EQ(1, put_result.load());
    // A put that waited and then succeeded is not counted as a refusal.
    EXPECT_EQ(0u, queue->put_full_count);
    for (int64_t v = 1; v <= 3; v++)
        EXPECT_EQ(v, get_int(queue.get()));
}

TEST(HQueue, EmptyQueueWaitsForDataWhenAsked)
{
    QueuePtr queue(hqCreate(4, sizeof(uint32_t), HQ_WAIT_ON_EMPTY));
    std::atomic<int64_t> got{-2};
    // Either side may run first: the consumer waits for the unit or finds it ready, and both paths
    // give 77.
    std::thread consumer([&] { got = get_int(queue.get()); });
    ASSERT_EQ(1, put_int(queue.get(), 77));
    consumer.join();
    EXPECT_EQ(77, got.load());

    // Without locks nothing waits.
    QueuePtr unlocked(hqCreate(4, sizeof(uint32_t), HQ_WAIT_ON_EMPTY | HQ_NO_LOCKS));
    // HQ_NO_LOCKS overrides the wait flag. Were it otherwise, this single thread would wait for a
    // put that nobody makes.
    EXPECT_EQ(-1, get_int(unlocked.get()));
}

// One producer and one consumer, both waiting, pass a long sequence through a
// small queue without loss, duplication or reordering.
TEST(HQueue, ProducerAndConsumerPassEveryUnitInOrder)
{
    constexpr uint32_t kUnits = 50000;
    // At most 7 units fit at a time, so the 50000 units travel round the ring 6250 times and
    // either side can be made to wait.
    QueuePtr queue(hqCreate(8, sizeof(uint32_t), HQ_WAIT_ON_FULL | HQ_WAIT_ON_EMPTY));
    std::thread producer([&] {
        for (uint32_t v = 0; v < kUnits; v++)
            put_int(queue.get(), v);
    });
    uint32_t mismatches = 0;
    for (uint32_t v = 0; v < kUnits; v++) {
        // A failed get yields -1, which equals no v and is counted as a mismatch as well.
        if (get_int(queue.get()) != v)
            mismatches++;
    }
    producer.join();
    EXPECT_EQ(0u, mismatches);
    EXPECT_EQ(1, hqBufIsEmpty(queue.get()));
}

} // namespace
