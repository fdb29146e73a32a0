// A still picture of the live video with every face the face model finds painted
// black. The work runs on the face pool's thread and touches only its own copies.
#pragma once

#include "analytics/detection_tracker.h"
#include "analytics/model_manifest.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

struct AVFrame;

namespace VextoraAnalytics {

// The masked picture (32-bit RGB) and the number of rectangles painted; a null
// image and 0 when nothing was masked.
struct FaceSnapshot {
    QImage image;
    int maskedFaces = 0;
};

inline constexpr const char* kFaceModelPurpose = "face-redaction";
inline constexpr const char* kFaceSnapshotModelKey = "aiAnalytics/v1/faceSnapshotModel";
// The saved picture is bounded by this size (never upscaled).
inline constexpr int kFaceSnapshotMaxWidth = 2560;
inline constexpr int kFaceSnapshotMaxHeight = 1440;

// A face model: purpose "face-redaction", exactly one class, no person class.
bool acceptableFaceModel(const NativeModelManifest& manifest);
// The package at path, when it reads and is an acceptable face model.
std::optional<NativeModelManifest> readFaceModel(const QString& path);

// The black rectangle of one face box (fractions of a width x height picture): the
// box widened by a quarter of its width left and right and by 0.3 of its height
// above and below, rounded outwards to whole pixels and clipped to the picture.
// Empty when nothing of it lies inside.
QRect faceMaskRect(const ObjectDetection& face, int width, int height);

// Detects the faces in frame with the manifest's own runner and paints each one
// black on a copy of the frame fitted into 2560 x 1440. Any failure (a model that is
// not acceptable or does not load, scaling, inference, decoding) or no face painted
// gives the empty result. The frame is only read.
FaceSnapshot makeFaceSnapshot(const AVFrame& frame, const NativeModelManifest& manifest);

} // namespace VextoraAnalytics
