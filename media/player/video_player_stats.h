// Statistics of a player: payload bytes and decoded video frames, counted per
// player when its tile asks and process-wide for players of network streams.
#pragma once

#include <atomic>
#include <cstdint>

struct PlayerStats {
    std::atomic<bool> global{false};     // count into the process-wide totals
    std::atomic<bool> perPlayer{false};  // count into this player's totals
    std::atomic<uint64_t> payloadBytes{0};
    std::atomic<uint64_t> decodedFrames{0};
    std::atomic<uint64_t> undecodedUnits{0};  // access units the decoder refused
    std::atomic<uint64_t> refusedPictures{0}; // decoded pictures not used (size; see CVideoDecoder)
};

// Adds len payload bytes (len > 0) to the counters the flags select.
void player_stats_add_payload(PlayerStats* stats, std::atomic<uint64_t>* process_total, int len);
// Counts one decoded video frame.
void player_stats_add_frame(PlayerStats* stats, std::atomic<uint64_t>* process_total);
