// VideoWidget's camera audio and talk-back, handed to TileAudio (tile_audio.cpp):
// the audio's view of the tile, its creation and the toolbar's audio slots.
#include "ui/tile/video_widget.h"

#include "ui/tile/tile_audio.h"
#include "ui/tile/video_sub_widget.h"

// Answers the audio code's questions from the tile's current state and gives it two ways to act:
// show a message and reopen the stream. The toolbar slots keep no audio state here; they pass the
// event on to m_audio, so initAudio has to run before any of them.
class VideoWidget::AudioTile : public TileAudio::Tile {
public:
    explicit AudioTile(VideoWidget& tile) : m_tile(tile) {}

    QWidget* widget() const override { return &m_tile; }
    CVideoPlayer* player() const override { return m_tile.m_player; }
    FloatWidget* toolbar() const override { return m_tile.m_floatWidget; }
    bool playing() const override { return m_tile.m_playing != 0; }
    bool remoteStream() const override { return m_tile.isRemoteStream(); }
    bool talkbackAllowed() const override { return m_tile.m_openState.liveOnWall(); }
    bool recordingInProgress() const override { return m_tile.m_recording->inProgress(); }
    bool openWithoutFallback() const override { return m_tile.m_open.noFallback(); }
    void showMessage(const QString& text) override { m_tile.showPlaybackMessage(text); }
    void reopen(bool clearTips) override
    {
        // The old player is closed before makeCall opens again. The tips are cleared between the
        // two, so that a text the new call puts there is not wiped.
        m_tile.m_open.cancelAdvance();
        m_tile.closePlayer();
        if (clearTips)
            m_tile.surface()->setTips(QString());
        m_tile.makeCall();
    }

private:
    VideoWidget& m_tile;
};

void VideoWidget::initAudio()
{
    m_audio = new TileAudio(std::make_unique<AudioTile>(*this), this);
}

void VideoWidget::slotMicphone()
{
    m_audio->toggleMicphone();
}

void VideoWidget::slotMute()
{
    m_audio->mute();
}

void VideoWidget::slotVolume()
{
    m_audio->toggleVolume();
}

void VideoWidget::slotVolumeChanged(int value)
{
    m_audio->volumeChanged(value);
}
