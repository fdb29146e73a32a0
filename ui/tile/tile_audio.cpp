// One tile's camera audio, wall mute and talk-back through the camera's back channel.
#include "ui/tile/tile_audio.h"

#include "ui/kit/tool_tip.h"
#include "ui/tile/float_widget.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/audio_device_name.h"
#include "base/sys_log.h"
#include "media/audio/audio_capture.h"
#include "media/codec/media_format.h"
#include "media/player/rtsp_player.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSignalBlocker>

// Keeps the tile's own mute, the wall mute and a volume from 0 to 255 apart and combines them into
// the one level the player gets. Volume and mute actions change these fields first, then call
// syncPlaybackAudio, which brings the toolbar and the player in line. Talk-back is a flag set
// before the microphone is switched on, either on the running session or through a reopen of the
// stream. When the watchdog expires while the flag is set, the tile goes back to ordinary video.
TileAudio::TileAudio(std::unique_ptr<Tile> tile, QObject* parent)
    : QObject(parent), m_tileView(std::move(tile)), m_tile(*m_tileView)
{
    m_talkbackWatchdog.setSingleShot(true);
    m_talkbackWatchdog.setInterval(8000);
    connect(&m_talkbackWatchdog, &QTimer::timeout, this, [this] {
        recoverWithoutTalkback(m_tile.openWithoutFallback() ? "no decoded video after PLAY" : "RTSP negotiation timeout");
    });
}

TileAudio::~TileAudio() = default;

// ---- camera audio ----

bool TileAudio::playbackMuted() const
{
    // A volume of 0 counts as muted here even when neither mute is set, unlike isMuted, which
    // reports the tile's own mute alone.
    return m_wallMute || m_mute || m_volume <= 0;
}

void TileAudio::applyPlayerVolume()
{
    // Muting sends 0 but leaves m_volume alone, so a tile at 120 returns to 120 once both mutes
    // are off.
    if (CVideoPlayer* player = m_tile.player())
        player->setVolume((m_mute || m_wallMute) ? 0 : qMax(m_volume, 0));
}

void TileAudio::updateVolumeControl()
{
    if (FloatWidget* toolbar = m_tile.toolbar())
        toolbar->setVolumeControl(playbackMuted(), m_wallMute);
}

void TileAudio::syncPlaybackAudio()
{
    updateVolumeControl();
    applyPlayerVolume();
}

void TileAudio::setWallAudioMuted(bool muted)
{
    m_wallMute = muted;
    syncPlaybackAudio();
}

void TileAudio::resetForChannel(bool muteLive)
{
    // Nothing reaches the player or toolbar until a sync follows. An earlier mute is kept, as this
    // code only ever sets m_mute.
    m_volume = 255;
    if (m_wallMute || muteLive)
        m_mute = true;
}

void TileAudio::restoreVolume()
{
    if (m_volume >= 1)
        return;
    m_volume = 255;
    if (FloatWidget* toolbar = m_tile.toolbar()) {
        // Blocked signals keep this move of the slider from being reported as a volume change; the
        // callers sync afterwards.
        const QSignalBlocker block(toolbar->form()->sliderVolume);
        toolbar->form()->sliderVolume->setValue(255);
    }
}

void TileAudio::setPlaybackMuted(bool muted)
{
    m_mute = muted;
    if (!muted)
        restoreVolume();
    syncPlaybackAudio();
}

void TileAudio::mute()
{
    m_mute = true;
    syncPlaybackAudio();
}

void TileAudio::toggleVolume()
{
    CVideoPlayer* player = m_tile.player();
    if (m_wallMute || !player || !m_tile.playing() || m_tile.remoteStream()
        || player->getAudioCodec() == AUDIO_CODEC_NONE)
        return;
    // With the slider at 0 and no mute, the tile counts as muted, so a click clears m_mute and
    // restoreVolume raises the volume to 255. At 120 and audible, a click mutes and the 120 is
    // kept.
    if (playbackMuted())
        m_mute = false;
    else
        m_mute = m_volume > 0;
    restoreVolume();
    syncPlaybackAudio();
}

void TileAudio::volumeChanged(int value)
{
    m_volume = qBound(0, value, 255);
    syncPlaybackAudio();
}

void TileAudio::addCameraAudioAction(QMenu& menu)
{
    CVideoPlayer* player = m_tile.player();
    QAction* action = nullptr;
    if (!player || !m_tile.playing() || m_tile.remoteStream() || player->getAudioCodec() == AUDIO_CODEC_NONE) {
        action = menu.addAction(tr("Camera audio unavailable"));
        action->setEnabled(false);
    } else if (m_wallMute) {
        action = menu.addAction(tr("Restore live audio from the bottom toolbar"));
        action->setEnabled(false);
    } else {
        action = menu.addAction(m_mute || m_volume < 1 ? tr("Listen to camera audio") : tr("Mute camera audio"));
    }
    connect(action, &QAction::triggered, this, &TileAudio::toggleVolume);
}

// ---- talk-back ----

int TileAudio::talkbackCaptureDevice()
{
    const QString name = effectiveAudioDeviceName(getAudioDevice());
    if (name.isEmpty())
        return CMAudioCapture::getDeviceNums() > 0 ? 0 : -1;
    return CMAudioCapture::getDeviceIndex(name.toUtf8().constData());
}

void TileAudio::setMicphone(int on)
{
    CVideoPlayer* player = m_tile.player();
    if (!player)
        return;
    player->setBCDataFlag(on);
    // The button shows the flag read back from the player, not the requested value.
    if (FloatWidget* toolbar = m_tile.toolbar())
        toolbar->setMicrophoneControl(player->getBCDataFlag() > 0);
}

void TileAudio::toggleMicphone()
{
    CVideoPlayer* player = m_tile.player();
    if (!m_tile.talkbackAllowed() || m_tile.remoteStream() || !player)
        return;
    if (m_talkback) {
        m_talkback = 0;
        m_talkbackWatchdog.stop();
        player->setBCDataFlag(0);
        if (FloatWidget* toolbar = m_tile.toolbar())
            toolbar->setMicrophoneControl(player->getBCDataFlag() > 0);
        // A recording keeps the session, back channel and all.
        if (m_tile.recordingInProgress())
            return;
        m_tile.reopen(true);
        return;
    }
    if (!m_tile.playing())
        return;
    auto* rtsp = qobject_cast<CRtspPlayer*>(player);
    // Tested before the recording check, since a ready back channel needs no reopen and can be
    // used while recording.
    if (rtsp && rtsp->backChannelReady()) {
        m_talkback = 1;
        log_ios_print(LL_DEBUG, "Talkback: microphone transmission enabled on the existing session.\r\n");
        setMicphone(1);
        return;
    }
    // From here on talk-back needs a reopen, which closes the player that the recording depends
    // on.
    if (m_tile.recordingInProgress()) {
        ToolTip::show(QCursor::pos(), tr("Stop recording before opening camera talkback."), m_tile.widget());
        return;
    }
    log_ios_print(LL_DEBUG, "Talkback: microphone requested; reopening the live stream.\r\n");
    // The stream reopens with the back channel.
    m_talkback = 1;
    m_tile.reopen(true);
}

void TileAudio::recoverWithoutTalkback(const char* reason)
{
    // A timeout or failure arriving after talk-back was switched off must not reopen the stream.
    if (!m_talkback)
        return;
    log_ios_print(LL_WARN, "Talkback: restoring ordinary video (%s).\r\n", reason);
    m_talkback = 0;
    m_talkbackWatchdog.stop();
    if (CVideoPlayer* player = m_tile.player())
        player->setBCDataFlag(0);
    m_tile.showMessage(tr("Camera talkback is unavailable. Restoring video without the microphone."));
    // Passing false keeps the message just shown; true would clear it before the user could read
    // it.
    m_tile.reopen(false);
}
