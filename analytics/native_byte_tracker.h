// DetectionTracker on ByteTrack: one tracker per class, the class packed into the track id.
#pragma once

#include "analytics/byte_track/byte_tracker.h"
#include "analytics/detection_tracker.h"
#include "analytics/yolox_tracking.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VextoraAnalytics {

// Works in a virtual 1024 x 1024 frame; a class's tracker is made on the first frame that
// has a detection of that class and then ages its tracks on every later frame.
class NativeByteTracker final : public DetectionTracker {
public:
    static constexpr size_t kClassSlots = 256;

    NativeByteTracker(uint32_t fps, std::optional<uint32_t> personClassId);
    ~NativeByteTracker() override;
    NativeByteTracker(const NativeByteTracker&) = delete;
    NativeByteTracker& operator=(const NativeByteTracker&) = delete;

    void reset() override;
    std::vector<TrackedDetection> update(const std::vector<ObjectDetection>& detections,
                                         uint64_t timestamp) override;

    // The class's tracker, or null while the class has not been seen.
    const byte_track::BYTETracker* classTracker(uint32_t classId) const;

private:
    struct Slot {
        std::unique_ptr<byte_track::BYTETracker> tracker;
        uint64_t frames = 0;
    };

    uint32_t fps_;
    std::optional<uint32_t> personClassId_;
    std::optional<uint64_t> lastTimestamp_;
    std::array<Slot, kClassSlots> slots_;
};

// Null when fps is outside 1..30.
std::unique_ptr<DetectionTracker> makeNativeByteTracker(uint32_t fps, std::optional<uint32_t> personClassId);

struct NativeModelManifest;

// The detector of a package with its per-class tracker. Null with the operator's
// message in error: the frame rate outside 1..30 or a class not below the model's
// classes (checked before any file is read), or the runner loader's message.
std::unique_ptr<YoloXTracking> loadNativeYoloX(const std::string& paramPath, const std::string& weightsPath,
                                               const std::string& inputBlob, const std::string& outputBlob,
                                               const YoloXOptions& options, std::vector<uint32_t> classIds,
                                               uint32_t fps, std::string& error);

// The same from a read manifest: its paths and tensor names in UTF-8, its options and
// counted classes.
std::unique_ptr<YoloXTracking> loadNativeYoloX(const NativeModelManifest& manifest, uint32_t fps,
                                               std::string& error);

} // namespace VextoraAnalytics
