// The recorder's writer thread: units written in order off the pushing thread,
// drain and stop waiting for what was pushed, and a full queue refusing rather
// than dropping.
#include "media/player/record_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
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
    RecordWriter writer([&](bool video, uint8_t* data, int len, uint32_t ts, int64_t arrival) {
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
    RecordWriter writer([&](bool, uint8_t*, int, uint32_t ts, int64_t) {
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
    RecordWriter writer([&](bool, uint8_t*, int, uint32_t ts, int64_t) { written.push_back(ts); });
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

} // namespace
