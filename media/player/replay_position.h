// Where a replay stands in its range, in milliseconds from the range's start: the
// point the last answered PLAY started from, moved on by the stream's own RTP
// clock since that answer. Counting from the range's start keeps any date, past
// 2038 too, out of the arithmetic.
#pragma once

#include <cstdint>

class ReplayPosition {
public:
    enum class Play {
        Start,  // the range's first PLAY, or a new range: from its start
        Seek,   // a seek: from the point it asked for
        Resume, // PLAY without Range after a pause: on from where the pictures stopped
    };

    // A PLAY was answered. offsetMs: where a Start or Seek begins (ignored for a
    // Resume); rtptime: the video RTP time of that point from RTP-Info, or a
    // negative value when the answer gave none (the next picture's time stands in).
    void answered(Play kind, int64_t offsetMs, int64_t rtptime);
    // A video payload with its RTP timestamp.
    void video(uint32_t ts);
    // The position now; never below the answered point.
    int64_t positionMs() const;
    // Back to the start of a range, nothing received.
    void reset();

    // RTP ticks per second of the video clock.
    static constexpr int kVideoRate = 90000;

private:
    int64_t m_baseMs = 0;     // position at m_baseTs
    bool m_anchored = false;  // m_baseTs holds the RTP time of m_baseMs
    uint32_t m_baseTs = 0;
    bool m_received = false;  // m_lastTs holds a payload's time since the answer
    uint32_t m_lastTs = 0;
};
