// Hand-offs between the UI thread and other threads: queued calls run on the
// context's thread in the order they were posted and see everything the posting
// thread wrote before the post; pool work sees what the UI thread wrote before it
// started. The threads are not joined before the results are read, so under
// ThreadSanitizer (scripts/tsan.sh) any hand-off without an ordering it sees
// shows as a report here.
#include "app/thread_hand_off.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a worker fills in with plain writes before it hands the record over.
struct Record {
    int index = 0;
    std::string text;
    std::vector<int> values;
};

Record filled(int index)
{
    Record r;
    r.index = index;
    r.text = std::string(64, static_cast<char>('a' + index % 26));
    for (int v = 0; v < 32; v++)
        r.values.push_back(index * 100 + v);
    return r;
}

} // namespace

TEST(ThreadHandOff, WorkerResultsRunOnTheContextThreadInOrderWithTheirData)
{
    const int count = 100;
    QObject context;
    QThread* const uiThread = QThread::currentThread();
    std::vector<Record> seen;
    int offThread = 0;
    std::thread worker([&context, &seen, &offThread, uiThread] {
        for (int i = 0; i < count; i++) {
            auto record = std::make_unique<Record>(filled(i));
            handOffTo(&context, [&seen, &offThread, uiThread, record = std::move(record)] {
                offThread += QThread::currentThread() != uiThread;
                seen.push_back(*record);
            });
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen.size() == static_cast<size_t>(count); }, 60000));
    worker.join();
    EXPECT_EQ(0, offThread);
    ASSERT_EQ(static_cast<size_t>(count), seen.size());
    for (int i = 0; i < count; i++) {
        const Record expected = filled(i);
        EXPECT_EQ(expected.index, seen[i].index);
        EXPECT_EQ(expected.text, seen[i].text);
        EXPECT_EQ(expected.values, seen[i].values);
    }
}

TEST(ThreadHandOff, PoolWorkSeesWhatTheUiThreadWroteAndHandsItsAnswerBack)
{
    const int count = 20;
    QObject context;
    QThread* const uiThread = QThread::currentThread();
    std::vector<Record> inputs(count);
    std::vector<int> sums;
    std::atomic<int> onUiThread{0}; // pool threads run side by side
    for (int i = 0; i < count; i++) {
        inputs[i] = filled(i); // written here, read on a pool thread
        Record* input = &inputs[i];
        handOffToPool([&context, &sums, &onUiThread, uiThread, input] {
            int sum = static_cast<int>(input->text.size());
            for (int v : input->values)
                sum += v;
            onUiThread += QThread::currentThread() == uiThread;
            handOffTo(&context, [&sums, sum] { sums.push_back(sum); });
        });
    }
    EXPECT_TRUE(QTest::qWaitFor([&sums] { return sums.size() == static_cast<size_t>(count); }, 60000));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(0, onUiThread.load());
    ASSERT_EQ(static_cast<size_t>(count), sums.size());
    std::vector<int> expected;
    for (int i = 0; i < count; i++) {
        int sum = 64;
        for (int v = 0; v < 32; v++)
            sum += i * 100 + v;
        expected.push_back(sum);
    }
    std::sort(sums.begin(), sums.end());
    EXPECT_EQ(expected, sums);
}
