// VideoWidget's playback of a camera behind a remote agent, handed to
// TileRemotePlayback (tile_remote_playback.cpp): the remote playback's view of the
// tile and its creation.
#include "ui/tile/video_widget.h"

#include "ui/tile/tile_audio.h"
#include "ui/tile/tile_remote_playback.h"

#include "media/player/rtsp_player.h"

class VideoWidget::RemoteTile : public TileRemotePlayback::Tile {
public:
    explicit RemoteTile(VideoWidget& tile) : m_tile(tile) {}

    QString address() const override { return m_tile.m_source.address; }
    QString host() const override { return m_tile.m_source.host; }
    bool replay() const override { return m_tile.m_source.replay != 0; }
    CVideoPlayer* player() const override { return m_tile.m_player; }
    CRtspPlayer* makePlayer() override { return m_tile.makeTilePlayer(); }
    void closePlayer() override { m_tile.closePlayer(); }
    VideoSubWidget* surface() const override { return m_tile.surface(); }
    void preparePlayer(CRtspPlayer& player) override
    {
        player.setRenderMode(m_tile.m_renderMode);
        m_tile.m_audio->applyPlayerVolume();
    }
    void streamRequested() override
    {
        m_tile.m_playing = 1;
        // A recording the operator asked for goes on in the new stream: the player
        // starts writing once the stream's codec configuration has come.
        if (m_tile.m_recording->isRequested())
            m_tile.startRecord();
        m_tile.m_progressTimer.start(m_tile.m_timing.progressMs);
    }
    void scheduleReconnect(int ms) override { m_tile.m_reconnectTimer.start(ms); }
    void updateSecurityBadge() override { m_tile.updateVideoSecurityBadge(); }
    const TileTiming& timing() const override { return m_tile.m_timing; }
    int64_t steadyNowMs() const override { return m_tile.steadyNowMs(); }

private:
    VideoWidget& m_tile;
};

void VideoWidget::initRemotePlayback()
{
    m_remote = new TileRemotePlayback(std::make_unique<RemoteTile>(*this), this);
}
