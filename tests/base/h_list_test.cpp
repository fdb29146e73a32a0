// Kit linked list: order of adds and inserts, removals, walks, data ownership
// and concurrent adders.
#include "base/h_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Runs at the end of each test, also when a failed ASSERT returns early, and releases whatever the
// list still holds. A block that a test has taken out of the list is no longer covered and must be
// freed by that test.
struct ListDeleter {
    void operator()(h_list* list) const { h_list_free_container(list); }
};
using ListPtr = std::unique_ptr<h_list, ListDeleter>;

// Data pointers are heap blocks, because freeing the container frees them.
int* new_int(int value)
{
    // The deleter releases data without knowing its type, so the block must come from malloc and
    // not from new.
    int* data = static_cast<int*>(malloc(sizeof(int)));
    *data = value;
    return data;
}

// Walks front to back and copies the numbers, leaving the list as it was. The walk is closed with
// h_list_lookup_end even when the loop body never ran.
std::vector<int> values(h_list* list)
{
    std::vector<int> out;
    for (h_list_node* node = h_list_lookup_start(list); node != nullptr; node = h_list_lookup_next(list, node))
        out.push_back(*static_cast<int*>(node->data));
    h_list_lookup_end(list);
    return out;
}

// Follows the links the other way. Comparing both directions exposes a node that was joined into
// one chain but not the other, which a forward walk alone would miss.
std::vector<int> values_backward(h_list* list)
{
    std::vector<int> out;
    for (h_list_node* node = h_list_lookback_start(list); node != nullptr;
         node = h_list_lookback_next(list, node))
        out.push_back(*static_cast<int*>(node->data));
    h_list_lookback_end(list);
    return out;
}

// The parameter is passed to h_list_create: 0 asks for a list without a mutex, 1 for one with it.
// Each TEST_P below therefore has to hold for both kinds.
class HListTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        list_.reset(h_list_create(GetParam()));
        // Must be an ASSERT, because the next line reads through the pointer.
        ASSERT_NE(nullptr, list_);
        EXPECT_EQ(GetParam() != 0, list_->mutex != nullptr);
    }
    ListPtr list_;
};

TEST_P(HListTest, AddsAndInsertsLandWhereAsked)
{
    h_list* list = list_.get();
    EXPECT_EQ(1, h_list_is_empty(list));
    // The list grows as 2, then 1 2, then 1 2 4. The inserts turn it into 1 2 3 4, 1 2 3 4 5 and
    // finally 0 1 2 3 4 5, so front, middle and tail positions are all covered.
    ASSERT_EQ(1, h_list_add_at_back(list, new_int(2)));
    ASSERT_EQ(1, h_list_add_at_front(list, new_int(1)));
    ASSERT_EQ(1, h_list_add_at_back(list, new_int(4)));
    ASSERT_EQ(1, h_list_insert(list, h_list_get_from_front(list)->next, new_int(3))); // after 2
    ASSERT_EQ(1, h_list_insert(list, h_list_get_from_back(list), new_int(5)));        // after the tail
    ASSERT_EQ(1, h_list_insert(list, nullptr, new_int(0)));                          // no after: head
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), values(list));
    EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1, 0}), values_backward(list));
    EXPECT_EQ(6, h_list_get_number_of_nodes(list));
    EXPECT_EQ(0, h_list_is_empty(list));
    EXPECT_EQ(0, *static_cast<int*>(h_list_get_from_front(list)->data));
    EXPECT_EQ(5, *static_cast<int*>(h_list_get_from_back(list)->data));
}

TEST_P(HListTest, RemovalsLeaveTheDataToTheCaller)
{
    h_list* list = list_.get();
    // Keeps a second pointer to each block, since the test needs the blocks after their nodes are
    // gone.
    std::vector<int*> data;
    for (int i = 0; i < 5; i++) {
        data.push_back(new_int(i));
        h_list_add_at_back(list, data.back());
    }
    // From 0 1 2 3 4 this drops 0, the next call drops 4, and the removal by data pointer drops 2,
    // leaving 1 3.
    EXPECT_EQ(1, h_list_remove_from_front(list));
    EXPECT_EQ(1, h_list_remove_from_back(list));
    EXPECT_EQ(1, h_list_remove_data(list, data[2]));
    // The block is still allocated, but no node refers to it any more, so the same call now
    // reports 0.
    EXPECT_EQ(0, h_list_remove_data(list, data[2]));
    EXPECT_EQ((std::vector<int>{1, 3}), values(list));
    // The variant without locking is fine here because no other thread uses this list. It takes
    // the 1 and leaves the 3.
    EXPECT_EQ(1, h_list_remove_from_front_no_lock(list));
    EXPECT_EQ((std::vector<int>{3}), values(list));
    // The removed nodes' data is still ours (and alive: ASan would object otherwise).
    EXPECT_EQ(0, *data[0]);
    EXPECT_EQ(1, *data[1]);
    EXPECT_EQ(2, *data[2]);
    EXPECT_EQ(4, *data[4]);
    // The block data[3] is missing from these calls on purpose: its node is still in the list, so
    // the deleter frees it, and a free here would release it twice.
    free(data[0]);
    free(data[2]);
    free(data[4]);
    free(data[1]);
}

TEST_P(HListTest, RemoveInsideAWalk)
{
    h_list* list = list_.get();
    for (int i = 0; i < 6; i++)
        h_list_add_at_back(list, new_int(i));
    h_list_node* node = h_list_lookup_start(list);
    while (node != nullptr) {
        // The successor is fetched before the removal, because the node must not be used to
        // continue the walk once it has been removed.
        h_list_node* next = h_list_lookup_next(list, node);
        int* data = static_cast<int*>(node->data);
        if (*data % 2 == 1) {
            // On a list with a mutex this call falls between the start and the end of a walk by
            // the same thread, and it still has to succeed rather than block. The odd values 1, 3
            // and 5 cover middle nodes and the tail.
            EXPECT_EQ(1, h_list_remove(list, node));
            free(data);
        }
        node = next;
    }
    h_list_lookup_end(list);
    EXPECT_EQ((std::vector<int>{0, 2, 4}), values(list));
    EXPECT_EQ((std::vector<int>{4, 2, 0}), values_backward(list));
}

TEST_P(HListTest, EmptyingEndsWithNoNodes)
{
    h_list* list = list_.get();
    for (int i = 0; i < 3; i++)
        h_list_add_at_back(list, new_int(i));
    h_list_free_all_node(list); // frees the data too; LeakSanitizer checks
    EXPECT_EQ(1, h_list_is_empty(list));
    // The back pointer must be cleared together with the front; a stale one would make the later
    // add at the back link to a freed node.
    EXPECT_EQ(nullptr, h_list_get_from_back(list));
    EXPECT_EQ(0, h_list_remove_from_front(list));
    EXPECT_EQ(0, h_list_remove_from_back(list));
    // An emptied list stays usable, and the value walk below finds just the new node.
    ASSERT_EQ(1, h_list_add_at_back(list, new_int(7)));
    EXPECT_EQ((std::vector<int>{7}), values(list));
}

TEST_P(HListTest, OwnershipCanBeTakenAndGivenBack)
{
    // Returns 1 for a list without a mutex too, so callers need not ask which kind they hold.
    EXPECT_EQ(1, h_list_get_ownership(list_.get()));
    h_list_giveup_ownership(list_.get());
    // Released: a locking operation from another thread completes.
    std::thread other([&] { h_list_add_at_back(list_.get(), new_int(1)); });
    // If the mutex were still held by this thread, the adder would stay blocked and this join
    // would never return.
    other.join();
    EXPECT_EQ(1, h_list_get_number_of_nodes(list_.get()));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutMutex, HListTest, ::testing::Values(0, 1));

TEST(HList, NodeOfAnotherListIsNotRemoved)
{
    ListPtr a(h_list_create(0));
    ListPtr b(h_list_create(0));
    for (int i = 0; i < 3; i++)
        h_list_add_at_back(a.get(), new_int(i));
    h_list_add_at_back(b.get(), new_int(9));
    // The first and last nodes are the telling cases: unlinking one without checking its list
    // could overwrite b's own head or tail.
    EXPECT_EQ(0, h_list_remove(b.get(), h_list_get_from_front(a.get())));
    EXPECT_EQ(0, h_list_remove(b.get(), h_list_get_from_back(a.get())));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), values(a.get()));
    EXPECT_EQ((std::vector<int>{9}), values(b.get()));
}

TEST(HList, NullListOrDataIsRefused)
{
    // A stack variable is enough, since refused data is neither stored nor freed.
    int value = 1;
    EXPECT_EQ(0, h_list_add_at_back(nullptr, &value));
    EXPECT_EQ(0, h_list_add_at_front(nullptr, &value));
    EXPECT_EQ(0, h_list_insert(nullptr, nullptr, &value));
    EXPECT_EQ(0, h_list_remove_from_front(nullptr));
    EXPECT_EQ(0, h_list_remove_from_back(nullptr));
    EXPECT_EQ(0, h_list_remove_from_front_no_lock(nullptr));
    EXPECT_EQ(0, h_list_remove(nullptr, nullptr));
    EXPECT_EQ(0, h_list_remove_data(nullptr, &value));
    EXPECT_EQ(0, h_list_get_number_of_nodes(nullptr));
    EXPECT_EQ(0, h_list_get_ownership(nullptr));
    EXPECT_EQ(nullptr, h_list_lookup_start(nullptr));
    EXPECT_EQ(nullptr, h_list_lookback_start(nullptr));
    EXPECT_EQ(nullptr, h_list_get_from_front(nullptr));
    // A null list counts as empty, in line with its node count of 0.
    EXPECT_EQ(1, h_list_is_empty(nullptr));
    h_list_lookup_end(nullptr);
    h_list_free_all_node(nullptr);
    h_list_free_container(nullptr);

    ListPtr list(h_list_create(1));
    // Null data is refused even by a valid list, so a stored node has a data pointer that the
    // walks above can read through.
    EXPECT_EQ(0, h_list_add_at_back(list.get(), nullptr));
    EXPECT_EQ(0, h_list_add_at_front(list.get(), nullptr));
    EXPECT_EQ(0, h_list_remove(list.get(), nullptr));
    EXPECT_EQ(0, h_list_remove_data(list.get(), nullptr));
    EXPECT_EQ(1, h_list_is_empty(list.get()));
}

TEST(HList, ConcurrentAddersWithAMutexLoseNothing)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    ListPtr list(h_list_create(1));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // The thread number is captured by value, because the loop changes t while earlier threads
        // are still running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++) {
                // Even numbers go to the front and odd ones to the back, so both ends are
                // contended. Thread 3 with i = 5 adds 3 * 2000 + 5 = 6005, and no two adds share a
                // value.
                if (i % 2)
                    h_list_add_at_back(list.get(), new_int(t * kEach + i));
                else
                    h_list_add_at_front(list.get(), new_int(t * kEach + i));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    std::vector<int> all = values(list.get());
    // Stops the test if nodes were lost. Together with the duplicate check below, 16000 distinct
    // values in range mean that none is missing.
    ASSERT_EQ(static_cast<size_t>(kThreads * kEach), all.size());
    std::vector<bool> seen(all.size(), false);
    for (int v : all) {
        // The range checks are ASSERTs because v is used as an index into seen right after them.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, kThreads * kEach);
        EXPECT_FALSE(seen[v]);
        seen[v] = true;
    }
    EXPECT_EQ(static_cast<int>(all.size()), h_list_get_number_of_nodes(list.get()));
}

} // namespace
