// The player's analysis taps: the counting tap and the face tap are offered
// each decoded frame; the face tap is switched by the face snapshots.
#pragma once

#include <cstdint>

struct AVFrame;
namespace VextoraAnalytics {
struct LatestVideoFrame;
}

// Steady-clock microseconds, the time base of the taps.
uint64_t player_steady_us();

// Offers frame to each tap that is enabled; the results do not matter to the player.
void player_offer_taps(VextoraAnalytics::LatestVideoFrame& counting, VextoraAnalytics::LatestVideoFrame& face,
                       const AVFrame& frame, uint64_t now_us);
