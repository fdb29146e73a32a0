// Per-class ByteTrack behind DetectionTracker: filters the frame's boxes, feeds each class's
// tracker in class order and converts the confirmed tracks back to picture fractions.
#include "analytics/native_byte_tracker.h"
#include "analytics/analytics_text.h"

#include "analytics/model_manifest.h"

#include <algorithm>

namespace VextoraAnalytics {

namespace {

// Both axes use this one scale, so the trackers see a square frame whatever the picture's aspect
// ratio. update divides by it again on the way out.
constexpr float kFrameScale = 1024.0F;
constexpr int kTrackBuffer = 30;

// The fields stand in the order in which update passes them to the BYTETracker constructor, and
// the constants below fill them by position.
struct ClassParameters {
    float trackThresh;
    float highThresh;
    float matchThresh;
};
// Persons are often partly hidden and score lower: they get lower thresholds.
constexpr ClassParameters kPersonParameters {0.3F, 0.42F, 0.75F};
// Applies to every class when no personClassId was given.
constexpr ClassParameters kOtherParameters {0.5F, 0.6F, 0.8F};

// A NaN coordinate or score fails here, because each comparison with it is false. The class bound
// guards the index into buckets. A box past an edge, such as right = 1.01, is dropped whole and
// not clipped.
bool usable(const ObjectDetection& d)
{
    return d.classId < NativeByteTracker::kClassSlots && d.score > 0.0F && d.score <= 1.0F && d.left >= 0.0
        && d.top >= 0.0 && d.right <= 1.0 && d.bottom <= 1.0 && d.left < d.right && d.top < d.bottom;
}

} // namespace

NativeByteTracker::NativeByteTracker(uint32_t fps, std::optional<uint32_t> personClassId)
    : fps_(fps), personClassId_(personClassId)
{
}

NativeByteTracker::~NativeByteTracker() = default;

// The frame count must return to zero together with its tracker, because update compares it with
// the frame ids of that tracker's tracks. Clearing the timestamp lets the next sequence start at
// an earlier time.
void NativeByteTracker::reset()
{
    for (Slot& slot : slots_) {
        slot.tracker.reset();
        slot.frames = 0;
    }
    lastTimestamp_.reset();
}

// The slot keeps ownership, so the pointer is good only until reset() or the end of this object.
const byte_track::BYTETracker* NativeByteTracker::classTracker(uint32_t classId) const
{
    return classId < kClassSlots ? slots_[classId].tracker.get() : nullptr;
}

std::vector<TrackedDetection> NativeByteTracker::update(const std::vector<ObjectDetection>& detections,
                                                        uint64_t timestamp)
{
    // A repeated or older timestamp returns before any tracker is touched, so a frame delivered
    // twice does not age the tracks twice.
    if (lastTimestamp_ && timestamp <= *lastTimestamp_)
        return {};
    lastTimestamp_ = timestamp;

    std::array<std::vector<byte_track::Object>, kClassSlots> buckets;
    for (const ObjectDetection& d : detections) {
        if (!usable(d))
            continue;
        // Rect takes x, y, width and height: left 0.25 and right 0.5 become x = 256 and width =
        // 256.
        byte_track::Rect<float> rect(static_cast<float>(d.left * kFrameScale), static_cast<float>(d.top * kFrameScale),
                                     static_cast<float>((d.right - d.left) * kFrameScale),
                                     static_cast<float>((d.bottom - d.top) * kFrameScale));
        byte_track::Object object(rect, static_cast<int>(d.classId), d.score);
        object.appearance = d.appearance;
        buckets[d.classId].push_back(object);
    }

    std::vector<TrackedDetection> out;
    for (uint32_t classId = 0; classId < kClassSlots; ++classId) {
        Slot& slot = slots_[classId];
        // A class that already has a tracker goes on even with an empty bucket, otherwise its
        // tracks would not age.
        if (!slot.tracker && buckets[classId].empty())
            continue;
        if (!slot.tracker) {
            const ClassParameters& p = personClassId_ && *personClassId_ == classId ? kPersonParameters
                                                                                   : kOtherParameters;
            const int frameRate = static_cast<int>(fps_);
            slot.tracker = std::make_unique<byte_track::BYTETracker>(frameRate, kTrackBuffer, p.trackThresh,
                                                                     p.highThresh, p.matchThresh);
        }
        // Raised once for each tracker update and before it, so that the test below can drop
        // tracks whose frame id is not that of this update.
        ++slot.frames;
        for (const auto& track : slot.tracker->update(buckets[classId])) {
            if (!track->isActivated() || track->getFrameId() != slot.frames
                || track->getSTrackState() != byte_track::STrackState::Tracked)
                continue;
            const byte_track::Rect<float>& r = track->getRect();
            TrackedDetection tracked;
            ObjectDetection& box = tracked.detection;
            box.left = std::clamp(static_cast<double>(r.x()) / kFrameScale, 0.0, 1.0);
            box.top = std::clamp(static_cast<double>(r.y()) / kFrameScale, 0.0, 1.0);
            box.right = std::clamp(static_cast<double>(r.x() + r.width()) / kFrameScale, 0.0, 1.0);
            box.bottom = std::clamp(static_cast<double>(r.y() + r.height()) / kFrameScale, 0.0, 1.0);
            // Clamping can leave nothing of a box outside the frame: x = 1100 with width 50 gives
            // left = right = 1.0.
            if (!(box.left < box.right && box.top < box.bottom))
                continue;
            // The class fills the low 8 bits, which is enough for 256 slots, and keeps equal ids
            // from two trackers apart: class 2 with track 5 gives 2 + 5 * 256 = 1282.
            tracked.trackId = static_cast<uint64_t>(classId) | (track->getTrackId() << 8);
            box.classId = classId;
            box.score = track->getScore();
            out.push_back(tracked);
        }
    }
    return out;
}

std::unique_ptr<DetectionTracker> makeNativeByteTracker(uint32_t fps, std::optional<uint32_t> personClassId)
{
    // The constructor does not check the rate itself, so both factories do it first.
    if (fps < 1 || fps > 30)
        return nullptr;
    return std::make_unique<NativeByteTracker>(fps, personClassId);
}

std::unique_ptr<YoloXTracking> loadNativeYoloX(const std::string& paramPath, const std::string& weightsPath,
                                               const std::string& inputBlob, const std::string& outputBlob,
                                               const YoloXOptions& options, std::vector<uint32_t> classIds,
                                               uint32_t fps, std::string& error)
{
    error.clear();
    // An empty list passes, as it selects all classes. The sign test comes first because a
    // negative class count would turn into a huge unsigned bound.
    const bool classesFit = std::all_of(classIds.begin(), classIds.end(), [&](uint32_t id) {
        return options.classes > 0 && id < static_cast<uint32_t>(options.classes);
    });
    if (fps < 1 || fps > 30 || !classesFit) {
        error = QT_TRANSLATE_NOOP("VextoraAnalytics", "The selected classes or tracking frame rate do not match the model settings.");
        return nullptr;
    }
    auto runner = loadNativeYoloXRunner(paramPath, weightsPath, inputBlob, outputBlob, options, error);
    if (!runner)
        return nullptr;
    return std::make_unique<YoloXTracking>(options, std::move(runner),
                                           std::make_unique<NativeByteTracker>(fps, options.personClassId),
                                           std::move(classIds));
}

// The rate is the caller's fps; the manifest's detectionFps is not read here.
std::unique_ptr<YoloXTracking> loadNativeYoloX(const NativeModelManifest& manifest, uint32_t fps,
                                               std::string& error)
{
    return loadNativeYoloX(manifest.paramPath.toStdString(), manifest.weightsPath.toStdString(),
                           manifest.inputBlob.toStdString(), manifest.outputBlob.toStdString(), manifest.options,
                           manifest.classIds, fps, error);
}

} // namespace VextoraAnalytics
