// Wall-clock position of an RTP stream: advanced by RTP timestamps and
// re-anchored by RTCP sender reports (RFC 3550 section 6.4.1); the player's
// video and audio clocks.
#include "media/player/video_player_clock.h"

#include "media/player/video_player.h"

#include <cmath>

namespace {

constexpr int64_t USEC_PER_SEC = 1000000;
// Seconds from the NTP epoch (1900) to the Unix epoch (1970), added modulo 2^32.
constexpr uint32_t NTP_TO_UNIX_ADD = 2085978496u; // = -2208988800 mod 2^32

uint32_t read_be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Stores a time given in microseconds, keeping the seconds a 32-bit value.
void store_time(ZRCLOCK* clock, int64_t total_us)
{
    int64_t sec = total_us / USEC_PER_SEC;
    int64_t usec = total_us % USEC_PER_SEC;
    if (usec < 0) {
        usec += USEC_PER_SEC;
        sec -= 1;
    }
    clock->sec = static_cast<int64_t>(static_cast<uint32_t>(sec));
    clock->usec = static_cast<int32_t>(usec);
}

} // namespace

bool zrclock_anchored(const ZRCLOCK* clock)
{
    return clock->last_ts != 0 || clock->sec != 0 || clock->usec != 0;
}

void zrclock_update(ZRCLOCK* clock, uint32_t ts, int rate, const timeval& now)
{
    if (ts == 0 || rate <= 0)
        return;
    if (!zrclock_anchored(clock)) {
        clock->last_ts = ts;
        clock->sec = static_cast<int64_t>(static_cast<uint32_t>(now.tv_sec));
        clock->usec = static_cast<int32_t>(now.tv_usec);
    }
    // Seconds between the two timestamps; the signed 32-bit difference keeps
    // wrap-around and small reorderings right.
    double d = static_cast<double>(static_cast<int32_t>(ts - clock->last_ts)) / rate;
    double whole = std::trunc(d);
    int64_t delta_us = static_cast<int64_t>(whole) * USEC_PER_SEC + static_cast<int64_t>((d - whole) * 1e6);
    store_time(clock, clock->sec * USEC_PER_SEC + clock->usec + delta_us);
    clock->last_ts = ts;
}

int64_t zrclock_pts_us(const ZRCLOCK* clock)
{
    return clock->sec * USEC_PER_SEC + clock->usec;
}

int zrclock_anchor_sender_report(ZRCLOCK* clock, const uint8_t* data, int len)
{
    if (data == nullptr || len < 20 || data[0] < 0x80 || data[0] > 0xBF || data[1] != 200)
        return 0;
    uint32_t ntp_sec = read_be32(data + 8);
    uint32_t ntp_frac = read_be32(data + 12);
    // fraction x 10^6 / 2^32 = fraction x 15625 / 2^26, rounded to nearest. A
    // fraction just below one second rounds up to 1000000: carry it.
    uint64_t usec = (static_cast<uint64_t>(ntp_frac) * 15625u + (1u << 25)) >> 26;
    uint32_t sec = ntp_sec + NTP_TO_UNIX_ADD;
    if (usec >= static_cast<uint64_t>(USEC_PER_SEC)) {
        usec -= USEC_PER_SEC;
        sec += 1;
    }
    clock->last_ts = read_be32(data + 16);
    clock->sec = static_cast<int64_t>(sec);
    clock->usec = static_cast<int32_t>(usec);
    return 1;
}

// ---- the player's two clocks ----

void CVideoPlayer::updateClock(ZRCLOCK* clock, unsigned int rtpTimestamp, int rate)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    zrclock_update(clock, rtpTimestamp, rate, now);
}

int CVideoPlayer::anchorClock(int channel, const uint8_t* data, int len)
{
    if (channel != 0 && channel != 1)
        return 0;
    std::lock_guard<std::mutex> lock(m_clockMutex);
    return zrclock_anchor_sender_report(channel == 0 ? &m_videoClock : &m_audioClock, data, len);
}

ZRCLOCK CVideoPlayer::videoClock()
{
    std::lock_guard<std::mutex> lock(m_clockMutex);
    return m_videoClock;
}

ZRCLOCK CVideoPlayer::audioClock()
{
    std::lock_guard<std::mutex> lock(m_clockMutex);
    return m_audioClock;
}
