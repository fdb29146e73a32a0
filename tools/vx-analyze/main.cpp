// vx-analyze: counts objects crossing a line or passing through a zone in a video
// file or a camera stream, with the detector of a model package, the model-free
// contrast detector, or a file of detections that drives the tracker; prints
// detections, tracks and crossings, and writes the counting report as CSV.
#include "analytics/analytics_startup.h"
#include "analytics/counting_report_csv.h"
#include "analytics/live_counting_preview.h"
#include "analytics/model_manifest.h"
#include "analytics/native_byte_tracker.h"
#include "analytics/ncnn_graph.h"
#include "analytics/yolox_runner.h"
#include "analytics/yolox_tracking.h"
#include "base/url_util.h"
#include "media/media_startup.h"
#include "media/player/latest_video_frame.h"
#include "media/player/rtsp_player.h"
#include "media/player/video_player_taps.h"
#include "tools/common/tool_pins.h"
#include "tools/vx-analyze/analyze_options.h"
#include "tools/vx-analyze/analyze_report.h"
#include "tools/vx-analyze/detections_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace VextoraAnalytics;

namespace {

// The rate for --contrast, where no model package supplies one; analyze() replaces it only after
// loadModel().
constexpr uint32_t kContrastFps = 10;

// Returns the exit code, so a caller can write return usage(...). A wrong command line gives 2,
// apart from the 1 of a run that failed.
int usage(const std::string& error)
{
    std::fprintf(stderr,
                 "vx-analyze: %s\n"
                 "usage: vx-analyze INPUT [-u USER] [-p PASSWORD] [-t tcp|udp] (--line X1,Y1,X2,Y2 | --zone L,T,R,B)\n"
                 "         [--lane NAME] (--model MODEL.json [--class ID]... [--fps N] | --contrast |\n"
                 "         --detections FILE [--fps N] [--person-class ID]) [--seconds N] [--paced]\n"
                 "         [--print detections,tracks,crossings] [--csv FILE]\n"
                 "       vx-analyze --probe MODEL.json [--size WxH]\n"
                 "  INPUT is a video file, an rtsp:// address (with --seconds), or - with --detections;\n"
                 "  --paced analyses every frame of a stream the rate allows, at the stream's own times,\n"
                 "  as a file is, rather than the newest frame at the clock's as a tile does;\n"
                 "  coordinates are fractions 0..1 of the picture; detections and tracks are printed\n"
                 "  with --model and --detections (the contrast detector has neither)\n",
                 error.c_str());
    return 2;
}

// Results go to stdout and complaints to stderr, so the tab-separated lines can be piped on their
// own.
void printLine(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

std::string utcText(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// The lane of the options over a run (detections) or a preview (frames).
bool addLane(CountingRun& run, const AnalyzeOptions& o, uint32_t fps)
{
    // A zone wins over a line. Without a zone both line points are dereferenced, so the options
    // must hold one or the other by now. Band and expiry come from the live preview, which keeps a
    // run over a detections file on the preview's settings.
    if (o.zone)
        return run.addZone(o.lane, *o.zone, LiveCountingPreview::kBand, previewExpiryMs(fps));
    return run.addLane(o.lane, *o.lineFirst, *o.lineSecond, LiveCountingPreview::kBand, previewExpiryMs(fps));
}

std::shared_ptr<LiveCountingPreview> makePreview(const AnalyzeOptions& o, uint64_t startUs,
                                                 std::unique_ptr<YoloXTracking> tracking, uint32_t fps)
{
    // With --contrast the tracking pointer arrives null, since no model was loaded. The start time
    // is that of the first picture, which is why FrameCounting calls this late.
    if (o.zone)
        return std::make_shared<LiveCountingPreview>(startUs, *o.zone, o.lane, std::move(tracking), nullptr, fps);
    return std::make_shared<LiveCountingPreview>(startUs, *o.lineFirst, *o.lineSecond, o.lane, std::move(tracking),
                                                 nullptr, fps);
}

bool writeCsv(const AnalyzeOptions& o, const CountingReport& report, const CountingReportContext* context)
{
    // No --csv counts as success, so callers can turn the result straight into an exit code.
    if (o.csv.empty())
        return true;
    // A null context selects the report without the extra fields; the contrast detector takes this
    // way.
    const std::string text = context ? countingReportCsv(report, *context) : countingReportCsv(report);
    std::ofstream out(o.csv, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test: buffered text may reach the disk only now, and a full disk would
    // otherwise go unnoticed.
    out.close();
    if (!out) {
        std::fprintf(stderr, "vx-analyze: %s could not be written\n", o.csv.c_str());
        return false;
    }
    return true;
}

// ---- the detector of a model package ----

// Sits between the detector and its tracker to print what passes: the frame's
// detections and the tracks confirmed in it.
class PrintingTracker final : public DetectionTracker {
public:
    // Takes ownership of the inner tracker, which must not be null because reset() and update()
    // call it unchecked.
    PrintingTracker(std::unique_ptr<DetectionTracker> inner, bool detections, bool tracks)
        : inner_(std::move(inner)), detections_(detections), tracks_(tracks)
    {
    }
    void reset() override { inner_->reset(); }
    std::vector<TrackedDetection> update(const std::vector<ObjectDetection>& detections, uint64_t timestamp) override
    {
        // Detections are printed before the inner tracker runs, so a frame's detections come ahead
        // of its tracks and are already out if update() throws.
        if (detections_) {
            for (const ObjectDetection& d : detections)
                printLine(detectionLine(timestamp, d));
        }
        std::vector<TrackedDetection> out = inner_->update(detections, timestamp);
        if (tracks_) {
            for (const TrackedDetection& t : out)
                printLine(trackLine(timestamp, t));
        }
        return out;
    }

private:
    std::unique_ptr<DetectionTracker> inner_;
    bool detections_;
    bool tracks_;
};

// What loadModel() hands to analyze(). With --contrast it stays as constructed, with no tracking
// and an empty class name.
struct LoadedModel {
    std::unique_ptr<YoloXTracking> tracking;
    std::string objectClass;
    uint32_t fps = 10;
};

// Prints the model line; 0 with the detector, or 1 with the reason on stderr.
int loadModel(const AnalyzeOptions& o, LoadedModel& loaded)
{
    QString failure;
    const auto manifest = diagnoseNativeModelManifest(QString::fromStdString(o.model), failure);
    if (!manifest) {
        printLine("model: " + failure.toStdString());
        std::fprintf(stderr, "vx-analyze: %s: not a usable model package\n", o.model.c_str());
        return 1;
    }
    // Classes given with --class replace the package's own list instead of adding to it. Sorting
    // and removing repeats turns 7, 2, 7 into 2, 7; the range check and the class name below rely
    // on that order.
    std::vector<uint32_t> classIds = o.classes.empty() ? manifest->classIds : o.classes;
    std::sort(classIds.begin(), classIds.end());
    classIds.erase(std::unique(classIds.begin(), classIds.end()), classIds.end());
    loaded.fps = o.fps.value_or(manifest->detectionFps);
    std::string counting = "all";
    // An empty list is shown as "all"; otherwise the ids are joined by commas, as in "2,7".
    if (!classIds.empty()) {
        counting.clear();
        for (uint32_t id : classIds)
            counting += (counting.empty() ? "" : ",") + std::to_string(id);
    }
    const YoloXOptions& options = manifest->options;
    printLine("model: " + (manifest->purpose.isEmpty() ? std::string("-") : manifest->purpose.toStdString()) +
              " input " + std::to_string(options.inputWidth) + "x" + std::to_string(options.inputHeight) +
              " classes " + std::to_string(options.classes) + " fps " + std::to_string(loaded.fps) + " person " +
              (options.personClassId ? std::to_string(*options.personClassId) : std::string("-")) + " counting " +
              counting);
    // The list is sorted, so testing the largest id covers the rest: with 7 classes the valid ids
    // are 0..6, and 2, 7 fails on the 7.
    if (!classIds.empty() && classIds.back() >= static_cast<uint32_t>(options.classes)) {
        std::fprintf(stderr, "vx-analyze: class %u is not among the model's %d classes\n", classIds.back(),
                     options.classes);
        return 1;
    }
    // The report carries one class name: the label of the lowest counted id. It stays "all" when
    // no ids are listed or the package has no label for that id.
    loaded.objectClass = "all";
    for (const NativeCountingClass& c : manifest->countingClasses) {
        if (!classIds.empty() && c.id == classIds.front()) {
            loaded.objectClass = c.label.toStdString();
            break;
        }
    }
    std::string error;
    std::unique_ptr<YoloXRunner> runner =
        loadNativeYoloXRunner(manifest->paramPath.toStdString(), manifest->weightsPath.toStdString(),
                              manifest->inputBlob.toStdString(), manifest->outputBlob.toStdString(), options, error);
    if (!runner) {
        std::fprintf(stderr, "vx-analyze: %s\n", error.c_str());
        return 1;
    }
    // The tracker is built for the rate at which frames will arrive, so it must get the same fps
    // that analyze() later gives to the tap.
    std::unique_ptr<DetectionTracker> tracker = makeNativeByteTracker(loaded.fps, options.personClassId);
    if (!tracker) {
        std::fprintf(stderr, "vx-analyze: the tracker does not run at %u frames per second\n", loaded.fps);
        return 1;
    }
    // The wrapper owns the real tracker and takes its place in YoloXTracking, so printing needs no
    // change there. It is left out when neither kind of line is wanted.
    if (o.printDetections || o.printTracks)
        tracker = std::make_unique<PrintingTracker>(std::move(tracker), o.printDetections, o.printTracks);
    loaded.tracking = std::make_unique<YoloXTracking>(options, std::move(runner), std::move(tracker), classIds);
    return 0;
}

// Tries a package in stages, each with its own line on stdout: the manifest, the graph, the
// runner, then a timed inference. The first stage that fails ends the probe with 1, so the last
// line printed shows how far it got.
int runProbe(const AnalyzeOptions& o)
{
    QString failure;
    auto manifest = diagnoseNativeModelManifest(QString::fromStdString(o.model), failure);
    if (!manifest) {
        printLine("model: " + failure.toStdString());
        std::fprintf(stderr, "vx-analyze: %s: not a usable model package\n", o.model.c_str());
        return 1;
    }
    printLine("manifest: ok");
    // Changed before anything reads the size, so the graph, the runner and the test picture below
    // all use the same one.
    if (o.size) {
        manifest->options.inputWidth = o.size->first;
        manifest->options.inputHeight = o.size->second;
    }
    const YoloXOptions& options = manifest->options;
    NcnnGraphRequest request;
    request.inputBlob = manifest->inputBlob.toStdString();
    request.outputBlob = manifest->outputBlob.toStdString();
    request.inputWidth = options.inputWidth;
    request.inputHeight = options.inputHeight;
    const NcnnGraphResult graph =
        readNcnnGraph(manifest->paramPath.toStdString(), manifest->weightsPath.toStdString(), request);
    if (!graph.graph) {
        printLine("probe: " + graph.message() + " (" + graph.reason + ")");
        std::fprintf(stderr, "vx-analyze: %s\n", graph.message().c_str());
        return 1;
    }
    const NcnnBlob& output = graph.graph->blobs().at(static_cast<size_t>(graph.graph->outputBlob()));
    printLine("graph: " + std::to_string(graph.graph->layers().size()) + " layers, " +
              std::to_string(graph.graph->blobs().size()) + " blobs, input " + request.inputBlob + " " +
              std::to_string(options.inputWidth) + "x" + std::to_string(options.inputHeight) + ", output " +
              request.outputBlob + " " + std::to_string(output.shape.h) + "x" + std::to_string(output.shape.w));
    std::string error;
    std::unique_ptr<YoloXRunner> runner =
        loadNativeYoloXRunner(manifest->paramPath.toStdString(), manifest->weightsPath.toStdString(),
                              request.inputBlob, request.outputBlob, options, error);
    if (!runner) {
        printLine("probe: " + error);
        std::fprintf(stderr, "vx-analyze: %s\n", error.c_str());
        return 1;
    }
    printLine("probe: ok");
    // Three bytes a pixel: 640x640 needs 1,228,800. The cast comes first so that the product is
    // computed in size_t and not in int.
    const std::vector<uint8_t> grey(static_cast<size_t>(options.inputWidth) * options.inputHeight * 3, 114);
    std::vector<uint64_t> times;
    for (int i = 0; i < 5; ++i) {
        const uint64_t from = player_steady_us();
        if (!runner->infer(grey, options.inputWidth, options.inputHeight)) {
            std::fprintf(stderr, "vx-analyze: the model did not answer a grey picture\n");
            return 1;
        }
        times.push_back(player_steady_us() - from);
    }
    std::sort(times.begin(), times.end());
    // The middle of five sorted times, so a single slow run does not distort it: 90, 20, 21, 22,
    // 20 ms sorts to 20, 20, 21, 22, 90 and prints 21.
    printLine("infer: " + std::to_string(times[2] / 1000) + " ms");
    return 0;
}

// ---- a file of detections through the tracker ----

int runDetections(const AnalyzeOptions& o)
{
    // Opened in binary, so line ends arrive unchanged; the reader removes a trailing carriage
    // return itself.
    std::ifstream in(o.detections, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vx-analyze: %s cannot be opened\n", o.detections.c_str());
        return 1;
    }
    std::vector<DetectionFrame> frames;
    std::string error;
    if (!readDetectionFrames(in, frames, error)) {
        std::fprintf(stderr, "vx-analyze: %s: %s\n", o.detections.c_str(), error.c_str());
        return 2;
    }
    // The rate sets up the tracker, the longest gap and the lane's expiry. It does not thin the
    // file: each frame up to the --seconds limit is analysed at its own time.
    const uint32_t fps = o.fps.value_or(10);
    std::unique_ptr<DetectionTracker> tracker = makeNativeByteTracker(fps, o.personClass);
    // Times are measured from the first frame, not from zero. A file without frames starts at 0
    // and still reaches the closing lines.
    const uint64_t startMs = frames.empty() ? 0 : frames.front().ms;
    CountingRun run(startMs, previewMaxGapMs(fps));
    if (!tracker || !addLane(run, o, fps))
        return usage("the lane cannot count: check --line or --zone and --lane");
    printLine("detections: " + o.detections);
    const QDateTime started = QDateTime::currentDateTimeUtc();
    for (const DetectionFrame& frame : frames) {
        // The reader keeps times from going back, so the unsigned subtraction cannot wrap.
        // Starting at 5000 with --seconds 2, a frame at 6999 is analysed and one at 7000 ends the
        // loop.
        if (o.seconds > 0 && frame.ms - startMs >= static_cast<uint64_t>(o.seconds * 1000))
            break;
        if (o.printDetections) {
            for (const ObjectDetection& d : frame.detections)
                printLine(detectionLine(frame.ms, d));
        }
        // Called for frames without detections too, so the tracker also sees the moments when
        // nothing was found.
        const std::vector<TrackedDetection> tracks = tracker->update(frame.detections, frame.ms);
        std::vector<TrackedPoint> points;
        for (const TrackedDetection& t : tracks) {
            const ObjectDetection& d = t.detection;
            if (o.printTracks)
                printLine(trackLine(frame.ms, t));
            // A track counts by the centre of its box: left 0.2 and right 0.4 give x 0.3. A box
            // that is empty or reaches outside the picture is left out of counting, although its
            // track line has been printed.
            if (d.left >= 0 && d.top >= 0 && d.right <= 1 && d.bottom <= 1 && d.left < d.right && d.top < d.bottom)
                points.push_back(TrackedPoint{t.trackId, (d.left + d.right) / 2, (d.top + d.bottom) / 2});
        }
        // The frame goes to the run even with no points, so an empty frame still reaches it.
        for (const LaneCrossing& c : run.observeFrame(frame.ms, points)) {
            if (o.printCrossings)
                printLine(crossingLine(run, c));
        }
    }
    // The report ends at the last frame the run saw, or at the start when there was none.
    const auto report = run.report(run.lastFrameMs().value_or(startMs));
    std::fputs(closingLines(run, *report).c_str(), stdout);
    CountingReportContext context;
    context.objectClass = o.personClass ? "person" : "all";
    context.mode = o.zone ? "zone" : "line";
    context.startedAtUtc = utcText(started);
    // The end is the starting moment plus the length of the recording, not the time the
    // computation took: ten minutes of detections handled in a second still span ten minutes.
    context.endedAtUtc = utcText(started.addMSecs(static_cast<qint64>(report->endOffsetMs)));
    context.analysisFpsLimit = fps;
    return writeCsv(o, *report, &context) ? 0 : 1;
}

// ---- frames of a file or a stream through the preview ----

class FrameCounting {
public:
    // Keeps a reference to the options, which must outlive this object; the tracking is held until
    // the first picture creates the preview.
    FrameCounting(const AnalyzeOptions& o, std::unique_ptr<YoloXTracking> tracking, uint32_t fps,
                  std::string objectClass)
        : o_(o), tracking_(std::move(tracking)), fps_(fps), objectClass_(std::move(objectClass))
    {
    }

    // One sample taken from the tap; false once the run cannot go on (the preview failed).
    bool analyse(VideoSample sample)
    {
        // An empty sample means that no picture was waiting, which is no failure, so the run goes
        // on.
        if (sample.empty())
            return true;
        // The preview needs the first picture's time as its start, so it is made here and not in
        // the constructor. This happens once: tracking_ is moved away and cannot serve a second
        // preview.
        if (!preview_) {
            preview_ = makePreview(o_, sample.timestampUs, std::move(tracking_), fps_);
            firstUs_ = sample.timestampUs;
            started_ = QDateTime::currentDateTimeUtc();
        }
        // A refused start skips this picture without ending the run. After a successful one,
        // finish() must follow the processing.
        if (!preview_->tryStart())
            return true;
        // The sample is moved away here, so its timestamp had to be read before this line.
        for (const LaneCrossing& c : preview_->process(std::move(sample), 1)) {
            if (o_.printCrossings)
                printLine(crossingLine(preview_->run, c));
        }
        preview_->finish();
        // Crossings appear as they happen even when stdout is a pipe, which would otherwise hold
        // them back in its buffer.
        std::fflush(stdout);
        if (preview_->copySnapshot().referenceInvalid) {
            // The contrast reference no longer fits the picture: nothing more can be
            // counted, so the run ends here with the counts so far.
            referenceInvalid_ = true;
            return false;
        }
        return !preview_->failed.load(std::memory_order_acquire);
    }

    // The time since the first analysed frame has reached --seconds.
    bool done(uint64_t timestampUs) const
    {
        // False until a picture has been analysed, so the time spent connecting does not use up
        // --seconds. The comparison with firstUs_ keeps an earlier timestamp from wrapping into a
        // huge unsigned difference. With --seconds 1.5 the limit is 1,500,000 us after the first
        // picture.
        return o_.seconds > 0 && preview_ && timestampUs >= firstUs_ &&
               timestampUs - firstUs_ >= static_cast<uint64_t>(o_.seconds * 1e6);
    }

    bool failed() const { return preview_ && preview_->failed.load(std::memory_order_acquire); }

    // The closing lines and the report at endMs (a file: its last analysed frame).
    int finish(std::optional<uint64_t> endMs)
    {
        // No preview means that no picture ever arrived, so there is no run to report on.
        if (!preview_) {
            std::fprintf(stderr, "vx-analyze: no picture was analysed\n");
            return 1;
        }
        // Stopped before the failure state and the run are read for the report.
        preview_->stop();
        if (preview_->failed.load(std::memory_order_acquire)) {
            std::string why = preview_->copyFailureText();
            // The capacity case gets a fixed text in place of the preview's own, since it tells
            // the user what was exceeded.
            if (preview_->capacityExceeded.load(std::memory_order_acquire))
                why = "tracking capacity exceeded (more boxes in one frame than the tracker can assign)";
            std::fprintf(stderr, "vx-analyze: the analysis stopped%s%s\n", why.empty() ? "" : ": ", why.c_str());
            return 1;
        }
        const CountingRun& run = preview_->run;
        const uint64_t end = endMs.value_or(run.lastFrameMs().value_or(run.startMs()));
        // The end never lies before the last analysed frame: asked for 9000 ms with a last frame
        // at 9040, the report ends at 9040. Without endMs it is the last frame, or the start if
        // there is none.
        const auto report = run.report(std::max(end, run.lastFrameMs().value_or(run.startMs())));
        std::fputs(closingLines(run, *report).c_str(), stdout);
        // The counts so far are still printed and written, but the exit code is 1 so that a script
        // can tell the run was cut short.
        if (referenceInvalid_) {
            std::fflush(stdout);
            std::fprintf(stderr, "vx-analyze: counting stopped: the picture size changed after the reference; "
                                 "restart with an empty view\n");
            writeCsv(o_, *report, nullptr);
            return 1;
        }
        // The contrast detector has no object class to name, so its CSV is written without the
        // context.
        if (o_.detector == AnalyzeOptions::Detector::Contrast)
            return writeCsv(o_, *report, nullptr) ? 0 : 1;
        CountingReportContext context;
        context.objectClass = objectClass_;
        context.mode = o_.zone ? "zone" : "line";
        context.startedAtUtc = utcText(started_);
        context.endedAtUtc = utcText(started_.addMSecs(static_cast<qint64>(report->endOffsetMs)));
        context.analysisFpsLimit = fps_;
        return writeCsv(o_, *report, &context) ? 0 : 1;
    }

private:
    // Not a copy: analyze() declares the options before this object, so they are destroyed after
    // it.
    const AnalyzeOptions& o_;
    std::unique_ptr<YoloXTracking> tracking_;
    uint32_t fps_;
    std::string objectClass_;
    // Null until the first picture; done() and finish() use that to tell whether the analysis has
    // begun.
    std::shared_ptr<LiveCountingPreview> preview_;
    uint64_t firstUs_ = 0;
    QDateTime started_;
    bool referenceInvalid_ = false;
};

struct FormatCloser {
    // FFmpeg's closing functions take the address of the pointer to clear it; here that is the
    // deleter's own parameter, as in the deleters below.
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Every decoded frame is offered to a tap at the analysis rate, stamped with its
// presentation time, so a run over a file is repeatable.
int runFile(const AnalyzeOptions& o, FrameCounting& counting, uint32_t fps)
{
    // A plain pointer until the open succeeds: on failure FFmpeg frees the context itself, so
    // there is nothing to own yet.
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, o.input.c_str(), nullptr, nullptr) < 0) {
        std::fprintf(stderr, "vx-analyze: %s cannot be opened\n", o.input.c_str());
        return 1;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    const AVCodec* codec = nullptr;
    // Unreadable stream information and a file without video both become -1 and share one message.
    const int stream = avformat_find_stream_info(format.get(), nullptr) < 0
                           ? -1
                           : av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) {
        std::fprintf(stderr, "vx-analyze: %s holds no video that can be decoded\n", o.input.c_str());
        return 1;
    }
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        std::fprintf(stderr, "vx-analyze: %s: the video decoder cannot be opened\n", o.input.c_str());
        return 1;
    }
    const AVRational timeBase = format->streams[stream]->time_base;
    // The shortest spacing between analysed pictures in whole microseconds: 15 a second gives
    // 66666. The rate must not be zero, here or in StreamPacing.
    LatestVideoFrame tap(1000000 / fps);
    tap.setEnabled(true);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    bool ended = false;
    bool draining = false;
    while (!ended) {
        // Each round feeds one packet and then takes out whatever frames are ready, since one
        // packet may yield none or several.
        if (!draining) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                draining = true;
                // A null packet tells the decoder that the input is over, so it gives out the
                // frames it still holds; without it the last pictures of the file would be lost.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == stream)
                    avcodec_send_packet(decoder.get(), packet.get()); // a bad packet is skipped
                // Packets of other streams are released here too; otherwise their data would stay
                // referenced.
                av_packet_unref(packet.get());
            }
        }
        for (;;) {
            // Any other negative result, such as the decoder wanting more input, leaves the inner
            // loop for the next packet; the end of the stream finishes both loops.
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (got < 0)
                break;
            // Converted from the stream's time base to microseconds: 180000 in units of 1/90000
            // becomes 2,000,000.
            const int64_t pts = frame->best_effort_timestamp;
            const uint64_t us = pts == AV_NOPTS_VALUE || pts < 0
                                    ? 0
                                    : static_cast<uint64_t>(av_rescale_q(pts, timeBase, AVRational{1, 1000000}));
            // Tested before the frame is offered, so the one that reaches the limit is not
            // analysed: from 0 with --seconds 2, a frame at 2,000,000 us ends the run.
            if (counting.done(us)) {
                ended = true;
                break;
            }
            const int offered = tap.offer(*frame, us);
            av_frame_unref(frame.get());
            // A stored picture is taken and analysed at once on this same thread, so decoding
            // waits for the analysis and no newer picture can replace it.
            if (offered == LATEST_FRAME_STORED || offered == LATEST_FRAME_REPLACED) {
                if (!counting.analyse(tap.take())) {
                    ended = true;
                    break;
                }
            }
        }
        if (draining && !ended && avcodec_receive_frame(decoder.get(), frame.get()) == AVERROR_EOF)
            ended = true;
    }
    return counting.finish(std::nullopt);
}

// --paced: every frame is stored by the tap and queued on the decoding thread,
// stamped with the stream's time from the first frame on; the rate is kept on that
// time and the queue is analysed in order. So a loaded machine analyses the same
// frames as an idle one, as with a file, and the decoder never waits for it.
class StreamPacing {
public:
    // A run that falls this far behind ends with an error rather than growing.
    static constexpr size_t kMostQueued = 600;

    // Holds a reference to the tap, which must outlive this object. At 10 frames a second the
    // interval is 100000 us.
    StreamPacing(LatestVideoFrame& tap, uint32_t fps) : tap_(tap), intervalUs_(1000000 / fps) {}

    // The tap's onStored, on the decoding thread.
    void stored()
    {
        // Taken inside the callback, before a newer picture can replace it in the tap.
        VideoSample sample = tap_.take();
        if (sample.empty() || sample.frame->pts == AV_NOPTS_VALUE)
            return;
        const int64_t pts = sample.frame->pts; // microseconds of the stream's clock
        std::lock_guard<std::mutex> lock(mutex_);
        // Once overflowed, nothing more is queued: a queue with a hole in it would no longer give
        // the repeatable run that pacing is for.
        if (overflowed_)
            return;
        // The first frame ties the two clocks together: its stream time and its sample timestamp
        // become the origin for those that follow.
        if (!firstPts_) {
            firstPts_ = pts;
            firstUs_ = sample.timestampUs;
        }
        // Drops frames that precede the first or come too soon after the last one kept. At 10 a
        // second, with one kept at 0, those at 40000 and 80000 are dropped and 120000 is kept; the
        // next must then be at 220000 or later.
        if (pts < *firstPts_ || (lastPts_ && pts < *lastPts_ + static_cast<int64_t>(intervalUs_)))
            return;
        lastPts_ = pts;
        // The difference cannot be negative after the check above. With a first pts of 5,000,000,
        // a frame at 5,120,000 is stamped 120000 us after firstUs_.
        sample.timestampUs = firstUs_ + static_cast<uint64_t>(pts - *firstPts_);
        // 600 frames are one minute at 10 a second. Clearing the queue drops its hold on the
        // pictures at once, before the other thread notices the flag.
        if (queue_.size() >= kMostQueued) {
            overflowed_ = true;
            queue_.clear();
            return;
        }
        queue_.push_back(std::move(sample));
    }

    // The oldest queued frame; empty when none.
    VideoSample next()
    {
        // The lock covers the hand-over and not the analysis, so the decoding thread is held up
        // only for a moment.
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty())
            return {};
        VideoSample out = std::move(queue_.front());
        queue_.pop_front();
        return out;
    }

    // Set on the decoding thread and read from the event loop, hence the lock.
    bool overflowed()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return overflowed_;
    }

private:
    LatestVideoFrame& tap_;
    const uint64_t intervalUs_;
    std::mutex mutex_;
    std::deque<VideoSample> queue_;
    bool overflowed_ = false;
    std::optional<int64_t> firstPts_;
    // The time of the last frame kept; dropped frames leave it alone, so the interval is measured
    // between queued pictures.
    std::optional<int64_t> lastPts_;
    uint64_t firstUs_ = 0;
};

// A stream through the RTSP player and its counting tap, stamped by the steady clock
// as on a tile (or paced, above).
int runStream(const AnalyzeOptions& o, FrameCounting& counting, uint32_t fps, int argc, char** argv)
{
    tool_use_pin_folder(nullptr);
    // The timers and the event loop need an application object, so it is created before the player
    // and destroyed after it.
    QCoreApplication app(argc, argv);
    CRtspPlayer player;
    player.setAuthInfo(QString::fromStdString(o.user), QString::fromStdString(o.password));
    player.setRtpOverUdp(o.udp ? 1 : 0);
    char shown[400];
    if (!player.open(QString::fromStdString(o.input), 0)) {
        std::fprintf(stderr, "vx-analyze: %s: not a playable address\n", url_for_log(o.input.c_str(), shown, sizeof(shown)));
        return 1;
    }
    LatestVideoFrame& tap = player.countingTap();
    StreamPacing pacing(tap, fps);
    {
        // Set under the tap's own lock and before play(), so the rules are in place for the first
        // picture. Paced, the tap's interval is 0 and lets each frame through, because
        // StreamPacing keeps the rate on the stream's time; otherwise the tap does the thinning.
        std::lock_guard<std::mutex> lock(tap.mutex);
        tap.minIntervalUs = o.paced ? 0 : 1000000 / fps;
        if (o.paced)
            tap.onStored = [&pacing] { pacing.stored(); };
    }
    tap.setEnabled(true);
    int code = 0;
    // Connected before play(), so an early failure is not missed. Such an event sets the exit code
    // and ends the event loop; other events are ignored.
    QObject::connect(&player, &CVideoPlayer::notify, &app, [&](int event) {
        if (event == PLAYER_EVE_CONNFAIL || event == PLAYER_EVE_AUTHFAILED || event == PLAYER_EVE_SRTP_FAILED ||
            event == PLAYER_EVE_REJECTED || event == PLAYER_EVE_CERT_CHANGED) {
            std::fprintf(stderr, "vx-analyze: %s: the stream cannot be played (event %d)\n",
                         url_for_log(o.input.c_str(), shown, sizeof(shown)), event);
            code = 1;
            app.quit();
        }
    });
    if (!player.play()) {
        std::fprintf(stderr, "vx-analyze: %s: the session could not be started\n",
                     url_for_log(o.input.c_str(), shown, sizeof(shown)));
        return 1;
    }
    // The analysis runs in this timer's callback on the event loop, away from the thread that
    // decodes.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // Asked first, because an overflow empties the queue and would otherwise look like a
        // moment without pictures.
        if (o.paced && pacing.overflowed()) {
            std::fprintf(stderr, "vx-analyze: the analysis fell %zu frames behind the stream\n",
                         StreamPacing::kMostQueued);
            code = 1;
            app.quit();
            return;
        }
        VideoSample sample = o.paced ? pacing.next() : tap.take();
        if (sample.empty())
            return;
        // The time is tested before the sample is moved into analyse(). Either the limit or a
        // preview that cannot go on ends the loop.
        if (counting.done(sample.timestampUs) || !counting.analyse(std::move(sample)))
            app.quit();
    });
    // One picture at most per tick, so up to about 100 a second can be taken when the analysis
    // keeps up.
    poll.start(10);
    // However late the first picture, the run ends: --seconds after the start plus a
    // generous connection allowance.
    QTimer::singleShot(static_cast<int>(o.seconds * 1000) + 30000, &app, &QCoreApplication::quit);
    // Returns after the time limit, a failed stream, an overflow, a stopped analysis or the
    // overall timeout.
    app.exec();
    {
        // The callback refers to the local pacing object, so it is removed under the tap's lock
        // before that object goes away.
        std::lock_guard<std::mutex> lock(tap.mutex);
        tap.onStored = nullptr;
    }
    tap.setEnabled(false);
    player.setClosing();
    player.close();
    // A stream that failed or an analysis that fell behind ends here, without closing lines or
    // CSV.
    if (code != 0)
        return code;
    // Paced, the run ends at its last frame's time.
    return counting.finish(o.paced ? std::nullopt : std::optional<uint64_t>(player_steady_us() / 1000));
}

// Returns the exit code. Options come first, then the modes that need no video, then the detector
// and the lane, and the input last, so a bad model or lane is reported before any connection is
// made.
int analyze(int argc, char** argv)
{
    AnalyzeOptions o;
    std::string error;
    if (!parseAnalyzeOptions(std::vector<std::string>(argv + 1, argv + argc), o, error))
        return usage(error);
    VextoraAnalytics::analyticsStartup();
    if (o.probe)
        return runProbe(o);
    if (o.detector == AnalyzeOptions::Detector::Detections)
        return runDetections(o);

    // Stays empty for --contrast; its null tracking then passes through FrameCounting to the
    // preview.
    LoadedModel model;
    uint32_t fps = kContrastFps;
    if (o.detector == AnalyzeOptions::Detector::Model) {
        if (const int code = loadModel(o, model))
            return code;
        fps = model.fps;
    } else {
        printLine("contrast: fit " + std::to_string(LiveCountingPreview::kContrastWidth) + "x" +
                  std::to_string(LiveCountingPreview::kContrastHeight));
    }
    // Sends out the model or contrast line before what may be a long wait for the first picture.
    std::fflush(stdout);
    {
        // The lane is checked before any input is opened.
        CountingRun check(0, previewMaxGapMs(fps));
        // Tried on a run that is thrown away, since the real one is not built until the first
        // picture arrives.
        if (!addLane(check, o, fps))
            return usage("the lane cannot count: check --line or --zone and --lane");
    }
    // Started this late because --probe and --detections have already returned and do not reach
    // the media layer.
    if (!media_startup()) {
        std::fprintf(stderr, "vx-analyze: media layer start-up failed\n");
        return 1;
    }
    FrameCounting counting(o, std::move(model.tracking), fps, model.objectClass);
    if (isStreamInput(o.input))
        return runStream(o, counting, fps, argc, argv);
    return runFile(o, counting, fps);
}

} // namespace

// The engine reports some failures by exceptions (the tracker's capacity guard among
// them); whichever entry meets one, the caller gets its message and exit 1.
int main(int argc, char** argv)
{
    try {
        return analyze(argc, argv);
    } catch (const std::exception& e) {
        // Lines already printed are flushed first, so they are not held in the buffer while the
        // message on stderr goes out ahead of them.
        std::fflush(stdout);
        std::fprintf(stderr, "vx-analyze: %s\n", e.what());
    } catch (...) {
        std::fflush(stdout);
        std::fprintf(stderr, "vx-analyze: the analysis failed\n");
    }
    return 1;
}
