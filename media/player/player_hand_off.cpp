// The ordering of the players' signals to the UI thread.
#include "media/player/player_hand_off.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<uint32_t> g_handOffs{0};
} // namespace

void player_hand_off_release()
{
    g_handOffs.fetch_add(1, std::memory_order_release);
}

void player_hand_off_acquire()
{
    (void)g_handOffs.load(std::memory_order_acquire);
}
