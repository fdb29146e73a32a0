// The recorder's writer thread: units written in order off the pushing thread,
// drain and stop waiting for what was pushed, and a full queue refusing rather
// than dropping.
#include "media/player/record_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Written {
    bool video;
    uint32_t timestamp;
    int64_t arrival;
    std::vector<uint8_t> data;
    std::thread::id thread;
};

TEST(RecordWriter, WritesEveryUnitInOrderOnItsOwnThread)
{
    std::vector<Written> written;
    RecordWriter writer([&](bool video, uint8_t* data, int len, uint32_t ts, int64_t arrival, uint32_t) {
        written.push_back({video, ts, arrival, std::vector<uint8_t>(data, data + len), std::this_thread::get_id()});
    });
    for (uint32_t i = 0; i < 300; ++i) {
        std::vector<uint8_t> unit(1 + i % 7, uint8_t(i));
        ASSERT_TRUE(writer.push(i % 3 != 0, unit.data(), int(unit.size()), i, 1700000000000 + i * 40));
    }
    EXPECT_TRUE(writer.push(true, nullptr, 0, 0)); // nothing to write
    writer.drain();
    ASSERT_EQ(300u, written.size());
    for (uint32_t i = 0; i < 300; ++i) {
        EXPECT_EQ(i % 3 != 0, written[i].video);
        EXPECT_EQ(i, written[i].timestamp);
        EXPECT_EQ(1700000000000 + i * 40, written[i].arrival) << "the time it was pushed";
        EXPECT_EQ(std::vector<uint8_t>(1 + i % 7, uint8_t(i)), written[i].data);
        EXPECT_NE(std::this_thread::get_id(), written[i].thread);
    }
    EXPECT_EQ(0u, writer.queuedUnits());
}

// A stalled disk: the queue fills, further units are refused (the player fails
// the recording), and every unit accepted is still written once the disk moves.
TEST(RecordWriter, AFullQueueRefusesAndKeepsWhatItAccepted)
{
    std::mutex gate;
    std::condition_variable moved;
    bool stalled = true;
    size_t in_sink = 0;
    std::vector<uint32_t> written;
    RecordWriter writer([&](bool, uint8_t*, int, uint32_t ts, int64_t, uint32_t) {
        std::unique_lock<std::mutex> lock(gate);
        in_sink++;
        moved.notify_all();
        moved.wait(lock, [&] { return !stalled; });
        written.push_back(ts);
    });
    struct Limit {
        const char* name;
        size_t unit_bytes;
        size_t fits; // units the queue takes while the first one is in the sink
    };
    const Limit limits[] = {
        {"by units", 16, RecordWriter::QUEUE_UNITS_MAX},
        {"by bytes", RecordWriter::QUEUE_BYTES_MAX / 4, 4},
    };
    uint32_t next = 0;
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.name);
        {
            std::lock_guard<std::mutex> lock(gate);
            stalled = true;
            in_sink = 0;
        }
        const std::vector<uint8_t> unit(limit.unit_bytes, 0x5a);
        const uint32_t first = next;
        ASSERT_TRUE(writer.push(true, unit.data(), int(unit.size()), next++));
        {
            std::unique_lock<std::mutex> lock(gate);
            moved.wait(lock, [&] { return in_sink == 1; }); // the first unit is being written
        }
        for (size_t i = 0; i < limit.fits; ++i)
            ASSERT_TRUE(writer.push(true, unit.data(), int(unit.size()), next++)) << i;
        EXPECT_FALSE(writer.push(true, unit.data(), int(unit.size()), next));
        EXPECT_EQ(limit.fits, writer.queuedUnits());
        {
            std::lock_guard<std::mutex> lock(gate);
            stalled = false;
            moved.notify_all();
        }
        writer.drain();
        std::lock_guard<std::mutex> lock(gate);
        ASSERT_EQ(next, written.size());
        for (uint32_t i = first; i < next; ++i)
            EXPECT_EQ(i, written[i]);
    }
}

TEST(RecordWriter, StopWritesWhatWasQueuedAndAPushStartsAgain)
{
    std::vector<uint32_t> written;
    RecordWriter writer([&](bool, uint8_t*, int, uint32_t ts, int64_t, uint32_t) { written.push_back(ts); });
    const uint8_t byte = 1;
    for (uint32_t i = 0; i < 50; ++i)
        ASSERT_TRUE(writer.push(false, &byte, 1, i));
    writer.stop();
    EXPECT_EQ(50u, written.size());
    writer.drain(); // no thread: returns at once
    ASSERT_TRUE(writer.push(false, &byte, 1, 50));
    writer.drain();
    EXPECT_EQ(51u, written.size());
}

// The wake-ups: the writer records why it woke and how many units each wake
// wrote. The clock is the test's own, the idle wait is off, so only the pushes,
// a drain or a stop can wake it.
struct WakeLog {
    std::mutex mutex;
    std::condition_variable grew;
    std::vector<std::pair<RecordWake, size_t>> wakes;

    void add(RecordWake reason, size_t units)
    {
        std::lock_guard<std::mutex> lock(mutex);
        wakes.emplace_back(reason, units);
        grew.notify_all();
    }
    // Waits for the count of wakes (the writer thread logs them); false after a minute.
    bool reach(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return grew.wait_for(lock, std::chrono::minutes(1), [&] { return wakes.size() >= count; });
    }
    std::vector<std::pair<RecordWake, size_t>> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return wakes;
    }
};

TEST(RecordWriter, WakesOncePerBatchAndWritesEverythingAtDrainAndStop)
{
    struct Push {
        int units;
        size_t bytes;
        int64_t clockMs; // the recorder's clock at these pushes
        bool key;        // the last of them is a key picture
        std::vector<std::pair<RecordWake, size_t>> wakesAfter; // wakes these pushes cause
    };
    struct Case {
        const char* name;
        RecordWriterPacing pacing;
        std::vector<Push> pushes;
        bool endWithStop; // else a drain
        std::pair<RecordWake, size_t> lastWake;
    };
    const RecordWriterPacing units8{8, 1u << 20, 1000000, 0};
    const Case cases[] = {
        {"eight units a batch", units8,
         {{7, 10, 0, false, {}}, {1, 10, 0, false, {{RecordWake::Units, 8}}},
          {8, 10, 0, false, {{RecordWake::Units, 8}}}, {3, 10, 0, false, {}}},
         false, {RecordWake::Drain, 3}},
        {"a thousand bytes a batch", {100, 1000, 1000000, 0},
         {{2, 400, 0, false, {}}, {1, 400, 0, false, {{RecordWake::Units, 3}}}, {1, 400, 0, false, {}}},
         false, {RecordWake::Drain, 1}},
        {"the oldest unit 100 ms old", {100, 1u << 20, 100, 0},
         {{1, 10, 1000, false, {}}, {2, 10, 1050, false, {}}, {1, 10, 1099, false, {}},
          {1, 10, 1100, false, {{RecordWake::Age, 5}}}, {1, 10, 1150, false, {}}, {1, 10, 1249, false, {}}},
         false, {RecordWake::Drain, 2}},
        {"a key picture at once", units8,
         {{3, 10, 0, false, {}}, {1, 10, 0, true, {{RecordWake::Key, 4}}}, {2, 10, 0, false, {}}},
         true, {RecordWake::Stop, 2}},
        {"a stop with units waiting", units8, {{5, 10, 0, false, {}}}, true, {RecordWake::Stop, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int64_t> clock{0};
        std::vector<uint32_t> written;
        WakeLog log;
        RecordWriter writer([&](bool, uint8_t*, int, uint32_t ts, int64_t, uint32_t) { written.push_back(ts); },
                            c.pacing, [&] { return clock.load(); });
        writer.setWakeObserver([&](RecordWake reason, size_t units) { log.add(reason, units); });
        std::vector<std::pair<RecordWake, size_t>> expected;
        uint32_t pushed = 0;
        size_t waiting = 0; // units pushed since the last batch
        for (const Push& p : c.pushes) {
            clock = p.clockMs;
            const std::vector<uint8_t> unit(p.bytes, 0x11);
            for (int i = 0; i < p.units; ++i) {
                ASSERT_TRUE(writer.push(true, unit.data(), int(unit.size()), pushed++, 0, p.key && i == p.units - 1));
                std::this_thread::yield(); // a writer woken by this unit gets the chance to take it
            }
            expected.insert(expected.end(), p.wakesAfter.begin(), p.wakesAfter.end());
            ASSERT_TRUE(log.reach(expected.size()));
            waiting = p.wakesAfter.empty() ? waiting + size_t(p.units) : 0;
            EXPECT_EQ(waiting, writer.queuedUnits()) << "units wait until their batch is due";
        }
        if (c.endWithStop)
            writer.stop();
        else
            writer.drain();
        expected.push_back(c.lastWake);
        EXPECT_EQ(expected, log.taken()) << "no wake before its batch was due, none per unit";
        ASSERT_EQ(pushed, written.size()) << "nothing lost";
        for (uint32_t i = 0; i < pushed; ++i)
            EXPECT_EQ(i, written[i]);
    }
}

// A stream gone quiet: what waits is written by the thread's own timed wait,
// without any further push, drain or stop.
TEST(RecordWriter, AQuietStreamIsWrittenByTheIdleWait)
{
    std::atomic<size_t> written{0};
    WakeLog log;
    RecordWriter writer([&](bool, uint8_t*, int, uint32_t, int64_t, uint32_t) { written++; }, {100, 1u << 20, 1000000, 1},
                        [] { return int64_t(0); });
    writer.setWakeObserver([&](RecordWake reason, size_t units) { log.add(reason, units); });
    const uint8_t byte = 7;
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(writer.push(false, &byte, 1, i));
    ASSERT_TRUE(log.reach(1));
    EXPECT_EQ((std::vector<std::pair<RecordWake, size_t>>{{RecordWake::Idle, 3}}), log.taken());
    EXPECT_EQ(3u, written.load());
}

} // namespace
