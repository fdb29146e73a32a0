// The tile's counting preview: its constants, contrast counting on decoded frames, the
// frames it ignores, the model loader on the worker, failures, the claim and stop
// protocol between the tile and the worker, frames prepared ahead and counted beside
// the next frame's network.
#include "analytics/live_counting_preview.h"

#include "analytics/detection_tracker.h"
#include "analytics/native_byte_tracker.h"
#include "analytics/yolox_runner.h"
#include "media/player/latest_video_frame.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace VextoraAnalytics;

namespace {

struct Square {
    double cx; // centre, fractions of the picture
    double cy;
    double side; // fraction of the height
};

// A YUV 4:2:0 picture: a dark ground with bright squares.
VideoSample yuvSample(int width, int height, const std::vector<Square>& squares, uint64_t timestampUs)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame, 32), 0);
    for (int y = 0; y < height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], 40, static_cast<size_t>(width));
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < (height + 1) / 2; ++y)
            std::memset(frame->data[p] + y * frame->linesize[p], 128, static_cast<size_t>((width + 1) / 2));
    for (const Square& s : squares) {
        const int side = static_cast<int>(s.side * height);
        const int left = static_cast<int>(s.cx * width) - side / 2;
        const int top = static_cast<int>(s.cy * height) - side / 2;
        for (int y = std::max(0, top); y < std::min(height, top + side); ++y)
            for (int x = std::max(0, left); x < std::min(width, left + side); ++x)
                frame->data[0][y * frame->linesize[0] + x] = 235;
    }
    return VideoSample(frame, timestampUs);
}

constexpr uint64_t kStartUs = 5'000'000;

std::shared_ptr<LiveCountingPreview> contrastLine(uint32_t fps = 10)
{
    return std::make_shared<LiveCountingPreview>(kStartUs, Point{0.5, 0.05}, Point{0.5, 0.95}, "Live channel",
                                                 nullptr, LiveCountingPreview::ModelLoader{}, fps);
}

// A runner that never finds anything: the detector cannot run in these tests.
class SilentRunner final : public YoloXRunner {
public:
    std::optional<std::vector<float>> infer(const std::vector<uint8_t>&, int, int) override { return std::nullopt; }
};

// Counts its destructions, so a test sees the model released exactly once.
class CountedTracker final : public DetectionTracker {
public:
    explicit CountedTracker(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    ~CountedTracker() override { ++destroyed_; }
    void reset() override {}
    std::vector<TrackedDetection> update(const std::vector<ObjectDetection>&, uint64_t) override { return {}; }

private:
    std::atomic<int>& destroyed_;
};

std::unique_ptr<YoloXTracking> makeTracking(std::atomic<int>& destroyed, YoloXOptions options = {},
                                            std::vector<uint32_t> classIds = {})
{
    return std::make_unique<YoloXTracking>(options, std::make_unique<SilentRunner>(),
                                           std::make_unique<CountedTracker>(destroyed), std::move(classIds));
}

// A test detector, not a network: finds the bright walkers in the BGR input and writes
// one YOLOX row of class 0 for each, at the stride-8 anchor under its centre.
class WalkerFinder final : public YoloXRunner {
public:
    WalkerFinder(int width, int height, int classes) : width_(width), height_(height), columns_(classes + 5) {}

    std::optional<std::vector<float>> infer(const std::vector<uint8_t>& pixels, int width, int height) override
    {
        if (width != width_ || height != height_ || pixels.size() != size_t(width) * height * 3)
            return std::nullopt;
        size_t anchors = 0;
        for (int s : {8, 16, 32})
            anchors += size_t(width / s) * size_t(height / s);
        std::vector<float> head(anchors * size_t(columns_), 0.0F);
        std::vector<bool> seen(size_t(width) * height, false);
        auto bright = [&](int x, int y) {
            const uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
            return p[0] + p[1] + p[2] > 3 * 150;
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (seen[size_t(y) * width + x] || !bright(x, y))
                    continue;
                // The walker's bounding box by flood fill.
                int minX = x, maxX = x, minY = y, maxY = y;
                std::vector<std::pair<int, int>> stack = {{x, y}};
                seen[size_t(y) * width + x] = true;
                while (!stack.empty()) {
                    const auto [cx, cy] = stack.back();
                    stack.pop_back();
                    minX = std::min(minX, cx), maxX = std::max(maxX, cx);
                    minY = std::min(minY, cy), maxY = std::max(maxY, cy);
                    for (const auto [nx, ny] : {std::pair{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}}) {
                        if (nx >= 0 && ny >= 0 && nx < width && ny < height && !seen[size_t(ny) * width + nx] &&
                            bright(nx, ny)) {
                            seen[size_t(ny) * width + nx] = true;
                            stack.push_back({nx, ny});
                        }
                    }
                }
                const double cx = (minX + maxX + 1) / 2.0;
                const double cy = (minY + maxY + 1) / 2.0;
                const int gx = int(cx / 8), gy = int(cy / 8);
                float* row = &head[(size_t(gy) * (width / 8) + gx) * size_t(columns_)];
                row[0] = float(cx / 8 - gx);
                row[1] = float(cy / 8 - gy);
                row[2] = float(std::log((maxX - minX + 1) / 8.0));
                row[3] = float(std::log((maxY - minY + 1) / 8.0));
                row[4] = 0.9F; // objectness
                row[5] = 1.0F; // class 0
            }
        }
        return head;
    }

private:
    int width_;
    int height_;
    int columns_;
};

// The native tracker, counting how often the preview resets it.
class ResetCounter final : public DetectionTracker {
public:
    explicit ResetCounter(int& resets) : inner_(makeNativeByteTracker(10, std::nullopt)), resets_(resets) {}
    void reset() override
    {
        ++resets_;
        inner_->reset();
    }
    std::vector<TrackedDetection> update(const std::vector<ObjectDetection>& d, uint64_t t) override
    {
        return inner_->update(d, t);
    }

private:
    std::unique_ptr<DetectionTracker> inner_;
    int& resets_;
};

// The detector of walkerModel behind a gate: it stops on the frame the test names until
// the gate opens, and every frame waits until the test lets that many through.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int holdFrame = -1;
    int frames = 0;                                // frames that reached the network
    int passed = std::numeric_limits<int>::max(); // frames let through
    bool inside = false;
    bool open = false;

    void waitInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return inside; });
    }
    void waitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return frames >= count; });
    }
    void pass(int count)
    {
        std::lock_guard<std::mutex> lock(mutex);
        passed = count;
        changed.notify_all();
    }
    void openUp()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        passed = std::numeric_limits<int>::max();
        changed.notify_all();
    }
};

class GatedFinder final : public YoloXRunner {
public:
    explicit GatedFinder(Gate& gate) : gate_(gate) {}
    std::optional<std::vector<float>> infer(const std::vector<uint8_t>& pixels, int width, int height) override
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        const int index = gate_.frames++;
        gate_.changed.notify_all();
        if (index == gate_.holdFrame) {
            gate_.inside = true;
            gate_.changed.notify_all();
            gate_.changed.wait(lock, [this] { return gate_.open; });
        }
        gate_.changed.wait(lock, [&] { return index < gate_.passed; });
        lock.unlock();
        return finder_.infer(pixels, width, height);
    }

private:
    Gate& gate_;
    WalkerFinder finder_{160, 96, 3};
};

// Records the frame times it is fed, the threads that fed them, and its destruction.
class TimeRecorder final : public DetectionTracker {
public:
    TimeRecorder(std::vector<uint64_t>& times, std::atomic<int>& destroyed, std::vector<std::thread::id>* threads = nullptr)
        : times_(times), destroyed_(destroyed), threads_(threads)
    {
    }
    ~TimeRecorder() override { ++destroyed_; }
    void reset() override {}
    std::vector<TrackedDetection> update(const std::vector<ObjectDetection>&, uint64_t t) override
    {
        times_.push_back(t);
        if (threads_)
            threads_->push_back(std::this_thread::get_id());
        return {};
    }

private:
    std::vector<uint64_t>& times_;
    std::atomic<int>& destroyed_;
    std::vector<std::thread::id>* threads_;
};

// A preview whose detector is behind gate and whose tracker records what it is fed.
std::shared_ptr<LiveCountingPreview> recordingPreview(Gate& gate, std::vector<uint64_t>& times,
                                                      std::atomic<int>& destroyed,
                                                      std::vector<std::thread::id>* threads = nullptr)
{
    return std::make_shared<LiveCountingPreview>(
        kStartUs, Point{0.5, 0.05}, Point{0.5, 0.95}, "L", nullptr,
        [&gate, &times, &destroyed, threads](std::string&) {
            YoloXOptions options;
            options.inputWidth = 160;
            options.inputHeight = 96;
            options.classes = 3;
            return std::make_unique<YoloXTracking>(options, std::make_unique<GatedFinder>(gate),
                                                   std::make_unique<TimeRecorder>(times, destroyed, threads),
                                                   std::vector<uint32_t>{});
        },
        10);
}

// The analysis threads of a test: every job starts at once on a thread of its own; all
// are joined, the gate opened, however the test ends.
struct JobThreads {
    explicit JobThreads(Gate& opened) : gate(opened) {}
    ~JobThreads()
    {
        gate.openUp();
        for (std::thread& job : jobs)
            if (job.joinable())
                job.join();
    }
    bool start(std::function<void()> job)
    {
        jobs.emplace_back(std::move(job));
        return true;
    }
    Gate& gate;
    std::vector<std::thread> jobs;
};

// Whether a preparation ahead could be reserved; a reservation made is given back, so
// that no claim holder waits for it.
bool reservesAhead(LiveCountingPreview& preview)
{
    if (!preview.tryReserveAhead())
        return false;
    preview.cancelAhead();
    return true;
}

LiveCountingPreview::ModelLoader walkerModel(int* loads)
{
    return [loads](std::string&) {
        ++*loads;
        YoloXOptions options;
        options.inputWidth = 160;
        options.inputHeight = 96;
        options.classes = 3;
        return std::make_unique<YoloXTracking>(options, std::make_unique<WalkerFinder>(160, 96, 3),
                                               makeNativeByteTracker(10, std::nullopt), std::vector<uint32_t>{});
    };
}

} // namespace

TEST(LiveCountingPreview, ConstantsFollowTheFrameRate)
{
    struct Case {
        uint32_t fps;
        uint64_t maxGapMs;
        uint64_t expiryMs;
    };
    const std::vector<Case> cases = {
        {0, 2500, 2200}, {1, 2500, 2200}, {4, 625, 550}, {5, 600, 440},
        {6, 600, 400},   {30, 600, 400},  {31, 600, 400}, {1000, 600, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(previewMaxGapMs(c.fps), c.maxGapMs);
        EXPECT_EQ(previewExpiryMs(c.fps), c.expiryMs);
        LiveCountingPreview preview(kStartUs, Point{0, 0.5}, Point{1, 0.5}, "L", nullptr, {}, c.fps);
        EXPECT_EQ(preview.maxGapMs, c.maxGapMs);
        EXPECT_EQ(preview.run.maxGapMs(), c.maxGapMs);
        EXPECT_EQ(preview.run.startMs(), kStartUs / 1000);
        EXPECT_FALSE(preview.failed.load());
    }
}

TEST(LiveCountingPreview, ConstructionRefusals)
{
    std::atomic<int> destroyed{0};
    YoloXOptions badOptions;
    badOptions.inputWidth = 100; // not a multiple of 32
    YoloXOptions threeClasses;
    threeClasses.classes = 3;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<LiveCountingPreview>()> make;
        bool failed;
    };
    const std::vector<Case> cases = {
        {"a line", [] { return std::make_unique<LiveCountingPreview>(0, Point{0, 0.5}, Point{1, 0.5}, "L", nullptr, nullptr, 10); }, false},
        {"a zone", [] { return std::make_unique<LiveCountingPreview>(0, CountingZone{0.2, 0.2, 0.8, 0.8}, "Z", nullptr, nullptr, 10); }, false},
        {"an empty lane name", [] { return std::make_unique<LiveCountingPreview>(0, Point{0, 0.5}, Point{1, 0.5}, "", nullptr, nullptr, 10); }, true},
        {"a line of no length", [] { return std::make_unique<LiveCountingPreview>(0, Point{0.3, 0.5}, Point{0.3, 0.5}, "L", nullptr, nullptr, 10); }, true},
        {"a line outside the picture", [] { return std::make_unique<LiveCountingPreview>(0, Point{0, 0.5}, Point{1.2, 0.5}, "L", nullptr, nullptr, 10); }, true},
        {"a zone thinner than its margins", [] { return std::make_unique<LiveCountingPreview>(0, CountingZone{0.2, 0.2, 0.22, 0.8}, "Z", nullptr, nullptr, 10); }, true},
        {"a usable detector", [&] { return std::make_unique<LiveCountingPreview>(0, Point{0, 0.5}, Point{1, 0.5}, "L", makeTracking(destroyed), nullptr, 10); }, false},
        {"a detector with bad options", [&] { return std::make_unique<LiveCountingPreview>(0, Point{0, 0.5}, Point{1, 0.5}, "L", makeTracking(destroyed, badOptions), nullptr, 10); }, true},
        {"a counted class beyond the classes", [&] { return std::make_unique<LiveCountingPreview>(0, Point{0, 0.5}, Point{1, 0.5}, "L", makeTracking(destroyed, threeClasses, {0, 3}), nullptr, 10); }, true},
        {"counted classes within them", [&] { return std::make_unique<LiveCountingPreview>(0, Point{0, 0.5}, Point{1, 0.5}, "L", makeTracking(destroyed, threeClasses, {2, 0}), nullptr, 10); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto preview = c.make();
        EXPECT_EQ(preview->failed.load(), c.failed);
        // A failed preview analyses nothing.
        if (c.failed) {
            EXPECT_TRUE(preview->process(yuvSample(64, 36, {}, kStartUs + 1000), 1).empty());
        }
    }
}

// A bright square walks left to right over a vertical line drawn downwards: the first
// frame is the empty reference, the walker counts one OUT (the line's positive side is
// on its left) in the frame where it is first seen beyond the band on the right.
TEST(LiveCountingPreview, ContrastLineCountsAWalker)
{
    auto preview = contrastLine();
    uint64_t t = kStartUs + 100'000;
    EXPECT_TRUE(preview->process(yuvSample(640, 360, {}, t), 1).empty());
    LiveCountingPreview::Snapshot snap = preview->copySnapshot();
    EXPECT_TRUE(snap.valid);
    EXPECT_EQ(snap.boxCount, 0U);
    EXPECT_EQ(preview->run.analyzedFrames(), 1U);
    EXPECT_EQ(preview->contrast.referenceWidth, 320);
    EXPECT_EQ(preview->contrast.referenceHeight, 180);

    std::vector<std::string> crossings;
    for (double x = 0.35; x <= 0.66; x += 0.05) {
        t += 100'000;
        for (const LaneCrossing& c : preview->process(yuvSample(640, 360, {{x, 0.5, 0.15}}, t), 1))
            crossings.push_back(std::to_string(c.lane) + ":" + std::to_string(c.crossing.direction) + ":" +
                                std::to_string(c.crossing.trackId) + "@" + std::to_string(c.crossing.timestampMs));
        snap = preview->copySnapshot();
        EXPECT_EQ(snap.boxCount, 1U) << x;
        EXPECT_NEAR((snap.boxes[0].left + snap.boxes[0].right) / 2, x, 0.01);
        EXPECT_EQ(snap.timestampUs, t);
        EXPECT_FALSE(snap.inside);
    }
    // x = 0.35 .. 0.65; t = -0.015 at 0.515: first beyond the band at 0.55 (the 5th walker frame).
    EXPECT_EQ(crossings, (std::vector<std::string>{"0:1:1@" + std::to_string((kStartUs + 600'000) / 1000)}));
    EXPECT_EQ(snap.in, 0U);
    EXPECT_EQ(snap.out, 1U);
    EXPECT_EQ(snap.frameWidth, 640);
    EXPECT_EQ(snap.frameHeight, 360);
    EXPECT_EQ(snap.generation, 1U);
    EXPECT_FALSE(preview->failed.load());
    const auto report = preview->run.report(t / 1000);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->analyzedFrames, 8U);
    ASSERT_EQ(report->lanes.size(), 1U);
    EXPECT_EQ(report->lanes[0].name, "Live channel");
    EXPECT_EQ(report->lanes[0].out, 1U);
}

// A zone's snapshot carries the number inside; entering needs two frames inside.
TEST(LiveCountingPreview, ContrastZoneReportsInside)
{
    auto preview = std::make_shared<LiveCountingPreview>(kStartUs, CountingZone{0.4, 0.2, 0.8, 0.8}, "Hall", nullptr,
                                                         nullptr, 10);
    uint64_t t = kStartUs;
    preview->process(yuvSample(320, 240, {}, t += 100'000), 7);
    // Steps small enough for the walker to keep its id.
    const std::vector<double> xs = {0.25, 0.30, 0.35, 0.45, 0.5, 0.55};
    const std::vector<std::optional<uint64_t>> inside = {0, 0, 0, 0, 1, 1};
    uint64_t entries = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        entries += preview->process(yuvSample(320, 240, {{xs[i], 0.5, 0.15}}, t += 100'000), 7).size();
        EXPECT_EQ(preview->copySnapshot().inside, inside[i]) << i;
    }
    EXPECT_EQ(entries, 1U);
    EXPECT_EQ(preview->copySnapshot().in, 1U);
}

// Frames the preview ignores, and what each leaves behind.
TEST(LiveCountingPreview, IgnoredFrames)
{
    auto preview = contrastLine();
    EXPECT_TRUE(preview->process(VideoSample{}, 1).empty());
    EXPECT_FALSE(preview->copySnapshot().valid);

    preview->process(yuvSample(640, 360, {}, kStartUs + 200'000), 1);
    ASSERT_EQ(preview->run.analyzedFrames(), 1U);
    // Not newer than the last analysed frame.
    preview->process(yuvSample(640, 360, {}, kStartUs + 200'000), 1);
    preview->process(yuvSample(640, 360, {}, kStartUs + 100'000), 1);
    EXPECT_EQ(preview->run.analyzedFrames(), 1U);
    // A frame that cannot be scaled: no pixel format.
    VideoSample broken = yuvSample(640, 360, {}, kStartUs + 300'000);
    broken.frame->format = -1;
    preview->process(std::move(broken), 1);
    EXPECT_EQ(preview->run.analyzedFrames(), 1U);
    EXPECT_EQ(preview->copySnapshot().timestampUs, kStartUs + 200'000);
    EXPECT_FALSE(preview->failed.load());
}

// The source size changes after the reference: counting stops for good, with the flag.
TEST(LiveCountingPreview, SizeChangeInvalidatesTheReference)
{
    auto preview = contrastLine();
    uint64_t t = kStartUs;
    preview->process(yuvSample(640, 360, {}, t += 100'000), 1);
    preview->process(yuvSample(640, 360, {{0.4, 0.5, 0.15}}, t += 100'000), 1);
    EXPECT_EQ(preview->copySnapshot().boxCount, 1U);
    preview->process(yuvSample(640, 480, {{0.45, 0.5, 0.15}}, t += 100'000), 1);
    EXPECT_TRUE(preview->copySnapshot().referenceInvalid);
    // Back to the old size: still invalid, nothing counted, no boxes.
    for (double x : {0.5, 0.55, 0.6, 0.65})
        EXPECT_TRUE(preview->process(yuvSample(640, 360, {{x, 0.5, 0.15}}, t += 100'000), 1).empty());
    const auto snap = preview->copySnapshot();
    EXPECT_TRUE(snap.referenceInvalid);
    EXPECT_EQ(snap.boxCount, 0U);
    EXPECT_EQ(snap.out, 0U);
    EXPECT_FALSE(preview->failed.load());
}

// A new stream generation records the pause between the two frames as a gap; a long
// pause alone is found by the run.
TEST(LiveCountingPreview, GenerationChangeRecordsAnInterruption)
{
    auto preview = contrastLine(10);
    const uint64_t startMs = kStartUs / 1000;
    preview->process(yuvSample(320, 180, {}, kStartUs + 100'000), 1);
    preview->process(yuvSample(320, 180, {}, kStartUs + 200'000), 1);
    preview->process(yuvSample(320, 180, {}, kStartUs + 500'000), 2);
    EXPECT_EQ(preview->run.resumeMs(), startMs + 500);
    ASSERT_EQ(preview->run.gaps().size(), 1U);
    EXPECT_EQ(preview->run.gaps()[0].startOffsetMs, 200U);
    EXPECT_EQ(preview->run.gaps()[0].endOffsetMs, 500U);
    // Same generation, a pause over maxGapMs: a gap from the run itself, which touches
    // the first one and merges with it.
    preview->process(yuvSample(320, 180, {}, kStartUs + 1'200'000), 2);
    ASSERT_EQ(preview->run.gaps().size(), 1U);
    EXPECT_EQ(preview->run.gaps()[0].startOffsetMs, 200U);
    EXPECT_EQ(preview->run.gaps()[0].endOffsetMs, 1200U);
    EXPECT_EQ(preview->run.analyzedFrames(), 4U);
    EXPECT_EQ(preview->copySnapshot().generation, 2U);
}

// The model loader runs once, on the first frame; its failures keep its message.
TEST(LiveCountingPreview, ModelLoaderFailures)
{
    std::atomic<int> destroyed{0};
    YoloXOptions bad;
    bad.classes = 0;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<YoloXTracking>(std::string&)> loader;
        std::string failureText;
        bool capacityExceeded;
    };
    const std::vector<Case> cases = {
        {"no model", [](std::string& e) { e = "NCNN could not load the model graph."; return nullptr; },
         "NCNN could not load the model graph.", false},
        {"options out of range", [&](std::string&) { return makeTracking(destroyed, bad); }, "", false},
        // observe() gives nothing for a runner that finds nothing: the run stops.
        {"a detector that cannot analyse", [&](std::string&) { return makeTracking(destroyed); }, "", false},
        {"the tracker's capacity", [](std::string&) -> std::unique_ptr<YoloXTracking> {
             throw std::length_error("ByteTrack assignment capacity exceeded."); }, "", true},
        {"anything else thrown", [](std::string&) -> std::unique_ptr<YoloXTracking> {
             throw std::runtime_error("x"); }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto preview = std::make_shared<LiveCountingPreview>(
            kStartUs, Point{0.5, 0}, Point{0.5, 1}, "L", nullptr,
            [&](std::string& error) { ++calls; return c.loader(error); }, 10);
        EXPECT_FALSE(preview->failed.load());
        EXPECT_TRUE(preview->process(yuvSample(64, 64, {}, kStartUs + 100'000), 1).empty());
        EXPECT_TRUE(preview->failed.load());
        EXPECT_EQ(preview->capacityExceeded.load(), c.capacityExceeded);
        EXPECT_EQ(preview->copyFailureText(), c.failureText);
        EXPECT_FALSE(preview->loadModel);
        EXPECT_FALSE(preview->copySnapshot().valid);
        // Failed for good: the loader is not tried again.
        preview->process(yuvSample(64, 64, {}, kStartUs + 200'000), 1);
        EXPECT_EQ(calls, 1);
    }
}

// The claim protocol on one thread, step by step: who releases the model, and when.
TEST(LiveCountingPreview, ClaimAndStopSteps)
{
    struct Case {
        const char* name;
        std::vector<const char*> steps; // claim, finish, stop
        std::vector<int32_t> states;    // state after each step
        std::vector<int> destroyed;     // models destroyed after each step
        std::vector<bool> results;      // tryStart results (true for the other steps)
    };
    const std::vector<Case> cases = {
        {"claim and release", {"claim", "finish"}, {1, 0}, {0, 0}, {true, true}},
        {"a second claim is refused", {"claim", "claim", "finish", "claim"}, {1, 1, 0, 1}, {0, 0, 0, 0},
         {true, false, true, true}},
        {"stop when idle releases at once", {"stop", "stop"}, {0, 0}, {1, 1}, {true, true}},
        {"stop while claimed leaves it to the holder", {"claim", "stop", "stop", "finish"}, {1, 2, 2, 0},
         {0, 0, 0, 1}, {true, true, true, true}},
        {"claimed again after a stop: nothing more to release", {"stop", "claim", "finish"}, {0, 1, 0}, {1, 1, 1},
         {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> destroyed{0};
        LiveCountingPreview preview(kStartUs, Point{0.5, 0}, Point{0.5, 1}, "L", makeTracking(destroyed), nullptr, 10);
        ASSERT_FALSE(preview.failed.load());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const std::string step = c.steps[i];
            bool result = true;
            if (step == "claim")
                result = preview.tryStart();
            else if (step == "finish")
                preview.finish();
            else
                preview.stop();
            EXPECT_EQ(result, c.results[i]) << i;
            EXPECT_EQ(preview.state.load(), c.states[i]) << i;
            EXPECT_EQ(destroyed.load(), c.destroyed[i]) << i;
        }
    }
}

// A stop from the tile's thread while the worker is inside process(): state 2 until the
// worker finishes, which then destroys the model (loaded on the worker) exactly once.
TEST(LiveCountingPreview, StopWhileTheWorkerHoldsTheClaim)
{
    std::atomic<int> destroyed{0};
    std::atomic<int> loaderGone{0};
    std::promise<void> inside;
    std::promise<void> stopped;
    std::shared_future<void> stoppedFuture = stopped.get_future().share();
    struct LoaderToken {
        explicit LoaderToken(std::atomic<int>& g) : gone(g) {}
        ~LoaderToken() { ++gone; }
        std::atomic<int>& gone;
    };
    auto token = std::make_shared<LoaderToken>(loaderGone);
    auto preview = std::make_shared<LiveCountingPreview>(
        kStartUs, Point{0.5, 0}, Point{0.5, 1}, "L", nullptr,
        [&, token](std::string&) {
            inside.set_value();
            stoppedFuture.wait();
            return makeTracking(destroyed);
        },
        10);
    token.reset();
    ASSERT_TRUE(preview->tryStart());
    std::thread worker([preview] {
        preview->process(yuvSample(64, 64, {}, kStartUs + 100'000), 1);
        preview->finish();
    });
    inside.get_future().wait();
    preview->stop();
    EXPECT_EQ(preview->state.load(), LiveCountingPreview::kStoppedWhileClaimed);
    EXPECT_EQ(destroyed.load(), 0);
    // The factory was taken out by the worker and still runs there.
    EXPECT_EQ(loaderGone.load(), 0);
    stopped.set_value();
    worker.join();
    EXPECT_EQ(preview->state.load(), LiveCountingPreview::kIdle);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(loaderGone.load(), 1);
    EXPECT_FALSE(preview->tracking);
    // Stopped for good: a later claim analyses nothing and releases nothing more.
    ASSERT_TRUE(preview->tryStart());
    EXPECT_TRUE(preview->process(yuvSample(64, 64, {}, kStartUs + 200'000), 1).empty());
    preview->finish();
    preview->stop();
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_TRUE(preview->stopRequested.load());
}

// Model mode with a test detector: the model is loaded once on the first frame, every
// frame is analysed (there is no reference), and the walkers' tracks count exactly.
TEST(LiveCountingPreview, ModelModeCountsTrackedWalkers)
{
    struct Case {
        const char* name;
        bool zone;
        std::vector<std::string> crossings; // "IN:id" or "OUT:id", in order
        std::optional<uint64_t> inside;
    };
    const std::vector<Case> cases = {
        // Walker A (row 0.3) goes right: OUT; walker B (row 0.7) goes left: IN.
        {"a line", false, {"OUT:256", "IN:512"}, std::nullopt},
        // Zone x 0.55..0.95: B, inside from the start, leaves it before A enters it.
        {"a zone", true, {"OUT:512", "IN:256"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int loads = 0;
        auto preview = c.zone ? std::make_shared<LiveCountingPreview>(kStartUs, CountingZone{0.55, 0.05, 0.95, 0.95},
                                                                      "Z", nullptr, walkerModel(&loads), 10)
                              : std::make_shared<LiveCountingPreview>(kStartUs, Point{0.5, 0.05}, Point{0.5, 0.95},
                                                                      "L", nullptr, walkerModel(&loads), 10);
        std::vector<std::string> crossings;
        uint64_t t = kStartUs;
        for (int i = 0; i <= 16; ++i) {
            const double a = 0.30 + 0.025 * i;
            const double b = 0.70 - 0.025 * i;
            for (const LaneCrossing& lc :
                 preview->process(yuvSample(640, 360, {{a, 0.3, 0.2}, {b, 0.7, 0.2}}, t += 100'000), 1))
                crossings.push_back(std::string(lc.crossing.direction == kCrossingIn ? "IN:" : "OUT:") +
                                    std::to_string(lc.crossing.trackId));
            ASSERT_FALSE(preview->failed.load()) << i;
        }
        EXPECT_EQ(loads, 1);
        EXPECT_TRUE(preview->tracking);
        EXPECT_EQ(crossings, c.crossings);
        const auto snap = preview->copySnapshot();
        EXPECT_TRUE(snap.valid);
        EXPECT_EQ(snap.boxCount, 2U);
        EXPECT_EQ(snap.in, 1U);
        EXPECT_EQ(snap.out, 1U);
        EXPECT_EQ(snap.inside, c.inside);
        EXPECT_EQ(preview->run.analyzedFrames(), 17U);
        // Boxes are fractions of the whole frame: the walkers are 0.2 of its height tall.
        EXPECT_NEAR(snap.boxes[0].bottom - snap.boxes[0].top, 0.2, 0.03);
    }
}

// Model mode: the detector's tracker forgets its tracks where the run's tracks end, on
// the first frame, a new stream, a gap beyond the bound and another picture size.
TEST(LiveCountingPreview, ModelModeResetsTheTrackerWhereTracksEnd)
{
    struct Frame {
        int width;
        uint64_t generation;
        uint64_t afterUs; // after the previous frame
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        int resets;
    };
    const std::vector<Case> cases = {
        {"one stream", {{640, 1, 100'000}, {640, 1, 100'000}, {640, 1, 100'000}}, 1},
        {"a new stream", {{640, 1, 100'000}, {640, 2, 100'000}, {640, 2, 100'000}}, 2},
        {"a gap", {{640, 1, 100'000}, {640, 1, 60'000'000}, {640, 1, 100'000}}, 2},
        {"another size", {{640, 1, 100'000}, {480, 1, 100'000}, {480, 1, 100'000}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int resets = 0;
        LiveCountingPreview preview(kStartUs, Point{0.5, 0.05}, Point{0.5, 0.95}, "L", nullptr,
                                    [&resets](std::string&) {
                                        YoloXOptions options;
                                        options.inputWidth = 160;
                                        options.inputHeight = 96;
                                        options.classes = 3;
                                        return std::make_unique<YoloXTracking>(
                                            options, std::make_unique<WalkerFinder>(160, 96, 3),
                                            std::make_unique<ResetCounter>(resets), std::vector<uint32_t>{});
                                    },
                                    10);
        uint64_t t = kStartUs;
        for (const Frame& f : c.frames) {
            preview.process(yuvSample(f.width, 360, {{0.3, 0.3, 0.2}}, t += f.afterUs), f.generation);
            ASSERT_FALSE(preview.failed.load());
        }
        EXPECT_EQ(resets, c.resets);
    }
}

// The report an export makes is the run as the last finished frame left it: while a
// frame is being analysed (here the one in which the walker crosses, held inside the
// detector) it still holds the counts before that frame, and afterwards the same
// counts as the snapshot. A stop or a freeze during the frame keeps it out for good;
// a thaw lets the next frame bring it in.
TEST(LiveCountingPreview, TheFinishedReportNeverWaitsForTheFrameInFlight)
{
    auto make = [](Gate& gate) {
        return std::make_shared<LiveCountingPreview>(
            kStartUs, Point{0.5, 0.05}, Point{0.5, 0.95}, "L", nullptr,
            [&gate](std::string&) {
                YoloXOptions options;
                options.inputWidth = 160;
                options.inputHeight = 96;
                options.classes = 3;
                return std::make_unique<YoloXTracking>(options, std::make_unique<GatedFinder>(gate),
                                                       makeNativeByteTracker(10, std::nullopt),
                                                       std::vector<uint32_t>{});
            },
            10);
    };
    auto frameAt = [](int i) { return yuvSample(640, 360, {{0.30 + 0.025 * i, 0.3, 0.2}}, kStartUs + (i + 1) * 100'000); };
    constexpr int kFrames = 17;
    auto outOf = [](const std::optional<CountingReport>& r) { return r ? int64_t(r->lanes.at(0).out) : -1; };

    // The frame in which the walker crosses, found on an ungated run.
    int crossing = -1;
    {
        Gate gate;
        gate.open = true;
        auto preview = make(gate);
        for (int i = 0; i < kFrames && crossing < 0; ++i)
            if (!preview->process(frameAt(i), 1).empty())
                crossing = i;
    }
    ASSERT_GT(crossing, 0);

    enum class During { Nothing, Stop, Freeze };
    struct Case {
        const char* name;
        During during;
        int64_t outAfterTheFrame; // the report's OUT once the held frame ended
        int64_t outAtTheEnd;      // after the later frames
    };
    const std::vector<Case> cases = {
        {"held", During::Nothing, 1, 1},
        {"stopped while it ran", During::Stop, 0, 0},
        {"frozen while it ran, thawed after", During::Freeze, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        gate.holdFrame = crossing;
        auto preview = make(gate);
        for (int i = 0; i < crossing; ++i)
            ASSERT_TRUE(preview->process(frameAt(i), 1).empty());
        const uint64_t endMs = (kStartUs + (kFrames + 1) * 100'000) / 1000;
        // The worker holds the claim, as the tile's pool jobs do.
        ASSERT_TRUE(preview->tryStart());
        std::thread worker([&] {
            preview->process(frameAt(crossing), 1);
            preview->finish();
        });
        {
            std::unique_lock<std::mutex> lock(gate.mutex);
            gate.changed.wait(lock, [&] { return gate.inside; });
        }
        // The frame is inside the detector: the report is there at once, without it.
        const auto during = preview->finishedReport(endMs);
        ASSERT_TRUE(during);
        EXPECT_EQ(during->lanes[0].out, 0U);
        EXPECT_EQ(during->analyzedFrames, uint64_t(crossing));
        if (c.during == During::Stop)
            preview->stop();
        if (c.during == During::Freeze)
            preview->reportFrozen.store(true);
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            gate.open = true;
        }
        gate.changed.notify_all();
        worker.join();
        // The run itself took the frame in every case.
        EXPECT_EQ(outOf(preview->run.report(endMs)), 1);
        EXPECT_EQ(outOf(preview->finishedReport(endMs)), c.outAfterTheFrame);
        if (c.during == During::Nothing)
            EXPECT_EQ(int64_t(preview->copySnapshot().out), outOf(preview->finishedReport(endMs)));
        preview->reportFrozen.store(false);
        for (int i = crossing + 1; i < kFrames; ++i)
            preview->process(frameAt(i), 1);
        EXPECT_EQ(outOf(preview->finishedReport(endMs)), c.outAtTheEnd);
        EXPECT_FALSE(preview->failed.load());
    }
}

// Frames handed from the tap while the claim holder's frame runs the network: the next
// one is prepared on a second job meanwhile (that job ends while the held frame is
// still inside the network), at most one at a time, and the holder analyses it after
// its own, in order, before it lets go. A stop during the held frame drops the frame
// prepared ahead and releases the model once.
TEST(LiveCountingPreview, HandedFramesArePreparedAheadWhileTheNetRuns)
{
    struct Case {
        const char* name;
        bool stop;                      // stop while the held frame is in the network
        std::vector<uint64_t> tracked;  // the tracker's frame times, in order
    };
    const uint64_t t0 = kStartUs + 100'000;
    const uint64_t t1 = t0 + 100'000;
    const uint64_t t2 = t1 + 100'000;
    const std::vector<Case> cases = {
        {"held", false, {t0 / 1000, t1 / 1000, t2 / 1000}},
        {"stopped", true, {t0 / 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        gate.holdFrame = 0;
        std::vector<uint64_t> times;
        std::atomic<int> destroyed{0};
        auto preview = recordingPreview(gate, times, destroyed);
        JobThreads threads(gate);
        std::vector<std::thread>& jobs = threads.jobs;
        auto startJob = [&threads](std::function<void()> job) { return threads.start(std::move(job)); };
        LatestVideoFrame tap;
        tap.setEnabled(true);
        auto store = [&tap](uint64_t t) {
            const VideoSample sample = yuvSample(320, 180, {{0.3, 0.5, 0.2}}, t);
            ASSERT_EQ(tap.offer(*sample.frame, t), LATEST_FRAME_STORED);
        };

        store(t0);
        handOverNewest(tap, preview, 1, startJob);
        ASSERT_EQ(jobs.size(), 1U);
        gate.waitInside();
        // The first frame is in the network: the next is prepared beside it.
        store(t1);
        handOverNewest(tap, preview, 1, startJob);
        ASSERT_EQ(jobs.size(), 2U);
        jobs[1].join();
        EXPECT_TRUE(tap.take().empty());
        // One frame ahead at most: a third stays in the tap.
        store(t2);
        handOverNewest(tap, preview, 1, startJob);
        EXPECT_EQ(jobs.size(), 2U);
        EXPECT_FALSE(reservesAhead(*preview));
        if (c.stop)
            preview->stop();
        gate.openUp();
        jobs[0].join();
        EXPECT_EQ(preview->state.load(), LiveCountingPreview::kIdle);
        EXPECT_FALSE(reservesAhead(*preview));
        // The frame left in the tap goes on the next hand-over (after a stop, to a job
        // that analyses nothing).
        handOverNewest(tap, preview, 1, startJob);
        ASSERT_EQ(jobs.size(), 3U);
        jobs[2].join();
        EXPECT_EQ(times, c.tracked);
        EXPECT_EQ(preview->run.analyzedFrames(), c.tracked.size());
        EXPECT_EQ(gate.frames, int(c.tracked.size()));
        EXPECT_EQ(destroyed.load(), c.stop ? 1 : 0);
        EXPECT_FALSE(preview->failed.load());
    }
}

// Handed frames in three stages: while a frame runs the network, the job that prepares
// the next one also tracks and counts the frame that left the network before it, so
// its count is out while the holder is still inside the network. Frames reach the
// tracker in order; a stop still counts the frame in the network, drops the one
// prepared ahead and releases the model once, after the counting.
TEST(LiveCountingPreview, HandedFramesAreCountedBesideTheNextNetwork)
{
    const uint64_t t0 = kStartUs + 100'000;
    const uint64_t t1 = t0 + 100'000;
    const uint64_t t2 = t1 + 100'000;
    struct Case {
        const char* name;
        bool stop;                     // stop while the second frame is in the network
        std::vector<uint64_t> tracked; // the tracker's frame times, in order
    };
    const std::vector<Case> cases = {
        {"held", false, {t0 / 1000, t1 / 1000, t2 / 1000}},
        {"stopped", true, {t0 / 1000, t1 / 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        gate.passed = 0;
        std::vector<uint64_t> times;
        std::vector<std::thread::id> threadIds;
        std::atomic<int> destroyed{0};
        auto preview = recordingPreview(gate, times, destroyed, &threadIds);
        JobThreads threads(gate);
        std::vector<std::thread>& jobs = threads.jobs;
        auto startJob = [&threads](std::function<void()> job) { return threads.start(std::move(job)); };
        LatestVideoFrame tap;
        tap.setEnabled(true);
        auto hand = [&](uint64_t t) {
            const VideoSample sample = yuvSample(320, 180, {{0.3, 0.5, 0.2}}, t);
            ASSERT_EQ(tap.offer(*sample.frame, t), LATEST_FRAME_STORED);
            handOverNewest(tap, preview, 1, startJob);
        };

        hand(t0);
        ASSERT_EQ(jobs.size(), 1U);
        gate.waitEntered(1);
        hand(t1);
        ASSERT_EQ(jobs.size(), 2U);
        jobs[1].join();
        // The first frame leaves the network and the second enters it: the first is not
        // counted yet.
        gate.pass(1);
        gate.waitEntered(2);
        EXPECT_TRUE(times.empty());
        // The third frame's preparation counts the first beside the second's network.
        hand(t2);
        ASSERT_EQ(jobs.size(), 3U);
        const std::thread::id besideThread = jobs[2].get_id();
        jobs[2].join();
        EXPECT_EQ(times, std::vector<uint64_t>{t0 / 1000});
        ASSERT_EQ(threadIds.size(), 1U);
        EXPECT_EQ(threadIds[0], besideThread);
        const auto report = preview->finishedReport(t2 / 1000);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->analyzedFrames, 1U);
        if (c.stop)
            preview->stop();
        const std::thread::id holderThread = jobs[0].get_id();
        gate.openUp();
        jobs[0].join();
        EXPECT_EQ(preview->state.load(), LiveCountingPreview::kIdle);
        EXPECT_EQ(times, c.tracked);
        // The holder counted the rest itself: no job came after the third frame.
        ASSERT_EQ(threadIds.size(), c.tracked.size());
        for (size_t i = 1; i < threadIds.size(); ++i)
            EXPECT_EQ(threadIds[i], holderThread) << i;
        EXPECT_EQ(preview->run.analyzedFrames(), c.tracked.size());
        EXPECT_EQ(gate.frames, int(c.tracked.size()));
        EXPECT_EQ(destroyed.load(), c.stop ? 1 : 0);
        EXPECT_FALSE(preview->failed.load());
    }
}

// Preparing ahead is refused without a claim holder that runs the detector: when the
// preview is idle, and while a contrast frame holds it.
TEST(LiveCountingPreview, NoFramePreparedAheadWithoutADetectorAtWork)
{
    auto contrast = contrastLine();
    EXPECT_FALSE(reservesAhead(*contrast));
    ASSERT_TRUE(contrast->tryStart());
    contrast->processHanded(yuvSample(320, 180, {}, kStartUs + 100'000), 1);
    EXPECT_FALSE(reservesAhead(*contrast));
    contrast->finish();

    int loads = 0;
    auto model = std::make_shared<LiveCountingPreview>(kStartUs, Point{0.5, 0.05}, Point{0.5, 0.95}, "L", nullptr,
                                                       walkerModel(&loads), 10);
    EXPECT_FALSE(reservesAhead(*model));
    // A handed frame's job closes the way in before it returns.
    ASSERT_TRUE(model->tryStart());
    model->processHanded(yuvSample(320, 180, {}, kStartUs + 100'000), 1);
    EXPECT_FALSE(reservesAhead(*model));
    model->finish();
    // A frame analysed through process alone takes nothing prepared ahead.
    ASSERT_TRUE(model->tryStart());
    model->process(yuvSample(320, 180, {}, kStartUs + 200'000), 1);
    EXPECT_FALSE(reservesAhead(*model));
    model->finish();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(model->run.analyzedFrames(), 2U);
    EXPECT_FALSE(reservesAhead(*model));
}
