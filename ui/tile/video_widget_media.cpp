// The tile's media controls: pause and play, stop, camera audio with the wall-wide
// mute, JPEG snapshots, and the questions the toolbar asks about recording and
// motion alerts.
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/progress_seek.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/device_persistence.h"
#include "media/player/video_player.h"
#include "media/codec/media_format.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QSignalBlocker>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

// ---- pause, play, stop ----

bool VideoWidget::isPaused() const
{
    return m_player && m_player->isPaused();
}

// The toolbar's pause button shows what a click will do: Play while held, else Pause.
void VideoWidget::syncPauseControl()
{
    if (m_floatWidget)
        m_floatWidget->setPauseControl(isPaused());
}

void VideoWidget::slotPause()
{
    if (!m_player)
        return;
    if (m_openState.reopenOnPlay && m_player->isPaused()) {
        // The held session is gone or out of date: Play opens the stream anew.
        m_open.cancelAdvance();
        closePlayer();
        makeCall();
        syncPauseControl();
        return;
    }
    const bool wasPaused = m_openState.directLive && m_player->isPaused();
    const bool paused = m_player->pause();
    if (m_openState.directLive && wasPaused && !paused) {
        m_diag.lastVideoMs = steadyNowMs();
        m_diag.noVideoSinceMs = m_diag.lastVideoMs;
    }
    updateDecodedVideoStatus();
    syncPauseControl();
}

void VideoWidget::slotPlay()
{
    if (!m_player)
        return;
    if (m_player->isPaused()) {
        slotPause();
        return;
    }
    m_player->play();
    updateDecodedVideoStatus();
    syncPauseControl();
}

void VideoWidget::slotStop()
{
    closeVideo();
}

// ---- camera audio ----

bool VideoWidget::playbackMuted() const
{
    return m_wallMute || m_mute || m_volume <= 0;
}

void VideoWidget::setVolume()
{
    applyPlayerVolume();
}

void VideoWidget::updateVolumeControl()
{
    if (m_floatWidget)
        m_floatWidget->setVolumeControl(playbackMuted(), m_wallMute);
}

void VideoWidget::syncPlaybackAudio()
{
    updateVolumeControl();
    applyPlayerVolume();
}

void VideoWidget::setWallAudioMuted(bool muted)
{
    m_wallMute = muted;
    syncPlaybackAudio();
}

void VideoWidget::setPlaybackMuted(bool muted)
{
    m_mute = muted;
    if (!muted && m_volume < 1) {
        m_volume = 255;
        if (m_floatWidget) {
            const QSignalBlocker block(m_floatWidget->form()->sliderVolume);
            m_floatWidget->form()->sliderVolume->setValue(255);
        }
    }
    syncPlaybackAudio();
}

void VideoWidget::slotMute()
{
    m_mute = true;
    syncPlaybackAudio();
}

void VideoWidget::slotVolume()
{
    if (m_wallMute || !m_player || !m_playing || isRemoteStream() || m_player->getAudioCodec() == AUDIO_CODEC_NONE)
        return;
    if (playbackMuted())
        m_mute = false;
    else
        m_mute = m_volume > 0;
    if (m_volume < 1) {
        m_volume = 255;
        if (m_floatWidget) {
            const QSignalBlocker block(m_floatWidget->form()->sliderVolume);
            m_floatWidget->form()->sliderVolume->setValue(255);
        }
    }
    syncPlaybackAudio();
}

void VideoWidget::slotVolumeChanged(int value)
{
    m_volume = qBound(0, value, 255);
    syncPlaybackAudio();
}

void VideoWidget::slotProgressChanged(int action)
{
    // Each seek of a replay is a PLAY on the camera's session: a drag is paced.
    if (m_player && m_floatWidget && m_progressSeek && m_progressSeek->takeAction(action))
        m_player->seek(m_floatWidget->form()->sliderProgress->sliderPosition());
}

void VideoWidget::addCameraAudioAction(QMenu& menu)
{
    QAction* action = nullptr;
    if (!m_player || !m_playing || isRemoteStream() || m_player->getAudioCodec() == AUDIO_CODEC_NONE) {
        action = menu.addAction(tr("Camera audio unavailable"));
        action->setEnabled(false);
    } else if (m_wallMute) {
        action = menu.addAction(tr("Restore live audio from the bottom toolbar"));
        action->setEnabled(false);
    } else {
        action = menu.addAction(m_mute || m_volume < 1 ? tr("Listen to camera audio") : tr("Mute camera audio"));
    }
    connect(action, &QAction::triggered, this, &VideoWidget::slotVolume);
}

// ---- snapshots ----

void VideoWidget::slotSnapshot()
{
    if (m_player)
        m_player->snapshot(VIDEO_FMT_RGB24);
}

void VideoWidget::slotSnapshoted(AVFrame* frame)
{
    if (frame == nullptr || frame->data[0] == nullptr)
        return;
    // The frame stays the player's; only a well-formed RGB24 picture is read.
    if (frame->format != AV_PIX_FMT_RGB24 || frame->width <= 0 || frame->height <= 0
        || frame->linesize[0] < frame->width * 3)
        return;
    const QImage view(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_RGB888);
    const QImage image = view.copy();

    const QString folder = getSnapshotPath();
    QDir().mkpath(folder);
    QString base = m_source.host;
    for (const QChar c : {u':', u'/', u'\\', u'*', u'?', u'"', u'<', u'>', u'|'})
        base.replace(c, QLatin1Char('_'));
    const QString path = folder + QLatin1Char('/') + getTempFile(base, QStringLiteral(".jpg"));
    const bool saved = image.save(path, "JPG", 90);

    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.title = tr("Tips");
    request.text = saved ? tr("Snapshot successful.\nSaved to:\n") + path : tr("Write file failed.\nSave path:\n") + path;
    Prompt::message(nullptr, request);
}

// ---- recording and motion questions ----

bool VideoWidget::canRequestMotionAlert() const
{
    if (!m_openState.liveOnWall() || m_source.address.isEmpty() || m_source.stream.uri.isEmpty())
        return false;
    const LiveWorkspace::Channel channel = tileChannel();
    return channel.isValid();
}
