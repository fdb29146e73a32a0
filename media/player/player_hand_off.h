// The players' threads emit notify, snapshoted and macVideoFrameAvailable to
// queued receivers on the UI thread. Qt's queue orders the two sides with locks
// ThreadSanitizer cannot see: each emit follows player_hand_off_release() and each
// receiver calls player_hand_off_acquire() before it reads the player, so what the
// emitting thread wrote is ordered before those reads for every tool.
#pragma once

void player_hand_off_release();
void player_hand_off_acquire();
