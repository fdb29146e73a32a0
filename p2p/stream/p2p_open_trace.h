// Where the time of a remote stream open goes: the steps of each open with their
// wall-clock times (the same clock as the agent's own trace on this machine), each
// logged once at debug level under "[P2P-OPEN]" with the time since the request.
// Marks come from the tile (UI thread), the session's event thread and the player's
// thread; every function may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class P2POpenStep : int {
    Requested = 0, // the tile asks for the stream (starts a new open of the address)
    RequestSent,   // "openStream" went out on the control channel
    ChannelOpen,   // the agent's stream channel is open
    Config,        // the stream's codec configuration came
    FirstUnit,     // the first whole access unit was handed to the player
    FirstDecode,   // the player presented its first picture
    FirstPaint,    // the tile painted it
    Count
};

struct P2POpenTrace {
    std::string address;
    // Microseconds since the epoch per step; 0 where the step was not reached.
    std::array<int64_t, static_cast<size_t>(P2POpenStep::Count)> atUs{};

    int64_t at(P2POpenStep step) const { return atUs[static_cast<size_t>(step)]; }
};

// Records the step for the address's current open, once per open (a later mark of
// the same step is ignored). Requested starts a new open, and so does RequestSent
// when the latest open already sent its request (an open without a tile); any other
// step of an address with no open is ignored.
void p2p_open_trace_mark(const std::string& address, P2POpenStep step);
// The address's latest open; empty (no times) when it has none.
P2POpenTrace p2p_open_trace_last(const std::string& address);
// The step's name as written in the log ("request-sent", ...).
const char* p2p_open_step_name(P2POpenStep step);
// Microseconds since the epoch, the clock of the marks.
int64_t p2p_open_trace_now_us();
