/*
 * Counts objects crossing a line or zone in live video, one frame at a time, on worker jobs.
 * handOverNewest either claims the preview for a job running processHanded or reserves the slot
 * for preparing the next frame while the current one is in the network. Each frame passes through
 * analyseFrame and countAnalysed, and publish then hands a snapshot and a report tally to readers
 * under one mutex. With a model the points come from tracked detections, otherwise from contrast
 * against a reference picture. A second mutex guards the hand-over between worker and preparing
 * thread, and an atomic state decides who destroys the model on a stop.
 */
#include "analytics/live_counting_preview.h"

#include "analytics/yolox_options.h"
#include "media/player/latest_video_frame.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

namespace VextoraAnalytics {

namespace {

// Zero becomes 1 so that the callers can divide by the result.
uint64_t analysisRate(uint32_t fps)
{
    return fps == 0 ? 1 : std::min<uint32_t>(fps, 30);
}

} // namespace

// The quotient only matters at low rates: 2 fps gives 1250 ms and 4 fps gives 625, while 5 fps
// would give 500 and is raised to 600.
uint64_t previewMaxGapMs(uint32_t fps)
{
    return std::max<uint64_t>(2500 / analysisRate(fps), 600);
}

// Same shape as the gap bound but shorter: 1 fps gives 2200 ms, 5 fps gives 440, and from 6 fps on
// it stays at 400.
uint64_t previewExpiryMs(uint32_t fps)
{
    return std::max<uint64_t>(2200 / analysisRate(fps), 400);
}

bool usableTracking(const YoloXTracking* tracking)
{
    if (!tracking || !tracking->complete() || !validYoloXOptions(tracking->options()))
        return false;
    const std::vector<uint32_t>& ids = tracking->classIds();
    // Class ids count from 0, so with 80 classes the highest usable id is 79. An empty list
    // passes.
    return ids.empty() || *std::max_element(ids.begin(), ids.end()) < static_cast<uint32_t>(tracking->options().classes);
}

// The gap bound is passed on to run, so maxGapMs has to stay declared before it. The three inputs
// let one frame be in the network while another is prepared and a third is counted; they are
// swapped, not copied.
LiveCountingPreview::LiveCountingPreview(uint64_t startUs, std::unique_ptr<YoloXTracking> givenTracking,
                                         ModelLoader loader, uint32_t fps)
    : maxGapMs(previewMaxGapMs(fps)),
      run(startUs / 1000, maxGapMs),
      tracking(std::move(givenTracking)),
      loadModel(std::move(loader)),
      input_(std::make_unique<YoloXInput>()),
      aheadInput_(std::make_unique<YoloXInput>()),
      countedInput_(std::make_unique<YoloXInput>())
{
}

LiveCountingPreview::LiveCountingPreview(uint64_t startUs, Point first, Point second, const std::string& laneName,
                                         std::unique_ptr<YoloXTracking> givenTracking, ModelLoader loader,
                                         uint32_t fps)
    : LiveCountingPreview(startUs, std::move(givenTracking), std::move(loader), fps)
{
    contrast.lineStart = first;
    contrast.lineDelta = Point{second.x - first.x, second.y - first.y};
    contrast.lineLengthSquared = contrast.lineDelta.x * contrast.lineDelta.x + contrast.lineDelta.y * contrast.lineDelta.y;
    // A refused lane does not throw: the object exists, but with failed set analyse() turns every
    // frame away.
    if (!run.addLane(laneName, first, second, kBand, previewExpiryMs(fps)))
        failed.store(true, std::memory_order_release);
    // Gives finishedReport the start time and the lane before the first frame has been counted.
    finishedRun = run.tally();
    checkGivenTracking();
}

LiveCountingPreview::LiveCountingPreview(uint64_t startUs, CountingZone zone, const std::string& laneName,
                                         std::unique_ptr<YoloXTracking> givenTracking, ModelLoader loader,
                                         uint32_t fps)
    : LiveCountingPreview(startUs, std::move(givenTracking), std::move(loader), fps)
{
    contrast.zone = zone;
    if (!run.addZone(laneName, zone, kBand, previewExpiryMs(fps)))
        failed.store(true, std::memory_order_release);
    finishedRun = run.tally();
    checkGivenTracking();
}

LiveCountingPreview::~LiveCountingPreview() = default;

// No tracking is not a failure here: the loader may still supply it, or the contrast path is used.
void LiveCountingPreview::checkGivenTracking()
{
    if (tracking && !usableTracking(tracking.get()))
        failed.store(true, std::memory_order_release);
}

// Turns any exception of a step into the failed flag and an empty result, so none escapes into the
// job that runs it.
template <typename Step>
std::vector<LaneCrossing> LiveCountingPreview::guarded(Step&& step)
{
    try {
        return step();
    } catch (const std::length_error&) {
        // The tracker's assignment capacity guard.
        capacityExceeded.store(true, std::memory_order_release);
        // Set after capacityExceeded, so a reader that sees failed through an acquire load sees
        // the reason too.
        failed.store(true, std::memory_order_release);
    } catch (...) {
        failed.store(true, std::memory_order_release);
    }
    // The run may have taken the interruption before the frame failed.
    publish(nullptr);
    return {};
}

std::vector<LaneCrossing> LiveCountingPreview::process(VideoSample sample, uint64_t streamGeneration)
{
    return analyse(std::move(sample), streamGeneration, false, std::nullopt);
}

// Unlike process(), this does not look at the stop and failed flags first, and exceptions from the
// analysis reach the caller.
std::vector<LaneCrossing> LiveCountingPreview::processFrame(VideoSample sample, uint64_t streamGeneration)
{
    return analyseFrame(std::move(sample), streamGeneration, false, std::nullopt, false);
}

// Runs the handed frame, then stays on for as long as further frames were reserved meanwhile, so
// the network goes from one to the next without a new job. Crossings are not returned; they show
// up in the snapshot and the report.
void LiveCountingPreview::processHanded(VideoSample sample, uint64_t streamGeneration)
{
    analyse(std::move(sample), streamGeneration, true, std::nullopt, true);
    for (;;) {
        VideoSample next;
        uint64_t nextGeneration = 0;
        bool prepared = false;
        {
            std::unique_lock<std::mutex> lock(aheadMutex_);
            // A reservation that is neither prepared nor cancelled would keep this thread waiting
            // for good.
            aheadChanged_.wait(lock, [this] { return ahead_ != Ahead::kPreparing; });
            if (ahead_ == Ahead::kNone) {
                // Closed under the same lock that found no reservation, so none can slip in after
                // the loop has decided to end.
                aheadOpen_ = false;
                break;
            }
            next = std::move(aheadSample_);
            nextGeneration = aheadGeneration_;
            prepared = aheadPrepared_;
            ahead_ = Ahead::kNone;
            // The prepared input becomes the current one and the used one is free for the next
            // preparation. With the slot back at kNone and the window still open, that may be
            // reserved at once.
            std::swap(input_, aheadInput_);
        }
        analyse(std::move(next), nextGeneration, true, prepared, true);
    }
    // The last frame may still be waiting for a next one that did not come, so it is counted
    // before the job ends.
    settleCounting();
}

// On true the caller owes exactly one prepareAhead() or cancelAhead(), as processHanded() waits
// for it.
bool LiveCountingPreview::tryReserveAhead()
{
    if (stopRequested.load(std::memory_order_acquire) || failed.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(aheadMutex_);
    if (!aheadOpen_ || ahead_ != Ahead::kNone)
        return false;
    ahead_ = Ahead::kPreparing;
    return true;
}

// Runs beside the network on another thread and does two jobs: it prepares the next frame's input,
// then counts the frame that has just left the network.
void LiveCountingPreview::prepareAhead(VideoSample sample, uint64_t streamGeneration)
{
    // The holder set tracking before it opened the window, and destroys it only after
    // it has waited for this preparation and for the counting below.
    const YoloXTracking* model = nullptr;
    YoloXInput* input = nullptr;
    {
        std::lock_guard<std::mutex> lock(aheadMutex_);
        model = tracking.get();
        input = aheadInput_.get();
    }
    bool prepared = false;
    try {
        // A failed preparation is still handed over as a frame. The worker then skips the network
        // for it, and countAnalysed() marks the preview as failed.
        prepared = model && !sample.empty() && model->prepare(*sample.frame, *input);
    } catch (...) {
        prepared = false;
    }
    {
        std::lock_guard<std::mutex> lock(aheadMutex_);
        aheadSample_ = std::move(sample);
        aheadGeneration_ = streamGeneration;
        aheadPrepared_ = prepared;
        // Set last, after the sample and its result are in place, since the worker takes them as
        // soon as it sees kReady.
        ahead_ = Ahead::kReady;
        aheadChanged_.notify_all();
    }
    // The frame that left the network, counted beside the next one's network.
    if (takeCounting())
        countTaken();
}

void LiveCountingPreview::cancelAhead()
{
    std::lock_guard<std::mutex> lock(aheadMutex_);
    if (ahead_ == Ahead::kPreparing)
        ahead_ = Ahead::kNone;
    aheadChanged_.notify_all();
}

// Worker and preparing thread may both want the waiting frame; the step from kWaiting to kRunning
// under the mutex lets just one of them have it.
bool LiveCountingPreview::takeCounting()
{
    std::lock_guard<std::mutex> lock(aheadMutex_);
    if (counting_ != Counting::kWaiting)
        return false;
    counting_ = Counting::kRunning;
    return true;
}

// The caller must have moved counting_ to kRunning first, which gives it sole use of the counted
// sample, head and input until kNone is set here.
void LiveCountingPreview::countTaken()
{
    // Frames that ran the network before a stop are counted; after a failure none is.
    if (!failed.load(std::memory_order_acquire)) {
        guarded([this] {
            return countAnalysed(countedSample_, countedGeneration_, true, *countedInput_, countedHead_);
        });
    }
    // Released before kNone is announced, because from then on the worker may store the next frame
    // in it.
    countedSample_.reset();
    std::lock_guard<std::mutex> lock(aheadMutex_);
    counting_ = Counting::kNone;
    aheadChanged_.notify_all();
}

// Returns once no frame is waiting or being counted: it waits for a count on the other thread, or
// does a waiting one itself. This keeps frames in order and leaves the counted buffers free to be
// swapped.
void LiveCountingPreview::settleCounting()
{
    {
        std::unique_lock<std::mutex> lock(aheadMutex_);
        aheadChanged_.wait(lock, [this] { return counting_ != Counting::kRunning; });
        if (counting_ == Counting::kNone)
            return;
        counting_ = Counting::kRunning;
    }
    countTaken();
}

std::vector<LaneCrossing> LiveCountingPreview::analyse(VideoSample sample, uint64_t streamGeneration,
                                                       bool openAhead, std::optional<bool> preparedAhead, bool handed)
{
    if (stopRequested.load(std::memory_order_acquire) || failed.load(std::memory_order_acquire))
        return {};
    return guarded([&] {
        return analyseFrame(std::move(sample), streamGeneration, openAhead, preparedAhead, handed);
    });
}

std::vector<LaneCrossing> LiveCountingPreview::analyseFrame(VideoSample sample, uint64_t streamGeneration,
                                                            bool openAhead, std::optional<bool> preparedAhead,
                                                            bool handed)
{
    if (sample.empty())
        return {};
    // The last frame may still be waiting to be counted: its time counts too.
    const Snapshot old = copySnapshot();
    // The snapshot lags by one frame while counting is put off, so the time of the last frame
    // through the network is checked as well.
    if ((old.valid && sample.timestampUs <= old.timestampUs) || (lastNetUs_ && sample.timestampUs <= *lastNetUs_))
        return {};

    if (loadModel) {
        // The factory runs once, here on the worker.
        ModelLoader loader = std::move(loadModel);
        // A moved-from std::function has no specified state, so it is cleared to keep the factory
        // from running again.
        loadModel = nullptr;
        std::string error;
        tracking = loader(error);
        if (!usableTracking(tracking.get())) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Stored before failed is set, so whoever sees the flag finds the text.
                failureText = std::move(error);
            }
            failed.store(true, std::memory_order_release);
            return {};
        }
    }
    // Without a model the frame goes straight to the contrast path, marked by an empty net value.
    if (!tracking)
        return countAnalysed(sample, streamGeneration, std::nullopt, *input_, head_);

    if (openAhead) {
        // From here a later frame may be prepared while this one runs the network.
        std::lock_guard<std::mutex> lock(aheadMutex_);
        aheadOpen_ = true;
    }
    // A given value, even false, means the input was dealt with ahead and must not be prepared a
    // second time.
    const bool prepared = preparedAhead ? *preparedAhead : tracking->prepare(*sample.frame, *input_);
    const bool ran = prepared && tracking->infer(*input_, head_);
    lastNetUs_ = sample.timestampUs;
    // The frame before this one is counted first, in order.
    settleCounting();
    // Counted right away when the caller wants the crossings back, when the network did not run,
    // or when counting beside it is switched off.
    if (!handed || !ran || !countsBeside.load(std::memory_order_acquire))
        return countAnalysed(sample, streamGeneration, ran, *input_, head_);
    // Left for counting beside the next frame's network.
    std::lock_guard<std::mutex> lock(aheadMutex_);
    // Swapped under the lock together with the state, so the thread that finds kWaiting also finds
    // the matching input, head and sample.
    std::swap(input_, countedInput_);
    std::swap(head_, countedHead_);
    countedSample_ = std::move(sample);
    countedGeneration_ = streamGeneration;
    counting_ = Counting::kWaiting;
    return {};
}

// Turns one analysed frame into counts. net is empty for the contrast path, true when head holds
// the network's output, and false when preparing or running it failed.
std::vector<LaneCrossing> LiveCountingPreview::countAnalysed(const VideoSample& sample, uint64_t streamGeneration,
                                                             std::optional<bool> net, const YoloXInput& input,
                                                             const std::vector<float>& head)
{
    const Snapshot old = copySnapshot();
    const AVFrame& frame = *sample.frame;
    const uint64_t nowMs = sample.timestampUs / 1000;
    const bool sizeChanged = old.valid && (frame.width != old.frameWidth || frame.height != old.frameHeight);
    // Compared in milliseconds because the gap is recorded in them: frames at 5000200 and 5000900
    // us are both at 5000 ms and leave no interval to record.
    if (old.valid && generation && *generation != streamGeneration && nowMs > old.timestampUs / 1000) {
        // The stream was restarted between the two frames.
        run.recordInterruption(old.timestampUs / 1000, nowMs);
    }

    // Tracks must not be joined across a restart or a long pause. With a bound of 600 ms, frames
    // at 1.0 s and 1.7 s reset them. A size change resets only the model's tracks; the contrast
    // path deals with it further down.
    if (!generation || *generation != streamGeneration || sample.timestampUs > old.timestampUs + maxGapMs * 1000 ||
        (tracking && sizeChanged)) {
        if (tracking)
            tracking->resetTracker();
        else
            contrast.tracks.clear();
        // Reset along with the tracker or contrast tracks, so an id from before the break cannot
        // complete a crossing after it.
        run.resetTracks();
        generation = streamGeneration;
    }

    // Starting from the old snapshot carries the in and out totals and referenceInvalid forward;
    // the fields of the single frame are replaced below.
    Snapshot next = old;
    next.frameWidth = frame.width;
    next.frameHeight = frame.height;
    next.timestampUs = sample.timestampUs;
    next.generation = streamGeneration;
    next.boxCount = 0;
    next.inside.reset();

    std::vector<LaneCrossing> crossings;
    if (net) {
        // Both a network that did not run and a head that cannot be tracked end as no tracks,
        // which fails the preview for good.
        const std::optional<std::vector<TrackedDetection>> tracks =
            *net ? tracking->trackHead(head, input, nowMs, nullptr) : std::nullopt;
        if (!tracks) {
            failed.store(true, std::memory_order_release);
            // Passing null keeps the last good snapshot but still refreshes the report totals,
            // which may hold a new interruption.
            publish(nullptr);
            return {};
        }
        std::vector<PreviewDetection> detections;
        detections.reserve(tracks->size());
        for (const TrackedDetection& t : *tracks) {
            const ObjectDetection& d = t.detection;
            // Written as a negation so that a box with a NaN edge is dropped as well.
            if (!(d.left >= 0 && d.top >= 0 && d.right <= 1 && d.bottom <= 1 && d.left < d.right && d.top < d.bottom))
                continue;
            // The centre of the box is what gets counted: 0.2 to 0.4 across and 0.1 to 0.5 down
            // gives the point (0.3, 0.3).
            detections.push_back(PreviewDetection{t.trackId, (d.left + d.right) / 2, (d.top + d.bottom) / 2,
                                                  DetectionBounds{d.left, d.top, d.right, d.bottom}});
        }
        crossings = countFrame(nowMs, detections, next);
        next.valid = true;
    } else {
        const OwnedFrame rgb = scaler.fitRgb(frame, kContrastWidth, kContrastHeight, false);
        if (!rgb) {
            publish(nullptr);
            return {};
        }
        if (contrast.referenceWidth == 0) {
            // The first picture only becomes the reference. Observing it with no points still
            // tells the run that analysis took place at this time.
            contrast.captureReference(*rgb);
            run.observeFrame(nowMs, {});
            next.valid = true;
        } else if (rgb->width == contrast.referenceWidth && rgb->height == contrast.referenceHeight && !sizeChanged &&
                   !next.referenceInvalid) {
            crossings = countFrame(nowMs, contrast.track(*rgb), next);
        } else {
            // Copied into each later snapshot, so after one size change the contrast path counts
            // nothing more, even if the old size returns.
            next.referenceInvalid = true;
        }
    }

    publish(&next);
    return crossings;
}

// Makes a frame's outcome visible to readers. The tally is copied before the lock is taken, so
// they wait only for the assignments.
void LiveCountingPreview::publish(const Snapshot* next)
{
    CountingRunTally tally = run.tally();
    std::lock_guard<std::mutex> lock(mutex);
    if (next)
        snapshot = *next;
    // Read under the mutex: a stop (or a freeze) followed by a report made under it
    // sees this frame either in that report and every later one, or in none.
    if (!stopRequested.load(std::memory_order_acquire) && !reportFrozen.load(std::memory_order_acquire))
        finishedRun = std::move(tally);
}

// Feeds one frame's detections to the run and brings the totals, boxes and zone occupancy in snap
// up to date.
std::vector<LaneCrossing> LiveCountingPreview::countFrame(uint64_t nowMs, const std::vector<PreviewDetection>& detections,
                                                          Snapshot& snap)
{
    std::vector<TrackedPoint> points;
    points.reserve(detections.size());
    for (const PreviewDetection& d : detections) {
        points.push_back(TrackedPoint{d.id, d.x, d.y});
        // Boxes beyond kMaxBoxes are left out of the snapshot only; their points are still
        // counted.
        if (snap.boxCount < kMaxBoxes)
            snap.boxes[snap.boxCount++] = d.bounds;
    }
    std::vector<LaneCrossing> crossings = run.observeFrame(nowMs, points);
    snap.inside.reset();
    if (!run.lanes().empty()) {
        // Read after observeFrame so that it includes this frame. Only the first lane is looked
        // at, and for a line the value stays empty.
        if (const auto* zone = std::get_if<ZoneCounter>(&run.lanes().front().counter))
            snap.inside = zone->inside();
    }
    for (const LaneCrossing& c : crossings) {
        if (c.crossing.direction != kCrossingIn)
            ++snap.out;
        else
            ++snap.in;
    }
    return crossings;
}

// Of several callers only one moves the state from idle to claimed; that one must call finish()
// afterwards.
bool LiveCountingPreview::tryStart()
{
    int32_t expected = kIdle;
    return state.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel);
}

// Only for the thread that owns the state at that moment, as nothing else keeps the model from
// being used meanwhile.
void LiveCountingPreview::releaseModel()
{
    tracking.reset();
    loadModel = nullptr;
}

void LiveCountingPreview::finish()
{
    int32_t expected = kClaimed;
    // The exchange fails only when stop() has replaced the claim in the meantime.
    if (state.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel))
        return;
    // Stopped while we held the claim: the model is ours to destroy.
    releaseModel();
    // Stored after the model is gone, so nobody can claim the preview while it is being destroyed.
    state.store(kIdle, std::memory_order_release);
}

// Does not wait for a running frame. An idle preview loses its model here on the caller's thread;
// a claimed one is left to its holder.
void LiveCountingPreview::stop()
{
    stopRequested.store(true, std::memory_order_release);
    for (;;) {
        int32_t seen = state.load(std::memory_order_acquire);
        if (seen == kStoppedWhileClaimed)
            return;
        // The weak exchange can fail without cause or because the state has just changed, so the
        // loop reads it again.
        if (!state.compare_exchange_weak(seen, kStoppedWhileClaimed, std::memory_order_acq_rel))
            continue;
        // seen still holds the state before the exchange. Until idle is stored again, tryStart()
        // fails and the model has no other user.
        if (seen == kIdle) {
            releaseModel();
            state.store(kIdle, std::memory_order_release);
        }
        return; // seen == kClaimed: the holder releases the model in finish()
    }
}

LiveCountingPreview::Snapshot LiveCountingPreview::copySnapshot() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return snapshot;
}

// Reads the published totals rather than run itself, so it can be called while a frame is being
// counted.
std::optional<CountingReport> LiveCountingPreview::finishedReport(uint64_t endMs) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return finishedRun.report(endMs);
}

// Takes a frame only when there is a use for it: the claim if the preview is idle, otherwise the
// slot for preparing ahead. If neither is free, the tap is left untouched.
void handOverNewest(LatestVideoFrame& tap, const std::shared_ptr<LiveCountingPreview>& preview, uint64_t generation,
                    const std::function<bool(std::function<void()>)>& startJob)
{
    if (!preview)
        return;
    const bool claimed = preview->tryStart();
    if (!claimed && !preview->tryReserveAhead())
        return;
    // take() holds the tap's lock while it moves the sample out.
    VideoSample sample = tap.take();
    bool started = false;
    if (sample.frame) {
        // std::function needs a copyable callable, so the job holds the sample through a shared
        // pointer.
        auto held = std::make_shared<VideoSample>(std::move(sample));
        if (claimed) {
            started = startJob([analysed = preview, held, generation]() mutable {
                analysed->processHanded(std::move(*held), generation);
                held.reset();
                analysed->finish();
                // Drops the job's hold on the preview at once, even if the callable itself is kept
                // longer.
                analysed.reset();
            });
        } else {
            started = startJob([analysed = preview, held, generation]() mutable {
                analysed->prepareAhead(std::move(*held), generation);
                held.reset();
                analysed.reset();
            });
        }
    }
    // From here the started job owns the claim or the reservation and gives it back itself.
    if (started)
        return;
    // No frame or no job: what was taken above is undone, or the preview would stay claimed, or
    // its worker would wait for a preparation that never comes.
    if (claimed)
        preview->finish();
    else
        preview->cancelAhead();
}

std::string LiveCountingPreview::copyFailureText() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return failureText;
}

} // namespace VextoraAnalytics
