// The process-wide cache of loaded networks: tiles and workers that use the same
// unchanged package share one parsed graph and its pool of nets. The cache holds
// weak references only; a network lives while some runner holds it.
#pragma once

#include "analytics/ncnn_graph.h"
#include "analytics/ncnn_opencv.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace VextoraAnalytics {

inline constexpr uint64_t kModelGraphLimit = 4194304;
inline constexpr uint64_t kModelWeightsLimit = 134217728;

// Identity of one model file: a changed size or time is a different file.
struct ModelFile {
    std::string path;  // canonical
    uint64_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const ModelFile&) const = default;
};

// The file's identity when the path names a regular file of at most `limit` bytes.
std::optional<ModelFile> identifyLocalFile(const std::string& path, uint64_t limit);

// The shared network for these two files, loaded when no live one matches. The
// parsed graph holds shapes for the request's input size and is checked against its
// tensor names, so those are part of the match. Null with the loader's message in
// `error`; the precise reason goes to the log at WARN and to `reason` when given.
std::shared_ptr<NcnnNetPool> loadNetwork(const ModelFile& graph, const ModelFile& weights,
                                         const NcnnGraphRequest& request, std::string& error,
                                         std::string* reason = nullptr);

// Cache entries whose network is still alive (a test seam).
int liveNetworkCount();

} // namespace VextoraAnalytics
