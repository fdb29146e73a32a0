// Wall-clock position of an RTP stream: advanced by RTP timestamps and
// re-anchored by RTCP sender reports (RFC 3550 section 6.4.1).
#pragma once

#include <cstdint>
#include <sys/time.h>

// The wall-clock time that corresponds to the last RTP timestamp seen. All zero
// means not anchored yet.
struct ZRCLOCK {
    uint32_t last_ts; // last RTP timestamp
    int64_t sec;      // Unix seconds (a 32-bit value)
    int32_t usec;     // 0..999999
};

// Not anchored: every field zero.
bool zrclock_anchored(const ZRCLOCK* clock);

// Advances the clock to ts at rate ticks per second. A ts of 0 changes nothing,
// and neither does a rate of 0 or less (the clock then stays as it was, so an
// unanchored clock stays unanchored). An unanchored clock is anchored to now.
void zrclock_update(ZRCLOCK* clock, uint32_t ts, int rate, const timeval& now);

// Presentation time of the clock's position: seconds x 1000000 + microseconds.
int64_t zrclock_pts_us(const ZRCLOCK* clock);

// Re-anchors the clock from an RTCP sender report: version 2, packet type 200,
// at least 20 bytes. 1 when the packet was used, 0 when it was left alone.
int zrclock_anchor_sender_report(ZRCLOCK* clock, const uint8_t* data, int len);
