// Hand-offs between the UI thread and other threads: queued calls run on the
// context's thread in the order they were posted and see everything the posting
// thread wrote before the post; pool work sees what the UI thread wrote before it
// started. The threads are not joined before the results are read, so under
// ThreadSanitizer (scripts/tsan.sh) any hand-off without an ordering it sees
// shows as a report here, and so does a call freed unrun without one.
#include "app/thread_hand_off.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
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

namespace {

struct PoolSums {
    bool allBack = false;
    int onUiThread = 0;
    std::vector<int> sums; // sorted
};

// Hands count records written here to pool jobs, which add them up and hand the
// sums back here.
PoolSums sumOnThePool(int count)
{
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
    PoolSums result;
    result.allBack = QTest::qWaitFor([&sums, count] { return sums.size() == static_cast<size_t>(count); }, 60000);
    QThreadPool::globalInstance()->waitForDone();
    result.onUiThread = onUiThread.load();
    std::sort(sums.begin(), sums.end());
    result.sums = sums;
    return result;
}

std::vector<int> expectedSums(int count)
{
    std::vector<int> expected;
    for (int i = 0; i < count; i++) {
        int sum = 64;
        for (int v = 0; v < 32; v++)
            sum += i * 100 + v;
        expected.push_back(sum);
    }
    return expected;
}

// Runs in a process of its own, whose only thread is this one: starts a child process
// while holding a lock (as the media fixtures start ffmpeg), then hands records to
// the pool; exits 0 when every sum came back right. Qt starts the child vfork-like,
// sharing this process's memory until it runs its program; ThreadSanitizer once took
// it for a fork of this process and from then on lost this thread's locks and thread
// starts (tests/common/tsan_clone.cpp), so the hand-offs below showed as reports.
[[noreturn]] void handOffsAfterAChildProcess()
{
    {
        std::mutex lock;
        const std::lock_guard<std::mutex> held(lock);
        QProcess child;
        child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 3)
            _exit(2);
    }
    const PoolSums outcome = sumOnThePool(20);
    // exit, not _exit: under TSan the exit step turns any report into its exit code.
    std::exit(outcome.allBack && outcome.onUiThread == 0 && outcome.sums == expectedSums(20) ? 0 : 1);
}

} // namespace

TEST(ThreadHandOff, PoolWorkSeesWhatTheUiThreadWroteAndHandsItsAnswerBack)
{
    const int count = 20;
    const PoolSums outcome = sumOnThePool(count);
    EXPECT_TRUE(outcome.allBack);
    EXPECT_EQ(0, outcome.onUiThread);
    ASSERT_EQ(static_cast<size_t>(count), outcome.sums.size());
    EXPECT_EQ(expectedSums(count), outcome.sums);
}

TEST(ThreadHandOff, PoolWorkAfterAChildProcessStillSeesWhatTheUiThreadWrote)
{
    // A fresh process: with other threads alive TSan instead ignored this thread
    // altogether, which hides the reports.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(handOffsAfterAChildProcess(), testing::ExitedWithCode(0), "");
}

namespace {

// A record that counts its own end.
struct Counted {
    explicit Counted(int& ends) : ends(ends), record(filled(7)) {}
    ~Counted() { ends++; }
    int& ends;
    Record record;
};

} // namespace

TEST(ThreadHandOff, ACallWhoseReceiverWentIsFreedUnrunOnTheReceiversThreadAfterThePost)
{
    // The worker tells that it posted through a relaxed flag, which orders nothing:
    // only the hand-off may order what the worker made before the post with its
    // end here, when the receiver goes and Qt frees the call unrun.
    auto context = std::make_unique<QObject>();
    QObject* const receiver = context.get();
    int ends = 0;
    bool ran = false;
    std::atomic<bool> posted{false};
    std::thread worker([receiver, &ends, &ran, &posted] {
        auto counted = std::make_unique<Counted>(ends);
        counted->record.values.push_back(1); // written here, freed on the UI thread
        handOffTo(receiver, [&ran, counted = std::move(counted)] { ran = true; });
        posted.store(true, std::memory_order_relaxed);
    });
    while (!posted.load(std::memory_order_relaxed))
        std::this_thread::yield();
    context.reset();
    EXPECT_EQ(1, ends);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    worker.join();
}

namespace {

// OpenSSL's allocations still held, counted through its memory hooks.
std::atomic<long> g_held{0};

void* countedMalloc(size_t size, const char*, int)
{
    void* p = malloc(size);
    if (p != nullptr)
        g_held++;
    return p;
}

void* countedRealloc(void* old, size_t size, const char*, int)
{
    if (old == nullptr)
        return countedMalloc(size, nullptr, 0);
    if (size == 0) {
        free(old);
        g_held--;
        return nullptr;
    }
    return realloc(old, size);
}

void countedFree(void* p, const char*, int)
{
    if (p != nullptr)
        g_held--;
    free(p);
}

// Runs in a process of its own, whose OpenSSL has allocated nothing yet; exits 0
// when what a pool job made OpenSSL keep for its thread is freed by the job's end,
// not left to the thread's exit (which Qt does not wait for, see endPoolJob).
[[noreturn]] void poolJobThatDrawsRandomBytes()
{
    if (CRYPTO_set_mem_functions(countedMalloc, countedRealloc, countedFree) != 1)
        _exit(3);
    int argc = 1;
    char name[] = "thread_hand_off_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    unsigned char bytes[8];
    // What the process keeps once (the library, its shared generator) is made here,
    // and this thread's own share freed, so the count holds only the job's.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        _exit(4);
    OPENSSL_thread_stop();
    const long held = g_held.load();
    // One pool thread: the second job runs on the first one's thread once that job
    // has ended, while the thread lives on.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    std::atomic<bool> drawn{false};
    handOffToPool([&drawn] {
        unsigned char nonce[8];
        drawn = RAND_bytes(nonce, sizeof(nonce)) == 1;
    });
    std::atomic<long> heldAfterTheJob{-1};
    handOffToPool([&heldAfterTheJob] { heldAfterTheJob = g_held.load(); });
    QThreadPool::globalInstance()->waitForDone();
    if (!drawn)
        _exit(5);
    _exit(heldAfterTheJob.load() == held ? 0 : 1);
}

} // namespace

TEST(ThreadHandOff, APoolJobFreesItsThreadsOpenSslStateWhenItEnds)
{
    // A fresh process: the hooks can only be set before OpenSSL's first allocation.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(poolJobThatDrawsRandomBytes(), testing::ExitedWithCode(0), "");
}
