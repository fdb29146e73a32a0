// The detector's costs beside the network's own: 1080p frames handed to the detector
// as the tile hands them (fit, letterbox, input, forward, decode, clothing, tracker;
// while one frame runs the network, the next is prepared and the one before it decoded
// and tracked), per frame, beside the bare
// forward of the same graph's net on the same prepared input, and the load of a
// package (read, build, probe) beside reading and building the same graph into a new
// net and running its first forward (a fresh net's first forward pays for its
// buffers; a load cannot avoid either). The package is generated: a YOLOX-shaped
// graph at 640 with 80 classes. And the contrast preview's frame beside the plain
// scaling of the same frame to the preview's size.
//
//   analytics_bench [--rounds N] [--case observe|fit|load|contrast] [--two-stage]
// --case runs one comparison (e.g. under perf record); all of them by default. fit is
// for information: the detector's input preparation alone, on the thread's CPU clock.
// --two-stage: handed frames without counting beside the next network (each frame's
// decoding and tracker in line with the forwards, as before the third stage).
#include "analytics/analytics_startup.h"
#include "analytics/frame_scaler.h"
#include "analytics/live_counting_preview.h"
#include "analytics/ncnn_opencv.h"
#include "analytics/native_byte_tracker.h"
#include "analytics/yolox_runner.h"
#include "media/player/latest_video_frame.h"

#include "bench/bench_process.h"

#include <QThreadPool>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace VextoraAnalytics;

namespace {

int g_rounds = 15;
constexpr int kSide = 640;
constexpr int kClasses = 80;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool generatePackage(const std::string& dir)
{
    const std::string script = std::string(VX_BENCH_SOURCE_DIR) + "/tests/analytics/gen_yolox_ncnn.py";
    const std::string size = std::to_string(kSide);
    const std::string classes = std::to_string(kClasses);
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/bin/python3", "python3", script.c_str(), "--out", dir.c_str(), "--seed", "7", "--size",
              size.c_str(), "--classes", classes.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An empty 1920 x 1080 YUV 4:2:0 frame; null when it could not be allocated.
OwnedFrame emptyHdFrame()
{
    OwnedFrame frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 1920;
    frame->height = 1080;
    if (av_frame_get_buffer(frame.get(), 32) < 0)
        return nullptr;
    return frame;
}

// A 1920 x 1080 YUV 4:2:0 frame with a seeded pattern.
OwnedFrame hdFrame(uint32_t seed)
{
    OwnedFrame frame = emptyHdFrame();
    if (!frame)
        return nullptr;
    uint32_t x = seed * 2654435761u + 3;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? 1080 : 540;
        for (int y = 0; y < rows; ++y)
            for (int i = 0; i < frame->linesize[plane]; ++i) {
                x = x * 1664525u + 1013904223u;
                frame->data[plane][y * frame->linesize[plane] + i] = static_cast<uint8_t>(x >> 24);
            }
    }
    return frame;
}

// A 1920 x 1080 YUV 4:2:0 frame of a grey floor with a bright square at x (0..1):
// what the contrast preview is for, a fixed scene with something passing.
OwnedFrame walkerFrame(double x)
{
    OwnedFrame frame = emptyHdFrame();
    if (!frame)
        return nullptr;
    for (int y = 0; y < 1080; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], 60, 1920);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < 540; ++y)
            std::memset(frame->data[p] + y * frame->linesize[p], 128, 960);
    const int left = static_cast<int>(x * 1700);
    for (int y = 400; y < 620; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0] + left, 230, 200);
    return frame;
}

// Runs one forward of net on the prepared planar input; false when the head has not
// the expected size.
bool forwardPlanar(cv::dnn::Net& net, const std::string& layer, std::vector<float>& planar)
{
    const int dims[] = {1, 3, kSide, kSide};
    net.setInput(cv::Mat(4, dims, CV_32F, planar.data()));
    const cv::Mat head = net.forward(layer);
    return head.total() == size_t(8400) * (kClasses + 5);
}

} // namespace

int main(int argc, char** argv)
{
    std::string only;
    bool twoStage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            g_rounds = std::atoi(argv[++i]);
        } else if (a == "--case" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--two-stage") {
            twoStage = true;
        } else {
            std::fprintf(stderr,
                         "usage: analytics_bench [--rounds N] [--case observe|fit|load|contrast] [--two-stage]\n");
            return 2;
        }
    }
    auto runs = [&](const char* name) { return only.empty() || only == name; };
    analyticsStartup();
    char folder[] = "/tmp/vx-analytics-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    const std::string param = dir + "/yolox.param";
    const std::string weights = dir + "/yolox.bin";
    int status = 0;
    if (!generatePackage(dir)) {
        std::fprintf(stderr, "the package could not be generated\n");
        status = 1;
    }
    YoloXOptions options;
    options.inputWidth = kSide;
    options.inputHeight = kSide;
    options.classes = kClasses;
    options.personClassId = 0u;

    // The reference net: the same graph built by the same table, outside the cache.
    const NcnnGraphResult read =
        status == 0 ? readNcnnGraph(param, weights, {"images", "output", kSide, kSide}) : NcnnGraphResult{};
    std::string outputLayer;
    std::string reason;
    auto net = read.graph ? buildOpenCvNet(*read.graph, outputLayer, reason) : nullptr;
    if (status == 0 && !net) {
        std::fprintf(stderr, "the reference net could not be built: %s %s\n", read.reason.c_str(), reason.c_str());
        status = 1;
    }
    const OwnedFrame frame = status == 0 ? hdFrame(1) : nullptr;

    // The prepared input of the reference: the frame fitted, letterboxed and made planar once.
    std::vector<float> planar;
    if (frame) {
        VideoFrameScaler scaler;
        std::vector<uint8_t> bgr;
        const OwnedFrame fitted = scaler.fitRgb(*frame, kSide, kSide, true);
        if (fitted && letterboxBgr(*fitted, kSide, kSide, bgr)) {
            const size_t plane = size_t(kSide) * kSide;
            planar.resize(plane * 3);
            for (size_t i = 0; i < plane; ++i)
                for (size_t c = 0; c < 3; ++c)
                    planar[c * plane + i] = bgr[i * 3 + c];
        }
    }
    auto forward = [&]() -> double {
        if (!net || planar.empty())
            return -1;
        try {
            const auto start = std::chrono::steady_clock::now();
            const bool ok = forwardPlanar(*net, outputLayer, planar);
            const double ms = msSince(start);
            return ok ? ms : -1;
        } catch (const cv::Exception& e) {
            std::fprintf(stderr, "forward: %s\n", e.what());
            return -1;
        }
    };
    forward();  // the net's first forward allocates its buffers

    // Detector: frames as the tile hands them (tracker on, person class set) beside the
    // bare forward. The tap is offered a frame every millisecond, faster than the
    // detector takes them, and hands each stored one on as the tile's tap does, to a
    // pool of two threads like the tile's: while one frame runs the network, the next is
    // prepared and the one before it decoded, tracked and counted. The time per analysed frame is taken over kPipelined frames after two
    // more, beside the mean of kPipelined forwards. One observe alone, which prepares
    // its frame before the forward, is printed for information.
    if (runs("observe")) {
        std::string error;
        auto tracking = status == 0 ? loadNativeYoloX(param, weights, "images", "output", options, {}, 10, error)
                                    : nullptr;
        if (status == 0 && !tracking) {
            std::fprintf(stderr, "the detector could not be loaded: %s\n", error.c_str());
            status = 1;
        }
        uint64_t timestamp = 0;
        if (tracking && frame)
            tracking->observe(*frame, ++timestamp, nullptr);
        // One observe in its two steps: the preparation, and the rest (forward, head,
        // decoding, clothing, tracker), which is what a frame costs once the next one is
        // prepared beside it.
        YoloXInput input;
        std::vector<double> prepareMs;
        auto observe = [&]() -> double {
            if (!tracking || !frame)
                return -1;
            const auto start = std::chrono::steady_clock::now();
            if (!tracking->prepare(*frame, input))
                return -1;
            prepareMs.push_back(msSince(start));
            const auto rest = std::chrono::steady_clock::now();
            const auto tracks = tracking->observePrepared(input, ++timestamp, nullptr);
            const double ms = msSince(rest);
            return tracks ? ms : -1;
        };
        const BenchRounds single = bench_alternate(
            "ms, one observe after its preparation vs forward at 640 (information)", g_rounds, observe, forward);
        std::printf("one observe: preparation median %.2f ms, the rest %.1f ms beside a forward of %.1f ms: %.3f "
                    "(no goal)\n",
                    bench_median(prepareMs), single.oursMedian(), single.referenceMedian(),
                    single.ok ? single.ratioMedian() : -1.0);

        constexpr int kPipelined = 12;
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        const auto startJob = [&pool](std::function<void()> job) { return pool.tryStart(std::move(job)); };
        auto preview = tracking ? std::make_shared<LiveCountingPreview>(0, Point{0.5, 0}, Point{0.5, 1}, "Live channel",
                                                                        std::move(tracking), nullptr, 30)
                                : nullptr;
        if (preview)
            preview->countsBeside.store(!twoStage);
        LatestVideoFrame tap;
        tap.setEnabled(true);
        {
            std::lock_guard<std::mutex> lock(tap.mutex);
            tap.onStored = [&tap, &preview, &startJob] { handOverNewest(tap, preview, 1, startJob); };
        }
        auto analysed = [&preview]() -> uint64_t {
            const auto report = preview->finishedReport(UINT64_MAX / 2);
            return report ? report->analyzedFrames : 0;
        };
        auto pipelined = [&]() -> double {
            if (!preview || !frame || preview->failed.load())
                return -1;
            const uint64_t first = analysed() + 2;
            std::chrono::steady_clock::time_point start;
            bool started = false;
            double ms = -1;
            while (!preview->failed.load()) {
                const uint64_t done = analysed();
                if (!started && done >= first) {
                    start = std::chrono::steady_clock::now();
                    started = true;
                }
                if (done >= first + kPipelined) {
                    ms = msSince(start) / kPipelined;
                    break;
                }
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                tap.offer(*frame, uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Let the frames in flight end, so the reference runs alone.
            pool.waitForDone();
            return ms;
        };
        auto forwards = [&]() -> double {
            double sum = 0;
            for (int i = 0; i < kPipelined; ++i) {
                const double ms = forward();
                if (ms < 0)
                    return -1;
                sum += ms;
            }
            return sum / kPipelined;
        };
        const BenchRounds r = bench_alternate("ms per frame, 1080p frames handed to the detector vs forward at 640",
                                              g_rounds, pipelined, forwards);
        std::printf("handed frames median %.1f ms a frame, forward median %.1f ms\n", r.oursMedian(),
                    r.referenceMedian());
        bench_print_ratio(twoStage ? "detector, 1080p frames handed in two stages over the net's forward (640, time a "
                                     "frame)"
                                   : "detector, 1080p frames handed as the tile does over the net's forward (640, time "
                                     "a frame)",
                          r.ok ? r.ratioMedian() : -1, 1.05);
        {
            std::lock_guard<std::mutex> lock(tap.mutex);
            tap.onStored = nullptr;
        }
        if (preview)
            preview->stop();
    }

    // The preparation of the network input alone, on this thread's CPU clock (the
    // machine's load barely moves it): the detector's one pass from the fitted picture
    // into the planar input, with its buffers kept, beside the steps it replaced (a
    // new fitted frame, the packed letterbox, then a new planar copy of it).
    if (runs("fit") && frame) {
        auto cpuMs = [] { return bench_thread_cpu_s() * 1e3; };
        VideoFrameScaler kept;
        OwnedFrame fitted;
        std::vector<float> planes;
        int greyFor[2] = {0, 0};
        constexpr int kFits = 20;
        auto onePass = [&]() -> double {
            const double start = cpuMs();
            for (int i = 0; i < kFits; ++i)
                if (!kept.fitRgbInto(*frame, kSide, kSide, true, fitted) ||
                    !letterboxPlanes(*fitted, kSide, kSide, planes, greyFor))
                    return -1;
            return (cpuMs() - start) / kFits;
        };
        VideoFrameScaler separate;
        auto steps = [&]() -> double {
            const double start = cpuMs();
            for (int i = 0; i < kFits; ++i) {
                std::vector<uint8_t> bgr;
                const OwnedFrame fit = separate.fitRgb(*frame, kSide, kSide, true);
                if (!fit || !letterboxBgr(*fit, kSide, kSide, bgr))
                    return -1;
                const size_t plane = size_t(kSide) * kSide;
                std::vector<float> input(plane * 3);
                for (size_t p = 0; p < plane; ++p)
                    for (size_t c = 0; c < 3; ++c)
                        input[c * plane + p] = bgr[p * 3 + c];
                if (input[plane * 3 - 1] != kLetterboxGrey)
                    return -1;
            }
            return (cpuMs() - start) / kFits;
        };
        const BenchRounds r = bench_alternate("ms CPU, input of one 1080p frame: one pass vs the separate steps",
                                              g_rounds, onePass, steps);
        std::printf("one pass %.2f ms, separate steps %.2f ms of thread CPU per frame (information, no goal)\n",
                    r.oursMedian(), r.referenceMedian());
    }

    // Load: no runner of the package is alive, so each load reads, builds and probes
    // anew. The reference does what any load must: read the graph, build a new net
    // and run its first forward on the prepared input. A warm forward is printed for
    // information: beside it the load also pays the new net's first touch of its
    // buffers, which no load avoids.
    if (runs("load")) {
        auto load = [&]() -> double {
            if (status != 0)
                return -1;
            std::string error;
            const auto start = std::chrono::steady_clock::now();
            auto runner = loadNativeYoloXRunner(param, weights, "images", "output", options, error);
            const double ms = msSince(start);
            return runner ? ms : -1;
        };
        auto freshForward = [&]() -> double {
            if (status != 0 || planar.empty())
                return -1;
            try {
                const auto start = std::chrono::steady_clock::now();
                const NcnnGraphResult again = readNcnnGraph(param, weights, {"images", "output", kSide, kSide});
                std::string layer;
                std::string why;
                const auto fresh = again.graph ? buildOpenCvNet(*again.graph, layer, why) : nullptr;
                if (!fresh)
                    return -1;
                const bool ok = forwardPlanar(*fresh, layer, planar);
                const double ms = msSince(start);
                return ok ? ms : -1;
            } catch (const cv::Exception& e) {
                std::fprintf(stderr, "fresh forward: %s\n", e.what());
                return -1;
            }
        };
        const BenchRounds r = bench_alternate("ms, load of the 640 package vs read, build and first forward",
                                              g_rounds, load, freshForward);
        std::printf("load median %.1f ms, read + build + first forward median %.1f ms\n", r.oursMedian(),
                    r.referenceMedian());
        const BenchRounds warm =
            bench_alternate("ms, load of the 640 package vs a warm forward (information)", g_rounds, load, forward);
        std::printf("load median %.1f ms, warm forward median %.1f ms: %.2f (no goal)\n", warm.oursMedian(),
                    warm.referenceMedian(), warm.ok ? warm.ratioMedian() : -1.0);
        bench_print_ratio("load, loadNativeYoloXRunner of the 640 package over reading, building and running a new "
                          "net once (time)",
                          r.ok ? r.ratioMedian() : -1, 3.0);
        // The load's parts: reading and building the graph, and the probe, whose first
        // forward on a fresh net also touches the net's new buffers for the first time.
        std::vector<double> parts;
        for (int i = 0; i < 5 && status == 0; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const NcnnGraphResult again = readNcnnGraph(param, weights, {"images", "output", kSide, kSide});
            std::string layer;
            std::string why;
            const auto built = again.graph ? buildOpenCvNet(*again.graph, layer, why) : nullptr;
            if (built)
                parts.push_back(msSince(start));
        }
        std::printf("of the load: read and build %.1f ms (median of %zu), the probe the rest\n", bench_median(parts),
                    parts.size());
    }

    // Contrast: LiveCountingPreview::process in contrast mode on 1080p frames (the first
    // is the empty reference, then a square crosses the line) beside sws_scale of the
    // same frames to 320 x 180 RGB24, with a context made once. Frames are shared, not copied.
    if (runs("contrast")) {
        constexpr int kFrames = 40;
        std::vector<OwnedFrame> frames;
        frames.push_back(walkerFrame(-1));
        for (int i = 1; i < kFrames && frames.back(); ++i)
            frames.push_back(walkerFrame(double(i) / kFrames));
        SwsContext* sws = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 320, 180, AV_PIX_FMT_RGB24, SWS_BILINEAR,
                                         nullptr, nullptr, nullptr);
        OwnedFrame rgb(av_frame_alloc());
        rgb->format = AV_PIX_FMT_RGB24;
        rgb->width = 320;
        rgb->height = 180;
        const bool ready = frames.back() && sws && av_frame_get_buffer(rgb.get(), 32) == 0;
        auto preview = [&] {
            LiveCountingPreview p(0, Point{0.5, 0}, Point{0.5, 1}, "Live channel", nullptr, nullptr, 10);
            const auto start = std::chrono::steady_clock::now();
            uint64_t t = 0;
            for (const OwnedFrame& f : frames)
                p.process(VideoSample(av_frame_clone(f.get()), t += 100'000), 1);
            const double ms = msSince(start);
            return p.failed.load() || p.copySnapshot().out + p.copySnapshot().in != 1 ? -1 : ms;
        };
        auto scale = [&] {
            const auto start = std::chrono::steady_clock::now();
            for (const OwnedFrame& f : frames)
                sws_scale(sws, f->data, f->linesize, 0, 1080, rgb->data, rgb->linesize);
            return msSince(start);
        };
        const BenchRounds r = ready ? bench_alternate("ms, 40 frames: contrast preview vs sws_scale", g_rounds, preview,
                                                      scale)
                                    : BenchRounds{};
        if (ready)
            std::printf("preview median %.2f ms, scale median %.2f ms (40 frames)\n", r.oursMedian(),
                        r.referenceMedian());
        bench_print_ratio("contrast, LiveCountingPreview::process of 1080p over sws_scale to 320x180 (time)",
                          ready && r.ok ? r.ratioMedian() : -1, 1.5);
        sws_freeContext(sws);
    }

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}
