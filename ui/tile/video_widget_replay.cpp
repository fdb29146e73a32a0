// A replay open on the tile takes a new range on its own session.
#include "ui/tile/video_widget.h"

#include "media/player/video_player.h"

bool VideoWidget::seekReplayRange(const QString& address, int64_t start, int64_t end)
{
    if (m_source.replay == 0 || !m_player || address != m_source.address)
        return false;
    if (start == m_source.replayStart && end == m_source.replayEnd)
        return true;
    if (!m_player->seekReplayRange(start, end))
        return false;
    m_source.replayStart = start;
    m_source.replayEnd = end;
    return true;
}
