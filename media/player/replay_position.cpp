// Where a replay stands in its range.
#include "media/player/replay_position.h"

void ReplayPosition::answered(Play kind, int64_t offsetMs, int64_t rtptime)
{
    // A resume goes on from the last picture received before the pause.
    m_baseMs = kind == Play::Resume ? positionMs() : (offsetMs > 0 ? offsetMs : 0);
    m_anchored = rtptime >= 0 && rtptime <= 0xFFFFFFFFll;
    m_baseTs = m_anchored ? static_cast<uint32_t>(rtptime) : 0;
    m_received = false;
}

void ReplayPosition::video(uint32_t ts)
{
    if (!m_anchored) {
        m_baseTs = ts;
        m_anchored = true;
    }
    m_lastTs = ts;
    m_received = true;
}

int64_t ReplayPosition::positionMs() const
{
    if (!m_anchored || !m_received)
        return m_baseMs;
    // The signed difference keeps wrap-around right; a payload sent before the
    // answered point (still on its way when the answer came) does not go back.
    const int32_t ticks = static_cast<int32_t>(m_lastTs - m_baseTs);
    if (ticks <= 0)
        return m_baseMs;
    return m_baseMs + static_cast<int64_t>(ticks) * 1000 / kVideoRate;
}

void ReplayPosition::reset()
{
    *this = ReplayPosition();
}
