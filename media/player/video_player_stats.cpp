// Statistics of a player: payload bytes and decoded video frames.
#include "media/player/video_player_stats.h"

#include "media/player/video_player.h"

// Each event bumps up to two tallies, chosen by independent flags, with relaxed atomics because
// the counts order no other memory.
void player_stats_add_payload(PlayerStats* stats, std::atomic<uint64_t>* process_total, int len)
{
    // Without this check a negative len would convert to a huge unsigned amount: -1 would add 2^64
    // - 1, which takes one off the total.
    if (len <= 0)
        return;
    if (stats->global.load(std::memory_order_relaxed))
        process_total->fetch_add(static_cast<uint64_t>(len), std::memory_order_relaxed);
    if (stats->perPlayer.load(std::memory_order_relaxed))
        stats->payloadBytes.fetch_add(static_cast<uint64_t>(len), std::memory_order_relaxed);
}

void player_stats_add_frame(PlayerStats* stats, std::atomic<uint64_t>* process_total)
{
    if (stats->global.load(std::memory_order_relaxed))
        process_total->fetch_add(1, std::memory_order_relaxed);
    if (stats->perPlayer.load(std::memory_order_relaxed))
        stats->decodedFrames.fetch_add(1, std::memory_order_relaxed);
}

std::atomic<uint64_t> CVideoPlayer::s_payloadBytes{0};
std::atomic<uint64_t> CVideoPlayer::s_networkDecodedFrames{0};
