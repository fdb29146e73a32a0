/*
 * Hands out shared networks for pairs of model files and loads one when no live match exists. The
 * identities that identifyLocalFile builds from paths are what loadNetwork compares, together with
 * the request. One mutex guards the entry list and stays held through a whole load, so two threads
 * asking for the same package get one network, and the second waits for the first.
 */
#include "analytics/model_cache.h"

#include "base/sys_log.h"

#include <mutex>
#include <system_error>
#include <vector>

namespace VextoraAnalytics {

namespace {

struct CacheEntry {
    ModelFile graph;
    ModelFile weights;
    NcnnGraphRequest request;
    std::weak_ptr<NcnnNetPool> network;
};

bool sameRequest(const NcnnGraphRequest& a, const NcnnGraphRequest& b)
{
    return a.inputBlob == b.inputBlob && a.outputBlob == b.outputBlob && a.inputWidth == b.inputWidth &&
           a.inputHeight == b.inputHeight;
}

// Created on first use and never destroyed, so a runner released during exit still
// finds its mutex.
std::mutex& cacheMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Call with cacheMutex() held, for as long as the returned reference is in use.
std::vector<CacheEntry>& cacheEntries()
{
    static auto* entries = new std::vector<CacheEntry>;
    return *entries;
}

} // namespace

std::optional<ModelFile> identifyLocalFile(const std::string& path, uint64_t limit)
{
    // An embedded NUL would cut the path short in the system calls, so another file than the one
    // named could be opened.
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec)
        return std::nullopt;
    const auto status = std::filesystem::status(canonical, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(canonical, ec);
    if (ec || size > limit)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(canonical, ec);
    if (ec)
        return std::nullopt;
    return ModelFile{canonical.string(), static_cast<uint64_t>(size), modified};
}

std::shared_ptr<NcnnNetPool> loadNetwork(const ModelFile& graph, const ModelFile& weights,
                                         const NcnnGraphRequest& request, std::string& error, std::string* reason)
{
    std::lock_guard<std::mutex> lock(cacheMutex());
    auto& entries = cacheEntries();
    // Dropping dead entries on each call keeps the list from growing as packages change.
    std::erase_if(entries, [](const CacheEntry& e) { return e.network.expired(); });
    for (const CacheEntry& e : entries) {
        if (e.graph == graph && e.weights == weights && sameRequest(e.request, request)) {
            // This can still be null: a holder on another thread may release the last reference
            // after the pruning above, without taking the mutex. The search then goes on and ends
            // in a fresh load.
            if (auto network = e.network.lock())
                return network;
        }
    }
    const NcnnGraphResult read = readNcnnGraph(graph.path, weights.path, request);
    if (!read.graph) {
        error = read.message();
        if (reason)
            *reason = read.reason;
        return nullptr;
    }
    auto network = std::make_shared<NcnnNetPool>(read.graph);
    // A graph that OpenCV cannot build is a graph that cannot be loaded; the net
    // built here is the first one the pool lends.
    std::string why;
    if (!network->prepare(why)) {
        log_ios_print(LL_WARN, "[Analytics] ncnn graph %s cannot be built: %s\n", graph.path.c_str(), why.c_str());
        error = ncnnLoadMessage(NcnnLoadError::Graph);
        if (reason)
            *reason = why;
        return nullptr;
    }
    // Entered only after prepare succeeded, so a failed load leaves no trace and the next call
    // tries again.
    entries.push_back(CacheEntry{graph, weights, request, network});
    return network;
}

int liveNetworkCount()
{
    std::lock_guard<std::mutex> lock(cacheMutex());
    int live = 0;
    for (const CacheEntry& e : cacheEntries())
        live += e.network.expired() ? 0 : 1;
    return live;
}

} // namespace VextoraAnalytics
