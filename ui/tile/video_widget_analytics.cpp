// VideoWidget's counting and face-masked snapshot, handed to TileAnalytics
// (tile_analytics.cpp): the analytics' view of the tile and its creation.
#include "ui/tile/video_widget.h"

#include "ui/tile/tile_analytics.h"

// Lets the analytics ask the tile for its state through a narrow interface. Every getter reads the
// tile at the moment of the call, so a replaced player or a new generation shows in the next
// answer. initAnalytics builds this adapter, gives up its ownership and then passes on the tile's
// timing values.
class VideoWidget::AnalyticsTile : public TileAnalytics::Tile {
public:
    explicit AnalyticsTile(VideoWidget& tile) : m_tile(tile) {}

    QWidget* widget() const override { return &m_tile; }
    VideoSubWidget* surface() const override { return m_tile.surface(); }
    CVideoPlayer* player() const override { return m_tile.m_player; }
    uint64_t generation() const override { return m_tile.m_generation; }
    bool keepAspect() const override { return m_tile.m_renderMode == 0; }
    QString caption() const override { return m_tile.m_source.shown.channelCaption; }
    int64_t steadyNowMs() const override { return m_tile.steadyNowMs(); }
    int64_t wallNowMs() const override { return m_tile.wallNowMs(); }

private:
    // A plain reference: the adapter must not be used after the tile is gone.
    VideoWidget& m_tile;
};

void VideoWidget::initAnalytics()
{
    m_analytics = new TileAnalytics(std::make_unique<AnalyticsTile>(*this), this);
    m_analytics->setTiming({m_timing.faceSnapshotPollMs, m_timing.faceSnapshotDeadlineMs,
        m_timing.faceSnapshotJobStarted});
}
