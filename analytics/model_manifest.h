// A model package: "model.json" beside an ncnn graph and its weights in one folder.
// The reader is strict and silent (any deviation gives no manifest); its diagnostic
// twin names the first rule that failed, for the command-line tool and the log.
#pragma once

#include "analytics/yolox_options.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QSettings;

namespace VextoraAnalytics {

struct NativeCountingClass {
    uint32_t id = 0;
    QString label;
    bool preview = false;
};

struct NativeModelManifest {
    QString manifestPath;   // canonical path of model.json
    QString purpose;
    QString paramPath;      // canonical paths of the graph and weights files
    QString weightsPath;
    QString inputBlob;
    QString outputBlob;
    YoloXOptions options;
    std::vector<uint32_t> classIds;  // ascending, no duplicates; empty means all
    std::vector<NativeCountingClass> countingClasses;  // file order
    uint32_t detectionFps = 10;
};

inline constexpr qint64 kManifestMaxBytes = 65536;
inline constexpr qint64 kGraphMaxBytes = 4194304;
inline constexpr qint64 kWeightsMaxBytes = 134217728;
inline constexpr const char* kModelManifestKey = "aiAnalytics/v1/modelManifest";

std::optional<NativeModelManifest> readNativeModelManifest(const QString& path);

// The same reading; on failure `failure` names the first rule that failed.
std::optional<NativeModelManifest> diagnoseNativeModelManifest(const QString& path, QString& failure);

// The remembered counting package, validated again now.
std::optional<NativeModelManifest> readPreferredNativeModel(const QSettings& settings);

// Validates the package at path and remembers it only when it is valid.
std::optional<NativeModelManifest> rememberNativeModel(QSettings& settings, const QString& path);

} // namespace VextoraAnalytics
