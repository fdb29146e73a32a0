// The counting of one video tile: analyses one frame at a time on a worker, with the
// detector and tracker or with the model-free contrast detector, feeds a counting run
// with one lane and publishes a snapshot for the tile's overlay. With the detector,
// handed frames run in three stages: while the claim holder's frame runs the network,
// a second worker prepares the next frame's input and then decodes, tracks and counts
// the frame that left the network before it. Frames reach the tracker in order; the
// holder waits for both before it lets go.
#pragma once

#include "analytics/contrast_detector.h"
#include "analytics/counting_geometry.h"
#include "analytics/counting_records.h"
#include "analytics/counting_run.h"
#include "analytics/frame_scaler.h"
#include "analytics/yolox_tracking.h"
#include "media/player/analysis_sample.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VextoraAnalytics {

struct LatestVideoFrame;

// Made with std::make_shared: the tile and every queued frame job hold a reference.
// One worker at a time runs process(), guaranteed by the claim (state 0 -> 1).
class LiveCountingPreview {
public:
    enum ClaimState : int32_t { kIdle = 0, kClaimed = 1, kStoppedWhileClaimed = 2 };

    static constexpr size_t kMaxBoxes = 32;
    static constexpr double kBand = 0.015;   // line hysteresis and zone margin
    static constexpr int kContrastWidth = 320;
    static constexpr int kContrastHeight = 240;

    // Always copied whole, under mutex.
    struct Snapshot {
        bool valid = false;            // model: a frame was analysed; contrast: the reference was taken
        bool referenceInvalid = false; // contrast: the frame size changed after the reference
        int32_t frameWidth = 0;
        int32_t frameHeight = 0;
        uint64_t timestampUs = 0;
        uint64_t generation = 0;
        uint64_t in = 0;
        uint64_t out = 0;
        std::optional<uint64_t> inside; // first lane's number inside, when it is a zone
        std::array<DetectionBounds, kMaxBoxes> boxes{};
        uint64_t boxCount = 0;
    };

    // Loads the model on the worker; null with the loader's message on failure.
    using ModelLoader = std::function<std::unique_ptr<YoloXTracking>(std::string& error)>;

    // One line lane from first to second. With neither tracking nor loadModel the
    // preview counts in contrast mode.
    LiveCountingPreview(uint64_t startUs, Point first, Point second, const std::string& laneName,
                        std::unique_ptr<YoloXTracking> tracking, ModelLoader loadModel, uint32_t fps);
    // One zone lane.
    LiveCountingPreview(uint64_t startUs, CountingZone zone, const std::string& laneName,
                        std::unique_ptr<YoloXTracking> tracking, ModelLoader loadModel, uint32_t fps);
    ~LiveCountingPreview();
    LiveCountingPreview(const LiveCountingPreview&) = delete;
    LiveCountingPreview& operator=(const LiveCountingPreview&) = delete;

    // The worker's entry point, called while the claim is held: nothing after a stop or
    // a failure; exceptions of the analysis set the flags and drop the frame.
    std::vector<LaneCrossing> process(VideoSample sample, uint64_t generation);
    // The body of process.
    std::vector<LaneCrossing> processFrame(VideoSample sample, uint64_t generation);
    // Feeds the frame's objects to the run and updates snap (boxes, counts, inside).
    std::vector<LaneCrossing> countFrame(uint64_t nowMs, const std::vector<PreviewDetection>& detections,
                                         Snapshot& snap);

    // The claim holder's entry point for a handed frame: process, then every frame
    // prepared ahead meanwhile, in order. With the detector, each frame's network runs
    // here and the rest of it (decoding, tracker, counting) is left to the next
    // preparation's job while the next frame runs the network, or done here when no
    // job took it. Returns once none is prepared or being prepared, no more can be
    // reserved and every frame that ran the network is counted; the caller then calls
    // finish(). A frame that entered the network before a stop is still counted.
    void processHanded(VideoSample sample, uint64_t generation);

    // Preparing ahead, any thread. tryReserveAhead: true (the preparation reserved)
    // while the claim holder analyses with the detector, nothing is prepared or being
    // prepared ahead, and counting neither stopped nor failed. The reserver then either
    // hands a newer frame to prepareAhead (on another thread; the holder waits for it
    // before it lets go) or gives the reservation back with cancelAhead. prepareAhead
    // then also counts the frame that left the network, when one waits for it.
    bool tryReserveAhead();
    void prepareAhead(VideoSample sample, uint64_t generation);
    void cancelAhead();

    // Off: the holder counts each frame itself before the next one runs the network
    // (two stages); for comparison. Set before frames are handed.
    std::atomic<bool> countsBeside{true};

    // The claim: 0 -> 1; false when busy.
    bool tryStart();
    // Releases the claim; after a stop while claimed it destroys the model here.
    void finish();
    // Refuses every later frame; destroys the model now when idle, else leaves it to
    // the claim holder. Never waits.
    void stop();

    Snapshot copySnapshot() const;
    std::string copyFailureText() const;
    // The report at endMs of the run as the last finished frame left it: never waits
    // for a frame under analysis and never sees it half done. Published with the
    // overlay's snapshot, so an export holds the counts the overlay showed; frozen at
    // the stop (a frame still running then adds nothing). Nothing for an end before
    // that frame.
    std::optional<CountingReport> finishedReport(uint64_t endMs) const;

    uint64_t maxGapMs = 0;
    CountingRun run;
    std::atomic<int32_t> state{kIdle};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> capacityExceeded{false};
    // While set, finishedReport stays where it is (a save that stops the counting sets
    // it before it reads, so the frame in flight cannot slip in between).
    std::atomic<bool> reportFrozen{false};
    mutable std::mutex mutex;
    Snapshot snapshot;       // guarded by mutex
    std::string failureText; // guarded by mutex
    CountingRunTally finishedRun; // guarded by mutex; see finishedReport
    std::optional<uint64_t> generation;
    VideoFrameScaler scaler;
    ContrastDetector contrast;
    std::unique_ptr<YoloXTracking> tracking;
    ModelLoader loadModel;

private:
    enum class Ahead { kNone, kPreparing, kReady };
    enum class Counting { kNone, kWaiting, kRunning };

    LiveCountingPreview(uint64_t startUs, std::unique_ptr<YoloXTracking> tracking, ModelLoader loadModel,
                        uint32_t fps);
    // process and processFrame. openAhead (processHanded): once the detector is there,
    // later frames may be prepared ahead. preparedAhead, when set, says the frame's input
    // is in input_ already, and whether its preparation succeeded. handed: a frame that
    // ran the network is left for counting beside the next one (see processHanded).
    std::vector<LaneCrossing> analyse(VideoSample sample, uint64_t generation, bool openAhead,
                                      std::optional<bool> preparedAhead, bool handed = false);
    std::vector<LaneCrossing> analyseFrame(VideoSample sample, uint64_t generation, bool openAhead,
                                           std::optional<bool> preparedAhead, bool handed);
    // The frame after the network (net: whether it ran, head_ and input_ hold its output
    // and input) or, without the detector, all of it: tracker resets, tracking or
    // contrast, counting, publishing. In frame order.
    std::vector<LaneCrossing> countAnalysed(const VideoSample& sample, uint64_t generation,
                                            std::optional<bool> net, const YoloXInput& input,
                                            const std::vector<float>& head);
    // Runs step; an exception fails the counting (capacity flagged) and publishes the run.
    template <typename Step>
    std::vector<LaneCrossing> guarded(Step&& step);
    // The frame left for counting: takeCounting claims it when it waits (any thread);
    // countTaken counts it; settleCounting (holder) waits for one being counted, or
    // counts a waiting one itself, so none is left.
    bool takeCounting();
    void countTaken();
    void settleCounting();
    void checkGivenTracking();
    void releaseModel();
    // Publishes the run's tally (and the snapshot, when given) unless stopped.
    void publish(const Snapshot* next);

    // The detector's inputs: the holder's, the one prepared ahead (swapped when the
    // holder takes that frame) and the one of the frame left for counting (swapped when
    // the holder leaves it). Touched by the holder, by one preparation at a time on the
    // ahead input and by one counting at a time on the counted one, ordered by aheadMutex_.
    std::unique_ptr<YoloXInput> input_;
    std::unique_ptr<YoloXInput> aheadInput_;
    std::unique_ptr<YoloXInput> countedInput_;
    std::vector<float> head_;         // the holder's network output
    std::vector<float> countedHead_;  // the frame left for counting's
    std::optional<uint64_t> lastNetUs_; // holder: the time of the last frame that ran the network
    std::mutex aheadMutex_;
    std::condition_variable aheadChanged_;
    bool aheadOpen_ = false;      // guarded by aheadMutex_: the holder takes frames prepared ahead
    Ahead ahead_ = Ahead::kNone;  // guarded by aheadMutex_
    VideoSample aheadSample_;     // guarded by aheadMutex_, with the two below
    uint64_t aheadGeneration_ = 0;
    bool aheadPrepared_ = false;
    Counting counting_ = Counting::kNone; // guarded by aheadMutex_
    VideoSample countedSample_;   // guarded by aheadMutex_ while waiting, the counter's while counted
    uint64_t countedGeneration_ = 0;
};

// Hands the tap's newest frame to preview: when the preview is free, claims it and
// starts one job that analyses the frame (and those prepared ahead meanwhile); while a
// job holds it with the detector, starts one that prepares the frame ahead. startJob
// runs a job on an idle analysis thread, false (the job dropped) when none is idle.
// Any thread.
void handOverNewest(LatestVideoFrame& tap, const std::shared_ptr<LiveCountingPreview>& preview, uint64_t generation,
                    const std::function<bool(std::function<void()>)>& startJob);

// Analysis rate bounds of a preview: f = 1 for fps 0, else min(fps, 30).
uint64_t previewMaxGapMs(uint32_t fps);
uint64_t previewExpiryMs(uint32_t fps);

// Whether a loaded detector can drive counting: options in range, counted classes
// below the class count.
bool usableTracking(const YoloXTracking* tracking);

} // namespace VextoraAnalytics
