// The tile's media controls: pause and play, stop, seeking a replay, JPEG
// snapshots, and the questions the toolbar asks about recording and motion alerts.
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

#include <QDir>
#include <QImage>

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

// ---- replay progress ----

void VideoWidget::slotProgressChanged(int action)
{
    // Each seek of a replay is a PLAY on the camera's session: a drag is paced.
    if (m_player && m_floatWidget && m_progressSeek && m_progressSeek->takeAction(action))
        m_player->seek(m_floatWidget->form()->sliderProgress->sliderPosition());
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
