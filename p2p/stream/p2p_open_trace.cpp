// Steps of remote stream opens, kept per address for the latest open.
#include "p2p/stream/p2p_open_trace.h"

#include "base/sys_log.h"

#include <chrono>
#include <deque>
#include <mutex>

namespace {

// Addresses remembered; the oldest open is forgotten past this.
constexpr size_t kMaxOpens = 64;

const char* const kStepNames[] = {"requested", "request-sent", "channel-open", "config", "first-unit",
                                  "first-decode", "first-paint"};
// A step added to the enum without a name here fails the build instead of reading past the table.
static_assert(sizeof(kStepNames) / sizeof(kStepNames[0]) == static_cast<size_t>(P2POpenStep::Count));

std::mutex g_mutex;
std::deque<P2POpenTrace> g_opens; // newest last

// The caller holds g_mutex, and must not use the pointer once its entry is erased. Null when the
// address has no open.
P2POpenTrace* findLocked(const std::string& address)
{
    for (auto it = g_opens.rbegin(); it != g_opens.rend(); ++it) {
        if (it->address == address)
            return &*it;
    }
    return nullptr;
}

} // namespace

int64_t p2p_open_trace_now_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* p2p_open_step_name(P2POpenStep step)
{
    const int i = static_cast<int>(step);
    return i >= 0 && i < static_cast<int>(P2POpenStep::Count) ? kStepNames[i] : "unknown";
}

void p2p_open_trace_mark(const std::string& address, P2POpenStep step)
{
    const size_t i = static_cast<size_t>(step);
    // A negative step turns into a huge size_t and is refused here too, so i is a valid index for
    // both arrays below.
    if (i >= static_cast<size_t>(P2POpenStep::Count))
        return;
    const int64_t now = p2p_open_trace_now_us();
    int64_t sinceRequestUs = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        P2POpenTrace* open = findLocked(address);
        // An open asked for without a tile (a tool, a test) starts at its request.
        const bool untracked = step == P2POpenStep::RequestSent &&
                               (open == nullptr || open->at(P2POpenStep::RequestSent) != 0);
        // RequestSent after Requested finds its slot at 0 and just fills it. A second RequestSent
        // finds it taken and starts a new open.
        if (step == P2POpenStep::Requested || untracked) {
            if (open != nullptr) {
                // Removing the earlier open keeps one entry per address and lets the new one go to
                // the back, so the front is the open that started longest ago.
                for (auto it = g_opens.begin(); it != g_opens.end(); ++it) {
                    if (&*it == open) {
                        g_opens.erase(it);
                        break;
                    }
                }
            }
            if (g_opens.size() >= kMaxOpens)
                g_opens.pop_front();
            g_opens.push_back(P2POpenTrace{address, {}});
            // The old pointer may refer to the erased entry, so it is set again.
            open = &g_opens.back();
            if (untracked)
                open->atUs[static_cast<size_t>(P2POpenStep::Requested)] = now;
        }
        // The first time of a step stands; later marks neither change it nor log.
        if (open == nullptr || open->atUs[i] != 0)
            return;
        open->atUs[i] = now;
        // Requested at 1,000,000 and marked at 1,012,500 gives 12,500, logged as +12.5 ms. For
        // Requested itself it is 0.
        sinceRequestUs = now - open->at(P2POpenStep::Requested);
    }
    // Logged after the lock is released, so slow log output doesn't hold up other marking threads.
    log_ios_print(LL_DEBUG, "[P2P-OPEN] %s +%.1f ms (%.256s)\r\n", kStepNames[i], double(sinceRequestUs) / 1000.0,
                  address.c_str());
}

P2POpenTrace p2p_open_trace_last(const std::string& address)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const P2POpenTrace* open = findLocked(address);
    return open != nullptr ? *open : P2POpenTrace{address, {}};
}
